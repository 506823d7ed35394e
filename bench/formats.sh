#!/usr/bin/env bash
# The formats beside MP3: eight one-minute FLAC files to Opus with convert --jobs 2 against
# opusenc two at a time (parallel -j2), both at 160 kbit/s VBR; then the same to FLAC at level 5
# (--reencode) against flac -5, and to Ogg Vorbis at quality 6 against oggenc -q 6 where it is
# installed. Then a 20-minute FLAC image split by its 20-track CUE sheet (convert --to flac)
# against flac -d --skip/--until per track under parallel -j2. The reference tools write into ref/.
# HEADLINE=1: only the comparison the README's table shows.
source "$(dirname "$0")/common.sh"
ensure_packages opus-tools flac sox parallel time
ensure_built
RUNS=${RUNS:-3}
mkdir -p "$WORK/flac" "$WORK/ref"
for i in 1 2 3 4 5 6 7 8; do
    sox -n -r 44100 -c 2 -b 16 "$WORK/flac/song$i.flac" synth 60 pinknoise synth 60 sine mix $((110 * i)) gain -8
done
ours="rm -rf $WORK/out; $CLI convert --jobs 2 --output-dir $WORK/out"
full() { [ -z "${HEADLINE:-}" ]; }

echo "Eight one-minute FLAC files to Opus at 160 kbit/s, $RUNS alternating runs:"
FIGURE="batch of 8 one-minute FLAC to Opus" alternate "$RUNS" "convert --to opus --jobs 2" \
    "$ours --to opus --opus-bitrate 160 $WORK/flac" \
    "opusenc, parallel -j2" "cd $WORK/flac && ls *.flac | parallel -j2 opusenc --quiet --bitrate 160 {} $WORK/ref/{.}.opus"
full || exit 0
echo "The same to FLAC at level 5:"
alternate "$RUNS" "convert --to flac --reencode" "$ours --to flac --reencode --flac-level 5 $WORK/flac" \
    "flac -5, parallel -j2" "cd $WORK/flac && ls *.flac | parallel -j2 flac -s -f -5 -o $WORK/ref/{.}.flac {}"
if command -v oggenc >/dev/null; then
    echo "The same to Ogg Vorbis at quality 6:"
    alternate "$RUNS" "convert --to ogg" "$ours --to ogg --vorbis-quality 6 $WORK/flac" \
        "oggenc -q 6, parallel -j2" "cd $WORK/flac && ls *.flac | parallel -j2 oggenc -Q -q 6 -o $WORK/ref/{.}.ogg {}"
fi
echo "A 20-minute FLAC image split by its CUE sheet into 20 FLAC tracks:"
mkdir -p "$WORK/image"
sox -n -r 44100 -c 2 -b 16 "$WORK/image/image.flac" synth 1200 pinknoise synth 1200 sine mix 220 gain -8
{
    echo 'FILE "image.flac" WAVE'
    for i in $(seq 0 19); do printf '  TRACK %02d AUDIO\n    INDEX 01 %02d:00:00\n' $((i + 1)) "$i"; done
} >"$WORK/image/album.cue"
alternate "$RUNS" "convert --to flac album.cue" "$ours --to flac $WORK/image/album.cue" \
    "flac --skip --until, parallel -j2" \
    "seq 0 19 | parallel -j2 'flac -s -f -d --skip={}:00 --until=\$(({} + 1)):00 -o - $WORK/image/image.flac | flac -s -f -5 -o $WORK/ref/t{}.flac -'"
