#!/usr/bin/env bash
# Whether a batch's memory stays flat as it grows: the peak of wendrake-cli convert --jobs 2 on
# 1,000 half-second WAV files in one folder against 10,000 such files in one folder, in 10 folders
# of 1,000 and in 100 folders of 100 (untagged files in a folder share no album, but every shape
# is walked, planned and named differently), with ReplayGain on (a new user's setting) and off.
# Prints each peak and its ratio to the 1,000-file peak (goal: at most 1.10). One set of 10,000
# files is made and moved between the shapes. RUNS (3) runs of each; the highest peak counts.
# Also each count named file by file on the command line, as a shell's * gives them.
# HEADLINE=1: ReplayGain on only, and only the folders.
source "$(dirname "$0")/common.sh"
ensure_packages sox time
ensure_built
RUNS=${RUNS:-3}
make_short_wavs "$WORK/small" 1000
make_short_wavs "$WORK/big" 10000

# peak LABEL GAIN PATH...: the highest peak in KiB of RUNS runs, each into an empty folder; GAIN
# is an option or empty.
peak() {
    local label=$1 gain=$2 most=0 secs=() s m
    shift 2
    for ((i = 0; i < RUNS; i++)); do
        rm -rf "$WORK/out"
        read -r s m < <(measure "$CLI" convert --jobs 2 $gain --output-dir "$WORK/out" "$@")
        secs+=("$s")
        ((m > most)) && most=$m
    done
    printf "%s\t%s\t%s\n" "$label" "$most" "${secs[*]}" >>"$WORK/peaks.tsv"
}

# Moves the 10,000 files of big/ into folders of n files each (n = 10,000: all in big/ itself).
shape() {
    python3 - "$WORK/big" "$1" <<'PY'
import os, sys
top, n = sys.argv[1], int(sys.argv[2])
files = sorted((os.path.join(d, f) for d, _, fs in os.walk(top) for f in fs), key=lambda p: int(os.path.basename(p)[1:-4]))
for i, path in enumerate(files):
    folder = top if n >= len(files) else os.path.join(top, f"d{i // n}")
    os.makedirs(folder, exist_ok=True)
    os.rename(path, os.path.join(folder, os.path.basename(path)))
for d, subs, fs in os.walk(top, topdown=False):
    if d != top and not os.listdir(d):
        os.rmdir(d)
PY
}

: >"$WORK/peaks.tsv"
gains=("")
[ -n "${HEADLINE:-}" ] || gains+=("--no-replaygain")
for gain in "${gains[@]}"; do
    label=${gain:-ReplayGain on}
    label=${label/--no-replaygain/no ReplayGain}
    peak "1,000 in 1 folder, $label" "$gain" "$WORK/small"
    for n in 10000 1000 100; do
        shape "$n"
        peak "10,000 in $((10000 / n)) folder$( ((n < 10000)) && echo s), $label" "$gain" "$WORK/big"
    done
    # The same files named one by one on the command line, as a shell's * gives them.
    if [ -z "${HEADLINE:-}" ]; then
        shape 10000
        peak "1,000 by name, $label" "$gain" "$WORK"/small/*.wav
        peak "10,000 by name, $label" "$gain" "$WORK"/big/*.wav
    fi
done

echo "Peak memory of convert --jobs 2 on half-second WAV files, highest of $RUNS runs:"
python3 - "$WORK/peaks.tsv" "${SUMMARY:-}" <<'PY'
import statistics, sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])]
base = None
worst = None
for label, kib, secs in rows:
    kib = int(kib)
    median = statistics.median(map(float, secs.split()))
    if label.startswith("1,000"):  # the base of the rows that follow it
        base, base_label, base_median = kib, label, median
        print(f"  {label:<36} peak {kib / 1024:6.1f} MiB   median {median:7.3f} s")
        continue
    ratio = kib / base
    print(f"  {label:<36} peak {kib / 1024:6.1f} MiB   median {median:7.3f} s   {ratio:.3f} of 1,000 files")
    if "ReplayGain on" in label and (worst is None or ratio > worst[0]):
        worst = (ratio, label, kib, median, base, base_median)
if sys.argv[2] and worst:
    ratio, label, kib, median, b, bm = worst
    with open(sys.argv[2], "a") as out:
        shape = label.rsplit(", ", 1)[0].replace("10,000 ", "", 1)
        out.write(f"peak memory, 10,000 short WAV ({shape}, the highest shape) against 1,000; Ratio of the peaks\t"
                  f"convert --jobs 2, 10,000 files\tconvert --jobs 2, 1,000 files\t{median:.6f}\t{bm:.6f}\t"
                  f"{ratio:.3f}\t{kib / 1024:.1f}\t{b / 1024:.1f}\n")
PY
