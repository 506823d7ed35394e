# Shared helpers of the benchmarks. Benchmarks are not tests: they print figures, never fail a build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CLI=$BUILD_DIR/wendrake-cli
WORK=${BENCH_WORK:-$(mktemp -d)}
# Our runs use a settings store of their own, so the user's settings play no part.
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data

# Stores 128 kbit/s CBR, stereo, as the window's runs' settings, so that a window batch and a
# peer given -b 128 -m s encode alike (a new user's settings are VBR).
store_cbr_settings() {
    mkdir -p "$XDG_CONFIG_HOME/Quorbel"
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"BitRate"=dword:00000080\r\n"Mode"=dword:00000000\r\n"VBR"=dword:00000000\r\n' \
        >"$XDG_CONFIG_HOME/Quorbel/Wendrake.reg"
}

# Installs the Debian packages that are missing (as root), e.g. the reference tools.
ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]} == 0)) && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing: ${missing[*]} (install them as root)" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_built() {
    [ -x "$CLI" ] || "$ROOT/scripts/setup" >/dev/null
}

# Sets DISK to a folder on a real disk for outputs whose sync to disk is part of the run (on
# tmpfs a sync costs nothing): beside the build, removed at exit. Says which file system it is on.
use_disk_folder() {
    DISK=$(mktemp -d -p "$BUILD_DIR" bench-out.XXXXXX)
    DISK_FOLDERS+=("$DISK")
    echo "Outputs in $DISK: $(df -PT "$DISK" | awk 'NR == 2 {print $2 " (" $1 ", mounted on " $7 ")"}')"
}
DISK_FOLDERS=()
trap 'rm -rf "$WORK" "${DISK_FOLDERS[@]}"' EXIT

# Many half-second WAV files: make_short_wavs FOLDER COUNT.
make_short_wavs() {
    mkdir -p "$1"
    sox -n -r 22050 -c 1 -b 16 "$1/.one.wav" synth 0.5 sine 440 gain -6
    for ((i = 1; i <= $2; i++)); do cp "$1/.one.wav" "$1/s$i.wav"; done
    rm "$1/.one.wav"
}

# measure CMD...: prints "seconds peak_kib" for one run; its standard error is kept in
# $WORK/stderr.txt, its output discarded. The time is taken to the microsecond (time's own %e
# has hundredths only, too coarse for the short runs).
measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$WORK/time.txt" "$@" >/dev/null 2>"$WORK/stderr.txt"
    end=$(date +%s%N)
    printf "%d.%06d %s\n" $(((end - start) / 1000000000)) $(((end - start) % 1000000000 / 1000)) "$(cat "$WORK/time.txt")"
}

# alternate RUNS LABEL_A "CMD_A" LABEL_B "CMD_B": runs A and B in turn, prints the medians
# of both, the time ratio A/B and both peak memories. With SUMMARY set (a file), also appends
# one tab-separated row to it: FIGURE (or "LABEL_A vs LABEL_B"), both medians in seconds, the
# ratio and both peaks in MiB. With STDERR_A set (a file), A's standard error of every run is
# appended to it.
alternate() {
    local runs=$1 la=$2 ca=$3 lb=$4 cb=$5
    local ta=() tb=() ma=0 mb=0
    for ((i = 0; i < runs; i++)); do
        read -r t m < <(measure bash -c "$ca"); ta+=("$t"); ((m > ma)) && ma=$m
        [ -n "${STDERR_A:-}" ] && cat "$WORK/stderr.txt" >>"$STDERR_A"
        read -r t m < <(measure bash -c "$cb"); tb+=("$t"); ((m > mb)) && mb=$m
    done
    python3 - "$la" "$lb" "$ma" "$mb" "${ta[*]}" "${tb[*]}" "${FIGURE:-$la vs $lb}" "${SUMMARY:-}" <<'PY'
import statistics, sys
la, lb, ma, mb, ta, tb, figure, summary = sys.argv[1:]
a = statistics.median(map(float, ta.split())); b = statistics.median(map(float, tb.split()))
ratio = a / b if b else float('nan')
print(f"  {la:<28} median {a:8.4f} s   peak {int(ma)/1024:7.1f} MiB")
print(f"  {lb:<28} median {b:8.4f} s   peak {int(mb)/1024:7.1f} MiB")
print(f"  time ratio {la} / {lb}: {ratio:.3f}")
if summary:
    with open(summary, "a") as out:
        out.write(f"{figure}\t{la}\t{lb}\t{a:.6f}\t{b:.6f}\t{ratio:.3f}\t{int(ma)/1024:.1f}\t{int(mb)/1024:.1f}\n")
PY
}
