#!/bin/bash
# The show begun part-way (-start), held against a run from the beginning:
#   start_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC SHOW_DIR
# CASE:
#   cues        the show's own music and data: at one cue of each kind of
#               effect, the frame at the cue of a run started there is the
#               frame at the cue of a run from the beginning
#   test-music  a short test song captured whole, from the beginning and from
#               order 5, row 32: from there on every frame and every sample
#               is the same
#   refused     bad points, points past the song's end and -frames before the
#               start end with status 1 and one line on stderr
#   real-time   played in a window under Xvfb from near the end of the test
#               song: only that end of the song is heard, and the show ends
#               by itself
#   escape      in a window under Xvfb: a -start past the song is refused
#               before anything is replayed, and Escape during a long replay
#               (the show's own music at -fps 1000) ends the show at once
# Captures use SDL's offscreen driver (no X server); real time needs Xvfb.
set -u
CASE=$1 GRELBIT=$2 MAKE_MUSIC=$3 SHOW_DIR=$4
if [ -z "${GRELBIT_E2E_INSIDE:-}" ]; then
  tools="convert compare"
  [ "$CASE" = real-time ] || [ "$CASE" = escape ] && tools="xvfb-run Xvfb xdotool xwininfo"
  for tool in $tools; do
    command -v "$tool" >/dev/null ||
      { echo "SKIP ($CASE): $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
  done
  if [ "$CASE" = real-time ] || [ "$CASE" = escape ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
  fi
fi
WORK=$(mktemp -d /tmp/grelbit-start-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; exit 1; }

# The test song: 7 orders at tempo 255, 4.40 s; with the show's scenes next
# to it (the scene effects do not load without them). The search path ends
# after run/res, so the textures are missing and the effects only warn.
test_music() {
  mkdir -p "$WORK/music" "$WORK/run/res"
  ln -s "$SHOW_DIR"/res/*.3ds "$WORK/run/res/"
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 7 255 || fail "cannot make the test music"
}

# run LOG ARGS...: the show offline on the test song; its status is returned.
run() {
  local log=$1; shift
  (cd "$WORK/run" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 300 "$GRELBIT" -rootpath "$WORK/music;res;" "$@" \
     2>"$WORK/$log")
}

# The line the capture writes for the frame it wrote at order:row, as
# "index file".
written() {
  tr '\r' '\n' <"$WORK/$1.log" |
    sed -n "s/^grelbit: capture: frame \([0-9]*\) ([0-9.]* s, order $2 row $3) written to \(.*\)$/\1 \2/p" | head -1
}

case "$CASE" in
cues)
  # One cue of each kind of effect: the ripple grid under the logo, the
  # polyhedron with bars and a flash, the camera scene with the disc ring,
  # the wave grid, the group scene, a picture, the fogged ripple grid in the
  # fade-out, the final picture.
  cues="6:8 10:16 16:16 22:40 36:16 38:8 48:20 50:16"
  # render NAME LIST [ARGS...]: the show's own data and music.
  render() {
    local name=$1 list=$2; shift 2
    mkdir -p "$WORK/$name"
    (cd "$SHOW_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 1000 "$GRELBIT" -frames "$list" \
       -capture "$WORK/$name/" "$@" 2>"$WORK/$name.log") ||
      { tr '\r' '\n' <"$WORK/$name.log" | tail -5; fail "the show failed rendering $list $*"; }
  }
  render from-start "$(echo $cues | tr ' ' ,)"
  for cue in $cues; do
    order=${cue%:*} row=${cue#*:}
    render "at-$order-$row" "$cue" -start "$cue"
    grep "^grelbit: started at" "$WORK/at-$order-$row.log"
    reference=$(written from-start "$order" "$row") ours=$(written "at-$order-$row" "$order" "$row")
    [ -n "$reference" ] || fail "$cue: the run from the beginning wrote no frame there"
    [ -n "$ours" ] || fail "$cue: the run started there wrote no frame there"
    [ "${ours%% *}" = "${reference%% *}" ] ||
      fail "$cue: frame ${ours%% *} started there, frame ${reference%% *} from the beginning"
    [ "$(ls "$WORK/at-$order-$row" | wc -l)" = 1 ] || fail "$cue: more than the one frame written"
    # The same frame: the pixels that differ at all, and the mean and largest
    # difference (0..1 of full scale). The state is replayed exactly and the
    # renderer is deterministic, so they should be identical; allowed is one
    # step of rounding (1/255) here and there, a mean of 0.05/255. (A colour
    # left current by an earlier frame's drawing, missing from the replay,
    # showed as a largest difference of 4/255 in a few pixels.)
    a=${reference#* } b=${ours#* }
    off=$(compare -metric AE "$a" "$b" null: 2>&1)
    mean=$(compare -metric MAE "$a" "$b" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    peak=$(compare -metric PAE "$a" "$b" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
    echo "$cue: frame ${ours%% *}: $off pixels differ, mean difference $mean, largest $peak"
    awk -v peak="$peak" -v mean="$mean" 'BEGIN { exit !(peak + 0 <= 1.01 / 255 && mean + 0 <= 0.05 / 255) }' ||
      fail "$cue: the frame differs from the run from the beginning"
  done
  ;;
test-music)
  test_music
  run whole.log -capture "$WORK/whole/" || fail "the capture from the beginning failed"
  run part.log -capture "$WORK/part/" -start 5:32 || { cat "$WORK/part.log"; fail "the capture from 5:32 failed"; }
  line=$(grep "^grelbit: started at 5:32: frame" "$WORK/part.log") || fail "no line says where it started"
  echo "$line"
  first=$(echo "$line" | sed -n 's/.*: frame \([0-9]*\) .*/\1/p')
  # Order 5, row 32 is heard from 5 x 64 + 32 rows of 2.5 / 255 s on: 3.451 s,
  # that is frame 103.5 at 30 frames a second.
  { [ "$first" -ge 103 ] && [ "$first" -le 105 ]; } || fail "started at frame $first, not near 3.45 s"
  whole=$(ls "$WORK/whole" | grep -c '^frame_') part=$(ls "$WORK/part" | grep -c '^frame_')
  [ "$part" = $((whole - first)) ] || fail "$part frames from frame $first of $whole"
  [ -f "$WORK/part/$(printf 'frame_%06d.png' "$first")" ] || fail "the first frame is not numbered $first"
  for f in "$WORK"/part/frame_*.png; do
    cmp -s "$f" "$WORK/whole/$(basename "$f")" || fail "$(basename "$f") differs from the run from the beginning"
  done
  # The sound from frame `first` on: 1470 stereo frames of 4 bytes a frame
  # after the 44-byte header.
  cmp -s <(tail -c +$((44 + first * 1470 * 4 + 1)) "$WORK/whole/audio.wav") <(tail -c +45 "$WORK/part/audio.wav") ||
    fail "the sound differs from the run from the beginning after frame $first"
  [ "$(stat -c %s "$WORK/part/audio.wav")" = $(( $(stat -c %s "$WORK/whole/audio.wav") - first * 1470 * 4 )) ] ||
    fail "the sound is not the rest of the song"
  ;;
refused)
  test_music
  # refuse WANT ARGS...: status 1 and WANT as the one line from grelbit.
  refuse() {
    local want=$1; shift
    run refused.log "$@"
    local status=$?
    [ "$status" = 1 ] || fail "$*: status $status, not 1"
    grep '^grelbit: ' "$WORK/refused.log" | grep -v '^grelbit: started\|^grelbit: WARNING: \|^grelbit: capture: .* frames per second into ' >"$WORK/lines"
    [ "$(wc -l <"$WORK/lines")" = 1 ] || { cat "$WORK/refused.log"; fail "$*: not one line from grelbit"; }
    grep -qF "$want" "$WORK/lines" || fail "$*: says '$(cat "$WORK/lines")', not '$want'"
    grep -q 'Segmentation\|Assertion\|runtime error\|AddressSanitizer' "$WORK/refused.log" && fail "$*: crashed"
    [ -z "$(ls "$WORK/out" 2>/dev/null | grep frame_)" ] || fail "$*: left frames behind"
  }
  refuse "grelbit: -start needs a point of the show" -start
  refuse "grelbit: -start -3: not a point of the show" -start -3
  refuse "grelbit: -start 1:2:3: not a point of the show" -start 1:2:3 -capture "$WORK/out/"
  refuse "grelbit: -start soon: not a point of the show" -start soon -capture "$WORK/out/"
  refuse "grelbit: -start 7:0 lies beyond the end of the song (its last row is 6:63, at 4.3" \
    -start 7:0 -capture "$WORK/out/"
  refuse "grelbit: -start 60 s lies beyond the end of the song" -start 60 -frames 60 -capture "$WORK/out/"
  refuse "grelbit: capture failed: -frames 1 s lies before the -start point 3 s: frames before it are never drawn" \
    -start 3 -frames 3.5,1 -capture "$WORK/out/"
  run ok.log -start 4.3 -frames 4.3 -capture "$WORK/last/" || fail "a start in the song's last frames failed"
  run before.log -start 5:0 -frames 5:10,2:0 -capture "$WORK/out/"
  [ $? = 1 ] || fail "a frame before the start was not refused"
  grep -q "capture failed: -frames 2:0 lies before the -start point (frame " "$WORK/before.log" ||
    { cat "$WORK/before.log"; fail "the frame before the start is not named"; }
  [ -z "$(ls "$WORK/out" | grep frame_)" ] || fail "frames written after the refusal"
  ;;
real-time)
  test_music
  # From order 6, row 32 (4.08 s of a 4.40 s song) in a window; the sound
  # goes to SDL's disk driver, which plays it in real time into a file. The
  # software renderer's warning dialog comes first and is answered with
  # Return (there is no window manager: keys go to a window by id).
  (cd "$WORK/run" && exec setsid env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" \
     MESA_SHADER_CACHE_DISABLE=true "$GRELBIT" -nofs -rootpath "$WORK/music;res;" -start 6:32 2>"$WORK/stderr") &
  show=$!
  trap 'kill -KILL -- "-$show" 2>/dev/null; rm -rf "$WORK"' EXIT
  for _ in $(seq 600); do
    dialog=$(xwininfo -name WARNING 2>/dev/null | awk '/Window id:/ {print $4}')
    [ -n "$dialog" ] && break
    kill -0 "$show" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$dialog" ] || { cat "$WORK/stderr"; fail "no software-renderer warning dialog"; }
  xdotool key --window "$dialog" Return
  # The rest of the song lasts 0.32 s; the deadline only guards a hang.
  for _ in $(seq 1200); do
    kill -0 "$show" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$show" 2>/dev/null && { cat "$WORK/stderr"; fail "the show did not end by itself"; }
  wait "$show"
  status=$?
  [ "$status" = 0 ] || { cat "$WORK/stderr"; fail "status $status"; }
  grep "^grelbit: started at 6:32: frame 12[345] " "$WORK/stderr" || { cat "$WORK/stderr"; fail "no start at 6:32"; }
  # Only the song from there was played: 0.32 s of its 4.40 s. The file
  # also holds the silence the device played before and after.
  sound=$(od -An -v -td2 -w4 "$WORK/audio.raw" | awk '$1 != 0 || $2 != 0 { n++ } END { print n + 0 }')
  echo "stereo frames with sound: $sound"
  { [ "$sound" -gt 5000 ] && [ "$sound" -le 15000 ]; } || fail "$sound frames of sound, not the last 0.32 s of the song"
  ;;
escape)
  test_music
  # A point past the test song's 7 orders is refused before the show draws
  # (and so before the renderer's warning dialog), in a window as offline.
  (cd "$WORK/run" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 120 "$GRELBIT" -nofs \
     -rootpath "$WORK/music;res;" -start 7:0 2>"$WORK/late.log")
  status=$?
  [ "$status" = 1 ] || { cat "$WORK/late.log"; fail "a -start past the song: status $status"; }
  grep -q "^grelbit: -start 7:0 lies beyond the end of the song (its last row is 6:63, at 4.3" "$WORK/late.log" ||
    { cat "$WORK/late.log"; fail "a -start past the song is not refused in its words"; }
  # 150 s of the show's music at 1000 frames a second is a replay of about a
  # minute here: Escape in the window ends it.
  (cd "$SHOW_DIR" && exec setsid env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true \
     "$GRELBIT" -nofs -fps 1000 -start 150 2>"$WORK/stderr") &
  show=$!
  trap 'kill -KILL -- "-$show" 2>/dev/null; rm -rf "$WORK"' EXIT
  dialog=
  for _ in $(seq 600); do
    dialog=$(xwininfo -name WARNING 2>/dev/null | awk '/Window id:/ {print $4}')
    [ -n "$dialog" ] && break
    kill -0 "$show" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$dialog" ] || { cat "$WORK/stderr"; fail "no software-renderer warning dialog"; }
  xdotool key --window "$dialog" Return
  window=
  for _ in $(seq 600); do
    xwininfo -name WARNING >/dev/null 2>&1 || window=$(xwininfo -name "Vantorel Grelbit" 2>/dev/null |
      awk '/Window id:/ {print $4}')
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { cat "$WORK/stderr"; fail "no show window after the dialog"; }
  pressed=$(date +%s%N)
  xdotool key --window "$window" Escape
  # It is seen within a tenth of a second; the deadline guards a hang.
  for _ in $(seq 300); do
    kill -0 "$show" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$show" 2>/dev/null && { cat "$WORK/stderr"; fail "the replay did not end on Escape"; }
  ended=$(( ($(date +%s%N) - pressed) / 1000000 ))
  wait "$show"
  status=$?
  echo "ended ${ended} ms after Escape, status $status"
  grep -q "^grelbit: started at" "$WORK/stderr" && fail "the replay was over before Escape: no test"
  grep -q "^grelbit: interrupted before the -start point 150 s was reached" "$WORK/stderr" ||
    { cat "$WORK/stderr"; fail "no line says the replay was interrupted"; }
  [ "$status" = 0 ] || { cat "$WORK/stderr"; fail "status $status, not Escape's 0"; }
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
