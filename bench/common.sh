# Shared helpers of the benchmarks. Benchmarks are not tests: they print figures, never fail a build.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CLI=$BUILD_DIR/wendrake-cli
WORK=${BENCH_WORK:-$(mktemp -d)}
trap 'rm -rf "$WORK"' EXIT
# Our runs use a settings store of their own, so the user's settings play no part.
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data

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

# measure CMD...: prints "seconds peak_kib" for one run, output discarded.
measure() {
    /usr/bin/time -f "%e %M" -o "$WORK/time.txt" "$@" >/dev/null 2>&1
    cat "$WORK/time.txt"
}

# alternate RUNS LABEL_A "CMD_A" LABEL_B "CMD_B": runs A and B in turn, prints the medians
# of both, the time ratio A/B and both peak memories.
alternate() {
    local runs=$1 la=$2 ca=$3 lb=$4 cb=$5
    local ta=() tb=() ma=0 mb=0
    for ((i = 0; i < runs; i++)); do
        read -r t m < <(measure bash -c "$ca"); ta+=("$t"); ((m > ma)) && ma=$m
        read -r t m < <(measure bash -c "$cb"); tb+=("$t"); ((m > mb)) && mb=$m
    done
    python3 - "$la" "$lb" "$ma" "$mb" "${ta[*]}" "${tb[*]}" <<'PY'
import statistics, sys
la, lb, ma, mb, ta, tb = sys.argv[1:]
a = statistics.median(map(float, ta.split())); b = statistics.median(map(float, tb.split()))
print(f"  {la:<28} median {a:7.3f} s   peak {int(ma)/1024:7.1f} MiB")
print(f"  {lb:<28} median {b:7.3f} s   peak {int(mb)/1024:7.1f} MiB")
print(f"  time ratio {la} / {lb}: {a / b if b else float('nan'):.3f}")
PY
}
