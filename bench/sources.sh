#!/usr/bin/env bash
# FLAC to MP3: wendrake-cli convert against flac -d | lame on the same files (one at a time on
# both sides, the same settings), four one-minute 16-bit FLAC files. Ours also carries each
# file's tags into its MP3; the pipe cannot.
source "$(dirname "$0")/common.sh"
ensure_packages flac lame sox time
ensure_built
RUNS=${RUNS:-3}
FLAGS="--bitrate 128 --mode stereo --no-vbr --no-vbr-header --no-crc --no-copyright --no-original --no-private"
mkdir -p "$WORK/flac" "$WORK/ref"
for i in 1 2 3 4; do
    sox -n -r 44100 -c 2 -b 16 "$WORK/flac/song$i.flac" synth 60 sine $((150 * i))-$((300 * i)) gain -6
    # Tagged as a ripper tags them, so that carrying the tags is part of the time.
    metaflac --remove-all-tags --set-tag="TITLE=Song $i" --set-tag="ARTIST=Bench" --set-tag="ALBUM=Tones" \
        --set-tag="TRACKNUMBER=$i" --set-tag="TRACKTOTAL=4" --set-tag="GENRE=Electronic" "$WORK/flac/song$i.flac"
done
echo "Four one-minute FLAC files to MP3, one at a time, $RUNS alternating runs:"
FIGURE="FLAC to MP3, 4 one-minute files" alternate "$RUNS" "convert --jobs 1" \
    "rm -rf $WORK/out; $CLI convert --jobs 1 $FLAGS --output-dir $WORK/out $WORK/flac" \
    "flac -d | lame" \
    "for f in $WORK/flac/*.flac; do flac -d -s -c \$f | lame --quiet -b 128 -m s -t - $WORK/ref/\$(basename \$f .flac).mp3; done"
