#!/usr/bin/env bash
# One long WAV encoded on two cores (taskset -c 0,1 for both): wendrake-cli encode, which cuts a
# long source into parts on every core it may use, against lame at the same settings. Then the
# joined file's length as mpg123, ffmpeg and our own decode give it, against the source's, and the
# signal to noise around each seam against the file's elsewhere. MINUTES (10) sets the length.
source "$(dirname "$0")/common.sh"
ensure_packages lame mpg123 ffmpeg sox time
ensure_built
RUNS=${RUNS:-5}
CORES=${CORES:-0,1}
FLAGS="--bitrate 128 --mode stereo --no-vbr --no-crc --no-copyright --no-original --no-private"
minutes=${MINUTES:-10}
wav=$WORK/parts-$minutes.wav
# Music-like: a sweep, a second voice and some noise, so that the reservoir is used.
sox -n -r 44100 -c 2 -b 16 "$wav" synth $((minutes * 60)) sine 220-880 sine 1300 whitenoise gain -9
echo "Encoding a ${minutes}-minute WAV on cores $CORES, $RUNS alternating runs:"
# Without ReplayGain the encode alone is timed; with it, the written MP3 is decoded and measured
# too (true peak included), on one core.
FIGURE="encode, ${minutes}-minute WAV on 2 cores, no ReplayGain" alternate "$RUNS" "wendrake-cli encode" \
    "taskset -c $CORES $CLI encode $FLAGS --no-replaygain $wav $WORK/parts.mp3" \
    "lame" "taskset -c $CORES lame --quiet -b 128 -m s $wav $WORK/parts-lame.mp3"
FIGURE="encode, ${minutes}-minute WAV on 2 cores, ReplayGain" alternate "$RUNS" "wendrake-cli encode" \
    "taskset -c $CORES $CLI encode $FLAGS $wav $WORK/parts.mp3" \
    "lame" "taskset -c $CORES lame --quiet -b 128 -m s $wav $WORK/parts-lame.mp3"
mpg123 -q -w "$WORK/parts-mpg123.wav" "$WORK/parts.mp3"
ffmpeg -v error -y -i "$WORK/parts.mp3" "$WORK/parts-ffmpeg.wav"
"$CLI" decode "$WORK/parts.mp3" "$WORK/parts-ours.wav" >/dev/null
echo "  samples: source $(soxi -s "$wav"), mpg123 $(soxi -s "$WORK/parts-mpg123.wav"), ffmpeg $(soxi -s "$WORK/parts-ffmpeg.wav"), ours $(soxi -s "$WORK/parts-ours.wav")"
# Seams fall within 16 frames of each k/parts of the stream: the SNR of each 1,152-sample window
# there is set against that of every 16th window elsewhere.
python3 - "$wav" "$WORK/parts-mpg123.wav" "$(taskset -c $CORES nproc)" <<'PY'
import array, math, statistics, sys, wave
def samples(path):
    w = wave.open(path)
    a = array.array("h"); a.frombytes(w.readframes(w.getnframes()))
    return a
src, dec = samples(sys.argv[1]), samples(sys.argv[2])
W = 2 * 1152
windows = len(src) // W
def snr(k):
    s = src[k * W:(k + 1) * W]; d = dec[k * W:(k + 1) * W]
    e = sum((x - y) ** 2 for x, y in zip(s, d)); p = sum(x * x for x in s)
    return 10 * math.log10(p / max(e, 1))
frames = len(src) // 2 // 1152
parts = int(sys.argv[3])
near = set()
for k in range(1, parts):
    seam = frames * k // parts
    near.update(w for w in range(seam - 17, seam + 17) if 0 <= w < windows)
at = [snr(w) for w in sorted(near)]
rest = [snr(w) for w in range(2, windows - 2, 16) if w not in near]
print(f"  SNR: {min(at):.2f} dB at worst near the {parts - 1} seam(s), {statistics.median(at):.2f} median there;"
      f" {statistics.median(rest):.2f} dB median elsewhere, {min(rest):.2f} at worst")
PY
