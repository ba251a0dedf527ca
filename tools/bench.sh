#!/usr/bin/env bash
# tools/bench.sh [danse_formes|cueille_traits]: builds and runs the benchmarks
# of one program, or of both, and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
# -noreset: a server that resets as one benchmark leaves can drop the next as it connects.
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")

if [ "$which" = all ] || [ "$which" = danse_formes ]; then
    # The real program, timed by a probe in front of the library; then one
    # frame's work and its parts in process.
    build/bench/danse_formes/danse_formes_frame_rate
    build/bench/danse_formes/danse_formes_frame_work
fi
if [ "$which" = all ] || [ "$which" = cueille_traits ]; then
    "${xvfb[@]}" build/bench/cueille_traits/bench_cueille
fi
