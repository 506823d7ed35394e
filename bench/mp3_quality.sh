#!/usr/bin/env bash
# Our MP3s against lame's at the same setting, on two signals: pink noise with a tone, and 12 ms
# noise bursts every 250 ms over a 110 Hz tone (pre-echo shows there). For every VBR quality
# 0-9 and every CBR rate, and for a new user's default against lame -V2: the mean bit rate and
# the SNR below 15 kHz of a gapless decode (mpg123) against the source. SECONDS_LONG (20) sets
# the signals' length.
source "$(dirname "$0")/common.sh"
ensure_packages lame mpg123 sox
ensure_built
length=${SECONDS_LONG:-20}

# The signals, 44.1 kHz 16-bit stereo.
sox -n -r 44100 -c 2 -b 16 "$WORK/noise.wav" synth "$length" pinknoise gain -12
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth "$length" sine 1000 gain -18
sox -m "$WORK/noise.wav" "$WORK/tone.wav" "$WORK/pink.wav"
sox -n -r 44100 -c 2 -b 16 "$WORK/burst.wav" synth 0.012 whitenoise gain -6 pad 0 0.238
sox "$WORK/burst.wav" "$WORK/bursts-only.wav" repeat $((length * 4 - 1))
sox -n -r 44100 -c 2 -b 16 "$WORK/bass.wav" synth "$length" sine 110 gain -12
sox -m "$WORK/bursts-only.wav" "$WORK/bass.wav" "$WORK/bursts.wav"

# kbit/s and SNR of one MP3 against its source, both low-passed at 15 kHz.
measure_mp3() {
    local source=$1 mp3=$2
    mpg123 -q -w "$WORK/decoded.wav" "$mp3"
    sox "$source" -t raw -e signed -b 16 "$WORK/ref.raw" sinc -15k
    # Low rates are resampled by both encoders; their decodes are compared at the source's rate.
    sox "$WORK/decoded.wav" -t raw -e signed -b 16 "$WORK/dec.raw" rate 44100 sinc -15k
    python3 - "$WORK/ref.raw" "$WORK/dec.raw" "$mp3" "$length" <<'PY'
import array, math, os, sys
ref, dec = array.array("h"), array.array("h")
ref.frombytes(open(sys.argv[1], "rb").read()); dec.frombytes(open(sys.argv[2], "rb").read())
n = min(len(ref), len(dec))
signal = sum(x * x for x in ref[:n]); noise = sum((a - b) ** 2 for a, b in zip(ref[:n], dec[:n]))
kbits = os.path.getsize(sys.argv[3]) * 8 / float(sys.argv[4]) / 1000
print(f"{kbits:.1f} {10 * math.log10(signal / noise) if noise else float('inf'):.2f}")
PY
}

OURS="$CLI encode --no-replaygain --no-tags --quiet"
row() {  # row LABEL "OUR FLAGS" "LAME FLAGS"
    for signal in pink bursts; do
        $OURS $2 "$WORK/$signal.wav" "$WORK/ours.mp3"
        lame --quiet $3 "$WORK/$signal.wav" "$WORK/lame.mp3"
        read -r ok os < <(measure_mp3 "$WORK/$signal.wav" "$WORK/ours.mp3")
        read -r lk ls < <(measure_mp3 "$WORK/$signal.wav" "$WORK/lame.mp3")
        python3 -c "import sys; l, s, ok, lk, os_, ls = sys.argv[1:]; ok, lk, os_, ls = map(float, (ok, lk, os_, ls))
print(f'| {l} | {s} | {ok:.1f} | {lk:.1f} | {100 * (ok - lk) / lk:+.1f} % | {os_:.2f} | {ls:.2f} | {os_ - ls:+.2f} |')" \
            "$1" "$signal" "$ok" "$lk" "$os" "$ls"
    done
}

echo "Our MP3s against lame's, ${length}-second signals (SNR below 15 kHz, gapless decode by mpg123):"
echo
echo "| Setting | Signal | Ours kbit/s | lame kbit/s | Size | Our SNR (dB) | lame SNR (dB) | Difference |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
row "new user's default / lame -V2" "" "-V2"
row "--no-vbr --bitrate 128 / lame -b 128" "--no-vbr --bitrate 128" "-b 128"
for q in 0 1 2 3 4 5 6 7 8 9; do
    row "--vbr-quality $q / lame -V$q" "--vbr --vbr-quality $q --bitrate 32 --max-bitrate 320 --mode joint" "-V$q"
done
for rate in 32 40 48 56 64 80 96 112 128 160 192 224 256 320; do
    row "--bitrate $rate / lame -b $rate" "--no-vbr --bitrate $rate --mode joint" "-b $rate"
done

# VBR means variable: a --vbr file whose stored maximum is its minimum still varies.
$OURS --vbr --bitrate 128 --max-bitrate 128 "$WORK/bursts.wav" "$WORK/vbr.mp3"
python3 - "$WORK/vbr.mp3" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
rates = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
at, seen = 0, {}
while at + 4 <= len(data):
    h = data[at:at + 4]
    if h[0] != 0xFF or (h[1] & 0xFE) != 0xFA or not 0 < h[2] >> 4 < 15 or (h[2] >> 2) & 3 == 3:
        at += 1
        continue
    kbps = rates[h[2] >> 4]
    seen[kbps] = seen.get(kbps, 0) + 1
    at += 144000 * kbps // 44100 + ((h[2] >> 1) & 1)
print()
print(f"--vbr --bitrate 128 --max-bitrate 128 on the bursts: {len(seen)} frame sizes "
      + ", ".join(f"{k} kbit/s ×{n}" for k, n in sorted(seen.items())))
PY
