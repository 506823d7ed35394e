#!/usr/bin/env bash
# Every benchmark figure in one run: each of our runs against its peer, measured in turn in the
# same run (RUNS rounds, medians, peak memory), then one table. The figures come from the other
# scripts (their HEADLINE=1 comparisons, collected through SUMMARY), so each is measured by one
# piece of code; this script adds the settings load, the table and the check that a decode still
# syncs its output before the rename. Set-up on a fresh machine: scripts/setup (run by
# this script when the build folder is missing). ENCODE_MINUTES (1) sets the length of the single
# encode's WAV, LENGTH_COUNT (200) the number of files timed for their playing time (ffprobe
# takes one process per file).
source "$(dirname "$0")/common.sh"
ensure_packages lame mpg123 flac ffmpeg mediainfo sox time strace
TARGETS="wendrake-cli gui_bench settings_bench"
[ -f "$BUILD_DIR/build.ninja" ] || BUILD_DIR=$BUILD_DIR BUILD_TARGETS=$TARGETS "$ROOT/scripts/setup" >/dev/null
# The build folder may be shared: one build at a time.
flock /tmp/wendrake-build.lock cmake --build "$BUILD_DIR" --target $TARGETS >/dev/null

export RUNS=${RUNS:-5} HEADLINE=1 SUMMARY=$WORK/summary.tsv BUILD_DIR
: >"$SUMMARY"
started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
MINUTES=${ENCODE_MINUTES:-1} "$ROOT/bench/encode.sh"
"$ROOT/bench/encode_parts.sh"
"$ROOT/bench/decode.sh"
"$ROOT/bench/parallel.sh"
"$ROOT/bench/memory.sh"
"$ROOT/bench/sources.sh"
COUNT=${LENGTH_COUNT:-200} "$ROOT/bench/length.sh"
"$ROOT/bench/gui.sh"
"$ROOT/bench/loudness.sh"
"$ROOT/bench/formats.sh"

echo "Settings load, $RUNS runs of 1,000 loads each:"
for ((i = 0; i < RUNS; i++)); do "$BUILD_DIR/settings_bench" load 1000; done >"$WORK/settings.txt"
python3 - "$WORK/settings.txt" "$SUMMARY" <<'PY'
import re, statistics, sys
text = open(sys.argv[1]).read()
kept = [float(x) for x in re.findall(r"unchanged: ([0-9.]+) us", text)]
parsed = [float(x) for x in re.findall(r"changed: +([0-9.]+) us", text)]
parses = re.findall(r"unchanged: [0-9.]+ us \(([0-9]+) parses", text)
a, b = statistics.median(kept), statistics.median(parsed)
print(f"  file unchanged {a:.1f} us, after a save {b:.1f} us per load; parses while unchanged: {max(map(int, parses))}")
with open(sys.argv[2], "a") as out:
    out.write(f"settings load (encoder values and output options)\tkept parsed\tparsed again\t{a / 1e6:.9f}\t{b / 1e6:.9f}\t{a / b:.3f}\t\t\n")
PY

# A decode still makes its output durable before putting it in place: the sync comes before the
# rename. Written to a real disk; two minutes, so that it is decoded in two halves whose second is
# written through a descriptor of its own.
use_disk_folder
sox -n -r 44100 -c 2 -b 16 "$WORK/sync.wav" synth 120 sine 440 gain -6
"$CLI" encode --bitrate 128 --no-vbr "$WORK/sync.wav" "$WORK/sync.mp3"
strace -f -e trace=fdatasync,fsync,rename,renameat,renameat2,sync_file_range -o "$WORK/strace.txt" \
    "$CLI" decode "$WORK/sync.mp3" "$DISK/sync.wav"
echo "System calls of one decode (strace -f -e trace=fdatasync,rename,sync_file_range and kin):"
grep -vE "^[0-9]+ +\+\+\+|resumed" "$WORK/strace.txt" | sed 's/^/  /' | awk '/sync_file_range/ {n++; if (n > 3) next} {print}'
python3 - "$WORK/strace.txt" <<'PY'
import sys
lines = [l for l in open(sys.argv[1]) if "= " in l]
sync = next((i for i, l in enumerate(lines) if "fdatasync(" in l or "fsync(" in l), None)
rename = next((i for i, l in enumerate(lines) if "rename" in l), None)
ranges = sum("sync_file_range(" in l for l in lines)
ok = sync is not None and rename is not None and sync < rename
print(f"  {ranges} sync_file_range calls; sync before rename: {'yes' if ok else 'NO'}")
PY

# A batch of short files syncs its outputs a few at a time, on a thread of its own: each output is
# still synced before it is renamed over its target (strace -y names each descriptor's file).
make_short_wavs "$WORK/sync-short" 20
strace -f -y -e trace=fdatasync,fsync,rename,renameat,renameat2 -o "$WORK/strace-batch.txt" \
    "$CLI" convert --jobs 2 --no-replaygain --output-dir "$DISK/batch" "$WORK/sync-short" >/dev/null
python3 - "$WORK/strace-batch.txt" <<'PY'
import re, sys
synced, pending, renames, early = set(), {}, 0, 0
for line in open(sys.argv[1]):
    pid = line.split()[0]
    if m := re.search(r"f(?:data)?sync\(\d+<([^>]*)>", line):
        if "unfinished" in line:
            pending[pid] = m.group(1)
        elif "= 0" in line:
            synced.add(m.group(1))
    elif re.search(r"<\.\.\. f(?:data)?sync resumed>.*= 0", line) and pid in pending:
        synced.add(pending.pop(pid))
    elif m := re.search(r"rename(?:at2?)?\(.*?\"([^\"]*\.part)\"", line):
        renames += 1
        early += m.group(1) not in synced
print(f"  a batch of 20 short files: {renames} outputs renamed into place, {early} of them before their sync")
PY

echo
echo "Wendrake benchmarks, $started; RUNS=$RUNS; $(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p')); load average before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$SUMMARY" <<'PY'
import sys
print("| Figure | Ours | Peer | Ours, median | Peer, median | Ratio | Peak ours (MiB) | Peak peer (MiB) |")
print("|---|---|---|---:|---:|---:|---:|---:|")
notes = []
for line in open(sys.argv[1]):
    f = line.rstrip("\n").split("\t")
    if len(f) == 2:
        notes.append(f)
        continue
    for i in (3, 4):
        t = float(f[i])
        f[i] = f"{t:.2f} s" if t >= 1 else f"{t * 1e3:.1f} ms" if t >= 1e-3 else f"{t * 1e6:.1f} µs"
    print("| " + " | ".join(c.replace("|", "\\|") for c in f) + " |")
for figure, text in notes:
    print(f"\n{figure}: {text}")
PY
