#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing, so running it again does no harm.
set -euo pipefail

packages=(
    g++ cmake make pkg-config
    liballegro4-dev libx11-dev libxtst-dev
    xvfb xauth
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev llvm-14
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
