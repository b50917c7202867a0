#!/usr/bin/env bash
# Installs the Debian packages that a use of the project needs, when missing:
#
#   scripts/setup.sh [run|test|fuzz|bench ...]     (default: test)
#
# run   building and running the emulator and its firmware
# test  also the test suite (GoogleTest, Xvfb and the X test extension, the
#       z80ex peer core) and checking the Debian package (dpkg-shlibdeps)
# fuzz  also clang and its libFuzzer runtime
# bench also Google Benchmark
#
# Root runs apt-get itself; anyone else goes through sudo.
set -euo pipefail

run=(cmake g++ make pkg-config liballegro4-dev libx11-dev zlib1g-dev libpng-dev libsndfile1-dev pasmo)
test=("${run[@]}" libgtest-dev libz80ex-dev xvfb libxtst-dev dpkg-dev)
fuzz=("${run[@]}" clang libclang-rt-14-dev)
bench=("${run[@]}" libbenchmark-dev libz80ex-dev)

[ $# -eq 0 ] && set -- test
packages=()
for use in "$@"; do
  case "$use" in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    *) echo "setup.sh: no such use: $use (run, test, fuzz, bench)" >&2; exit 2 ;;
  esac
done

# One dpkg-query for all of them: a second run of scripts/run.sh should cost
# next to nothing here.
missing=()
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | grep ' install ok installed$' | cut -d' ' -f1 || true)"
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
