#!/usr/bin/env bash
# The window's own timings, offscreen: a list of 100,000 entries, a drop of 1,000 MP3 files, a
# batch of WAV files through the job against lame on each file in turn, and batches of 200 and
# 1,000 short files against lame two at a time, with the UI thread's longest stall (goal: under
# 50 ms). HEADLINE=1: only the batch of 1,000 short files.
source "$(dirname "$0")/common.sh"
store_cbr_settings  # the window batch encodes as its peer does
ensure_packages lame sox time
ensure_built
export QT_QPA_PLATFORM=offscreen
BENCH=$BUILD_DIR/gui_bench

if [ -z "${HEADLINE:-}" ]; then
    echo "List of 100,000 entries (times per block must not grow with the length):"
    "$BENCH" list

    mkdir -p "$WORK/drop"
    sox -n -r 44100 -c 2 -b 16 "$WORK/a.wav" synth 30 sine 440 gain -6
    "$CLI" encode --bitrate 128 --no-vbr --no-vbr-header "$WORK/a.wav" "$WORK/a.mp3"
    for i in $(seq 1 1000); do cp "$WORK/a.mp3" "$WORK/drop/track $i.mp3"; done
    echo "One drop of 1,000 MP3 files:"
    "$BENCH" drop "$WORK"/drop/*.mp3

    mkdir -p "$WORK/batch" "$WORK/out" "$WORK/lame"
    for i in 1 2 3 4 5 6; do
        sox -n -r 44100 -c 2 -b 16 "$WORK/batch/song$i.wav" synth 90 sine $((200 * i))-$((300 * i)) gain -6
    done
    echo "A batch of six 90-second WAV files, ${RUNS:-3} alternating runs:"
    alternate "${RUNS:-3}" "wendrake job" "$BENCH batch $WORK/out $WORK/batch/*.wav" \
        "lame, file by file" "for f in $WORK/batch/*.wav; do lame --quiet -b 128 -m s -t \$f $WORK/lame/\$(basename \$f .wav).mp3; done"
fi

# Many short files: the UI thread's longest stall and the peak memory, at two batch sizes (the
# memory should not grow with the number of files).
sizes="200 1000"
[ -n "${HEADLINE:-}" ] && sizes=1000
for n in $sizes; do
    rm -rf "$WORK/many" "$WORK/ref-many"
    make_short_wavs "$WORK/many" "$n"
    mkdir -p "$WORK/ref-many"
    rm -f "$WORK/stalls.txt"
    echo "A batch of $n half-second WAV files through the window, ${RUNS:-3} alternating runs:"
    STDERR_A=$WORK/stalls.txt FIGURE="window batch of $n short WAV files" alternate "${RUNS:-3}" "window job" \
        "rm -rf $WORK/out-many; mkdir -p $WORK/out-many; $BENCH batch $WORK/out-many $WORK/many/*.wav" \
        "lame, xargs -P 2" "cd $WORK/many && ls *.wav | xargs -P 2 -I{} lame --quiet -b 128 -m s -t {} $WORK/ref-many/{}.mp3"
    python3 - "$WORK/stalls.txt" "$n" "${SUMMARY:-}" <<'PY'
import re, statistics, sys
stalls = [float(x) for x in re.findall(r"longest UI stall ([0-9.]+) ms", open(sys.argv[1]).read())]
if stalls:
    line = f"median {statistics.median(stalls):.1f} ms, worst {max(stalls):.1f} ms over {len(stalls)} runs (goal: under 50 ms)"
    print(f"  UI thread's longest stall: {line}")
    if sys.argv[3]:
        with open(sys.argv[3], "a") as out:
            out.write(f"UI thread's longest stall, {sys.argv[2]}-file window batch\t{line}\n")
PY
done
