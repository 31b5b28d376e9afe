#!/bin/bash
# What the show writes on stderr, run the ways people run it, one case per run:
#   stderr_lines_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC SHOW_DIR
# CASE:
#   offline  a few frames with -frames and a damaged circle.png, a whole
#            capture of a short song with stderr into a pipe, a damaged
#            filter.pfarc and styar.3ds, refused and unknown options, no
#            display at all
#   window   a window under Xvfb with a damaged circle.png: the warning
#            dialog answered with Return, the show ended with Escape
# Every line must begin with "grelbit: ", a damaged file must be named once
# with its reason, libpng's "Read Error" may appear at most once, and nothing
# may complain about XDG_RUNTIME_DIR, which the runs leave unset (as a test
# runner or a service manager often does).
set -u
CASE=$1 GRELBIT=$2 MAKE_MUSIC=$3 SHOW_DIR=$4
if [ -z "${GRELBIT_E2E_INSIDE:-}" ] && [ "$CASE" = window ]; then
  for tool in xvfb-run Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null ||
      { echo "SKIP ($CASE): $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env GRELBIT_E2E_INSIDE=1 bash "$0" "$@"
fi
WORK=$(mktemp -d /tmp/grelbit-stderr-XXXXXX)
SHOW_PID=
cleanup() {
  [ -n "$SHOW_PID" ] && kill -KILL -- "-$SHOW_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() { echo "FAIL ($CASE): $*"; for log in "$WORK"/*.log; do echo "--- $log"; cat -A "$log" | tail -12; done; exit 1; }

# The sanitizer build's leak checker lists the suppressions it used at exit;
# that list is no line of the show's. A leak it reports still fails the case.
[ -n "${LSAN_OPTIONS:-}" ] && export LSAN_OPTIONS="$LSAN_OPTIONS:print_suppressions=0"

# The damaged files: a circle.png and a packed music file cut short, each
# first on a search path of its own. The show's data follows them (res
# beside the program), so everything else loads.
mkdir -p "$WORK/damaged-png" "$WORK/damaged-music" "$WORK/music"
head -c 300 "$SHOW_DIR/res/circle.png" >"$WORK/damaged-png/circle.png"
head -c 2000 "$SHOW_DIR/res/filter.pfarc" >"$WORK/damaged-music/filter.pfarc"
# 7 orders at tempo 255: a song of 4.40 s, 132 frames at 30 fps.
"$MAKE_MUSIC" "$WORK/music/filter.pfarc" 7 255 || fail "cannot make the test music"

# show LOG ARGS...: the show from its own folder, without XDG_RUNTIME_DIR or a
# Wayland display; stderr into $WORK/LOG. Returns the show's status.
show() {
  local log=$1; shift
  (cd "$SHOW_DIR" && exec env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 300 "$GRELBIT" "$@" \
     2>"$WORK/$log")
}

# Holds for every log: each line is one of ours, none is rewritten in place
# (a log is no terminal), and the library noise stays out.
check_lines() {
  local log=$WORK/$1
  [ -s "$log" ] || fail "$1: nothing on stderr"
  grep -q $'\r' "$log" && fail "$1: a line rewritten with '\\r' in a log"
  local foreign
  foreign=$(grep -vn '^grelbit: ' "$log" | head -3)
  [ -z "$foreign" ] || fail "$1: lines that are not the show's: $foreign"
  grep -q "XDG_RUNTIME_DIR" "$log" && fail "$1: complains about XDG_RUNTIME_DIR"
  [ "$(grep -c "Read Error" "$log")" -le 1 ] || fail "$1: libpng's Read Error more than once"
  return 0
}

# named_once LOG FILE REASON: exactly one line names FILE, and it gives REASON.
named_once() {
  local lines
  lines=$(grep -F "'$2'" "$WORK/$1")
  [ "$(printf '%s\n' "$lines" | grep -c .)" = 1 ] || fail "$1: '$2' named $(printf '%s\n' "$lines" | grep -c .) times"
  printf '%s\n' "$lines" | grep -qF "$3" || fail "$1: '$2' named without its reason: $lines"
}

case "$CASE" in
offline)
  # A few frames, with a damaged circle.png and an option nobody knows.
  show frames.log -rootpath "$WORK/damaged-png" -bogus -capture "$WORK/shots/" -frames 0.1,0.2 ||
    fail "the short capture failed"
  check_lines frames.log
  named_once frames.log circle.png "could not be loaded (libpng: Read Error)."
  grep -qx "grelbit: unknown option -bogus (ignored; -help lists the options)" "$WORK/frames.log" ||
    fail "the unknown option is not named"
  [ "$(grep -c '^grelbit: capture: frame [0-9]* (.*) written to ' "$WORK/frames.log")" = 2 ] ||
    fail "not one line per written frame"

  # A whole capture with stderr into a pipe: the progress comes as one line
  # per tenth of the song (10% to 90%, and 100% if a frame lands on it),
  # each tenth once and in order, then the summary.
  (cd "$SHOW_DIR" && env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 300 "$GRELBIT" \
     -rootpath "$WORK/music" -capture "$WORK/whole/" 2>&1 >/dev/null | cat >"$WORK/pipe.log") ||
    fail "the capture into a pipe failed"
  check_lines pipe.log
  sed -n 's/^grelbit: capture: frame [0-9]*, \([0-9]*\)% of the song, order [0-9]* row [0-9]*, .* left$/\1/p' \
    "$WORK/pipe.log" >"$WORK/percents"
  tenths=$(awk '{ printf "%d ", int($1 / 10) }' "$WORK/percents")
  [ "$tenths" = "1 2 3 4 5 6 7 8 9 " ] || [ "$tenths" = "1 2 3 4 5 6 7 8 9 10 " ] ||
    fail "progress lines at tenths '$tenths', not one at each of 1..9"
  last_progress=$(grep -n '% of the song' "$WORK/pipe.log" | tail -1 | cut -d: -f1)
  summary=$(grep -n '^grelbit: capture: 13[123] frames, ' "$WORK/pipe.log" | cut -d: -f1)
  [ -n "$summary" ] || fail "no summary line for the 132 frames"
  [ "$summary" -gt "$last_progress" ] || fail "the summary is not the last word on the progress"

  # A damaged packed music file: the report's fixed message, and one line
  # naming the file with what is wrong with it.
  show music.log -rootpath "$WORK/damaged-music" -capture "$WORK/none/" -frames 1
  status=$?
  [ "$status" = 1 ] || fail "status $status with a damaged filter.pfarc"
  check_lines music.log
  grep -qx "grelbit: CRITICAL ERROR: File: Engine, line #103: One or more of the arguments passed in is invalid." \
    "$WORK/music.log" || fail "no critical report on one line"
  named_once music.log filter.pfarc "did not load (truncated: its header gives a payload of "

  # A damaged scene: the file's chunk (6 bytes of header) holds the 10-byte
  # version chunk, then the editor chunk at offset 16, whose length (at 18)
  # is made to reach far past the file. The line names that chunk.
  mkdir -p "$WORK/damaged-scene"
  cp "$SHOW_DIR/res/styar.3ds" "$WORK/damaged-scene/styar.3ds"
  [ "$(od -An -tx1 -j16 -N2 "$WORK/damaged-scene/styar.3ds" | tr -d ' ')" = 3d3d ] ||
    fail "styar.3ds has no editor chunk at offset 16"
  printf '\000\377\377\177' | dd of="$WORK/damaged-scene/styar.3ds" bs=1 seek=18 conv=notrunc status=none
  show scene.log -rootpath "$WORK/damaged-scene" -capture "$WORK/none-scene/" -frames 1
  status=$?
  [ "$status" = 1 ] || fail "status $status with a damaged styar.3ds"
  check_lines scene.log
  named_once scene.log styar.3ds \
    "did not load (damaged at offset 16, in chunk 0x3D3D of the world pass; scene library result 3)."

  # A refused value: one line, and nothing else happens.
  show refused.log -capture "$WORK/refused.mp4" -fps 0
  status=$?
  [ "$status" = 1 ] || fail "status $status for -fps 0"
  check_lines refused.log
  [ "$(wc -l <"$WORK/refused.log")" = 1 ] || fail "more than the one line for -fps 0"
  grep -q "^grelbit: -fps needs" "$WORK/refused.log" || fail "-fps 0 is not explained"

  # Neither a display nor -capture: what to do instead, words that hold for
  # an installed show too (no script of the source tree).
  (cd "$SHOW_DIR" && exec env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY -u DISPLAY -u SDL_VIDEODRIVER \
     SDL_AUDIODRIVER=dummy timeout 60 "$GRELBIT" 2>"$WORK/nodisplay.log")
  status=$?
  [ "$status" = 1 ] || fail "status $status without a display"
  check_lines nodisplay.log
  grep -q "scripts/" "$WORK/nodisplay.log" && fail "points at a script of the source tree"
  grep -q "^grelbit: no display to show on: " "$WORK/nodisplay.log" || fail "no word on the missing display"
  ;;
window)
  # The show in a window with a damaged circle.png and the test song; its
  # sound goes to SDL's disk driver, whose notice must come out as ours.
  (cd "$SHOW_DIR" && exec setsid env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
     SDL_DISKAUDIOFILE="$WORK/audio.raw" MESA_SHADER_CACHE_DISABLE=true "$GRELBIT" -nofs \
     -rootpath "$WORK/music;$WORK/damaged-png" 2>"$WORK/window.log") &
  SHOW_PID=$!
  window_id() { xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}'; }
  # The software-renderer warning waits for Return.
  deadline=$(( $(date +%s) + 60 ))
  until dialog=$(window_id WARNING) && [ -n "$dialog" ]; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "no warning dialog"
    sleep 0.1
  done
  xdotool key --window "$dialog" Return
  deadline=$(( $(date +%s) + 60 ))
  until main=$(window_id "Vantorel Grelbit") && [ -n "$main" ] && ! [ -n "$(window_id WARNING)" ]; do
    [ "$(date +%s)" -ge "$deadline" ] && fail "the warning stays, or no main window"
    sleep 0.1
  done
  xdotool key --window "$main" Escape
  status=timeout
  for _ in $(seq 300); do
    if ! kill -0 "$SHOW_PID" 2>/dev/null; then wait "$SHOW_PID"; status=$?; SHOW_PID=; break; fi
    sleep 0.1
  done
  [ "$status" = 0 ] || fail "status $status after Escape"
  check_lines window.log
  named_once window.log circle.png "could not be loaded (libpng: Read Error)."
  grep -q "^grelbit: WARNING: File: OpenGL, line #77: No hardware acceleration detected! This may degrade performance\.$" \
    "$WORK/window.log" || fail "the warning is not one line of ours"
  grep -q "^grelbit: SDL: " "$WORK/window.log" || fail "SDL's disk-driver notice is not among our lines"
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
