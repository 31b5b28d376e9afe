#!/usr/bin/env bash
# Builds the show for a web browser on this Debian machine:
#   build-web/   index.html, page.js, page.css, grelbit.js, grelbit.wasm and
#                res.vtl: a folder any static web server serves as it is
#
# 1. installs emscripten, a browser and node (scripts/deps.sh --web);
# 2. builds SDL2, libopenmpt, libpng and zlib as static wasm libraries from
#    Debian's source packages, once, into a cache outside the clone
#    (scripts/web_deps.sh; a few minutes the first time);
# 3. makes the show's data with a native build (GRELBIT_NATIVE_BUILD, default
#    build-test/), since only it can run our tools;
# 4. builds grelbit.js + grelbit.wasm with emscripten in build-web-cmake/;
# 5. puts them, the data and the page (web/) into build-web/.
#
#   scripts/web.sh                 build build-web/
#   scripts/web.sh --serve [PORT]  build it, then serve it on 127.0.0.1 (default port 8027)
#   scripts/web.sh --test          build it, then run the browser tests (tests/web/run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=build
port=8027
case "${1:-}" in
  "") ;;
  --serve) mode=serve; port=${2:-8027} ;;
  --test) mode=test ;;
  *) echo "usage: scripts/web.sh [--serve [PORT] | --test]" >&2; exit 2 ;;
esac
[[ "$port" =~ ^[0-9]+$ ]] || { echo "web: the port must be a number, not '$port'" >&2; exit 2; }

jobs=$(nproc)
native=${GRELBIT_NATIVE_BUILD:-build-test}
out=build-web
cmake_dir=build-web-cmake

# emcc's own tools need Debian's node modules; programs that configure
# checks run break on Node's fetch. Only for emscripten: the browser tests'
# node needs its fetch.
emscripten_env=(env NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch)

scripts/deps.sh --web
# The tests compare the page with the native show and its picture checks.
if [[ "$mode" == test ]]; then scripts/deps.sh --test; fi
mapfile -t prefixes < <(scripts/web_deps.sh)
prefix_list=$(IFS=';'; echo "${prefixes[*]}")

# The data, from the native build (its own configuration is kept when it
# exists: the test command's build-test/ has tests on).
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  tests=OFF
  if [[ "$mode" == test ]]; then tests=ON; fi
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRELBIT_TESTS=$tests -DGRELBIT_BENCH=OFF
fi
native_targets=(show_data)
# The tests hold the page's frames to the native show's.
if [[ "$mode" == test ]]; then
  native_targets+=(grelbit)
  if grep -q '^GRELBIT_TESTS:BOOL=ON' "$native/CMakeCache.txt"; then native_targets+=(picture_size_check); fi
fi
cmake --build "$native" -j"$jobs" --target "${native_targets[@]}"

"${emscripten_env[@]}" emcmake cmake -S . -B "$cmake_dir" -DCMAKE_BUILD_TYPE=Release -DGRELBIT_TESTS=OFF \
  -DGRELBIT_BENCH=OFF -DGRELBIT_WASM_PREFIXES="$prefix_list" >/dev/null
"${emscripten_env[@]}" cmake --build "$cmake_dir" -j"$jobs"

rm -rf "$out"
mkdir -p "$out"
cp "$cmake_dir/show/grelbit.js" "$cmake_dir/show/grelbit.wasm" "$out/"
cp web/page.js web/page.css "$out/"
cp "$native/show/res.vtl" "$out/res.vtl"
# The page knows what it loads, whatever a server's compression makes of it.
sed -e "s/@PROGRAM_BYTES@/$(stat -c %s "$out/grelbit.wasm")/" -e "s/@DATA_BYTES@/$(stat -c %s "$out/res.vtl")/" \
  web/index.html > "$out/index.html"
echo "web: $out/ ($(du -sk "$out" | cut -f1) KiB)"
for file in "$out"/*; do
  printf 'web:   %-12s %9d bytes, %9d gzip\n' "$(basename "$file")" "$(stat -c %s "$file")" "$(gzip -9c "$file" | wc -c)"
done

case "$mode" in
  serve)
    echo "web: serving $out/ on http://127.0.0.1:$port/ (Ctrl+C stops)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
    ;;
  test)
    if [[ -f tests/web/run.sh ]]; then
      bash tests/web/run.sh "$out" "$native"
    else
      echo "web: browser tests skipped: tests/web/run.sh is not in this tree"
    fi
    ;;
esac
