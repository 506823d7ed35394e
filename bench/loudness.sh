#!/usr/bin/env bash
# ReplayGain as written against loudgain run on the same MP3s: two signals (pink noise with a
# tone; 12 ms noise bursts every 250 ms over a 110 Hz tone) and a quiet tone, each converted as a
# new user converts it, then the three again as one album. Prints our tags beside loudgain's
# figures and the largest difference (goal: track gain within 0.1 dB). Not a timing. LENGTH sets
# each signal's seconds (30; some minutes, and a long file is encoded and measured in parts).
source "$(dirname "$0")/common.sh"
ensure_packages loudgain sox time
ensure_built
LENGTH=${LENGTH:-30}
mkdir -p "$WORK/src" "$WORK/album"
sox -n -r 44100 -c 2 -b 16 "$WORK/pink.wav" synth "$LENGTH" pinknoise gain -9
sox -n -r 44100 -c 2 -b 16 "$WORK/tone.wav" synth "$LENGTH" sine 1000 gain -14
sox -m "$WORK/pink.wav" "$WORK/tone.wav" "$WORK/src/pink-tone.wav"
python3 - "$WORK/src/bursts.wav" "$LENGTH" <<'PY'
import math, random, struct, sys, wave
rate, seconds = 44100, int(sys.argv[2])
random.seed(1)
frames = bytearray()
for i in range(rate * seconds):
    tone = 0.25 * math.sin(2 * math.pi * 110 * i / rate)
    burst = random.uniform(-0.6, 0.6) if i % (rate // 4) < rate * 12 // 1000 else 0.0
    v = int(max(-1.0, min(1.0, tone + burst)) * 32767)
    frames += struct.pack("<hh", v, v)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(rate); w.writeframes(bytes(frames))
PY
sox -n -r 48000 -c 1 -b 16 "$WORK/src/quiet.wav" synth "$LENGTH" sine 440 gain -35
"$CLI" convert --replaygain --output-dir "$WORK/out" "$WORK/src" >/dev/null
# The same three as one album: a LIST/INFO album and artist each.
for f in "$WORK"/src/*.wav; do
    sox "$f" "$WORK/album/$(basename "$f")" && python3 - "$WORK/album/$(basename "$f")" <<'PY'
import struct, sys
def field(i, t):
    t += b"\0"
    return i + struct.pack("<I", len(t)) + t + (b"\0" if len(t) % 2 else b"")
body = b"INFO" + field(b"IPRD", b"Bench") + field(b"IART", b"Band")
with open(sys.argv[1], "r+b") as w:
    data = w.read()
    data += b"LIST" + struct.pack("<I", len(body)) + body
    w.seek(0); w.write(data[:4] + struct.pack("<I", len(data) - 8) + data[8:])
PY
done
"$CLI" convert --replaygain --output-dir "$WORK/album-out" "$WORK/album" >/dev/null
for f in "$WORK"/out/*.mp3; do loudgain -O -q "$f"; done >"$WORK/loudgain.txt"
loudgain -O -q -a "$WORK"/album-out/*.mp3 >"$WORK/loudgain-album.txt"
mkdir -p "$WORK/ours"
for f in "$WORK"/out/*.mp3 "$WORK"/album-out/*.mp3; do
    "$CLI" info --json "$f" >"$WORK/ours/$(basename "$(dirname "$f")")+$(basename "$f").json"
done
python3 - "$WORK" "${SUMMARY:-}" <<'PY'
import json, os, sys
work, summary = sys.argv[1:]
def loudgain(path):
    rows = {}
    for line in open(path):
        f = line.rstrip("\n").split("\t")
        if len(f) > 8 and f[0] != "File":
            rows[os.path.basename(f[0])] = (float(f[8].split()[0]), float(f[3]))
    return rows
ref = {"out": loudgain(f"{work}/loudgain.txt"), "album-out": loudgain(f"{work}/loudgain-album.txt")}
worst_gain = worst_peak = 0.0
print("ReplayGain tags against loudgain -O on the same MP3 (gain dB, true peak):")
print(f"  {'file':<24} {'ours':>8} {'loudgain':>9} {'diff':>6}   {'ours':>9} {'loudgain':>9}")
for entry in sorted(os.listdir(f"{work}/ours")):
    folder, name = entry[: -len(".json")].split("+", 1)
    info = json.load(open(f"{work}/ours/{entry}"))[0]["tag_values"]
    rows = [("track", "REPLAYGAIN_TRACK", ref[folder][name])]
    if folder == "album-out":
        rows.append(("album", "REPLAYGAIN_ALBUM", ref[folder]["Album"]))
    for kind, key, (gain, peak) in rows:
        ours_gain = float(info[key + "_GAIN"][0].split()[0])
        ours_peak = float(info[key + "_PEAK"][0])
        worst_gain = max(worst_gain, abs(ours_gain - gain))
        worst_peak = max(worst_peak, abs(ours_peak - peak))
        label = f"{name} ({kind})" if folder == "album-out" else name
        print(f"  {label:<24} {ours_gain:8.2f} {gain:9.2f} {ours_gain - gain:6.2f}   {ours_peak:9.6f} {peak:9.6f}")
    if folder == "out" and "REPLAYGAIN_ALBUM_GAIN" in info:
        print(f"  {name}: a single with an album gain!")
print(f"  largest difference: gain {worst_gain:.2f} dB, true peak {worst_peak:.6f}")
if summary:
    with open(summary, "a") as out:
        out.write(f"ReplayGain against loudgain -O on our MP3s (3 signals, track and album)\t"
                  f"largest difference {worst_gain:.2f} dB in gain, {worst_peak:.6f} in true peak\n")
PY
