#!/usr/bin/env bash
# Batches on every core: wendrake-cli convert --jobs 2 against lame (and mpg123) on each file in
# turn and two at a time, on eight one-minute files; 1,000 half-second WAV files against lame two
# at a time; and the window's job with two workers. The reference tools write into ref/, so that
# the folders converted stay as they were made.
# HEADLINE=1: only the comparisons the README's table shows.
source "$(dirname "$0")/common.sh"
store_cbr_settings  # the window batch encodes as its peer does
ensure_packages lame mpg123 sox time
ensure_built
RUNS=${RUNS:-3}
FLAGS="--bitrate 128 --mode stereo --no-vbr --no-vbr-header --no-crc --no-copyright --no-original --no-private"
mkdir -p "$WORK/wav" "$WORK/mp3" "$WORK/ref"
for i in 1 2 3 4 5 6 7 8; do
    sox -n -r 44100 -c 2 -b 16 "$WORK/wav/song$i.wav" synth 60 sine $((100 * i))-$((200 * i)) gain -6
    lame --quiet -b 128 -m s "$WORK/wav/song$i.wav" "$WORK/mp3/song$i.mp3"
done
ours="rm -rf $WORK/out; $CLI convert --jobs 2 $FLAGS --output-dir $WORK/out"
lame1="lame --quiet -b 128 -m s -t"
full() { [ -z "${HEADLINE:-}" ]; }

# With ReplayGain (each MP3 decoded and measured, true peak included), as a new user has it.
echo "Eight one-minute WAV files to MP3, $RUNS alternating runs:"
FIGURE="batch of 8 one-minute WAV to MP3, ReplayGain on" alternate "$RUNS" "convert --jobs 2" \
    "$ours --replaygain $WORK/wav" \
    "lame, file by file" "for f in $WORK/wav/*.wav; do $lame1 \$f $WORK/ref/\$(basename \$f).mp3; done"
full && alternate "$RUNS" "convert --jobs 2" "$ours --replaygain $WORK/wav" \
    "lame, xargs -P 2" "cd $WORK/wav && ls *.wav | xargs -P 2 -I{} $lame1 {} $WORK/ref/{}.mp3"
full && alternate "$RUNS" "convert --jobs 2" "$ours --replaygain $WORK/wav" \
    "convert --jobs 2 --no-replaygain" "$ours --no-replaygain $WORK/wav"
full && alternate "$RUNS" "convert --jobs 2" "$ours $WORK/wav" \
    "convert --jobs 1" "rm -rf $WORK/out; $CLI convert --jobs 1 $FLAGS --output-dir $WORK/out $WORK/wav"

echo "Eight one-minute MP3 files to WAV, $RUNS alternating runs:"
full && alternate "$RUNS" "convert --jobs 2" "$ours $WORK/mp3" \
    "mpg123 -w, file by file" "for f in $WORK/mp3/*.mp3; do mpg123 -q -w $WORK/ref/\$(basename \$f).wav \$f; done"
FIGURE="batch of 8 one-minute MP3 to WAV" alternate "$RUNS" "convert --jobs 2" "$ours $WORK/mp3" \
    "mpg123 -w, xargs -P 2" "cd $WORK/mp3 && ls *.mp3 | xargs -P 2 -I{} mpg123 -q -w $WORK/ref/{}.wav {}"

make_short_wavs "$WORK/short" 1000
echo "1,000 half-second WAV files to MP3, $RUNS alternating runs:"
FIGURE="1,000 short WAV to MP3" alternate "$RUNS" "convert --jobs 2" "$ours $WORK/short" \
    "lame, xargs -P 2" "cd $WORK/short && ls *.wav | xargs -P 2 -I{} $lame1 {} $WORK/ref/{}.mp3"
# What each file costs of our processor time (user and system, every thread), beside lame's whole
# process; the wall-clock ratio above also holds the waits for the disk.
cpu_per_file() {
    for ((i = 0; i < RUNS; i++)); do
        /usr/bin/time -f "%U %S" -o "$WORK/cpu.txt" bash -c "$1" >/dev/null 2>&1
        cat "$WORK/cpu.txt"
    done | python3 -c "import statistics, sys; print(f'{statistics.median(float(u) + float(s) for u, s in (l.split() for l in sys.stdin)):.2f}')"
}  # seconds for 1,000 files: milliseconds a file
echo "  processor time per half-second file: ours $(cpu_per_file "$ours $WORK/short") ms," \
    "lame $(cpu_per_file "cd $WORK/short && ls *.wav | xargs -P 2 -I{} $lame1 {} $WORK/ref/{}.mp3") ms"

full || exit 0
echo "The same eight WAV files through the window's job (one worker per core):"
QT_QPA_PLATFORM=offscreen alternate "$RUNS" "window job" \
    "rm -rf $WORK/out; mkdir -p $WORK/out; $BUILD_DIR/gui_bench batch $WORK/out $WORK/wav/*.wav" \
    "lame, xargs -P 2" "cd $WORK/wav && ls *.wav | xargs -P 2 -I{} $lame1 {} $WORK/ref/{}.mp3"
