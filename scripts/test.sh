#!/usr/bin/env bash
# Installs what the tests need, then builds and runs every suite:
#   gcc        build-test/  the normal build: unit and end-to-end tests
#   sanitizer  build-asan/  clang with AddressSanitizer + UndefinedBehaviorSanitizer:
#                           the same tests, plus a short smoke run of every fuzz target
#   windows    build-win/   the Windows release, cross-built and tested under Wine
#                           against build-test/ (scripts/windows.sh --test)
#   web        build-web/   the show in a browser, tested in headless Chromium
#                           (scripts/web.sh --test)
# Every suite runs even when an earlier one failed. At the end one line per
# suite says passed, failed (with the count) or skipped (and why), with its
# time; the exit status is 1 when any suite failed. Each suite's output is
# also kept in build-logs/<suite>.log.
# Set GRELBIT_SKIP_<SUITE>=1 (ASAN, WINDOWS, WEB) to leave a part out.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! scripts/deps.sh --test; then
  echo "test: the packages the tests need could not be installed" >&2
  exit 1
fi
jobs=$(nproc)
logs=build-logs
mkdir -p "$logs"

gcc_suite() {
  cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRELBIT_TESTS=ON -DGRELBIT_BENCH=ON &&
    cmake --build build-test -j"$jobs" || return 2
  ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 900
}

sanitizer_suite() {
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DGRELBIT_SANITIZE=ON \
    -DGRELBIT_TESTS=ON -DGRELBIT_BENCH=OFF &&
    cmake --build build-asan -j"$jobs" || return 2
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 900
}

windows_suite() {
  GRELBIT_NATIVE_BUILD=build-test bash scripts/windows.sh --test
}

web_suite() {
  if [[ ! -f scripts/web.sh ]]; then echo "SKIP: this tree has no web build"; return 77; fi
  GRELBIT_NATIVE_BUILD=build-test bash scripts/web.sh --test
}

# The counts a suite's log ends with: CTest's summary, or the plain
# "N passed, N failed" line of our own runners.
counts_of() {
  local log=$1 line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [[ -n "$line" ]]; then
    local failed total
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    echo "$((total - failed)) passed, $failed failed"
    return
  fi
  grep -E '(^|: )[0-9]+ passed, [0-9]+ failed' "$log" | tail -1 | grep -oE '[0-9]+ passed, [0-9]+ failed.*'
}

summary=()
any_failed=0
total_passed=0
total_failed=0
run_suite() {
  local name=$1 skip_var=$2
  if [[ "${!skip_var:-0}" == 1 ]]; then
    summary+=("$(printf '%-10s skipped: %s=1' "$name" "$skip_var")")
    return
  fi
  local log=$logs/$name.log start status counts elapsed
  echo "=== $name suite (log: $log)"
  start=$SECONDS
  "${name}_suite" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  elapsed=$((SECONDS - start))
  counts=$(counts_of "$log")
  if [[ -n "$counts" ]]; then
    total_passed=$((total_passed + $(sed -E 's/^([0-9]+) passed.*/\1/' <<<"$counts")))
    total_failed=$((total_failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$counts")))
  fi
  local time_text
  time_text=$(printf '%dm%02ds' $((elapsed / 60)) $((elapsed % 60)))
  if ((status == 0)); then
    summary+=("$(printf '%-10s passed (%s) in %s' "$name" "${counts:-no count}" "$time_text")")
  elif ((status == 77)); then
    local why
    why=$(grep -m1 -oE 'SKIP: .*' "$log" | sed 's/^SKIP: //')
    summary+=("$(printf '%-10s skipped: %s' "$name" "${why:-its tools are missing}")")
  elif ((status == 2)) && [[ -z "$counts" ]]; then
    any_failed=1
    total_failed=$((total_failed + 1))  # the build, as one failure
    summary+=("$(printf '%-10s failed: the build failed (see %s) after %s' "$name" "$log" "$time_text")")
  else
    any_failed=1
    [[ -n "$counts" ]] || total_failed=$((total_failed + 1))
    summary+=("$(printf '%-10s failed (%s) in %s, exit %d (see %s)' "$name" "${counts:-no count}" \
      "$time_text" "$status" "$log")")
  fi
}

run_suite gcc GRELBIT_SKIP_GCC
run_suite sanitizer GRELBIT_SKIP_ASAN
run_suite windows GRELBIT_SKIP_WINDOWS
run_suite web GRELBIT_SKIP_WEB

echo
echo "=== suites"
printf '%s\n' "${summary[@]}"
echo "total: $total_passed passed, $total_failed failed"
exit "$any_failed"
