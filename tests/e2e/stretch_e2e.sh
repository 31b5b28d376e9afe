#!/bin/bash
# Single frames (-frames) and stretches (-start ... -end) of the show, held
# against a capture of every frame from the beginning into a PNG folder:
#   stretch_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC SHOW_DIR
# CASE:
#   cues    the show's own music and data: one cue of each kind of effect in
#           one -frames list; every frame written is the same frame of the
#           whole capture, pixel for pixel (at 320x240 and 10 frames a
#           second, which keep the whole capture small)
#   list    the short test song: lists whose items lie far apart and close
#           together, out of order, twice over, and by time and by position
#           at once; each frame is written once and is the whole capture's
#   end     the test song: -start A -end B gives exactly frames A..B-1 of
#           the whole capture and exactly their sound; -end alone a capture
#           from the beginning; an -end not after -start is refused
#   progress  the show's own data from 100 s to 110 s, in a terminal (a
#           pseudo-terminal of script(1)): the rate and the time left count
#           from the first captured frame, not from the process's start
#           before the replay up to -start
# Every run uses SDL's offscreen driver (no X server).
set -u
CASE=$1 GRELBIT=$2 MAKE_MUSIC=$3 SHOW_DIR=$4
command -v compare >/dev/null ||
  { echo "SKIP ($CASE): compare is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
WORK=$(mktemp -d /tmp/grelbit-stretch-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; exit 1; }

# The test song: 7 orders at tempo 255, 4.40 s (132 frames at 30 a second);
# the show's scenes beside it, its textures missing (the effects only warn).
test_music() {
  mkdir -p "$WORK/music" "$WORK/run/res"
  ln -s "$SHOW_DIR"/res/*.3ds "$WORK/run/res/"
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 7 255 || fail "cannot make the test music"
}

# run NAME ARGS...: the show offline, stderr into NAME.log; with the test
# song unless SHOW is set. Its status is returned.
run() {
  local name=$1; shift
  if [ -n "${SHOW:-}" ]; then
    (cd "$SHOW_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 600 "$GRELBIT" "$@" 2>"$WORK/$name.log")
  else
    (cd "$WORK/run" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 600 "$GRELBIT" -rootpath "$WORK/music;res;" \
       "$@" 2>"$WORK/$name.log")
  fi
}
must_run() {
  local name=$1
  run "$@" || { tr '\r' '\n' <"$WORK/$name.log" | tail -5; fail "the run '$*' failed"; }
}

# same_as_whole FOLDER [LOG]: every frame in FOLDER has the pixels of the
# whole capture's frame of that number, every one of them (single frames and
# a capture's frames are written by different PNG writers, so the files
# themselves may differ); LOG, when given, names each written file once.
same_as_whole() {
  local folder=$1 log=${2:-} f off
  for f in "$WORK/$folder"/frame_*.png; do
    [ -f "$f" ] || fail "$folder: no frame written"
    [ -f "$WORK/whole/$(basename "$f")" ] || fail "$folder: $(basename "$f") is beyond the whole capture"
    off=$(compare -metric AE "$f" "$WORK/whole/$(basename "$f")" null: 2>&1)
    [ "$off" = 0 ] || fail "$folder: $(basename "$f"): $off pixels differ from the same frame of the whole capture"
  done
  [ -n "$log" ] || return 0
  local lines
  lines=$(grep -c "^grelbit: capture: frame [0-9]* (.*) written to " "$WORK/$log.log")
  [ "$lines" = "$(ls "$WORK/$folder" | grep -c '^frame_')" ] ||
    fail "$folder: $lines lines for $(ls "$WORK/$folder" | grep -c '^frame_') files"
}

# frame_of POINT: the number of the frame a capture writes for the point
# alone (-frames POINT): the first frame that reaches it.
frame_of() {
  rm -rf "$WORK/one"
  must_run one -capture "$WORK/one/" -frames "$1"
  ls "$WORK/one" | sed -n 's/^frame_0*\([0-9][0-9]*\)\.png$/\1/p'
}

case "$CASE" in
cues)
  SHOW=1
  # The ripple grid under the logo, the polyhedron with bars and a flash, the
  # camera scene with the disc ring, the wave grid, the group scene, a
  # picture, the fogged ripple grid in the fade-out, the final picture; and
  # a time between two of them.
  cues="6:8 10:16 16:16 22:40 36:16 38:8 48:20 50:16 75.5"
  small=(-size 320x240 -fps 10)
  must_run whole -capture "$WORK/whole/" "${small[@]}" -end 50:40
  must_run list -capture "$WORK/list/" "${small[@]}" -frames "$(echo $cues | tr ' ' ,)"
  [ "$(ls "$WORK/list" | grep -c '^frame_')" = 9 ] || fail "not one frame for each of the 9 cues"
  same_as_whole list list
  sed -n 's/^grelbit: capture: \(frame .*\) written to .*/\1: as in the whole capture/p' "$WORK/list.log"
  ;;
list)
  test_music
  must_run whole -capture "$WORK/whole/"
  # Each list writes the frames its items write alone, once each; items in
  # seconds are exactly frame ceil(30 x seconds), and positions lie within a
  # frame of where the rows' length puts them (a row lasts 2.5 / 255 s, so
  # rows 1:1 to 1:3 fall in one frame, and 0.6333 s in that of 1:0 or next
  # to it).
  for list in 0,4.3 4.3,0.1,4.2,0 1:0,1:1,1:2,1:3,2:0 0.5,0.5,0.5 0.6,1:0,0.63333 3:16,0.1,3:16,3:17,6:59; do
    name=list-$(echo "$list" | tr ',:.' '-_p')
    must_run "$name" -capture "$WORK/$name/" -frames "$list"
    got=$(ls "$WORK/$name" | sed -n 's/^frame_0*\([0-9][0-9]*\)\.png$/\1/p' | sort -n | tr '\n' ' ')
    want=$(for item in $(echo "$list" | tr , ' '); do frame_of "$item"; done | sort -nu | tr '\n' ' ')
    [ "$got" = "$want" ] || fail "-frames $list wrote frames '$got', alone its items write '$want'"
    same_as_whole "$name" "$name"
    echo "-frames $list: frames $got each the whole capture's"
  done
  while read -r point low high; do
    index=$(frame_of "$point")
    { [ "$index" -ge "$low" ] && [ "$index" -le "$high" ]; } || fail "-frames $point wrote frame $index, not $low..$high"
  done <<'EOF'
0 0 0
0.1 3 3
0.63333 19 19
4.3 129 129
1:0 19 20
1:2 20 21
2:0 38 39
6:59 130 131
EOF
  ;;
end)
  test_music
  must_run whole -capture "$WORK/whole/"
  whole=$(ls "$WORK/whole" | grep -c '^frame_')
  # FROM TO: the stretch holds the frames from the one -frames FROM writes up
  # to the one before -frames TO's (to the end for a TO past the song's end).
  while read -r from to; do
    name=part-$(echo "$from-$to" | tr ':.' '_p')
    args=(-capture "$WORK/$name/" -end "$to")
    first=0
    [ "$from" = - ] || { args+=(-start "$from"); first=$(frame_of "$from"); }
    end=$whole
    [ "$to" = 60 ] || end=$(frame_of "$to")
    must_run "$name" "${args[@]}"
    count=$(ls "$WORK/$name" | grep -c '^frame_')
    [ "$count" = $((end - first)) ] || fail "$from..$to: $count frames, not $((end - first))"
    [ -f "$WORK/$name/$(printf 'frame_%06d.png' "$first")" ] || fail "$from..$to: frame $first is not its first"
    [ -f "$WORK/$name/$(printf 'frame_%06d.png' $((end - 1)))" ] || fail "$from..$to: frame $((end - 1)) is not its last"
    same_as_whole "$name"
    # The sound: 1470 stereo frames of 4 bytes for each video frame at 30
    # frames a second, after the 44-byte header.
    cmp -s <(tail -c +$((44 + first * 1470 * 4 + 1)) "$WORK/whole/audio.wav" | head -c $(((end - first) * 1470 * 4))) \
      <(tail -c +45 "$WORK/$name/audio.wav") || fail "$from..$to: the sound is not that stretch of the whole capture's"
    [ "$(stat -c %s "$WORK/$name/audio.wav")" = $((44 + (end - first) * 1470 * 4)) ] ||
      fail "$from..$to: the sound is longer or shorter than its frames"
    echo "$from..$to: frames $first..$((end - 1)) and their sound, the whole capture's"
  done <<'EOF'
- 1
1 2.5
1:0 3:0
2.5 5:32
5:32 60
EOF
  # refuse WANT ARGS...: status 1, WANT said, nothing written.
  refuse() {
    local want=$1; shift
    run refused -capture "$WORK/out/" "$@"
    local status=$?
    [ "$status" = 1 ] || fail "$*: status $status, not 1"
    grep -qF "$want" "$WORK/refused.log" || { cat "$WORK/refused.log"; fail "$*: does not say '$want'"; }
    grep -q 'Segmentation\|Assertion\|runtime error\|AddressSanitizer' "$WORK/refused.log" && fail "$*: crashed"
    [ -z "$(ls "$WORK/out" 2>/dev/null | grep frame_)" ] || fail "$*: left frames behind"
  }
  refuse "grelbit: -end 2 is not after -start: there is nothing to capture" -start 2 -end 2
  refuse "grelbit: -end 1:0 is not after -start" -start 3:0 -end 1:0
  refuse "grelbit: -end 0 is not after the show's start" -end 0
  refuse "grelbit: -end soon: not a point of the show" -end soon
  refuse "-end 1 s is not after the first frame (frame 57)" -start 3:0 -end 1
  ;;
progress)
  command -v script >/dev/null || { echo "SKIP ($CASE): script is not installed"; exit 77; }
  # At 640x480 this machine captures at about 2x real time, a loaded one at
  # no less than 0.3x; the replay to 100 s takes about a second. Counted
  # from the process's start, the first line read 0.01x and a time left of
  # many minutes.
  (cd "$SHOW_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 600 script -qfec \
     "$(printf '%q ' "$GRELBIT" -capture "$WORK/out/" -start 100 -end 110) 2>&1" /dev/null >"$WORK/tty.log") ||
    { tr '\r' '\n' <"$WORK/tty.log" | tail -5; fail "the capture failed"; }
  tr '\r' '\n' <"$WORK/tty.log" | grep "^grelbit: capture: frame .* real time, .* left" >"$WORK/lines" ||
    fail "no progress line"
  head -2 "$WORK/lines"
  tail -1 "$WORK/lines"
  [ "$(wc -l <"$WORK/lines")" -ge 2 ] || fail "one progress line for ten seconds of show"
  # Every line: a rate of at least 0.1x (the first line's from a frame or
  # two), and at most the 10 s of show left at that rate.
  awk '{ for (i = 1; i <= NF; i++) { if ($i ~ /x$/ && $(i + 1) == "real") rate = $i + 0;
                                    if ($(i + 1) == "left") { split($i, t, ":"); left = t[1] * 60 + t[2] } }
         if (rate < 0.1 || left > 10 / rate + 1) { print "line " NR ": " $0; exit 1 } }' "$WORK/lines" ||
    fail "a progress line does not count from the start position"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
