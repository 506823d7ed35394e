#!/usr/bin/env bash
# Playing-time estimates of 1,000 generated MP3 files: wendrake-cli length (one process for all)
# against ffprobe (one process per file) and mediainfo (one process for all); ms per file.
source "$(dirname "$0")/common.sh"
ensure_packages ffmpeg mediainfo sox time
ensure_built
COUNT=${COUNT:-1000}
mkdir -p "$WORK/mp3"
sox -n -r 44100 -c 2 -b 16 "$WORK/a.wav" synth 20 sine 440 gain -6
"$CLI" encode --bitrate 128 --no-vbr --no-vbr-header "$WORK/a.wav" "$WORK/cbr.mp3"
"$CLI" encode --vbr --bitrate 32 --max-bitrate 320 --vbr-header "$WORK/a.wav" "$WORK/vbr.mp3"
for ((i = 0; i < COUNT; i++)); do
    if ((i % 2)); then cp "$WORK/cbr.mp3" "$WORK/mp3/$i.mp3"; else cp "$WORK/vbr.mp3" "$WORK/mp3/$i.mp3"; fi
done
files=("$WORK"/mp3/*.mp3)
ms_per_file() { python3 -c "import sys; print(f'{float(sys.argv[1]) * 1000 / $COUNT:.3f} ms per file')" "$1"; }
read -r t m < <(measure "$CLI" length "${files[@]}")
echo "  wendrake-cli length  $(ms_per_file "$t")   peak $((m / 1024)) MiB"
start=$(date +%s.%N)
for f in "${files[@]}"; do ffprobe -v error -show_entries format=duration -of csv=p=0 "$f" >/dev/null; done
t=$(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")
echo "  ffprobe              $(ms_per_file "$t")"
read -r t m < <(measure mediainfo --Inform="General;%Duration%\n" "${files[@]}")
echo "  mediainfo            $(ms_per_file "$t")   peak $((m / 1024)) MiB"
