#!/usr/bin/env bash
# tools/run.sh [danse_formes|cueille_traits]: installs what is missing, builds,
# and runs one program (danse_formes by default) on the current X display.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-danse_formes}
case "$program" in
danse_formes | cueille_traits) ;;
*)
    echo "usage: tools/run.sh [danse_formes|cueille_traits]" >&2
    exit 2
    ;;
esac

tools/install-deps.sh
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target "$program" fait_fond >/dev/null

# danse_formes reads image.bmp from its working directory: give it the project's own.
mkdir -p run
[ -f run/image.bmp ] || build-run/tools/fait_fond run/image.bmp

if [ -z "${DISPLAY:-}" ]; then
    echo "No X display: start this from a desktop session, or under a virtual one: xvfb-run -s '-screen 0 1024x768x24' tools/run.sh $program" >&2
    exit 1
fi
cd run
exec "../build-run/$program/$program"
