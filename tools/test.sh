#!/usr/bin/env bash
# tools/test.sh: installs what is missing, builds, and runs every test: once as
# built, then the fuzzer of the picture check for a bounded time, then every
# test again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

jobs=$(nproc)
# Tests that set a mode use this display; end-to-end tests start servers of their own.
# Without -noreset the server resets whenever its last client leaves, and drops
# any client still connecting then: that test's allegro_init fails.
xvfb=(xvfb-run -a -s "-screen 0 1024x768x24 -noreset")

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build -j"$jobs"
"${xvfb[@]}" ctest --test-dir build --no-tests=error --output-on-failure -j"$jobs" --timeout 300

# The picture check against the real reader, from the tests' seeds and the kept cases.
bash fuzz/run.sh 90

# The boundary shim is preloaded in front of the sanitizer's runtime on purpose.
# The slow unwinder sees through the library, so the one leak kept on purpose is known by name.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[ -z "$symbolizer" ] || export ASAN_SYMBOLIZER_PATH=$symbolizer
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
"${xvfb[@]}" ctest --test-dir build-sanitize --no-tests=error --output-on-failure -j"$jobs" --timeout 600
