#!/usr/bin/env bash
# Builds the suite and runs every test; then builds it again with
# AddressSanitizer and UBSan and runs the tests that do not walk the whole
# corpus (those run in the first build). Both halves run even when the
# first fails; the script fails when either does.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# The processors this run may use (taskset and cgroup limits included).
jobs=$(nproc)

status=0
cmake -S . -B build -G Ninja
cmake --build build
(cd build && ctest --output-on-failure -j "$jobs") || status=1

cmake -S . -B build-sanitize -G Ninja -DTESSALY_SANITIZE=ON
cmake --build build-sanitize
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE corpus) || status=1

[ "$status" -eq 0 ] && echo "both halves passed" || echo "FAILED: see the ctest summaries above"
exit "$status"
