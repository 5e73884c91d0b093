#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build with GCC; a clang build
# under AddressSanitizer with UndefinedBehaviorSanitizer, which also holds the benchmarks and the
# fuzz targets; a GCC build under ThreadSanitizer; then each fuzz target for a short time. Build
# folders are reused when present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${MAILFERRY_FUZZ_SECONDS:-60}

bash "$root/scripts/install-deps.sh" --tests
export QT_QPA_PLATFORM=offscreen

# Every build has the tests, and a warning fails it; the benchmarks are built by both compilers.
options=(-DMAILFERRY_BUILD_TESTS=ON -DMAILFERRY_WERROR=ON)
# The sanitizer builds leave out what their checks add nothing to: the suites that drive real mail
# clients and the Debian package, which the plain build runs.
sanitizer_tests=(-LE 'clients|package')

# A test that fails is run once more before the suite fails; its first failure stays in the output.
run_suite() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2 "$@"
}

echo "== plain build (GCC)"
bash "$root/scripts/build.sh" "$root/build" "${options[@]}" -DMAILFERRY_BUILD_BENCH=ON
run_suite "$root/build"

echo "== clang: AddressSanitizer + UndefinedBehaviorSanitizer, benchmarks and fuzz targets"
CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build-clang" "${options[@]}" \
    -DMAILFERRY_BUILD_BENCH=ON -DMAILFERRY_SANITIZE=address -DMAILFERRY_FUZZ=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$root/build-clang" "${sanitizer_tests[@]}"

echo "== ThreadSanitizer (GCC)"
bash "$root/scripts/build.sh" "$root/build-tsan" "${options[@]}" -DMAILFERRY_SANITIZE=thread
# GLib's slice allocator hands its blocks from thread to thread through locks the sanitizer cannot
# see, so our first write into a recycled block (a new GObject's fields) read as a race; from
# malloc, every block is a new allocation to it.
G_SLICE=always-malloc \
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/sanitizer/tsan.supp \
    run_suite "$root/build-tsan" "${sanitizer_tests[@]}"

echo "== fuzz targets, ${fuzz_seconds} s each"
bash "$root/tests/fuzz/run_fuzzers.sh" "$root/build-clang" "$fuzz_seconds"
