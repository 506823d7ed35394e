#!/usr/bin/env bash
# wendrake-cli decode against mpg123 -w and ffmpeg, on 10-minute CBR and VBR MP3 files made by
# our own encoder, and on a 1-minute file to show that memory does not grow with length. The WAV
# files go to a real disk, since our run syncs its output before renaming it into place.
# HEADLINE=1: only the 10-minute CBR file against mpg123 -w.
source "$(dirname "$0")/common.sh"
ensure_packages mpg123 ffmpeg sox time
ensure_built
use_disk_folder
RUNS=${RUNS:-5}
kinds="cbr-10 vbr-10 cbr-1"
[ -n "${HEADLINE:-}" ] && kinds=cbr-10
for minutes in 1 10; do
    [[ " $kinds " == *"-$minutes "* ]] || continue
    sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth $((minutes * 60)) sine 220-880 gain -6
    "$CLI" encode --bitrate 128 --no-vbr --vbr-header "$WORK/tone.wav" "$WORK/cbr-$minutes.mp3"
    [[ " $kinds " == *" vbr-$minutes "* ]] &&
        "$CLI" encode --vbr --vbr-quality 2 --bitrate 32 --max-bitrate 320 --vbr-header "$WORK/tone.wav" "$WORK/vbr-$minutes.mp3"
done
for kind in $kinds; do
    mp3=$WORK/$kind.mp3
    echo "Decoding $kind.mp3, $RUNS alternating runs:"
    FIGURE="decode, $kind MP3" alternate "$RUNS" "wendrake-cli decode" "$CLI decode $mp3 $DISK/ours.wav" \
        "mpg123 -w" "mpg123 -q -w $DISK/mpg123.wav $mp3"
    [ -n "${HEADLINE:-}" ] && continue
    SUMMARY="" alternate "$RUNS" "wendrake-cli decode" "$CLI decode $mp3 $DISK/ours.wav" \
        "ffmpeg" "ffmpeg -nostdin -loglevel error -y -i $mp3 $DISK/ffmpeg.wav"
done
