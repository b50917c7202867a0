#!/usr/bin/env bash
# Soak run: the emulator in a private X server for MINUTES (10 by default)
# under random keys at a person's pace and in bursts, with resets among
# them; it passes when the program stays alive, its resident memory grows by
# no more than GROWTH_KB (default 8192) and F10 quits it with status 0
# (tests/soak/soak.cpp has the details). Builds the soak program in the
# Release build, build-release, first.
#
#   scripts/soak.sh [MINUTES] [PROGRAM] [ROM-DIRECTORY]
#
# PROGRAM defaults to build-release/orvane; ROM-DIRECTORY to the machine's own ROM in
# ../shared/firmware when it is there, else the project's firmware. SOAK_SEED
# fixes the random keys.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" test
build="$top/build-release"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target soak orvane firmware >/dev/null
minutes="${1:-10}"
program="$(realpath "${2:-$build/orvane}")"
args=("$minutes" "$program")
[ -n "${3:-}" ] && args+=("$(realpath "$3")")
exec "$build/tests/soak/soak" "${args[@]}"
