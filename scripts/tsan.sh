#!/usr/bin/env bash
# Builds the program and the tests with ThreadSanitizer (in build-tsan) and
# runs the unit and robustness suites: the timer and keyboard threads against the processor
# in the frame loop and handler tests, and the program itself where a test
# starts it. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_BENCH=OFF >/dev/null
cmake --build build-tsan -j "${JOBS:-$(nproc)}"
cd build-tsan
# A report fails the test that caused it, even when the test itself passed.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 exitcode=66}"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" -L 'unit|robust' "$@"
