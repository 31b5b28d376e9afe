#!/bin/bash
# End-to-end tests of the show under a fresh Xvfb, one case per run:
#   show_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC CLOSE_WINDOW SHOW_DIR
# CASE is windowed, no-music, corrupt-music, bad-mode, window-closed,
# inactive, desktop, dialog-signal, interrupt or oversize.
# There is no window manager: keys go to a window by id, dialogs are found
# by their title, and the show's sound goes to SDL's disk audio driver.
# Xvfb runs with -noreset: by default it resets whenever its last client
# leaves, and a show connecting during that reset finds no X server.
# Every wait polls for what it expects, up to a deadline, so a busy machine
# only makes a case slower. A tool that is missing skips the case (exit 77).
set -u
if [ -z "${GRELBIT_E2E_INSIDE:-}" ]; then
  for tool in xvfb-run Xvfb xdotool xwininfo xmessage import convert; do
    command -v "$tool" >/dev/null ||
      { echo "SKIP ($1): $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
  done
  [ -x "$4" ] || { echo "SKIP ($1): the close_window helper was not built (no X11 development files)"; exit 77; }
  screen=1024x768x24
  [ "$1" = desktop ] && screen=1280x720x24  # a wide screen, so that the picture has bars
  exec xvfb-run -a -s "-screen 0 $screen -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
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

# "r g b" of the window's background: its commonest colour (the wire grids
# that run from order 6 draw over the whole view, so any one pixel may be a line).
background() {
  import -window "$1" "$WORK/shot.png" 2>/dev/null || return 1
  convert "$WORK/shot.png" -depth 8 -format %c histogram:info:- | sort -rn | head -1 |
    sed -n 's/^ *[0-9]*: *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)).*/\1 \2 \3/p'
}

# Takes a picture of the root window (the whole screen) for shot_pixel.
snap_screen() { import -window root "$WORK/screen.png" 2>/dev/null; }

# "r g b" of the pixel at X Y of the last snap_screen.
shot_pixel() {
  convert "$WORK/screen.png" -crop "1x1+$1+$2" -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

# Waits up to $5 s for the window $1's background to be R G B ($2 $3 $4);
# leaves the last colour seen in $px.
wait_background() {
  local deadline=$(( $(date +%s) + $5 ))
  while :; do
    px=$(background "$1") && near "$px" "$2" "$3" "$4" && return 0
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# True when the show is still running after $1 s (for what must not end it).
still_running_after() {
  local deadline=$(( $(date +%s) + $1 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$SHOW_PID" 2>/dev/null || return 1
    sleep 0.2
  done
  kill -0 "$SHOW_PID" 2>/dev/null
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
  # 80 orders at tempo 100: order 5, row 60 comes 9.6 s after the start, the
  # song ends after 128 s, far beyond what a slow machine needs to see the cue
  # and press Escape. Both waits below poll, so a slow start only delays.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no window titled Vantorel Grelbit"
  size=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = 640x480 ] || fail "client area $size, not 640x480"
  dismiss_warning
  started=$(date +%s)
  wait_background "$main" 0 0 0 5 || fail "background $px before the cue, not black"
  wait_background "$main" 166 210 255 60 || fail "background $px after order 5, row 60, not sky blue"
  escaped=$(date +%s)
  xdotool key --window "$main" Escape
  wait_exit 20
  [ "$status" = 0 ] || fail "exit status $status after Escape"
  # The Escape path, not the end of the music: the show ended within the
  # wait after the key and before the song could have.
  ended=$(date +%s)
  [ $(( ended - started )) -lt 125 ] || fail "ended only after the song ($(( ended - escaped )) s after Escape)"
  loud=$(od -An -td2 -v -w2 "$WORK/audio.raw" | awk '$1 > 1000 || $1 < -1000 {n++} END {print n+0}')
  [ "$loud" -gt 10000 ] || fail "the captured sound is silent ($loud loud samples)"
  ;;
no-music)
  # A rootpath ending in ';' ends the search path there: neither res here nor
  # the res beside the program (which holds the show's own music) is seen.
  start_show -nofs -rootpath "$WORK/run/res;"
  dismiss_warning
  wait_exit 10
  [ "$status" = 0 ] || fail "exit status $status without music"
  grep -q "CRITICAL ERROR" "$WORK/stderr" && fail "a critical report without music"
  ;;
oversize)
  # A window larger than the screen (1024x768 here) is refused before it
  # opens, with the screen's size; one that fits opens.
  start_show -nofs -size 2000x1000
  wait_exit 60
  [ "$status" = 1 ] || fail "exit status $status for a window larger than the screen"
  grep -q "^grelbit: -size 2000x1000: the window would be larger than the screen (1024x768 usable)" "$WORK/stderr" ||
    fail "no reason given"
  start_show -nofs -size 1000x700
  dismiss_warning
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no window for a size that fits"
  xdotool key --window "$main" Escape
  wait_exit 30
  [ "$status" = 0 ] || fail "exit status $status for a window that fits"
  ;;
corrupt-music)
  printf 'PFARC1\x10\x00\x00\x00\x08\x00\x00\x00garbage!' >"$WORK/music/filter.pfarc"
  start_show -nofs -rootpath "$WORK/music"
  dismiss_warning
  dialog=$(wait_window "CRITICAL ERROR" 60) || fail "no critical dialog"
  grep -q "File: Engine, line #103" "$WORK/stderr" || fail "no line 103 report"
  grep -q "One or more of the arguments passed in is invalid." "$WORK/stderr" || fail "wrong message"
  grep -q "^grelbit: Music 'filter.pfarc' did not load (the payload is damaged (zlib: " "$WORK/stderr" ||
    fail "the damaged music file is not named with its reason"
  xdotool key --window "$dialog" Escape
  # Escape must not dismiss it: the dialog is still there after a moment.
  wait_window_gone "CRITICAL ERROR" 1 && fail "Escape dismissed the critical dialog"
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
  # A song of 128 s (80 orders at tempo 100): only the close request can end the show.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no main window"
  dismiss_warning
  wait_background "$main" 0 0 0 30 || fail "the show does not draw ($px)"
  "$CLOSE_WINDOW" "$main" || fail "cannot send the close request"
  wait_exit 20
  [ "$status" = 0 ] || fail "exit status $status after closing the window"
  ;;
inactive)
  # 4 orders at tempo 255: the song ends 2.5 s after the start. While
  # another window has the focus the show stands still, whatever reaches its
  # window; the end of the music is seen only once it is active again.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 4 255 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no main window"
  dismiss_warning
  xmessage -name other -geometry 200x100+700+500 "another window" &
  other_pid=$!
  other=$(wait_window other 30) || fail "no other window"
  xdotool windowfocus --sync "$other" || fail "cannot focus the other window"
  for x in 100 200 300 400; do xdotool mousemove --window "$main" $x 240; done
  xdotool keydown --window "$main" a keyup --window "$main" a
  xdotool windowmap "$main"  # an expose
  still_running_after 5 || { kill $other_pid; wait_exit 1; fail "the show ended while inactive (status $status)"; }
  xdotool windowfocus --sync "$main" || fail "cannot focus the show again"
  wait_exit 20
  kill $other_pid 2>/dev/null
  [ "$status" = 0 ] || fail "exit status $status after the music ended"
  grep -q "CRITICAL ERROR" "$WORK/stderr" && fail "a critical report"
  ;;
desktop)
  # On a 1280x720 screen the 4:3 picture is 960x720 at x = 160, with black
  # bars on both sides. The opening logo fills its quad (x +-1.0667, y +-0.8
  # of the view's +-1.104 x +-0.828), so in the picture it covers x 176..1104
  # and y 12..708: points inside it are lit, the bars stay black.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  start_show -desktop -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no main window"
  dismiss_warning
  lit() { set -- $1; [ $(( $1 + $2 + $3 )) -gt 20 ]; }
  # The logo fades in over its first seconds: wait for a picture in which
  # every probe inside it is lit, then read the bars from that same picture
  # (on a busy machine a picture per probe could take longer than the logo stays).
  inside_probes=("640 360" "190 360" "1090 360" "640 30" "640 690" "300 200")
  all_lit() {
    local probe
    for probe in "${inside_probes[@]}"; do
      px=$(shot_pixel $probe)
      lit "$px" || { dark_probe=$probe; return 1; }
    done
  }
  deadline=$(( $(date +%s) + 90 )) dark_probe="640 360" px="no picture"
  until snap_screen && all_lit; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "the picture at ($dark_probe) stays $px: not lit by the logo"
    sleep 0.2
  done
  size=$(xwininfo -id "$main" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [ "$size" = 1280x720 ] || fail "the window is $size, not the whole screen"
  for probe in "2 360" "159 100" "159 620" "1120 360" "1277 700" "80 10"; do
    px=$(shot_pixel $probe)
    near "$px" 0 0 0 || fail "the bar at ($probe) is $px, not black"
  done
  xdotool key --window "$main" Escape
  wait_exit 20
  [ "$status" = 0 ] || fail "exit status $status after Escape"
  ;;
dialog-signal)
  # SIGTERM while the warning dialog waits for OK: the dialog goes, the
  # program ends with the signal's status.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 20 255 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  wait_window WARNING 60 >/dev/null || fail "no warning dialog"
  kill -TERM "$SHOW_PID"
  wait_exit 20
  [ "$status" = 143 ] || fail "exit status $status after SIGTERM during the dialog"
  wait_window_gone WARNING 10 || fail "the dialog stayed on screen"
  ;;
interrupt)
  # Ctrl+C while the show plays: the show ends through its stop sequence
  # with the status a shell expects.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  start_show -nofs -rootpath "$WORK/music"
  main=$(wait_window "Vantorel Grelbit" 60) || fail "no main window"
  dismiss_warning
  wait_background "$main" 0 0 0 30 || fail "the show does not draw ($px)"
  kill -INT "$SHOW_PID"
  wait_exit 20
  [ "$status" = 130 ] || fail "exit status $status after SIGINT"
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
