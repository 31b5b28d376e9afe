#!/bin/bash
# grelbit.exe under Wine when something around it goes wrong:
#   faults_wine.sh DIST WORK CASE HELPERS
# DIST is the unpacked release folder, WORK an empty scratch folder, HELPERS
# the folder of the test programs (lock_file.exe, window_owner.exe, the
# stand-in encoder bin/ffmpeg.exe, and close_window, the Linux helper that
# closes an X window as a window manager does, when it was built); the
# caller has Wine and an X server (DISPLAY) ready. CASE:
#   locked-data       res.vtl is open in another program that does not share
#                     it (lock_file.exe: sharing nothing; sharing writing
#                     only): the run fails at once with status 1 and a line
#                     naming the archive and the reason; once the other
#                     program lets go, the same run plays
#   stalled-escape    a capture to a video whose encoder stopped reading its
#                     input: Escape in the capture's window ends it within
#                     seconds, status 1, "interrupted before the show ended",
#                     the encoder ended too, no work folder or sound left,
#                     and the video already at the target left as it was
#   stalled-close     the same, the window closed (WM_DELETE_WINDOW, what a
#                     window manager's close button sends)
#   stalled-taskkill  the same, `taskkill /PID` (without /F: the close
#                     message to every window of the process)
# Every wait polls up to a deadline, so a busy machine only makes a case
# slower; the end after the key or close is held to ENDED_WITHIN seconds.
set -u
DIST=$1 WORK=$2 CASE=$3 HELPERS=$4
ENDED_WITHIN=15
mkdir -p "$WORK/run"
cp "$DIST/grelbit.exe" "$DIST/res.vtl" "$WORK/run/"
SHOW_PID= LOCK_PID=
stop_helpers() {
  [ -n "$SHOW_PID" ] && kill -KILL "$SHOW_PID" 2>/dev/null
  [ -n "$LOCK_PID" ] && kill "$LOCK_PID" 2>/dev/null
  for pid in $(encoders); do kill -KILL "$pid" 2>/dev/null; done
}
fail() {
  echo "FAIL ($CASE): $*"
  echo "--- stderr of the show:"
  tr -d '\r' <"$WORK/stderr" 2>/dev/null | tail -15
  stop_helpers
  exit 1
}

# Polls `condition` (a command) every 0.2 s for up to `seconds`.
wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}
said() { tr -d '\r' <"$WORK/stderr" | grep -q -- "$1"; }
ended() { ! kill -0 "$SHOW_PID" 2>/dev/null; }
# The stand-in encoders running, by their Unix process ids (under Wine each
# Windows process is one; the command line names the program's path).
ENCODER="$(winepath -w "$HELPERS/bin" 2>/dev/null)\\ffmpeg.exe"
encoders() {
  local file
  for file in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' 2>/dev/null <"$file" | grep -qiF -- "$ENCODER" || continue
    file=${file#/proc/}
    echo "${file%/cmdline}"
  done
}
no_encoder() { [ -z "$(encoders)" ]; }

case "$CASE" in
locked-data)
  # A capture of one frame: the quickest run that needs the show's data.
  run() {  # run NAME: the show in its own folder, as a double-click starts it
    (cd "$WORK/run" && exec timeout 120 wine grelbit.exe -frames 1.0 -capture "$1" >/dev/null 2>"$WORK/stderr")
  }
  for how in none write; do
    rm -f "$WORK/hold" "$WORK/lock.out"
    mkfifo "$WORK/hold"
    (exec wine "$HELPERS/lock_file.exe" "$how" "$(winepath -w "$WORK/run/res.vtl")" <"$WORK/hold" \
       >"$WORK/lock.out" 2>&1) &
    LOCK_PID=$!
    exec 3>"$WORK/hold"  # the helper's input: it lets go when this closes
    lock_done() { grep -q '^locked' "$WORK/lock.out" || ! kill -0 "$LOCK_PID" 2>/dev/null; }
    wait_for 120 lock_done && grep -q '^locked' "$WORK/lock.out" ||
      fail "lock_file.exe $how did not take the file: $(tr -d '\r' <"$WORK/lock.out")"
    start=$SECONDS
    run "locked-$how"
    status=$?
    [ "$status" = 124 ] && fail "still running after 120 s with res.vtl held ($how)"
    [ "$status" = 1 ] || fail "exit status $status with res.vtl held ($how), expected 1"
    reason="is open in another program that does not share it: no file is read from it"
    # Named as the search path reached it: from the current folder, and
    # from the program's own folder.
    lines=$(tr -d '\r' <"$WORK/stderr" | grep -c "^grelbit: the data archive '")
    named=$(tr -d '\r' <"$WORK/stderr" |
              grep -cE "^grelbit: the data archive '(.*[\\/]run[\\/])?res\.vtl' $reason\$")
    [ "$named" -ge 1 ] && [ "$named" = "$lines" ] ||
      fail "res.vtl held ($how): not a line saying that res.vtl $reason"
    said "CRITICAL ERROR" || fail "no critical report with res.vtl held ($how)"
    [ -z "$(ls "$WORK/run/locked-$how" 2>/dev/null)" ] || fail "frames written without the data ($how)"
    echo "  res.vtl held ($how): status 1 after $((SECONDS - start)) s: $(tr -d '\r' <"$WORK/stderr" |
           grep -m1 "data archive")"
    exec 3>&-
    wait_for 60 eval '! kill -0 "$LOCK_PID" 2>/dev/null' || fail "lock_file.exe did not let go of res.vtl"
    wait "$LOCK_PID"
    LOCK_PID=
    run "free-$how" || fail "exit status $? once res.vtl was free again ($how)"
    [ -s "$WORK/run/free-$how/frame_000030.png" ] || fail "no frame once res.vtl was free again ($how)"
  done
  echo "ok ($CASE)"
  exit 0
  ;;
stalled-escape|stalled-close|stalled-taskkill) ;;
*) echo "unknown case $CASE"; exit 2 ;;
esac

# --- A capture whose encoder stops reading ------------------------------------
if [ "$CASE" = stalled-close ] && [ ! -x "$HELPERS/close_window" ]; then
  echo "skip ($CASE): close_window is not built (a native build with tests, GRELBIT_NATIVE_BUILD=build-test)"
  exit 77
fi
mkdir -p "$WORK/out"
echo "the user's old video" >"$WORK/out/show.mp4"
: >"$WORK/stderr"
(cd "$WORK/run" && FAKE_FFMPEG_STALL="$(winepath -w "$WORK/stalled")" WINEPATH="$(winepath -w "$HELPERS/bin")" \
   exec wine grelbit.exe -capture "$(winepath -w "$WORK/out/show.mp4")" >/dev/null 2>"$WORK/stderr") &
SHOW_PID=$!
wait_for 120 said "capture: 640x480 at 30/1 frames per second into" || fail "the capture did not begin"
wait_for 60 grep -q stalled "$WORK/stalled" 2>/dev/null || fail "the encoder did not start or did not stall"
main=
main_window() { main=$(xdotool search --onlyvisible --name '^Vantorel Grelbit$' 2>/dev/null | head -1); [ -n "$main" ]; }
wait_for 60 main_window || fail "no capture window titled Vantorel Grelbit"
# Stalled once no thread of the show runs: the encoder's input is full and
# the show waits for it. (A key before that must work as well; after the
# deadline the case goes on and says so.)
idle() {
  local states
  states=$(awk '{ print $3 }' /proc/"$SHOW_PID"/task/*/stat 2>/dev/null)
  [ -n "$states" ] && ! grep -q R <<<"$states"
}
if ! wait_for 60 idle; then echo "  the show still ran 60 s after the encoder stalled; going on"; fi

case "$CASE" in
stalled-escape) what="the first Escape" ;;
stalled-close) what="the first close of the window" ;;
stalled-taskkill) what="the first taskkill /PID" ;;
esac
owner=
if [ "$CASE" = stalled-taskkill ]; then
  owner=$(wine "$HELPERS/window_owner.exe" "$main" 2>"$WORK/owner.err" | tr -d '\r')
  [ -n "$owner" ] || fail "no Windows process found for the window: $(tr -d '\r' <"$WORK/owner.err")"
fi
act() {
  case "$CASE" in
  stalled-escape)
    timeout 10 xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --window "$main" Escape 2>/dev/null
    ;;
  stalled-close) "$HELPERS/close_window" "$main" ;;
  stalled-taskkill) wine taskkill /PID "$owner" >>"$WORK/taskkill.out" 2>&1 ;;
  esac
}
# Again every 3 s while the show runs, in case Wine let the first go by; the
# time counts from the first.
start=$SECONDS
deadline=$((SECONDS + ENDED_WITHIN))
until ended; do
  [ "$SECONDS" -ge "$deadline" ] && fail "still running $ENDED_WITHIN s after $what"
  act
  wait_for 3 ended
done
wait "$SHOW_PID"
status=$?
SHOW_PID=
echo "  ended $((SECONDS - start)) s after $what, status $status"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
said "capture failed: interrupted before the show ended" || fail "no 'interrupted before the show ended'"
! said "written to" || fail "success reported"
wait_for 30 no_encoder || fail "the encoder still runs after the show ended"
[ "$(ls -A "$WORK/out")" = show.mp4 ] || fail "left beside the video: $(ls -A "$WORK/out" | tr '\n' ' ')"
[ "$(cat "$WORK/out/show.mp4")" = "the user's old video" ] || fail "the video already there was touched"
[ "$(ls -A "$WORK/run" | sort | tr '\n' ' ')" = "grelbit.exe res.vtl " ] ||
  fail "left in the program's folder: $(ls -A "$WORK/run" | tr '\n' ' ')"
echo "ok ($CASE)"
