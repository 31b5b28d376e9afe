#!/usr/bin/env bash
# Installs what the show needs, builds it with its data, and plays it: on a
# display, fullscreen at the desktop's own resolution (-desktop; add -nofs for
# a window); on a machine without one, it captures the show to
# build/show/grelbit.mp4 instead. Arguments are passed to the show.
# The build folder is build/; the test command uses build-test/ and
# build-asan/, so neither reconfigures the other's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRELBIT_TESTS=OFF -DGRELBIT_BENCH=OFF
cmake --build build -j"$(nproc)"

show=build/show
if [[ ! -x $show/grelbit ]]; then
  echo "The data was built into $show (res/ and res.vtl), but the show's program is not part of"
  echo "this version yet, so there is nothing to play."
  exit 0
fi
cd "$show"
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: capturing the show to $PWD/grelbit.mp4"
  exec ./grelbit -capture "$PWD/grelbit.mp4" "$@"
fi
exec ./grelbit -desktop "$@"
