#!/bin/bash
# The page's tests in headless browsers (what `scripts/web.sh --test` runs):
#   tests/web/run.sh [WEB_BUILD [NATIVE_BUILD]]
# Installs the npm packages (npm ci) when they are missing, runs every
# *.test.js here, prints a closing line "N passed, N failed" and exits
# non-zero on a failure. The page comes from WEB_BUILD (or
# GRELBIT_WEB_BUILD, default build-web), the native frames from NATIVE_BUILD
# (or GRELBIT_NATIVE_BUILD, default build-test). GRELBIT_WEB_TESTS=PATTERN
# runs only the tests whose names match.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
web=${1:-${GRELBIT_WEB_BUILD:-$ROOT/build-web}}
native=${2:-${GRELBIT_NATIVE_BUILD:-$ROOT/build-test}}
export GRELBIT_WEB_BUILD GRELBIT_NATIVE_BUILD
GRELBIT_WEB_BUILD=$(absolute "$web")
GRELBIT_NATIVE_BUILD=$(absolute "$native")
cd "$HERE" || exit 1
command -v node >/dev/null || { echo "FAIL: node is not installed (bash scripts/deps.sh --web installs it)"; exit 1; }
locked=$(node -p 'require("./package-lock.json").packages["node_modules/playwright-core"].version')
installed=$(node -p 'require("playwright-core/package.json").version' 2>/dev/null)
if [ "$locked" != "$installed" ]; then
  # playwright-core downloads no browser; the tests drive Debian's own.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error ||
    { echo "FAIL: npm ci did not install the test packages"; exit 1; }
fi

# A run without the page or the native build would test nothing.
[ -f "$GRELBIT_WEB_BUILD/index.html" ] ||
  { echo "FAIL: no page in $GRELBIT_WEB_BUILD (bash scripts/web.sh builds it)"; echo "0 passed, 1 failed"; exit 1; }
[ -x "$GRELBIT_NATIVE_BUILD/show/grelbit" ] && [ -f "$GRELBIT_NATIVE_BUILD/show/res.vtl" ] ||
  { echo "FAIL: no native show in $GRELBIT_NATIVE_BUILD/show"; echo "0 passed, 1 failed"; exit 1; }

TAP=$(mktemp /tmp/grelbit-web-tap-XXXXXX)
trap 'rm -f "$TAP" "$TAP.one"' EXIT
# One file at a time: each drives browsers that want the machine's cores.
status=0
for file in ./*.test.js; do
  args=(--test --test-reporter=spec --test-reporter-destination=stdout
        --test-reporter=tap --test-reporter-destination="$TAP.one")
  [ -n "${GRELBIT_WEB_TESTS:-}" ] && args+=(--test-name-pattern="$GRELBIT_WEB_TESTS")
  node "${args[@]}" "$file" || status=1
  cat "$TAP.one" >>"$TAP"
done
# The GL layer against Mesa, scene by scene (its own builds; one case here).
if [ -z "${GRELBIT_WEB_TESTS:-}" ] || [[ "gl layer scenes" =~ ${GRELBIT_WEB_TESTS} ]]; then
  if bash "$HERE/gl_layer/run.sh" "$ROOT/build-gl-layer"; then
    echo "ok 1 - gl layer scenes against Mesa" >>"$TAP"
  else
    echo "not ok 1 - gl layer scenes against Mesa (bash tests/web/gl_layer/run.sh)" >>"$TAP"
    status=1
  fi
fi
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
[ "$skipped" -gt 0 ] && grep -E '# SKIP' "$TAP" | grep -v '# SKIP test name does not match pattern' | sed 's/^ */skipped: /'
echo "$pass passed, $fail failed"
[ "$status" -eq 0 ] && [ "$fail" -eq 0 ]
