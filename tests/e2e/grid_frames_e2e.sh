#!/bin/bash
# End-to-end checks of the lit wire grids in real frames of the show, one case
# per run:
#   grid_frames_e2e.sh CASE GRELBIT SHOW_DIR GRID_FRAME_CHECK
# CASE: plain, recede, missed-cue, wave, fogged.
# The show runs under a fresh Xvfb and writes single frames at music
# positions (-frames); grid_frame_check compares each with the sheet's
# projected geometry at that frame's local time, worked out here from the
# frame numbers at which the effect started and its cue was seen.
set -u
CASE=$1 GRELBIT=$2 SHOW=$3 CHECK=$4
command -v xvfb-run >/dev/null ||
  { echo "SKIP ($CASE): xvfb-run is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
WORK=$(mktemp -d /tmp/grelbit-grid-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; echo "--- stderr of the show:"; tr '\r' '\n' <"$WORK/stderr" 2>/dev/null | tail -20; exit 1; }

FPS=30
# shoot FPS LIST: one run of the show writing the listed frames; fills
# $WORK/frames with "index order row" per written frame, in time order.
shoot() {
  FPS=$1
  rm -rf "$WORK/shots"
  (cd "$SHOW" && SDL_AUDIODRIVER=dummy timeout 200 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' \
     env SDL_VIDEODRIVER=x11 "$GRELBIT" -nofs -capture "$WORK/shots/" -fps "$1" -frames "$2" 2>"$WORK/stderr") ||
    fail "the show did not write the frames $2"
  tr '\r' '\n' <"$WORK/stderr" |
    sed -n 's/^grelbit: capture: frame \([0-9]*\) (.*order \([0-9]*\) row \([0-9]*\)) written.*/\1 \2 \3/p' >"$WORK/frames"
  [ "$(wc -l <"$WORK/frames")" = "$(echo "$2" | tr ',' '\n' | wc -l)" ] || fail "a frame of $2 is missing"
}
nth() { sed -n "${1}p" "$WORK/frames" | cut -d' ' -f"$2"; }  # nth LINE FIELD (1 index, 2 order, 3 row)
png() { printf "%s/shots/frame_%06d.png" "$WORK" "$1"; }
seconds() { awk -v a="$1" -v b="$2" -v fps="$FPS" 'BEGIN { split(fps, f, "/"); d = f[2] ? f[2] : 1; printf "%.6f", (b - a) * d / f[1] }'; }

# ripple_pose START CUE FRAME DURATION -> "z_offset tilt": the sheet stands at
# 1.2 until its recede cue, then recedes 10 units per duration; it tilts from
# 30 to -30 degrees over the duration.
ripple_pose() {
  local local_time recede
  local_time=$(seconds "$1" "$3")
  recede=0
  [ "$2" -ge 0 ] && [ "$3" -ge "$2" ] && recede=$(seconds "$2" "$3")
  awk -v t="$local_time" -v r="$recede" -v d="$4" 'BEGIN { printf "%.5f %.5f", 1.2 - r * 10 / d, 30 - 60 * t / d }'
}

check() {  # check MODE FRAME ARGS...
  local mode=$1 frame=$2; shift 2
  "$CHECK" "$mode" "$(png "$frame")" "$@" >"$WORK/check" 2>&1 || { cat "$WORK/check"; fail "frame $frame ($mode $*)"; }
  cat "$WORK/check"
}

case "$CASE" in
plain)
  # Grey and white lines filling the view from order 6, tilting as they go
  # (order 9, after the logo has ended).
  shoot 30 6:0,9:0,9:40
  start=$(nth 1 1)
  for n in 2 3; do
    frame=$(nth $n 1)
    check plain "$frame" $(ripple_pose "$start" -1 "$frame" 11.71)
  done
  ;;
recede)
  # From order 10, row 0 the sheet moves away: smaller on every frame.
  shoot 30 6:0,10:0,10:12,10:16,10:18
  start=$(nth 1 1) cue=$(nth 2 1)
  [ "$(nth 2 3)" = 0 ] || fail "no frame at order 10, row 0 at $FPS fps"
  for n in 3 4 5; do
    frame=$(nth $n 1)
    check plain "$frame" $(ripple_pose "$start" "$cue" "$frame" 11.71)
  done
  ;;
missed-cue)
  # At 5 frames a second no frame falls in order 10, row 0: the sheet must
  # recede from the first frame past it, not jump away.
  shoot 5 6:0,10:0,10:8,10:16
  start=$(nth 1 1) cue=$(nth 2 1)
  [ "$(nth 2 2)" = 10 ] && [ "$(nth 2 3)" != 0 ] || fail "a frame falls on order 10, row 0: choose another rate"
  for n in 3 4; do
    frame=$(nth $n 1)
    awk -v t="$(seconds "$start" "$frame")" 'BEGIN { exit !(t < 11.71) }' || fail "frame $frame is past the sheet's end"
    check plain "$frame" $(ripple_pose "$start" "$cue" "$frame" 11.71)
  done
  ;;
wave)
  # Flat from order 22 until each kick; the frame of a kick still shows the
  # amplitude before it (decayed to 0 since the last kick); two rows later
  # the wave stands. The sheet turns 180 degrees over 15 s from 10.
  shoot 30 22:0,23:0,24:22,24:24,25:22,25:24,25:46,25:48
  start=$(nth 1 1)
  turn() { awk -v t="$(seconds "$start" "$1")" 'BEGIN { printf "%.5f", 180 * t / 15 + 10 }'; }
  for n in 2 3 5 7; do check wave-flat "$(nth $n 1)" "$(turn "$(nth $n 1)")"; done
  for n in 4 6 8; do check wave-rippled "$(nth $n 1)" "$(turn "$(nth $n 1)")"; done
  ;;
fogged)
  # Blue lines in fog from order 48; from order 49 the sheet recedes while
  # the background (the fog colour) fades from sky blue to black over 8.5 s,
  # so the lines sink into it.
  shoot 30 48:0,49:0,49:32,49:63
  start=$(nth 1 1) cue=$(nth 2 1)
  previous=100000
  for n in 2 3 4; do
    frame=$(nth $n 1)
    sky=$(awk -v t="$(seconds "$cue" "$frame")" \
      'BEGIN { f = 1 - t / 8.5; printf "%d %d %d", 0.651 * f * 255 + 0.5, 0.823 * f * 255 + 0.5, f * 255 + 0.5 }')
    check fogged "$frame" $(ripple_pose "$start" "$cue" "$frame" 13) $sky
    contrast=$(sed -n 's/^fogged line contrast \([0-9.]*\),.*/\1/p' "$WORK/check")
    [ $n = 2 ] || awk -v a="$contrast" -v b="$previous" 'BEGIN { exit !(a < b) }' ||
      fail "the lines do not fade into the fog at frame $frame ($contrast after $previous)"
    previous=$contrast
  done
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
