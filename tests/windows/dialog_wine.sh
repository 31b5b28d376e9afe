#!/bin/bash
# The report dialogs of grelbit.exe under Wine, as a person meets them:
#   dialog_wine.sh DIST WORK CASE
# DIST is the unpacked release folder, WORK an empty scratch folder; the
# caller has Wine and an X server (DISPLAY) ready. CASE:
#   damaged-data  a damaged res.vtl: after the software-renderer warning
#                 (Enter), the critical-error dialog; Escape leaves it up,
#                 Enter closes it, and the show exits with status 1
#   bad-mode      fullscreen asks for 640x480 at 85 Hz, which the X server
#                 lacks: "The graphics mode is not supported.", exit 1
# Dialogs are found as the show's small top-level windows (Wine gives a
# dialog without caption text no name); keys go to a window by id, since
# there is no window manager to give focus.
set -u
DIST=$1 WORK=$2 CASE=$3
mkdir -p "$WORK/run"
cp "$DIST/grelbit.exe" "$WORK/run/"
SHOW_PID=
fail() {
  echo "FAIL ($CASE): $*"
  echo "--- stderr of the show:"
  tr -d '\r' <"$WORK/stderr" 2>/dev/null | tail -15
  [ -n "$SHOW_PID" ] && kill "$SHOW_PID" 2>/dev/null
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

# The visible windows of at most 400x300 pixels: the dialogs.
dialogs() {
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    local size
    size=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    set -- $size
    [ "${1:-0}" -gt 50 ] && [ "${1:-0}" -le 400 ] && [ "${2:-0}" -le 300 ] && echo "$id"
  done
}
one_dialog() { DIALOG=$(dialogs | head -1); [ -n "$DIALOG" ]; }
no_dialog() { [ -z "$(dialogs)" ]; }
said() { tr -d '\r' <"$WORK/stderr" | grep -q -- "$1"; }
ended() { ! kill -0 "$SHOW_PID" 2>/dev/null; }

case "$CASE" in
damaged-data)
  # The archive's first bytes overwritten: it is no archive any more.
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  printf 'DAMAGED!' | dd of="$WORK/run/res.vtl" conv=notrunc status=none
  args=(-nofs)
  ;;
bad-mode)
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  args=()
  ;;
*) echo "unknown case $CASE"; exit 2 ;;
esac

: >"$WORK/stderr"
(cd "$WORK/run" && wine grelbit.exe "${args[@]}" >"$WORK/stdout" 2>"$WORK/stderr"; echo $? >"$WORK/status") &
SHOW_PID=$!

if [ "$CASE" = damaged-data ]; then
  wait_for 120 said "No hardware acceleration detected!" || fail "no software-renderer warning"
  wait_for 60 one_dialog || fail "the warning dialog did not appear"
  xdotool key --window "$DIALOG" Return 2>/dev/null
  wait_for 60 no_dialog || fail "Enter did not close the warning dialog"
fi

wait_for 120 said "CRITICAL ERROR" || fail "no critical report"
wait_for 60 one_dialog || fail "the critical-error dialog did not appear"
[ "$CASE" = bad-mode ] && { said "The graphics mode is not supported." || fail "not the mode message"; }
# Escape must not close it: the dialog is still there after the show has
# had time to take the key (a second key that does close it follows).
xdotool key --window "$DIALOG" Escape 2>/dev/null
xdotool key --window "$DIALOG" Escape 2>/dev/null
sleep 1
[ -n "$(dialogs)" ] || fail "Escape closed the critical-error dialog"
xdotool key --window "$DIALOG" Return 2>/dev/null
wait_for 60 ended || fail "the show did not end after Enter"
wait
status=$(cat "$WORK/status" 2>/dev/null)
[ "$status" = 1 ] || fail "exit status $status, expected 1"
echo "ok ($CASE)"
