#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every test twice:
#   build-test/  the normal build (gcc): unit and end-to-end tests
#   build-asan/  clang with AddressSanitizer + UndefinedBehaviorSanitizer:
#                the same tests, plus a short smoke run of every fuzz target
#   build-win/   the Windows release, cross-built and tested under Wine
#                against build-test/ (scripts/windows.sh --test)
#   build-web/   the page, built with emscripten and tested in headless
#                browsers against build-test/ (scripts/web.sh --test)
# Set GRELBIT_SKIP_ASAN=1, GRELBIT_SKIP_WINDOWS=1 or GRELBIT_SKIP_WEB=1 to
# leave a part out.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --test
jobs=$(nproc)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRELBIT_TESTS=ON -DGRELBIT_BENCH=ON
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 900

if [[ "${GRELBIT_SKIP_ASAN:-0}" != 1 ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGRELBIT_SANITIZE=ON -DGRELBIT_TESTS=ON -DGRELBIT_BENCH=OFF
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
fi

if [[ "${GRELBIT_SKIP_WINDOWS:-0}" != 1 ]]; then
  GRELBIT_NATIVE_BUILD=build-test bash scripts/windows.sh --test
fi

if [[ "${GRELBIT_SKIP_WEB:-0}" != 1 ]]; then
  GRELBIT_NATIVE_BUILD=build-test bash scripts/web.sh --test
fi
