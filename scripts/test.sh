#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: everything under
# AddressSanitizer and UndefinedBehaviorSanitizer (build-test), but the
# instruction exerciser, which runs on cpm-run from a Release build
# (build-release) so that the suite does not wait minutes on it. ctest shows
# each test as it ends. Extra arguments go to ctest (for example -L unit);
# JOBS caps the parallel builds and tests (default: one per processor).
# The one-minute soak and the other long robustness runs are CI's
# (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DORVANE_BENCH=OFF >/dev/null
cmake --build build-release -j "$jobs" --target cpm-run >/dev/null
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF \
  -DORVANE_CPM_RUN="$PWD/build-release/cpm-run" >/dev/null
cmake --build build-test -j "$jobs"
cd build-test
ctest --output-on-failure -j "$jobs" -LE soak "$@"
