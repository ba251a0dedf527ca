#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds the fuzz target of the picture check with
# libFuzzer and AddressSanitizer, writes the seed corpus, replays the kept
# regressions, then fuzzes for SECONDS (90 by default). A fault, a reader that
# takes more than a second, a passed file that does not load, or two forms of
# the check that disagree fail the run and leave the input in
# build-fuzz/found/: keep it under fuzz/regressions/ once it is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
out=${FUZZ_OUT:-build-fuzz}
mkdir -p "$out/corpus" "$out/seeds" "$out/found"

read -r -a allegro_cflags <<<"$(pkg-config --cflags allegro)"
read -r -a allegro_libs <<<"$(pkg-config --libs allegro)"
flags=(-std=c++20 -g -O1 -Wall -Wextra -Werror -Idanse_formes -Itests/support "${allegro_cflags[@]}")
clang++ "${flags[@]}" -fsanitize=fuzzer,address fuzz/fuzz_fond.cpp danse_formes/fond.cpp \
    "${allegro_libs[@]}" -o "$out/fuzz_fond"
clang++ "${flags[@]}" tests/fond/seeds.cpp tests/support/bmp_writer.cpp -o "$out/fond_seeds"
"$out/fond_seeds" "$out/seeds"

options=(-timeout=1 -rss_limit_mb=2560 -max_len=16384 -dict=fuzz/bmp.dict
    -artifact_prefix="$out/found/")
regressions=(fuzz/regressions/*)
if [ -e "${regressions[0]}" ]; then
    "$out/fuzz_fond" "${options[@]}" "${regressions[@]}"
fi
"$out/fuzz_fond" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$out/corpus" "$out/seeds" fuzz/regressions
