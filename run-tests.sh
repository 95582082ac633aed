#!/usr/bin/env bash
# Builds the suite and runs every test; then builds it again with
# AddressSanitizer and UBSan and runs the tests that do not walk the whole
# corpus (those run in the first build).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-sanitize -G Ninja -DTESSALY_SANITIZE=ON
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE corpus)
