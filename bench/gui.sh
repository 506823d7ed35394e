#!/usr/bin/env bash
# The window's own timings, offscreen: a list of 100,000 entries, a drop of 1,000 MP3 files,
# and a batch of WAV files through the job against lame on each file in turn.
source "$(dirname "$0")/common.sh"
ensure_packages lame sox time
ensure_built
export QT_QPA_PLATFORM=offscreen
BENCH=$BUILD_DIR/gui_bench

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
    "lame, file by file" "for f in $WORK/batch/*.wav; do lame --quiet -b 128 -m s --nores -t \$f $WORK/lame/\$(basename \$f .wav).mp3; done"

# Many short files: the UI thread's longest wait and the peak memory, at two batch sizes (the
# memory should not grow with the number of files).
mkdir -p "$WORK/many"
sox -n -r 22050 -c 1 -b 16 "$WORK/short.wav" synth 0.5 sine 440 gain -6
for n in 200 1000; do
    rm -rf "$WORK/many"/* "$WORK/out-many"
    mkdir -p "$WORK/out-many"
    for i in $(seq 1 $n); do cp "$WORK/short.wav" "$WORK/many/s$i.wav"; done
    echo "A batch of $n half-second WAV files through the window:"
    "$BENCH" batch "$WORK/out-many" "$WORK"/many/*.wav
done
