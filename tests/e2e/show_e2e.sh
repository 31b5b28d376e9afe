#!/bin/bash
# End-to-end tests of the show under a fresh Xvfb, one case per run:
#   show_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC CLOSE_WINDOW SHOW_DIR
# CASE is windowed, no-music, corrupt-music, bad-mode or window-closed.
# There is no window manager: keys go to a window by id, dialogs are found
# by their title, and the show's sound goes to SDL's disk audio driver.
# Xvfb runs with -noreset: by default it resets whenever its last client
# leaves, and a show connecting during that reset finds no X server.
set -u
if [ -z "${GRELBIT_E2E_INSIDE:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
fi
CASE=$1 GRELBIT=$2 MAKE_MUSIC=$3 CLOSE_WINDOW=$4 SHOW_DIR=$5

WORK=$(mktemp -d /tmp/grelbit-e2e-XXXXXX)
SHOW_PID=
# The show runs in a session of its own, so that a failed case can end it
# together with any dialog process it forked: a show blocked in a dialog
# ignores SIGTERM, and anything left holding the test's output would keep the
# test runner waiting until its timeout.
cleanup() {
  if [ -n "$SHOW_PID" ]; then
    kill -TERM -- "-$SHOW_PID" 2>/dev/null
    sleep 0.5
    kill -KILL -- "-$SHOW_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL ($CASE): $*"; echo "--- stderr of the show:"; cat "$WORK/stderr" 2>/dev/null; exit 1; }

# The show's data without its music: every file of res/ linked, except the
# packed music; the test's own music (if any) comes first through -rootpath.
mkdir -p "$WORK/run/res" "$WORK/music"
for f in "$SHOW_DIR"/res/*; do
  [ -e "$f" ] || continue
  [ "$(basename "$f")" = filter.pfarc ] && continue
  ln -s "$f" "$WORK/run/res/"
done

# Mesa's shader cache is off: the test writes nothing outside its scratch
# folder, and no cache thread is busy allocating when SDL forks the process
# that shows a dialog (the sanitizer's allocator is not fork-safe, and a
# child forked while another thread holds its lock never runs).
start_show() {
  (cd "$WORK/run" && exec setsid env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk MESA_SHADER_CACHE_DISABLE=true \
     SDL_DISKAUDIOFILE="$WORK/audio.raw" "$GRELBIT" "$@" 2>"$WORK/stderr") &
  SHOW_PID=$!
}

# Prints the id of the window titled $1 once it exists; fails after $2 s.
wait_window() {
  local id
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_window_gone() {
  for _ in $(seq $(( $2 * 10 ))); do
    xwininfo -name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $1 s for the show to end; sets status to its exit status.
# (Not in a command substitution: only this shell can wait for the show.)
wait_exit() {
  status=timeout
  for _ in $(seq $(( $1 * 10 ))); do
    if ! kill -0 "$SHOW_PID" 2>/dev/null; then
      wait "$SHOW_PID"; status=$?; SHOW_PID=; return 0
    fi
    sleep 0.1
  done
}

# "r g b" of the pixel at the window's centre.
centre_pixel() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null || return 1
  convert "$WORK/shot.png" -crop 1x1+320+240 -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

near() {  # near "r g b" R G B: each within 2
  set -- $1 $2 $3 $4
  local a=($1 $2 $3) b=($4 $5 $6)
  for i in 0 1 2; do
    local d=$(( ${a[$i]} - ${b[$i]} )); d=${d#-}
    [ "$d" -le 2 ] || return 1
  done
}

dismiss_warning() {
  local dialog
  dialog=$(wait_window WARNING 60) || fail "no software-renderer warning dialog"
  grep -q "File: OpenGL, line #77" "$WORK/stderr" || fail "warning not on stderr"
  xdotool key --window "$dialog" Return
  wait_window_gone WARNING 5 || fail "Return did not dismiss the warning"
}

case "$CASE" in
windowed)
  # 20 orders at tempo 255: 12.5 s of music; order 5, row 60 at 3.76 s.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 20 255 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no window titled Vantorel Grelbit"
  size=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = 640x480 ] || fail "client area $size, not 640x480"
  dismiss_warning
  started=$(date +%s.%N)
  sleep 1.5
  px=$(centre_pixel "$main") || fail "no screenshot"
  near "$px" 0 0 0 || fail "background $px before the cue, not black"
  # Sky blue once the music has passed order 5, row 60 (3.76 s of music,
  # which starts only when the effects have loaded): polled, with a deadline,
  # since loading takes longer in sanitizer builds.
  for _ in $(seq 60); do
    px=$(centre_pixel "$main") || fail "no screenshot"
    near "$px" 166 210 255 && break
    sleep 0.1
  done
  near "$px" 166 210 255 || fail "background $px after order 5, row 60, not sky blue"
  xdotool key --window "$main" Escape
  wait_exit 5
  ended=$(date +%s.%N)
  [ "$status" = 0 ] || fail "exit status $status after Escape"
  # The Escape path, not the end of the music: the show ended well before
  # the song could have.
  awk -v e="$ended" -v s="$started" 'BEGIN { exit !(e - s < 10.0) }'  || fail "ended only after the song"
  loud=$(od -An -td2 -v -w2 "$WORK/audio.raw" | awk '$1 > 1000 || $1 < -1000 {n++} END {print n+0}')
  [ "$loud" -gt 10000 ] || fail "the captured sound is silent ($loud loud samples)"
  ;;
no-music)
  start_show -nofs
  dismiss_warning
  wait_exit 10
  [ "$status" = 0 ] || fail "exit status $status without music"
  grep -q "CRITICAL ERROR" "$WORK/stderr" && fail "a critical report without music"
  ;;
corrupt-music)
  printf 'PFARC1\x10\x00\x00\x00\x08\x00\x00\x00garbage!' >"$WORK/music/filter.pfarc"
  start_show -nofs -rootpath "$WORK/music"
  dismiss_warning
  dialog=$(wait_window "CRITICAL ERROR" 60) || fail "no critical dialog"
  grep -q "File: Engine, line #103" "$WORK/stderr" || fail "no line 103 report"
  grep -q "One or more of the arguments passed in is invalid." "$WORK/stderr" || fail "wrong message"
  xdotool key --window "$dialog" Escape
  sleep 0.5
  xwininfo -name "CRITICAL ERROR" >/dev/null 2>&1 || fail "Escape dismissed the critical dialog"
  xdotool key --window "$dialog" Return
  wait_exit 10
  [ "$status" = 1 ] || fail "exit status $status after a critical report"
  ;;
bad-mode)
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 20 255 || fail "cannot make the test music"
  start_show -rootpath "$WORK/music"
  dialog=$(wait_window "CRITICAL ERROR" 60) || fail "no critical dialog"
  grep -q "File: Engine, line #94" "$WORK/stderr" || fail "no line 94 report"
  grep -q "The graphics mode is not supported." "$WORK/stderr" || fail "wrong message"
  xdotool key --window "$dialog" Return
  wait_exit 10
  [ "$status" = 1 ] || fail "exit status $status after the bad-mode report"
  ;;
window-closed)
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 20 255 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no main window"
  dismiss_warning
  sleep 1
  "$CLOSE_WINDOW" "$main" || fail "cannot send the close request"
  wait_exit 5
  [ "$status" = 0 ] || fail "exit status $status after closing the window"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
