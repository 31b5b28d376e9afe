#!/bin/bash
# grelbit.exe under Wine as a person meets it, with its window and dialogs:
#   show_wine.sh DIST WORK CASE [WINDOW_PROBE]
# DIST is the unpacked release folder, WORK an empty scratch folder; the
# caller has Wine and an X server (DISPLAY) ready. CASE:
#   window        -nofs: after the software-renderer warning (Enter), the
#                 main window as Windows sees it (WINDOW_PROBE: class, title,
#                 size, icon, DPI awareness); Escape ends the show, status 0
#   damaged-data  a damaged res.vtl: after the warning, the critical-error
#                 dialog; Escape leaves it up, Enter closes it, status 1
#   bad-mode      fullscreen asks for 640x480 at 85 Hz, which the X server
#                 lacks: "The graphics mode is not supported.", status 1
#   no-sound      no audio device opens: the audio library's report
#                 ("no available device driver"), status 1
#   refused-option  an option the show refuses (-msaa 3): its reason in the
#                 critical-error dialog as well as on stderr, status 1
#   screen-sized  -nofs -size of the whole screen: refused the same way, as
#                 the window's frame would not fit on the screen
# Dialogs are found as the show's small top-level windows (Wine gives a
# dialog without caption text no name); there is no window manager, so a
# window gets the keyboard focus from the test before keys go to it.
set -u
DIST=$1 WORK=$2 CASE=$3 PROBE=${4:-}
mkdir -p "$WORK/run"
cp "$DIST/grelbit.exe" "$WORK/run/"
SHOW_PID=
fail() {
  echo "FAIL ($CASE): $*"
  echo "--- visible windows (id, size, name):"
  for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
    echo "  $id $(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')" \
      "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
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
# Keys go to the window that has the keyboard focus, as a person's would;
# with no window manager, the test gives it the focus first.
press() {  # press WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool key --window "$1" "$2" 2>/dev/null
}
# The dialog found last is no longer on screen (the next may be up already).
dialog_gone() { ! dialogs | grep -qx "$DIALOG"; }
# Presses KEY on WINDOW until CONDITION holds, for up to a minute, so that a
# key sent while Wine is still bringing the window up is sent again.
press_until() {  # press_until WINDOW KEY CONDITION...
  local window=$1 key=$2 deadline=$((SECONDS + 60)); shift 2
  while [ "$SECONDS" -lt "$deadline" ]; do
    press "$window" "$key"
    wait_for 3 "$@" && return 0
  done
  return 1
}
said() { tr -d '\r' <"$WORK/stderr" | grep -q -- "$1"; }
ended() { ! kill -0 "$SHOW_PID" 2>/dev/null; }
# The show ends after KEY with STATUS, and the case is done.
expect_end() {  # expect_end STATUS KEY
  wait_for 60 ended || fail "the show did not end after $2"
  wait
  local status
  status=$(cat "$WORK/status" 2>/dev/null)
  [ "$status" = "$1" ] || fail "exit status $status after $2, expected $1"
  echo "ok ($CASE)"
  exit 0
}

case "$CASE" in
window)
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  args=(-nofs)
  ;;
no-sound)
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  args=(-nofs)
  # A driver name SDL does not know: no device opens, as on a PC without one.
  export SDL_AUDIODRIVER=none
  ;;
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
refused-option)
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  args=(-nofs -msaa 3)
  refusal="grelbit: -msaa"
  ;;
screen-sized)
  # A window of the screen's own size cannot show its frame and title bar
  # on that screen (the tests' screen is 1024x768).
  cp "$DIST/res.vtl" "$WORK/run/res.vtl"
  args=(-nofs -size 1024x768)
  refusal="grelbit: -size 1024x768: the window would be larger than the screen"
  ;;
*) echo "unknown case $CASE"; exit 2 ;;
esac

: >"$WORK/stderr"
(cd "$WORK/run" && wine grelbit.exe "${args[@]}" >"$WORK/stdout" 2>"$WORK/stderr"; echo $? >"$WORK/status") &
SHOW_PID=$!

if [ "$CASE" = damaged-data ] || [ "$CASE" = window ]; then
  wait_for 120 said "No hardware acceleration detected!" || fail "no software-renderer warning"
  wait_for 60 one_dialog || fail "the warning dialog did not appear"
  press_until "$DIALOG" Return dialog_gone || fail "Enter did not close the warning dialog"
fi

if [ "$CASE" = window ]; then
  wine "$PROBE" 120 >"$WORK/probe" 2>&1 || fail "the window is not as expected: $(tr -d '\r' <"$WORK/probe" | tr '\n' ' ')"
  tr -d '\r' <"$WORK/probe" | sed 's/^/  /'
  main=$(xdotool search --onlyvisible --name '^Vantorel Grelbit$' 2>/dev/null | head -1)
  [ -n "$main" ] || fail "no X window titled Vantorel Grelbit"
  # The icon Wine gives the window manager is the 32x32 picture of icon 106.
  wrestool -x --type=group_icon --name=106 "$DIST/grelbit.exe" -o "$WORK/icon.ico" 2>/dev/null
  convert "ico:$WORK/icon.ico[1]" -depth 8 rgb:- | od -An -v -tu1 -w3 >"$WORK/icon.rgb"
  xprop -id "$main" -notype 32c _NET_WM_ICON | sed 's/.*= //' | tr ',' '\n' |
    awk 'NR == 1 { w = $1 } NR == 2 { h = $1 } NR > 2 && NR <= 2 + w * h {
           v = $1 + 0; printf "%d %d %d\n", int(v / 65536) % 256, int(v / 256) % 256, v % 256 }' >"$WORK/window.rgb"
  difference=$(paste "$WORK/icon.rgb" "$WORK/window.rgb" | awk 'NF == 6 {
      for (i = 1; i <= 3; ++i) { d = $i - $(i + 3); sum += d < 0 ? -d : d } n += 3 }
      END { print (n == 32 * 32 * 3) ? int(sum / n) : "none" }')
  echo "  window icon: mean difference $difference (of 255) from icon 106"
  [ "$difference" != none ] && [ "$difference" -le 8 ] || fail "the window's icon is not icon 106 ($difference)"
  press_until "$main" Escape ended
  expect_end 0 "Escape"
fi

if [ "$CASE" = refused-option ] || [ "$CASE" = screen-sized ]; then
  # No "CRITICAL ERROR" line: the reason is the line, and the dialog says it.
  wait_for 120 said "$refusal" || fail "no line for the refused option"
else
  wait_for 120 said "CRITICAL ERROR" || fail "no critical report"
fi
wait_for 60 one_dialog || fail "the critical-error dialog did not appear"
[ "$CASE" = bad-mode ] && { said "The graphics mode is not supported." || fail "not the mode message"; }
[ "$CASE" = no-sound ] && { said "There is no available device driver." || fail "not the audio message"; }
# Escape must not close it: the dialog is still there after the show has
# had time to take the key (a second key that does close it follows).
press "$DIALOG" Escape
press "$DIALOG" Escape
sleep 1
[ -n "$(dialogs)" ] || fail "Escape closed the critical-error dialog"
press_until "$DIALOG" Return ended
expect_end 1 "Enter"
