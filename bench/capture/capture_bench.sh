#!/bin/bash
# Whole-show capture, every effect, timed by the show itself and split into
# render, read-back, sound and encode (the encoder runs beside the drawing;
# "waited" is the drawing's time spent waiting for it):
#   bash bench/capture/capture_bench.sh [SHOW_DIR] [RUNS]
# SHOW_DIR defaults to build-test/show; each size is captured RUNS times
# (default 3) into an MP4 under a scratch folder, and the run with the median
# total is reported, with its cost per frame and the ratio of the 1440x1080
# cost to the 640x480 one (the pixel ratio is 5.06).
set -euo pipefail
SHOW=$(cd "${1:-build-test/show}" && pwd)
RUNS=${2:-3}
WORK=$(mktemp -d /tmp/grelbit-capture-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
command -v ffmpeg >/dev/null || { echo "capture_bench: ffmpeg is needed" >&2; exit 1; }

declare -A PER_FRAME
for size in 640x480 1440x1080; do
  : >"$WORK/results"
  for run in $(seq "$RUNS"); do
    (cd "$SHOW" && SDL_AUDIODRIVER=dummy ./grelbit -size "$size" -capture "$WORK/show.mp4" 2>"$WORK/log") ||
      { tail -3 "$WORK/log"; exit 1; }
    grep -a '^grelbit: capture: [0-9]* frames' "$WORK/log" | tr -d '\r' | sed 's/^grelbit: //' >>"$WORK/results"
  done
  # capture: N frames, S s of show in T s (Xx real time); render R s, read-back B s, sound D s, encode E s ...
  line=$(awk '{ for (i = 1; i <= NF; i++) if ($i == "in") print $(i + 1), $0 }' "$WORK/results" | sort -n |
         awk -v n="$RUNS" 'NR == int((n + 1) / 2) { $1 = ""; print substr($0, 2) }')
  frames=$(awk '{ print $2 }' <<<"$line")
  total=$(awk '{ for (i = 1; i <= NF; i++) if ($i == "in") print $(i + 1) }' <<<"$line")
  PER_FRAME[$size]=$(awk -v t="$total" -v n="$frames" 'BEGIN { printf "%.2f", 1000 * t / n }')
  echo "$size (median of $RUNS): ${line#capture: }"
  echo "$size: ${PER_FRAME[$size]} ms a frame"
done
awk -v a="${PER_FRAME[640x480]}" -v b="${PER_FRAME[1440x1080]}" \
  'BEGIN { printf "1440x1080 against 640x480: %.2fx the cost a frame (pixel ratio 5.06)\n", b / a }'
