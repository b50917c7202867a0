#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz) and runs each of them,
# side by side, for a bounded time: SECONDS-EACH, 60 by default. The corpora
# grow in build-fuzz/corpus/<target> from run to run; an input that breaks a
# target is kept in build-fuzz/artifacts/<target>/ and makes the script fail.
#
#   scripts/fuzz.sh [SECONDS-EACH] [TARGET...]
#   targets: cpu keyboard quickload disk_image disk_ports sound script
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(cpu keyboard quickload disk_image disk_ports sound script)

"$top/scripts/setup.sh" fuzz
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_FUZZ=ON -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}" >/dev/null

# The processor's inputs are a register header and code: room for a few
# hundred instructions. The image target builds whole images from short
# inputs itself.
declare -A max_len=([cpu]=1024 [keyboard]=4096 [quickload]=8192 [disk_image]=4096 [disk_ports]=4096 [sound]=3000 [script]=4096)

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -max_len="${max_len[$t]:-4096}" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "$build/corpus/$t" >"$build/fuzz_$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then verdict=ok; else verdict=FAILED; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log")
  echo "fuzz_$t: $verdict, ${runs:-?} inputs in ${seconds} s, corpus $(ls "$build/corpus/$t" | wc -l) (log: build-fuzz/fuzz_$t.log)"
  [ "$verdict" = ok ] || grep -E 'ERROR|invariant|SUMMARY|Test unit written' "$build/fuzz_$t.log" | head -20
done
exit $failed
