#!/usr/bin/env bash
# The GL layer against Mesa: draws the scenes of gl_scenes.cpp natively (under
# Xvfb) and in headless Chromium (em++ against src/platform/gl_web*.cpp), then
# compares them (compare.mjs), single-sampled and with 4 samples per pixel.
# Usage:
#   bash tests/web/gl_layer/run.sh [BUILD_DIR] [THRESHOLD_DB] [THRESHOLD_4_SAMPLES_DB]
# BUILD_DIR (default build-gl-layer) receives both builds and, in out/ and
# out-msaa4/, the pictures (<scene>.native.png, .web.png, .diff.png). The
# thresholds (PSNR after a 3x3 average) are 35 dB and 30 dB: with samples,
# polygon edges resolve a little differently in the two rasterisers. Needs g++, SDL2, Mesa,
# xvfb-run, emscripten, node with npm, and Debian's chromium
# (scripts/deps.sh --web installs them). Exit status: the worse of the two
# compare.mjs runs (0 all reach their threshold, 1 some do not, 2 a run failed).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(realpath -m "${1:-$root/build-gl-layer}")"
threshold="${2:-35}"
threshold4="${3:-30}"
mkdir -p "$build/native" "$build/native-msaa4" "$build/web" "$build/out" "$build/out-msaa4"

echo "native build"
g++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" $(sdl2-config --cflags) \
  "$here/gl_scenes.cpp" "$here/gl_layer_main.cpp" -o "$build/gl_layer_scenes" \
  $(sdl2-config --libs) -lGL -lGLU
xvfb-run -a -s '-screen 0 1024x768x24' "$build/gl_layer_scenes" "$build/native" \
  > "$build/native/queries.txt"
xvfb-run -a -s '-screen 0 1024x768x24' "$build/gl_layer_scenes" "$build/native-msaa4" 4 \
  > "$build/native-msaa4/queries.txt"

echo "web build"
export NODE_PATH=/usr/share/nodejs
em++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" "$root"/src/platform/gl_web_*.cpp \
  "$here/gl_scenes.cpp" "$here/gl_layer_main.cpp" \
  -sMAX_WEBGL_VERSION=1 -sENVIRONMENT=web -o "$build/web/gl_layer_scenes.js"
cp "$here/page.html" "$build/web/index.html"

# playwright-core: the browser suite's own copy (tests/web/package-lock.json),
# which compare.mjs finds from its folder. No browser download: Debian's
# chromium runs it.
if [ ! -d "$here/../node_modules/playwright-core" ]; then
  (cd "$here/.." && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
status=0
echo "single-sampled"
node "$here/compare.mjs" --native "$build/native" --web "$build/web" --out "$build/out" \
  --threshold "$threshold" || status=$?
echo "4 samples per pixel"
node "$here/compare.mjs" --native "$build/native-msaa4" --web "$build/web" \
  --out "$build/out-msaa4" --threshold "$threshold4" --query msaa=4 || { s=$?; [ "$status" -ge "$s" ] || status=$s; }
exit "$status"
