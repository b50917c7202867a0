#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Root runs apt-get itself; anyone else goes through sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  liballegro4-dev zlib1g-dev
  libgtest-dev libbenchmark-dev libpng-dev
  libsndfile1-dev
  pasmo
  libz80ex-dev
  xvfb xauth libx11-dev libxtst-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
