#!/bin/bash
# The page's tests in headless browsers (what `scripts/web.sh --test` runs):
#   tests/web/run.sh [NAME_PATTERN]
# Installs the npm packages (npm ci) when they are missing, runs every
# *.test.js here (or the tests whose names match NAME_PATTERN), prints a
# closing line "N passed, N failed" and exits non-zero on a failure.
# The page comes from GRELBIT_WEB_BUILD (default build-web), the native
# frames from GRELBIT_NATIVE_BUILD (default build-test).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
cd "$HERE" || exit 1
command -v node >/dev/null || { echo "FAIL: node is not installed (bash scripts/deps.sh --web installs it)"; exit 1; }
locked=$(node -p 'require("./package-lock.json").packages["node_modules/playwright-core"].version')
installed=$(node -p 'require("playwright-core/package.json").version' 2>/dev/null)
if [ "$locked" != "$installed" ]; then
  # playwright-core downloads no browser; the tests drive Debian's own.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error ||
    { echo "FAIL: npm ci did not install the test packages"; exit 1; }
fi
export GRELBIT_WEB_BUILD=${GRELBIT_WEB_BUILD:-$HERE/../../build-web}
export GRELBIT_NATIVE_BUILD=${GRELBIT_NATIVE_BUILD:-$HERE/../../build-test}

# A run without the page or the native build would test nothing.
[ -f "$GRELBIT_WEB_BUILD/index.html" ] ||
  { echo "FAIL: no page in $GRELBIT_WEB_BUILD (bash scripts/web.sh builds it)"; echo "0 passed, 1 failed"; exit 1; }
[ -x "$GRELBIT_NATIVE_BUILD/show/grelbit" ] && [ -x "$GRELBIT_NATIVE_BUILD/tests/e2e/picture_size_check" ] ||
  { echo "FAIL: no native build with its tests in $GRELBIT_NATIVE_BUILD"; echo "0 passed, 1 failed"; exit 1; }

TAP=$(mktemp /tmp/grelbit-web-tap-XXXXXX)
trap 'rm -f "$TAP"' EXIT
args=(--test --test-concurrency=2 --test-reporter=spec --test-reporter-destination=stdout
      --test-reporter=tap --test-reporter-destination="$TAP")
[ $# -gt 0 ] && args+=(--test-name-pattern="$1")
mapfile -t files < <(ls ./*.test.js)
node "${args[@]}" "${files[@]}"
status=$?
# Count the cases: every test without subtests, and each case of a table
# (a test's subtests come before its own line, indented deeper).
read -r pass fail skipped < <(awk '
  match($0, /^ *(not )?ok [0-9]+ /) {
    depth = index($0, substr($0, match($0, /[^ ]/))) - 1
    leaf = !(seen && depth < last)
    seen = 1; last = depth
    if (!leaf) next
    if ($0 ~ /# SKIP/) s++; else if ($0 ~ /^ *not ok/) f++; else p++
  }
  END { print p + 0, f + 0, s + 0 }' "$TAP")
[ "$skipped" -gt 0 ] && grep -E '# SKIP' "$TAP" | sed 's/^ */skipped: /'
echo "$pass passed, $fail failed"
[ "$status" -eq 0 ] && [ "$fail" -eq 0 ]
