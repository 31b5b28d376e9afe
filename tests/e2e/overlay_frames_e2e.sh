#!/bin/bash
# The show's flat overlays as the viewer sees them: single frames of the real
# show (its own -frames output) checked against the geometry the effects are
# drawn with, not against recorded images.
#   overlay_frames_e2e.sh GRELBIT SHOW_DIR
# SHOW_DIR holds the show's res/ (textures, music). Runs under a fresh Xvfb.
#
# The camera at z = 2 with a 45 degree field of view shows the plane z = 0
# from y -0.828 to +0.828 and x -1.105 to +1.105 on 640x480: 289.7 pixels a
# unit, the origin at the centre. Frames are taken at 40 per second so that
# 1.175 s (the logo at a twentieth of its run) is a frame of its own.
set -u
GRELBIT=$1 SHOW=$2
for tool in xvfb-run compare convert; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
done
WORK=$(mktemp -d /tmp/grelbit-overlays-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
die() { echo "FAIL: $*"; echo "--- stderr of the show:"; tr '\r' '\n' <"$WORK/stderr" 2>/dev/null | grep -v '^grelbit: capture: frame [0-9]*,' | tail -20; exit 1; }

FPS=40
PX_PER_UNIT=289.7056  # 240 / (2 tan 22.5 degrees)

# run_show OUTDIR FRAMES [ROOTPATH]: the show under its own Xvfb, writing the
# listed frames (seconds or order:row) as PNG files into OUTDIR.
run_show() {
  local out=$1 frames=$2 root=${3:-}
  mkdir -p "$out"
  local extra=""
  [ -n "$root" ] && extra="-rootpath '$root'"
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c \
    "cd '$SHOW' && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '$GRELBIT' -nofs $extra -fps $FPS -capture '$out/' -frames '$frames' 2>'$WORK/stderr'" ||
    die "the show failed to render $frames"
}

# The show's log of the frames it wrote: "seconds position path" per line.
keep_log() {
  tr '\r' '\n' <"$WORK/stderr" |
    sed -n 's/^grelbit: capture: frame [0-9]* (\([0-9.]*\) s, order \([0-9]*\) row \([0-9]*\)) written to \(.*\)/\1 \2 \3 \4/p' |
    awk '{ print $1, $2 * 65536 + $3, $4 }' >"$WORK/log.$(basename "$1")"
}

# frame_field OUTDIR WHAT FIELD: for a requested frame ("12:0" or "1.175"),
# the first frame written at or past it (the one written for it): its
# seconds (field 1) or its file (field 3).
frame_field() {
  awk -v what="$2" -v field="$3" '
    BEGIN { if (split(what, p, ":") == 2) { pos = p[1] * 65536 + p[2] } else { secs = what + 0; pos = -1 } }
    (pos >= 0 && $2 >= pos) || (pos < 0 && $1 + 1e-6 >= secs) { print $field; found = 1; exit }
    END { if (!found) print "/nonexistent" }' "$WORK/log.$(basename "$1")"
}
frame_at() { frame_field "$1" "$2" 3; }
seconds_of() { frame_field "$1" "$2" 1; }

# pixel PNG X Y (units in the plane z = 0) -> "r g b"
pixel() {
  local col row
  col=$(awk -v x="$2" -v k=$PX_PER_UNIT 'BEGIN { printf "%d", 320 + x * k }')
  row=$(awk -v y="$3" -v k=$PX_PER_UNIT 'BEGIN { printf "%d", 240 - y * k }')
  convert "$1" -crop "1x1+$col+$row" -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

near() {  # near "r g b" R G B TOLERANCE
  local a=($1) b=($2 $3 $4) tol=$5
  [ ${#a[@]} = 3 ] || return 1
  for i in 0 1 2; do
    local d=$((${a[$i]} - ${b[$i]})); d=${d#-}
    [ "$d" -le "$tol" ] || return 1
  done
}

brightness() { local a=($1); echo $((${a[0]} + ${a[1]} + ${a[2]})); }

# count_near PNG R G B TOLERANCE "x y" ...: how many of the points have that colour
count_near() {
  local png=$1 r=$2 g=$3 b=$4 tol=$5 n=0
  shift 5
  for point in "$@"; do
    near "$(pixel "$png" $point)" $r $g $b $tol && n=$((n + 1))
  done
  echo $n
}

# rmse A B: root mean square difference of two images of one size, 0..1
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# A picture as the loader uploads it: each sample v becomes 255 sqrt(v / 255)
# (the show's texture gamma 0.5 on files of gamma 1/2.2).
as_uploaded() { convert "$1" -evaluate pow 0.5 "${@:2}"; }

SKY="166 210 255"    # the background after the fade-in: (0.651, 0.823, 1.0)
BLUE="0 128 192"     # the bars' lines: (0, 0.502, 0.753)
WHITE="255 255 255"
# Around the border, clear of the bars, discs and the middle of the view.
BORDER=("-1.09 0.81" "0 0.81" "1.09 0.81" "-1.09 0" "1.09 0" "-1.09 -0.81" "0 -0.81" "1.09 -0.81")

# --- Run 1: the logo with its circles made neutral -------------------------
# An opaque black circle.png before the show's own on the search path: each
# circle then multiplies the frame by (0 + 1), so the frame is the logo alone
# and its brightness is the fade's.
mkdir -p "$WORK/neutral"
# (Large, so that the clamped edge, where linear filtering mixes in the
# transparent border colour, is under a pixel wide.)
convert -size 512x512 xc:'rgba(0,0,0,1)' "PNG32:$WORK/neutral/circle.png"
run_show "$WORK/logo" "1.175,11.75,22.325" "$WORK/neutral"
keep_log "$WORK/logo"
half=$(frame_at "$WORK/logo" 1.175) full=$(frame_at "$WORK/logo" 11.75)
[ -f "$half" ] && [ -f "$full" ] || die "the logo frames were not written"
# The logo quad spans x +-1.0667, y +-0.8: columns 11..629, rows 8..472.
# Compared at 64x48: the loader's resampling to powers of two and the linear
# filter leave fine detail that is not the geometry's business.
as_uploaded "$SHOW/res/vtl_logo.png" -resize 64x48! "$WORK/logo_expected.png"
convert "$full" -crop 618x464+11+8 +repage -resize 64x48! "$WORK/logo_got.png"
e=$(rmse "$WORK/logo_got.png" "$WORK/logo_expected.png")
below "$e" 0.03 || fail "at 11.75 s the logo does not fill its quad (difference $e)"
n=$(count_near "$full" 0 0 0 1 "-1.09 0" "1.09 0" "0 0.82" "0 -0.82")
[ "$n" = 4 ] || fail "at 11.75 s the border outside the logo is not black ($n of 4)"
# Half of every pixel, give or take the rounding of both frames (a fade off
# by 0.03 would differ by about 0.02).
convert "$full" -evaluate multiply 0.5 "$WORK/logo_half_expected.png"
e=$(rmse "$half" "$WORK/logo_half_expected.png")
below "$e" 0.01 || fail "at 1.175 s the frame is not the logo at half brightness (difference $e)"
# At 22.325 s (u = 0.95) the background has faded in to sky blue and the fade
# halves it where it shows around the logo.
n=$(count_near "$(frame_at "$WORK/logo" 22.325)" 83 105 128 2 "-1.09 0" "1.09 0" "0 0.82" "0 -0.82" "-1.09 0.6" "1.09 -0.6")
[ "$n" -ge 4 ] || fail "at 22.325 s the border is not half sky blue ($n of 6)"

# --- A picture that cannot be loaded ---------------------------------------
# A vtl_logo.png cut short first on the search path: the show says so and goes
# on without the logo. At 11.75 s nothing else is drawn and the background
# is still black, so the circles, which multiply what lies beneath, leave the
# frame black (a quad drawn with no texture would show the current colour).
mkdir -p "$WORK/damaged"
head -c 2000 "$SHOW/res/vtl_logo.png" >"$WORK/damaged/vtl_logo.png"  # cut short
run_show "$WORK/nologo" "11.75" "$WORK/damaged"
keep_log "$WORK/nologo"
grep -q "^grelbit: WARNING: texture 'vtl_logo.png' could not be loaded (libpng: Read Error)\.$" "$WORK/stderr" ||
  fail "a damaged vtl_logo.png is not reported with its reason"
nologo=$(frame_at "$WORK/nologo" 11.75)
[ -f "$nologo" ] || die "the frame without the logo was not written"
[ "$(convert "$nologo" -format '%[fx:maxima]' info:)" = 0 ] ||
  fail "without its texture the logo still paints its quad"

# --- Run 2: the show as it is ---------------------------------------------
FRAMES="23.45,23.6,10:0,10:10,12:0,14:16,15:48,34:16,34:23,38:16,38:40,40:0,42:16,44:16,48:0,48:1,50:0,53:32,152.1"
run_show "$WORK/show" "$FRAMES"
keep_log "$WORK/show"
f() { frame_at "$WORK/show" "$1"; }
for what in ${FRAMES//,/ }; do [ -f "$(f "$what")" ] || die "frame $what was not written"; done

# Logo: just before 23.5 s the fade has nearly reached black; after it the
# logo is gone.
# The plain wire grid runs over the whole view then; a median filter takes
# its one-pixel lines out and leaves the faded logo beneath them.
convert "$(f 23.45)" -statistic Median 9x9 "$WORK/logo_end.png"
n=$(count_near "$WORK/logo_end.png" 0 0 0 6 "${BORDER[@]}" "0 0" "0.5 0.3" "-0.5 -0.3")
[ "$n" -ge 8 ] || fail "at 23.45 s (fade 0.02) the frame is not black ($n of 11)"
n=$(count_near "$(f 23.6)" $SKY 2 "${BORDER[@]}")
[ "$n" -ge 6 ] || fail "after 23.5 s the logo is still there ($n of 8 border points sky blue)"

# Flash: the cue frame is white all over; 0.33 s later the flash is gone.
n=$(count_near "$(f 10:0)" $WHITE 0 "${BORDER[@]}" "0 0" "0.5 0.3" "-0.5 -0.3")
[ "$n" = 11 ] || fail "the frame at order 10, row 0 is not white ($n of 11)"
gap=$(awk -v a="$(seconds_of "$WORK/show" 10:0)" -v b="$(seconds_of "$WORK/show" 10:10)" 'BEGIN { print b - a }')
below 0.33 "$gap" || fail "order 10, row 10 is only $gap s after the cue"
n=$(count_near "$(f 10:10)" $SKY 2 "${BORDER[@]}")
[ "$n" -ge 6 ] || fail "$gap s after the flash cue the frame is not back to sky blue ($n of 8)"
# The last cue's flash is drawn for one frame only: a row later nothing is left.
n=$(count_near "$(f 48:0)" $WHITE 0 "${BORDER[@]}")
[ "$n" = 8 ] || fail "the frame at order 48, row 0 is not white ($n of 8)"
n=$(count_near "$(f 48:1)" $WHITE 30 "${BORDER[@]}")
[ "$n" = 0 ] || fail "the last flash lasts longer than its frame ($n of 8 still white)"

# Bars: each group is a line 0..0.035 and a line 0.175..0.21 from its
# offset; points at the middle of a line are 5 pixels from its edges. Other
# effects may cover part of a line, so two of its three points must show it.
bars_lines() {  # bars_lines FRAME YOFFSET XOFFSET: how many of the four lines are there
  local png=$1 y=$2 x=$3 lines=0 n
  # Points on the horizontal lines clear of the vertical group's side.
  local inner=0.70
  awk -v x="$x" 'BEGIN { exit !(x < 0) }' && inner=-0.70
  for dy in 0.0175 0.1925; do
    local ly
    ly=$(awk -v a="$y" -v b=$dy 'BEGIN { print a + b }')
    n=$(count_near "$png" $BLUE 2 "-1.05 $ly" "$inner $ly" "1.05 $ly")
    [ "$n" -ge 2 ] && lines=$((lines + 1))
  done
  for dx in 0.0175 0.1925; do
    local lx
    lx=$(awk -v a="$x" -v b=$dx 'BEGIN { print a + b }')
    n=$(count_near "$png" $BLUE 2 "$lx 0.78" "$lx 0.3" "$lx -0.78")
    [ "$n" -ge 2 ] && lines=$((lines + 1))
  done
  echo $lines
}
n=$(bars_lines "$(f 12:0)" 0.5 0.75); [ "$n" = 4 ] || fail "at order 12 the bars are not at y 0.5, x 0.75 ($n of 4 lines)"
n=$(bars_lines "$(f 14:16)" 0.5 -0.75); [ "$n" = 4 ] || fail "after order 14 the vertical bars are not mirrored ($n of 4 lines)"
n=$(bars_lines "$(f 34:16)" 0.5 -0.75); [ "$n" = 4 ] || fail "at order 34 the bars are not at y 0.5, x -0.75 ($n of 4 lines)"
n=$(bars_lines "$(f 40:0)" -0.5 0.75); [ "$n" = 4 ] || fail "after order 36 the bars are not mirrored ($n of 4 lines)"
n=$(bars_lines "$(f 40:0)" 0.5 -0.75); [ "$n" = 0 ] || fail "after order 36 bars are still on their old side ($n of 4 lines)"

# Disc ring: disc i's centre lies 0.389 (0.275 sqrt 2) from the ring's
# centre at 45 + i 360 / count + 75 t degrees, t the seconds since the ring's
# trigger (order 15, row 48). Each centre is dark; half-way between two
# discs, 0.298 from either centre (a disc's radius is 0.25), the sky shows.
T0=$(seconds_of "$WORK/show" 15:48)
disc_points() {  # disc_points FRAME-WHAT CX CY COUNT OFFSET-DEGREES
  local t
  t=$(seconds_of "$WORK/show" "$1")
  awk -v t="$t" -v t0="$T0" -v cx="$2" -v cy="$3" -v n="$4" -v off="$5" 'BEGIN {
    pi = atan2(0, -1); r = 0.275 * sqrt(2)
    for (i = 0; i < n; i++) {
      a = (45 + i * 360 / n + 75 * (t - t0) + off) * pi / 180
      printf "%.4f %.4f\n", cx + r * cos(a), cy + r * sin(a)
    }
  }'
}
dark_count() {  # dark_count PNG POINTS...: points darker than 3/5 of the sky
  local png=$1 n=0
  shift
  for point in "$@"; do
    [ "$(brightness "$(pixel "$png" $point)")" -lt 380 ] && n=$((n + 1))
  done
  echo $n
}
# Two frames 7 rows (about 22 degrees) apart: in one of them at least the
# ring's turn is far from a multiple of 45 degrees, where turning the wrong
# way would put the discs where the gaps are.
for at in 34:16 34:23; do
  mapfile -t centres < <(disc_points $at 0.15 -0.15 4 0)
  mapfile -t gaps < <(disc_points $at 0.15 -0.15 4 45)
  n=$(dark_count "$(f $at)" "${centres[@]}")
  [ "$n" = 4 ] || fail "at order $at the four discs are not where the ring puts them ($n of 4 dark)"
  n=$(count_near "$(f $at)" $SKY 3 "${gaps[@]}")
  [ "$n" = 4 ] || fail "at order $at there are discs between the four ($n of 4 gaps show the sky)"
done
mapfile -t centres < <(disc_points 40:0 -0.15 0.15 4 0)
mapfile -t gaps < <(disc_points 40:0 -0.15 0.15 4 45)
n=$(dark_count "$(f 40:0)" "${centres[@]}")
[ "$n" -ge 3 ] || fail "after order 36 the ring is not mirrored to (-0.15, 0.15) ($n of 4 dark)"
# The group scene is drawn over the ring from order 36, a wheel across the
# middle of the view that may cover any of these points with its own dark
# faces (two of the four at 40:0): a gap showing the sky proves that no disc
# is there, and a ring turned or placed wrong puts discs on all four.
n=$(count_near "$(f 40:0)" $SKY 3 "${gaps[@]}")
[ "$n" -ge 2 ] || fail "after order 36 the gaps of the ring do not show the sky ($n of 4)"

# Pictures: rows 0..31 of orders 38, 42 and 44 show mime03_s, mime02_s and
# mime01_s over the whole view (the quad overlaps the view by 0.2 %); row 40
# of order 38 shows none of them. Compared at 32x24 after the loader's gamma.
for i in 1 2 3; do as_uploaded "$SHOW/res/mime0${i}_s.png" -resize 32x24! "$WORK/mime$i.png"; done
picture_is() {  # picture_is FRAME INDEX
  convert "$1" -resize 32x24! "$WORK/small.png"
  below "$(rmse "$WORK/small.png" "$WORK/mime$2.png")" 0.02
}
picture_is "$(f 38:16)" 3 || fail "order 38, row 16 does not show mime03_s.png"
picture_is "$(f 42:16)" 2 || fail "order 42, row 16 does not show mime02_s.png"
picture_is "$(f 44:16)" 1 || fail "order 44, row 16 does not show mime01_s.png"
for i in 1 2 3; do picture_is "$(f 38:40)" $i && fail "order 38, row 40 still shows mime0${i}_s.png"; done

# Final picture: 1.36 x 0.8 units at the centre (columns 123..517, rows
# 124..356) on the black the background has faded to; at u = 0.9 of its
# 17.58 s the fade quad has made the whole frame black.
final=$(f 53:32)
as_uploaded "$SHOW/res/vtl2_t.png" -resize 40x24! "$WORK/final_expected.png"
convert "$final" -crop 394x232+123+124 +repage -resize 40x24! "$WORK/final_got.png"
e=$(rmse "$WORK/final_got.png" "$WORK/final_expected.png")
below "$e" 0.015 || fail "at order 53 the final picture is not centred at 1.36 x 0.8 (difference $e)"
n=$(count_near "$final" 0 0 0 0 "-0.69 0" "0.69 0" "0 0.41" "0 -0.41" "-0.69 0.41" "0.69 -0.41" "${BORDER[@]}")
[ "$n" = 14 ] || fail "at order 53 the frame around the final picture is not black ($n of 14)"
u=$(awk -v a="$(seconds_of "$WORK/show" 50:0)" -v b="$(seconds_of "$WORK/show" 152.1)" 'BEGIN { printf "%.4f", (b - a) / 17.58 }')
awk -v u="$u" 'BEGIN { exit !(u > 0.895 && u < 0.905) }' || fail "152.1 s is at u $u of the final picture, not 0.9"
[ "$(convert "$(f 152.1)" -format '%[fx:maxima]' info:)" = 0 ] || fail "at u $u the frame is not black"

[ "$FAILURES" = 0 ] || exit 1
echo "PASS"
