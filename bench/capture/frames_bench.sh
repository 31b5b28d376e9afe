#!/bin/bash
# Single frames (-frames) against -start at the same point: twelve cues
# spread over the show in one list, against -start P -frames P for the last
# cue P (one replay of the show up to P plus the frames is the goal, so at
# most 1.5 times), and one frame at the end of the show on two cores:
#   bash bench/capture/frames_bench.sh [SHOW_DIR] [RUNS] [SIZE]
# SHOW_DIR defaults to build-test/show, RUNS to 3 (the median is reported),
# SIZE to 1920x1080. Wall-clock times of the whole process, start-up
# included; the machine's other load counts in them.
set -euo pipefail
SHOW=$(cd "${1:-build-test/show}" && pwd)
RUNS=${2:-3}
SIZE=${3:-1920x1080}
WORK=$(mktemp -d /tmp/grelbit-frames-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# median SECONDS...
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# timed ARGS...: the seconds one run of the show takes.
timed() {
  rm -rf "$WORK/out"
  local began ended
  began=$(date +%s.%N)
  (cd "$SHOW" && env -u DISPLAY SDL_AUDIODRIVER=dummy "$@" -capture "$WORK/out/" 2>"$WORK/log") ||
    { tail -3 "$WORK/log" >&2; exit 1; }
  ended=$(date +%s.%N)
  awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.2f", b - a }'
}
# measure LABEL ARGS...: the median of RUNS runs, printed and kept in $LAST.
measure() {
  local label=$1 times=() run
  shift
  for run in $(seq "$RUNS"); do times+=("$(timed "$@")"); done
  LAST=$(median "${times[@]}")
  echo "$label: $LAST s (median of ${times[*]})"
}

# One cue in each effect, from the logo to the final picture.
cues=6:8,10:16,16:16,22:40,28:16,32:16,36:16,38:8,42:16,46:16,48:20,51:0
measure "12 cues at $SIZE (-frames $cues)" ./grelbit -size "$SIZE" -frames "$cues"
list=$LAST
measure "-start 51:0 -frames 51:0 at $SIZE" ./grelbit -size "$SIZE" -start 51:0 -frames 51:0
awk -v a="$list" -v b="$LAST" 'BEGIN { printf "12 cues against the last one by -start: %.2fx (goal: 1.5x at most)\n", a / b }'
measure "one frame at the end (-frames 51:0), 640x480, two cores" taskset -c 0,1 ./grelbit -frames 51:0
