#!/usr/bin/env bash
# tools/screenshot.sh: takes the README's pictures of both programs on a
# private virtual X server and writes them to docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)" --target danse_formes cueille_traits fait_fond capture >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tools/fait_fond "$work/image.bmp"
mkdir -p docs
# One key shows the background picture under the shapes.
build/tests/support/capture "$work/danse.ppm" "$PWD/build/danse_formes/danse_formes" "$work" space
convert "$work/danse.ppm" docs/danse_formes.png
build/tests/support/capture "$work/cueille.ppm" "$PWD/build/cueille_traits/cueille_traits" "$work" F2
convert "$work/cueille.ppm" docs/cueille_traits.png
echo "docs/danse_formes.png docs/cueille_traits.png"
