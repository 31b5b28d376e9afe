#!/bin/bash
# The page's figures against the native build on the same machine (a
# benchmark, not a test):
#   bash bench/web/page_bench.sh [WEB_BUILD [NATIVE_BUILD [SECONDS [RUNS]]]]
# WEB_BUILD defaults to build-web (bash scripts/web.sh), NATIVE_BUILD to
# build-test; SECONDS of play from the start (default 30) for the frame
# times, RUNS page loads (default 3) for the time to the first frame.
#
# Prints the bytes sent for each file (gzip where static hosts compress) and
# its size under gzip -9, the time from the click to the first frame, and the
# show's own frame statistics (-stats natively, ?stats in the page) at
# 640x480 and 1920x1080 with 4 samples per pixel in both, headless Chromium
# on SwiftShader against the native show under Xvfb (-nofs -novsync, Mesa's
# software renderer), as ratios of the median and 99th-percentile render
# times.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WEB=$(cd "${1:-$ROOT/build-web}" && pwd)
NATIVE=$(cd "${2:-$ROOT/build-test}" && pwd)
SECONDS_OF_PLAY=${3:-30}
RUNS=${4:-3}
WORK=$(mktemp -d /tmp/grelbit-page-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
for tool in node xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "page_bench: $tool is needed (bash scripts/deps.sh --web --test)" >&2; exit 1; }
done
[ -f "$WEB/index.html" ] || { echo "page_bench: no page in $WEB (bash scripts/web.sh)" >&2; exit 1; }
[ -x "$NATIVE/show/grelbit" ] || { echo "page_bench: no native show in $NATIVE/show" >&2; exit 1; }
[ -f "$ROOT/tests/web/node_modules/playwright-core/package.json" ] ||
  (cd "$ROOT/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

# The native show playing SECONDS at SIZE under its own Xvfb; prints its
# -stats line. The software renderer's warning is closed with Enter, the
# show ended with Escape, as a person does.
native_play() {
  local size=$1
  xvfb-run -a -s "-screen 0 2048x1536x24" bash -c '
    cd "$1/show" || exit 1
    SDL_AUDIODRIVER=dummy ./grelbit -nofs -size "$2" -msaa 4 -novsync -stats 2>"$3/native.log" &
    pid=$!
    wait_window() {  # NAME SECONDS: the id of the window named exactly NAME
      local end=$(( $(date +%s) + $2 )) id
      while [ "$(date +%s)" -lt "$end" ]; do
        id=$(xwininfo -name "$1" 2>/dev/null | awk "/Window id:/ { print \$4 }")
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
      done
      return 1
    }
    if dialog=$(wait_window WARNING 60); then xdotool key --window "$dialog" Return; fi
    main=$(wait_window "Vantorel Grelbit" 60) || { kill "$pid"; exit 1; }
    start=$(date +%s.%N)
    end=$(( $(date +%s) + $4 ))
    while [ "$(date +%s)" -lt "$end" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.5; done
    xdotool key --window "$main" Escape
    echo "$start $(date +%s.%N)" >"$3/played"
    wait "$pid"
  ' native_play "$NATIVE" "$size" "$WORK" "$SECONDS_OF_PLAY" || true
  local played
  played=$(awk '{ printf "%.2f", $2 - $1 }' "$WORK/played" 2>/dev/null)
  tr '\r' '\n' <"$WORK/native.log" | grep -a '^grelbit: frames [0-9]*; render ms' | sed 's/^grelbit: //' | tail -1 |
    sed "s/^/played ${played:-?} s, /"
}

echo "page_bench: $WEB against $NATIVE/show, $SECONDS_OF_PLAY s of play, $RUNS page loads"
node "$ROOT/bench/web/page_bench.js" "$WEB" "$SECONDS_OF_PLAY" "$RUNS" | tee "$WORK/page.txt"
for size in 640x480 1920x1080; do
  line=$(native_play "$size")
  echo "native $size stats: ${line:-none}"
  page=$(sed -n "s/^page $size stats: //p" "$WORK/page.txt")
  field() { sed -n "s/.*$1 \([0-9.]*\).*/\1/p" <<<"$2"; }
  if [ -n "$line" ] && [ -n "$(field median "$page")" ]; then
    # Seconds of play per frame shown: what a person sees. The render times
    # (-stats) are the show's own time from a frame's start to its last GL
    # call; a browser runs WebGL's work later, in its compositor, so the
    # page's render times count the calls, not the drawing.
    awk -v pf="$(field frames "$page")" -v ps="$(field played "$page")" \
        -v nf="$(field frames "$line")" -v ns="$(field played "$line")" \
        -v pm="$(field median "$page")" -v nm="$(field median "$line")" -v s="$size" 'BEGIN {
      pt = 1000 * ps / pf; nt = 1000 * ns / nf
      printf "ratio %s page/native: %.2fx the time a frame shown (%.1f / %.1f ms, %.1f / %.1f frames/s); ", s, pt / nt, pt, nt, 1000 / pt, 1000 / nt
      printf "render median %.2fx (%.3f / %.3f ms)\n", pm / nm, pm, nm }'
  fi
done
