#!/usr/bin/env bash
# Huge folders: the folder search alone and the window listing it, offscreen, on a folder of
# COUNT (1,000,000) WAV files and on a tree DEPTH (10,000) folders deep. Prints the time, the
# bytes each listed file costs and the UI thread's longest stall. The files are hard links to a
# few tiny WAVs (a file system allows some tens of thousands of links to one file), so that a
# million of them take no room.
source "$(dirname "$0")/common.sh"
ensure_built
[ -x "$BUILD_DIR/gui_bench" ] || cmake --build "$BUILD_DIR" --target gui_bench >/dev/null
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
BENCH=$BUILD_DIR/gui_bench
COUNT=${COUNT:-1000000}
DEPTH=${DEPTH:-10000}

python3 - "$WORK" "$COUNT" "$DEPTH" <<'PY'
import os, sys, wave
work, count, depth = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sources = []
for k in range(count // 50000 + 1):
    sources.append(f"{work}/src{k}.wav")
    with wave.open(sources[-1], "wb") as w:
        w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000); w.writeframes(b"\0\0" * 80)
os.makedirs(f"{work}/many")
for i in range(count):
    os.link(sources[i % len(sources)], f"{work}/many/song {i:07d}.wav")
# The deep tree: a song every 100 levels, each folder made below the one before.
os.makedirs(f"{work}/deep")
fd = os.open(f"{work}/deep", os.O_RDONLY)
for level in range(1, depth + 1):
    os.mkdir("d", dir_fd=fd)
    below = os.open("d", os.O_RDONLY, dir_fd=fd)
    os.close(fd)
    fd = below
    if level % 100 == 0:
        os.link(sources[0], "song.wav", dst_dir_fd=fd)
os.close(fd)
PY

echo "A folder of $COUNT WAV files:"
/usr/bin/time -f "  peak memory %M KiB" "$BENCH" walk "$WORK/many"
/usr/bin/time -f "  peak memory %M KiB" "$BENCH" folder "$WORK/many"
echo "A tree $DEPTH folders deep, a WAV file every 100 levels (those beyond the system's path"
echo "length are named as passed over, not listed):"
/usr/bin/time -f "  peak memory %M KiB" "$BENCH" walk "$WORK/deep"
/usr/bin/time -f "  peak memory %M KiB" "$BENCH" folder "$WORK/deep"
# rm walks any depth; the trap's rm at exit removes the rest.
