#!/bin/bash
# The three scene effects in real frames of the show, under a fresh Xvfb:
#   scene_frames_e2e.sh CASE GRELBIT SHOW_DIR
# CASE: hedra, makai, group or look. The show renders single frames offline
# (-frames ... -capture DIR/), with its own music and data, and the checks
# read the frames back. Expected places come from the geometry of the
# effects: the Timeline's camera at (0, 0, 2) looking at the origin, 45
# degrees of vertical view on a 640x480 display, so a point (x, y) of the
# plane z = 0 lands on pixel (320 + 289.7 x, 240 - 289.7 y).
#
# The frames are taken clear of the flashes of the cue rows (a white flash
# covers the screen for a third of a second); the exact rows of the cues are
# checked by the effects' unit tests.
set -u
if [ -z "${GRELBIT_E2E_INSIDE:-}" ]; then
  for tool in xvfb-run convert; do
    command -v "$tool" >/dev/null ||
      { echo "SKIP ($1): $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
fi
CASE=$1 GRELBIT=$2 SHOW_DIR=$3
WORK=$(mktemp -d /tmp/grelbit-scenes-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; exit 1; }

# render NAME LIST: the frames of LIST into $WORK/NAME/; the run's own
# deadline is the test's timeout (the show ends by itself after the last frame).
render() {
  mkdir -p "$WORK/$1"
  (cd "$SHOW_DIR" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 500 "$GRELBIT" -nofs \
     -frames "$2" -capture "$WORK/$1/" 2>"$WORK/$1.log") || { tail -5 "$WORK/$1.log"; fail "the show failed rendering $2"; }
}

# frame NAME ORDER ROW -> "index file" of the frame written for that position
frame() {
  tr '\r' '\n' <"$WORK/$1.log" |
    sed -n "s/^grelbit: capture: frame \([0-9]*\) ([0-9.]* s, order $2 row $3) written to \(.*\)$/\1 \2/p" | head -1
}
file_at() { local f; f=$(frame "$@"); [ -n "$f" ] || fail "no frame for $2:$3"; echo "${f#* }"; }
index_at() { local f; f=$(frame "$@"); [ -n "$f" ] || fail "no frame for $2:$3"; echo "${f%% *}"; }
seconds() { awk -v n="$1" 'BEGIN { printf "%.6f", n / 30 }'; }

# measure PNG CLASS [x0 y0 x1 y1] -> "count fraction cx cy" of the pixels of
# CLASS within the box (default: the whole frame).
#   grey:   the polyhedron (a grey picture under white light): channels within
#           24 of each other, neither dark nor white
#   red:    the camera scene's reddish gates (makai1.png under a reddish material)
#   black:  near-black, every channel below 8
#   warm:   red above blue by more than 16, which nothing blue behind the
#           group scene (sky, fog, dark discs, bars) ever is
#   object: anything that is not the sky-blue background
# With MEASURE_FILTER="-statistic Median 9x9" the wire grids' one-pixel
# lines drop out first and only solid shapes are measured.
measure() {
  convert "$1" ${MEASURE_FILTER:-} -depth 8 txt:- | awk -F'[,:() ]+' -v class="$2" -v x0="${3:-0}" -v y0="${4:-0}" \
    -v x1="${5:-639}" -v y1="${6:-479}" '
    NR == 1 { next }
    {
      x = $1; y = $2; r = $3; g = $4; b = $5
      if (x < x0 || x > x1 || y < y0 || y > y1) next
      total++
      hit = 0
      if (class == "grey") {
        hi = r; if (g > hi) hi = g; if (b > hi) hi = b
        lo = r; if (g < lo) lo = g; if (b < lo) lo = b
        hit = (hi - lo <= 24 && hi >= 40 && lo <= 240)
      } else if (class == "red") {
        hit = (r >= g + 60 && r >= b + 60)
      } else if (class == "black") {
        hit = (r < 8 && g < 8 && b < 8)
      } else if (class == "warm") {
        hit = (r > b + 16)
      } else {
        d = (r - 166) ^ 2 + (g - 210) ^ 2 + (b - 255) ^ 2
        hit = (d > 30 * 30)
      }
      if (hit) { n++; sx += x; sy += y }
    }
    END { if (n) printf "%d %.4f %.1f %.1f\n", n, n / total, sx / n, sy / n; else printf "0 0 -1 -1\n" }'
}
field() { echo "$1" | awk -v i="$2" '{ print $i }'; }
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

case "$CASE" in
hedra)
  # Left (x -0.2) from order 10 to 14, row 0; right (x +0.2) after; from
  # order 15, row 32 it slides right at 20 / 17.784 units a second.
  render shots 10:8,13:56,14:12,15:32,15:38,15:63
  # Measured in a box around the expected place: the grey and white lines of
  # the receding wire grid and the bars cross the view at 10:8, and within a
  # box centred on the expected place they pull the centre nowhere.
  for cue in "10 8 -0.2" "13 56 -0.2" "14 12 0.2" "15 32 0.2"; do
    set -- $cue
    want=$(awk -v x="$3" 'BEGIN { print 320 + 289.7 * x }')
    m=$(measure "$(file_at shots $1 $2)" grey "$(awk -v w="$want" 'BEGIN { print int(w - 130) }')" 130 \
          "$(awk -v w="$want" 'BEGIN { print int(w + 130) }')" 390)
    above "$(field "$m" 1)" 20000 || fail "$1:$2: the polyhedron is missing ($m)"
    near "$(field "$m" 3)" "$want" 15 || fail "$1:$2: centre at x $(field "$m" 3), not $want"
    near "$(field "$m" 4)" 260.3 15 || fail "$1:$2: centre at y $(field "$m" 4), not 260"
  done
  t0=$(index_at shots 15 32) t1=$(index_at shots 15 38)
  want=$(awk -v d="$((t1 - t0))" 'BEGIN { print 320 + 289.7 * (0.2 + d / 30 * 20 / 17.784) }')
  m=$(measure "$(file_at shots 15 38)" grey "$(awk -v w="$want" 'BEGIN { print int(w - 130) }')" 130 \
        "$(awk -v w="$want" 'BEGIN { print int(w + 130) }')" 390)
  near "$(field "$m" 3)" "$want" 20 || fail "15:38: sliding centre at x $(field "$m" 3), not $want"
  # Where it was, clear of the bars' grey bands (a row near the top and a
  # column at the left): nothing grey is left.
  m=$(measure "$(file_at shots 15 63)" grey 160 130 639 390)
  above 1500 "$(field "$m" 1)" || fail "15:63: the polyhedron has not left the view ($m)"
  ;;
makai)
  render shots 16:0,16:12,23:0,25:48
  m=$(measure "$(file_at shots 16 12)" red)
  above "$(field "$m" 2)" 0.10 || fail "16:12: the camera scene is not drawn ($m)"
  for cue in "23 0" "25 48"; do
    set -- $cue
    m=$(measure "$(file_at shots $1 $2)" red)
    above 0.002 "$(field "$m" 2)" || fail "$1:$2: the camera scene is drawn while hidden ($m)"
  done
  # The animation loops every 100 frames: a frame 900 frames later (order
  # 26, row 40 or so) shows the same scene, now in fog. Fog pulls every gate
  # pixel towards the sky-blue fog colour, and the gates cover the same place.
  s=$(index_at shots 16 0)
  render fog "$(seconds $((s + 30))),$(seconds $((s + 930)))"
  clear=$(printf "%s/fog/frame_%06d.png" "$WORK" $((s + 30)))
  fogged=$(printf "%s/fog/frame_%06d.png" "$WORK" $((s + 930)))
  [ -f "$clear" ] && [ -f "$fogged" ] || fail "frames $((s + 30)) and $((s + 930)) not written"
  a=$(measure "$clear" red) b=$(measure "$fogged" object)
  above "$(field "$b" 2)" "$(awk -v f="$(field "$a" 2)" 'BEGIN { print f * 0.9 }')" ||
    fail "the scene in fog covers less: $b against $a"
  shift_to_sky=$(convert "$clear" "$fogged" -fx 'u.r > u.g + 0.23 ? (abs(u.r - 0.651) + abs(u.g - 0.823) + abs(u.b - 1)) - (abs(v.r - 0.651) + abs(v.g - 0.823) + abs(v.b - 1)) : 0' -format '%[fx:mean]' info:)
  above "$shift_to_sky" 0.002 || fail "no fog: gate pixels moved $shift_to_sky towards the sky"
  ;;
group)
  render shots 36:16,40:0,48:0
  for cue in "36 16" "40 0"; do
    set -- $cue
    m=$(measure "$(file_at shots $1 $2)" object 160 120 479 359)
    above "$(field "$m" 2)" 0.15 || fail "$1:$2: the group scene is not in the middle of the view ($m)"
    near "$(field "$m" 3)" 320 60 && near "$(field "$m" 4)" 240 60 || fail "$1:$2: off centre ($m)"
  done
  # From order 48 it flies 10 units away in 2 s and is gone. Compared with the
  # same moment of its 150-frame loop 5 s earlier it is much smaller (and
  # deep in fog) after 1 s; after 2.1 s nothing is left.
  g=$(index_at shots 48 0)
  render away "$(seconds $((g - 120))),$(seconds $((g + 30))),$(seconds $((g + 63)))"
  # The fogged wire grid runs from order 48 over the whole view: only solid
  # shapes count here.
  export MEASURE_FILTER="-statistic Median 9x9"
  before=$(measure "$(printf "%s/away/frame_%06d.png" "$WORK" $((g - 120)))" object)
  flying=$(measure "$(printf "%s/away/frame_%06d.png" "$WORK" $((g + 30)))" object)
  gone=$(measure "$(printf "%s/away/frame_%06d.png" "$WORK" $((g + 63)))" object)
  above "$(awk -v f="$(field "$before" 2)" 'BEGIN { print f * 0.5 }')" "$(field "$flying" 2)" ||
    fail "one second into the flight it is not smaller: $flying against $before"
  above 0.001 "$(field "$gone" 2)" || fail "2.1 s after order 48 it is still drawn ($gone)"
  ;;
look)
  # How the two scenes read, at positions clear of flashes and pictures.
  render look 21:32,27:0,40:0,46:0
  # Camera scene, clear (21:32) and in its thin fog (27:0). The light stands
  # up, right and behind the viewer; a face turned from it gets the global
  # ambient 0.01 of the material's 0.2, 0.002 of its picture: 0 of 255. At
  # 27:0 the fog (density 0.03) adds at most 1 - exp(-(0.03 d)^2) of the sky
  # at eye distance d: under 4 of 255 for the gates within 4 units, so such a
  # face is still below 8 there. The sky, the bars and the discs are never
  # that dark. What may stay black: slivers of the far gates' outsides where
  # the tunnel bends, well under 2% of the frame.
  for cue in "21 32" "27 0"; do
    set -- $cue
    m=$(measure "$(file_at look $1 $2)" black)
    echo "$1:$2: black $(field "$m" 2) of the frame"
    above 0.02 "$(field "$m" 2)" || fail "$1:$2: $(field "$m" 2) of the frame is black (faces turned from the light)"
  done
  # Group scene: the fog (EXP2, 0.3) keeps exp(-(0.3 d)^2) of every colour,
  # 0.79 at the cluster's 1.6 units from the eye, and fills in the rest with
  # sky blue; everything behind the cluster is blue too. Only the pictures'
  # warm texels can come through warm: a lit orange texel of the weave
  # (255, 203, 0 after the show's texture gamma, lit by 0.7 x 0.9) keeps red
  # 127 + 35 against blue 0 + 54. Eight tiles of 10 x 10 units facing the
  # viewer at 1.6 units, 9.4 pixels a unit, cover about 70000 pixels of the
  # 480 x 480 box round the centre (230400), and 45% of the weave's texels
  # are orange: about 0.13. At least 0.08 must be warm, where the tiles turn
  # and hide one another.
  for cue in "40 0" "46 0"; do
    set -- $cue
    m=$(measure "$(file_at look $1 $2)" warm 80 0 559 479)
    echo "$1:$2: warm $(field "$m" 2) of the cluster's box"
    above "$(field "$m" 2)" 0.08 || fail "$1:$2: only $(field "$m" 2) of the cluster's box keeps the pictures' colours"
    near "$(field "$m" 3)" 320 80 && near "$(field "$m" 4)" 240 80 || fail "$1:$2: the warm part is off centre ($m)"
  done
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
