#!/usr/bin/env bash
# The GL layer against Mesa: draws the scenes of gl_scenes.cpp natively (under
# Xvfb) and in headless Chromium (em++ against src/platform/gl_web*.cpp), then
# compares them (compare.mjs). Usage:
#   bash tests/web/gl_layer/run.sh [BUILD_DIR] [THRESHOLD_DB]
# BUILD_DIR (default build-gl-layer) receives both builds and, in out/, the
# pictures (<scene>.native.png, .web.png, .diff.png). Needs g++, SDL2, Mesa,
# xvfb-run, emscripten, node with npm, and Debian's chromium
# (scripts/deps.sh --web installs them). Exit status: compare.mjs's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(realpath -m "${1:-$root/build-gl-layer}")"
threshold="${2:-35}"
mkdir -p "$build/native" "$build/web" "$build/out"

echo "native build"
g++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" $(sdl2-config --cflags) \
  "$here/gl_scenes.cpp" "$here/gl_layer_main.cpp" -o "$build/gl_layer_scenes" \
  $(sdl2-config --libs) -lGL -lGLU
xvfb-run -a -s '-screen 0 1024x768x24' "$build/gl_layer_scenes" "$build/native" \
  > "$build/native/queries.txt"

echo "web build"
export NODE_PATH=/usr/share/nodejs
em++ -std=c++17 -O2 -Wall -Wextra -I"$root/src" "$root"/src/platform/gl_web_*.cpp \
  "$here/gl_scenes.cpp" "$here/gl_layer_main.cpp" \
  -sMAX_WEBGL_VERSION=1 -sENVIRONMENT=web -o "$build/web/gl_layer_scenes.js"
cp "$here/page.html" "$build/web/index.html"

# playwright-core from npm (no browser download: Debian's chromium runs it).
if [ ! -d "$build/node/node_modules/playwright-core" ]; then
  mkdir -p "$build/node"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$build/node" --no-audit --no-fund \
    --silent playwright-core@1.66.1
fi
cp "$here/compare.mjs" "$build/node/compare.mjs"
node "$build/node/compare.mjs" --native "$build/native" --web "$build/web" --out "$build/out" \
  --threshold "$threshold"
