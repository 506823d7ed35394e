#!/usr/bin/env bash
# wendrake-cli decode against mpg123 -w and ffmpeg, on 10-minute CBR and VBR MP3 files made by
# our own encoder, and on a 1-minute file to show that memory does not grow with length.
source "$(dirname "$0")/common.sh"
ensure_packages mpg123 ffmpeg sox time
ensure_built
RUNS=${RUNS:-5}
for minutes in 1 10; do
    sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth $((minutes * 60)) sine 220-880 gain -6
    "$CLI" encode --bitrate 128 --no-vbr --vbr-header "$WORK/tone.wav" "$WORK/cbr-$minutes.mp3"
    "$CLI" encode --vbr --vbr-quality 2 --bitrate 32 --max-bitrate 320 --vbr-header "$WORK/tone.wav" "$WORK/vbr-$minutes.mp3"
done
for kind in cbr-10 vbr-10 cbr-1; do
    mp3=$WORK/$kind.mp3
    echo "Decoding $kind.mp3, $RUNS alternating runs:"
    alternate "$RUNS" "wendrake-cli decode" "$CLI decode $mp3 $WORK/ours.wav" \
        "mpg123 -w" "mpg123 -q -w $WORK/mpg123.wav $mp3"
    alternate "$RUNS" "wendrake-cli decode" "$CLI decode $mp3 $WORK/ours.wav" \
        "ffmpeg" "ffmpeg -nostdin -loglevel error -y -i $mp3 $WORK/ffmpeg.wav"
done
