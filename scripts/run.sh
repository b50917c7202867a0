#!/usr/bin/env bash
# Sets up, builds and runs the emulator: only the program and its firmware,
# and only the packages they need. The argument is the directory that holds
# sam_rom0.rom and sam_rom1.rom (the emulator runs there, so F1's samfile and
# the printer file are there too); without one it runs on the project's own
# test-card firmware. Further arguments go to the emulator.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" run
build="$top/build"
# A build directory made here builds no tests or benchmarks; one made by hand
# keeps its own settings.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
fi
# What was built already is not listed again.
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target orvane firmware | { grep -v '^\[[ 0-9]*%\] Built target' || true; }
romdir="${1:-$build/firmware}"
shift || true
cd "$romdir"
exec "$build/orvane" "$@"
