#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build, the same suite under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer, then each fuzz target
# for a short time. Build folders are reused when present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
fuzz_seconds=${MAILFERRY_FUZZ_SECONDS:-60}

bash "$root/scripts/install-deps.sh" --tests
export QT_QPA_PLATFORM=offscreen

# Every build has the tests and benchmarks, and a warning fails it.
options=(-DMAILFERRY_BUILD_TESTS=ON -DMAILFERRY_BUILD_BENCH=ON -DMAILFERRY_WERROR=ON)

# A test that fails is run once more before the suite fails; its first failure stays in the output.
run_suite() {
    local dir=$1
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2
}

echo "== plain build"
bash "$root/scripts/build.sh" "$root/build" "${options[@]}"
run_suite "$root/build"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
bash "$root/scripts/build.sh" "$root/build-asan" "${options[@]}" -DMAILFERRY_SANITIZE=address
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$root/build-asan"

echo "== ThreadSanitizer"
bash "$root/scripts/build.sh" "$root/build-tsan" "${options[@]}" -DMAILFERRY_SANITIZE=thread
# GLib's slice allocator hands its blocks from thread to thread through locks the sanitizer cannot
# see, so our first write into a recycled block (a new GObject's fields) read as a race; from
# malloc, every block is a new allocation to it.
G_SLICE=always-malloc \
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$root/tests/sanitizer/tsan.supp \
    run_suite "$root/build-tsan"

if [ -f "$root/tests/fuzz/run_fuzzers.sh" ]; then
    echo "== fuzz targets, ${fuzz_seconds} s each"
    CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$root/build-fuzz" \
        -DMAILFERRY_FUZZ=ON -DMAILFERRY_BUILD_APP=OFF -DMAILFERRY_BUILD_TESTS=OFF \
        -DMAILFERRY_BUILD_BENCH=OFF -DMAILFERRY_WERROR=ON
    bash "$root/tests/fuzz/run_fuzzers.sh" "$root/build-fuzz" "$fuzz_seconds"
fi
