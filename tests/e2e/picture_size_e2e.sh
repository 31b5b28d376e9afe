#!/bin/bash
# The picture at other sizes and with smooth edges, in real frames of the
# show under a fresh Xvfb:
#   picture_size_e2e.sh GRELBIT SHOW_DIR PICTURE_SIZE_CHECK
# - at one cue of every effect, the frame rendered at 1280x960 (smoothed, as
#   a capture of that size is by default) and averaged down to 640x480 is
#   close to the 640x480 frame: PSNR at least 30 dB after both are averaged
#   over 3x3 pixels, which forgives the exact pixels a one-pixel line falls
#   on but not its place or its weight (lines left one pixel wide at
#   1280x960 score 24 to 27 dB on the wire grids, scaled lines 32);
# - at 1920x1080 the black bars end exactly where the 4:3 picture of
#   1440x1080 starts (column 240) and ends (column 1679);
# - -msaa 0 leaves the 640x480 frame as it is without the option, and
#   -msaa 4 blends colours along the wire grid's lines and nowhere else.
# Frames are taken at 10 per second (the same times in every run), so that
# the large run stays short.
set -u
if [ -z "${GRELBIT_E2E_INSIDE:-}" ]; then
  command -v xvfb-run >/dev/null ||
    { echo "SKIP: xvfb-run is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
  exec xvfb-run -a -s "-screen 0 2048x1536x24 -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
fi
GRELBIT=$1 SHOW_DIR=$2 CHECK=$3
WORK=$(mktemp -d /tmp/grelbit-sizes-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }

# One cue of each effect, clear of the flashes' first rows (the flash at
# 10:2 is the exception: it is the flash's own cue).
CUES="2:0,7:0,10:2,12:0,16:16,21:32,23:0,27:0,38:8,40:0,48:20,51:0"
MIN_PSNR=30

# render NAME LIST OPTIONS...: the frames of LIST into $WORK/NAME/.
render() {
  local name=$1 list=$2
  shift 2
  mkdir -p "$WORK/$name"
  (cd "$SHOW_DIR" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 900 "$GRELBIT" -nofs -fps 10 "$@" \
     -frames "$list" -capture "$WORK/$name/" 2>"$WORK/$name.log") ||
    { tr '\r' '\n' <"$WORK/$name.log" | tail -5; echo "FAIL: the show failed rendering $list at $*"; exit 1; }
}
frames() { ls "$WORK/$1"/frame_*.png 2>/dev/null; }

render small "$CUES"
render large "$CUES" -size 1280x960
mapfile -t small < <(frames small)
mapfile -t large < <(frames large)
[ "${#small[@]}" -eq 12 ] && [ "${#large[@]}" -eq 12 ] ||
  { echo "FAIL: expected 12 frames in each run, got ${#small[@]} and ${#large[@]}"; exit 1; }
IFS=, read -ra cue <<<"$CUES"
for i in "${!small[@]}"; do
  result=$("$CHECK" psnr "${small[$i]}" "${large[$i]}" "$MIN_PSNR" 1)
  status=$?
  echo "${cue[$i]} at 1280x960, averaged down: $result"
  [ "$(basename "${small[$i]}")" = "$(basename "${large[$i]}")" ] || fail "${cue[$i]}: the runs wrote different frames"
  [ $status -eq 0 ] || fail "${cue[$i]}: the 1280x960 frame strays from the 640x480 one ($result)"
done

render wide 12:0 -size 1920x1080
result=$("$CHECK" bars "$(frames wide)" 240 1440) || fail "bars at 1920x1080: $result"
echo "1920x1080: $result"

render sharp 7:0 -msaa 0
render smooth 7:0 -msaa 4
cmp -s "$(frames sharp)" "$WORK/small/$(basename "$(frames sharp)")" ||
  fail "-msaa 0 changed the 640x480 frame at 7:0"
result=$("$CHECK" smooth "$(frames sharp)" "$(frames smooth)" 500) || fail "-msaa 4 at 7:0: $result"
echo "-msaa 4 against 0 at 7:0: $result"

[ "$FAILURES" -eq 0 ] || exit 1
echo "PASS"
