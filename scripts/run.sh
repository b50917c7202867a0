#!/usr/bin/env bash
# Sets up, builds and runs the emulator. The argument is the directory that
# holds sam_rom0.rom and sam_rom1.rom; without one it runs on the project's
# own firmware.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build" -j "$(nproc)"
romdir="${1:-$top/build/firmware}"
cd "$romdir"
exec "$top/build/orvane"
