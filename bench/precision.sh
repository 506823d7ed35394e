#!/usr/bin/env bash
# Round-trip signal-to-noise ratio of a 16-bit, a 24-bit and a float WAV (the same two-tone
# signal at -2.6 dBFS) through wendrake's encoder at 128 kbit/s and libmpg123: the measurement
# the engine test makes, printed as a benchmark line.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/tests/engine_tests ] || scripts/setup >/dev/null
build/tests/engine_tests roundTripsOfEveryPrecisionAreAsGood 2>&1 | sed -n "s/^QINFO *: [^ ]* //p" || true
