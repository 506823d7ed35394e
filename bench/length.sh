#!/usr/bin/env bash
# Playing-time estimates of 1,000 generated MP3 files (COUNT), half CBR, half VBR: wendrake-cli
# length (one process for all) against ffprobe (one process per file) and mediainfo (one process
# for all). HEADLINE=1: only against ffprobe.
source "$(dirname "$0")/common.sh"
ensure_packages ffmpeg mediainfo sox time
ensure_built
RUNS=${RUNS:-5}
COUNT=${COUNT:-1000}
mkdir -p "$WORK/mp3"
sox -n -r 44100 -c 2 -b 16 "$WORK/a.wav" synth 20 sine 440 gain -6
"$CLI" encode --bitrate 128 --no-vbr --no-vbr-header "$WORK/a.wav" "$WORK/cbr.mp3"
"$CLI" encode --vbr --bitrate 32 --max-bitrate 320 --vbr-header "$WORK/a.wav" "$WORK/vbr.mp3"
for ((i = 0; i < COUNT; i++)); do
    if ((i % 2)); then cp "$WORK/cbr.mp3" "$WORK/mp3/$i.mp3"; else cp "$WORK/vbr.mp3" "$WORK/mp3/$i.mp3"; fi
done
echo "Playing time of $COUNT MP3 files, $RUNS alternating runs:"
FIGURE="length of $COUNT MP3 files" alternate "$RUNS" "wendrake-cli length" "$CLI length $WORK/mp3/*.mp3" \
    "ffprobe, one per file" \
    "for f in $WORK/mp3/*.mp3; do ffprobe -v error -show_entries format=duration -of csv=p=0 \$f; done"
[ -n "${HEADLINE:-}" ] && exit 0
SUMMARY="" alternate "$RUNS" "wendrake-cli length" "$CLI length $WORK/mp3/*.mp3" \
    "mediainfo" "mediainfo --Inform='General;%Duration%\n' $WORK/mp3/*.mp3"
