#!/usr/bin/env bash
# The whole show under valgrind's memcheck, as people run it:
#   scripts/memcheck.sh [BUILD_DIR] [play|capture|both]   (default build-test, both)
# play:    a windowed run under Xvfb, the renderer's warning answered with
#          Return, the whole song to its end;
# capture: a whole capture to MP4 at 5 frames a second (every effect is
#          loaded, drawn and unloaded; the picture's rate only sets how many
#          frames are drawn).
# Reports from the libraries below us are suppressed by
# tests/memcheck/grelbit.supp (each entry says why); anything else, in our
# code or theirs, fails the run. Logs, one a process: $MEMCHECK_DIR (default
# /tmp/grelbit-memcheck).
# Slow: under valgrind the software renderer draws a frame in about a
# second, so the capture's 777 frames take about 12 minutes with only niced
# work beside it and 25 on a busy machine; the play run drops frames, and its
# loading and the dialog under valgrind make it take 14 to 40 minutes.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-test} WHAT=${2:-both}
SHOW=$PWD/$BUILD/show/grelbit SUPP=$PWD/tests/memcheck/grelbit.supp
OUT=${MEMCHECK_DIR:-/tmp/grelbit-memcheck}
[ -x "$SHOW" ] || { echo "no show at $SHOW: build it first"; exit 2; }
for tool in valgrind xvfb-run xdotool xwininfo; do
  command -v $tool >/dev/null || { echo "$tool is not installed (bash scripts/deps.sh --test)"; exit 2; }
done
mkdir -p "$OUT"
[ "$WHAT" = play-inside-x ] || rm -f "$OUT"/*.log

# The software renderer draws on the calling thread (LP_NUM_THREADS=0):
# valgrind runs one thread at a time anyway, and this spares it the hand-overs.
memcheck() {  # memcheck NAME ARGS...
  local name=$1; shift
  (cd "$BUILD/show" && exec env LP_NUM_THREADS=0 MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy \
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,possible \
      --errors-for-leak-kinds=definite,possible --keep-debuginfo=yes --num-callers=40 \
      --suppressions="$SUPP" --gen-suppressions=all \
      --log-file="$OUT/$name.%p.log" "$SHOW" "$@" 2>"$OUT/$name.stderr")
}

# One log a process. The show forks a child to show its report dialog; the
# child ends with _exit and leaves its parent's memory behind, so only its
# other errors count, not its leak report. Prints the summary; fails when any
# process has an error that counts.
summary() {  # summary NAME STATUS
  local counted=0 log main= parent errors leaks
  echo "$1: exit status $2"
  # The show is the process whose parent has no log of its own.
  local pids=" $(ls "$OUT/$1".*.log | sed 's/.*\.\([0-9]*\)\.log$/\1/' | tr '\n' ' ')"
  for log in "$OUT/$1".*.log; do
    parent=$(sed -n 's/^==[0-9]*== Parent PID: //p' "$log" | head -1)
    [[ "$pids" == *" $parent "* ]] || main=$log
  done
  for log in "$OUT/$1".*.log; do
    errors=$(grep -h -o 'ERROR SUMMARY: [0-9,]*' "$log" | tr -dc 0-9)
    leaks=$(grep -c -E '^==[0-9]+== [0-9,]+ (\([0-9,]+ direct, [0-9,]+ indirect\) )?bytes in [0-9,]+ blocks are (definitely|possibly) lost' "$log")
    if [ "$log" = "$main" ]; then
      echo "  the show ($(basename "$log")): ${errors:-?} errors, of which $leaks leaks"
      grep -h -E 'definitely lost:|possibly lost:' "$log" | sed 's/^==[0-9]*== /    /'
      counted=$(( counted + ${errors:-1} ))
    else
      echo "  a forked child ($(basename "$log")): $(( ${errors:-0} - leaks )) errors besides its parent's memory"
      counted=$(( counted + ${errors:-0} - leaks ))
    fi
  done
  [ "$counted" = 0 ]
}

# The play run, inside its own X server (see below): the warning dialog is
# found by its title and answered, the song plays to its end.
if [ "$WHAT" = play-inside-x ]; then
  memcheck play -nofs &
  pid=$!
  for _ in $(seq 3000); do  # up to 10 minutes for the dialog under valgrind
    id=$(xwininfo -name WARNING 2>/dev/null | awk '/Window id:/ {print $4}')
    [ -n "$id" ] && { xdotool key --window "$id" Return; break; }
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  wait $pid
  exit $?
fi

status=0
if [ "$WHAT" = play ] || [ "$WHAT" = both ]; then
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$BUILD" play-inside-x
  s=$?; summary play $s && [ $s = 0 ] || status=1
fi
if [ "$WHAT" = capture ] || [ "$WHAT" = both ]; then
  memcheck capture -capture "$OUT/show.mp4" -fps 5
  s=$?; summary capture $s && [ $s = 0 ] || status=1
fi
exit $status
