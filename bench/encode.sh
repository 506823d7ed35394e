#!/usr/bin/env bash
# wendrake-cli encode against the lame command at the same settings (128 kbit/s CBR, stereo,
# bit reservoir on, lame without its VBR tag), on generated tones of 1 and 10 minutes (MINUTES="1 10").
source "$(dirname "$0")/common.sh"
ensure_packages lame sox time
ensure_built
RUNS=${RUNS:-5}
FLAGS="--bitrate 128 --mode stereo --no-vbr --no-vbr-header --no-crc --no-copyright --no-original --no-private"
for minutes in ${MINUTES:-1 10}; do
    wav=$WORK/tone-$minutes.wav
    sox -n -r 44100 -c 2 -b 16 "$wav" synth $((minutes * 60)) sine 220-880 gain -6
    echo "Encoding a ${minutes}-minute WAV, $RUNS alternating runs:"
    FIGURE="encode, ${minutes}-minute WAV" alternate "$RUNS" "wendrake-cli encode" "$CLI encode $FLAGS $wav $WORK/ours.mp3" \
        "lame" "lame --quiet -b 128 -m s -t $wav $WORK/lame.mp3"
done
