#!/usr/bin/env bash
# Starts and stops the show many times, at random moments, the ways people
# stop it:
#   scripts/start_stop_cycles.sh [BUILD_DIR] [CYCLES]   (default build-test, 100)
# The cycles take turns: a windowed run under Xvfb, ended with Escape at a
# random moment after the renderer's warning is answered; a capture to MP4
# ended with SIGTERM at a random moment; the same ended with SIGHUP (a closed
# terminal); and a capture in a window under Xvfb ended with Escape in that
# window. After every cycle: the show ended by itself within 30 s with the
# status the way of ending gives (0 for Escape while playing, 1 for Escape
# during a capture, 128 + the signal), no show or encoder process is left,
# and an interrupted capture left no file, nor its working folder.
# At the end: the largest resident size of each kind of run, first and last
# quarter (a run must not grow from cycle to cycle), and the machine's
# available memory before and after.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-test} CYCLES=${2:-100}
SHOW=$PWD/$BUILD/show/grelbit
[ -x "$SHOW" ] || { echo "no show at $SHOW: build it first"; exit 2; }

if [ -z "${CYCLES_INSIDE_X:-}" ]; then
  for tool in xvfb-run xdotool xwininfo ffmpeg; do
    command -v $tool >/dev/null || { echo "$tool is not installed (bash scripts/deps.sh --test)"; exit 2; }
  done
  exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" env CYCLES_INSIDE_X=1 bash "$0" "$@"
fi

WORK=$(mktemp -d /tmp/grelbit-cycles-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
available() { awk '/MemAvailable/ {print $2}' /proc/meminfo; }
window_id() { xwininfo -name "$1" 2>/dev/null | awk '/Window id:/ {print $4}'; }
fail() { echo "FAIL (cycle $cycle, $kind): $*"; cat "$WORK/stderr" 2>/dev/null | tail -5; exit 1; }

# Waits up to $1 s for the show to end; sets status.
wait_exit() {
  status=timeout
  for _ in $(seq $(( $1 * 10 ))); do
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; return 0; fi
    sleep 0.1
  done
}

# A random moment of 0..$1 tenths of a second, as "S.T".
moment() { local t=$(( RANDOM % ($1 + 1) )); echo "$(( t / 10 )).$(( t % 10 ))"; }

# The show's own process: a child of the time wrapper that $pid is.
find_show() {
  show_pid=
  for _ in $(seq 100); do show_pid=$(pgrep -P "$pid" -x grelbit) && return 0; sleep 0.1; done
  fail "no show process"
}

before=$(available)
: >"$WORK/rss"
for cycle in $(seq "$CYCLES"); do
  if (( cycle % 4 == 1 )); then
    kind=play
    (cd "$BUILD/show" && exec /usr/bin/time -f %M -o "$WORK/peak" env SDL_AUDIODRIVER=dummy "$SHOW" -nofs 2>"$WORK/stderr") &
    pid=$!
    find_show
    dialog=
    for _ in $(seq 600); do dialog=$(window_id WARNING); [ -n "$dialog" ] && break; sleep 0.1; done
    [ -n "$dialog" ] || fail "no warning dialog"
    xdotool key --window "$dialog" Return
    main=
    for _ in $(seq 300); do main=$(window_id "Vantorel Grelbit"); [ -n "$main" ] && break; sleep 0.1; done
    [ -n "$main" ] || fail "no main window"
    sleep "$(moment 80)"
    xdotool key --window "$main" Escape
    wait_exit 30
    [ "$status" = 0 ] || fail "exit status $status after Escape"
  elif (( cycle % 4 == 0 )); then
    kind=capture-escape
    out=$WORK/show.mp4
    (cd "$BUILD/show" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy /usr/bin/time -f %M -o "$WORK/peak" \
       "$SHOW" -capture "$out" 2>"$WORK/stderr") &
    pid=$!
    find_show
    main=
    for _ in $(seq 300); do main=$(window_id "Vantorel Grelbit"); [ -n "$main" ] && break; sleep 0.1; done
    [ -n "$main" ] || fail "no capture window"
    sleep "$(moment 60)"
    xdotool key --window "$main" Escape
    wait_exit 30
    [ "$status" != timeout ] || fail "still running 30 s after Escape"
    [ "$status" = 1 ] || fail "exit status $status after Escape during a capture"
    grep -q "capture failed: interrupted" "$WORK/stderr" || fail "no interruption reported"
  else
    signal=TERM
    (( cycle % 4 == 3 )) && signal=HUP
    kind=capture-$signal
    out=$WORK/show.mp4
    (cd "$BUILD/show" && exec env -u DISPLAY SDL_AUDIODRIVER=dummy /usr/bin/time -f %M -o "$WORK/peak" \
       "$SHOW" -capture "$out" 2>"$WORK/stderr") &
    pid=$!
    sleep "$(moment 60)"
    # The show itself, not the time wrapper: the signal a user's kill sends.
    find_show
    kill -"$signal" "$show_pid"
    wait_exit 30
    [ "$status" != timeout ] || fail "still running 30 s after SIG$signal"
    [ "$status" = $(( 128 + $(kill -l $signal) )) ] || fail "exit status $status after SIG$signal"
  fi
  if [ "$kind" != play ]; then
    [ -e "$out" ] && fail "an interrupted capture left $(stat -c %s "$out") bytes in $out"
    ls "$WORK" | grep -q '\.part-' && fail "an interrupted capture left its folder: $(ls "$WORK")"
  fi
  # Only this script's own processes: others may run shows beside it.
  kill -0 "$show_pid" 2>/dev/null && fail "the show process is left"
  pgrep -f "ffmpeg.*$WORK" >/dev/null && fail "an encoder process is left"
  echo "$kind $(tail -1 "$WORK/peak" 2>/dev/null) $status" >>"$WORK/rss"
done
after=$(available)

quarter=$(( CYCLES / 4 > 0 ? CYCLES / 4 : 1 ))
for kind in play capture-TERM capture-HUP capture-escape; do
  grep "^$kind " "$WORK/rss" | awk -v q=$((quarter / 2 > 0 ? quarter / 2 : 1)) -v kind=$kind '
    { rss[NR] = $2 } END {
      first = 0; last = 0
      for (i = 1; i <= q; i++) if (rss[i] > first) first = rss[i]
      for (i = NR - q + 1; i <= NR; i++) if (rss[i] > last) last = rss[i]
      printf "%s: %d runs, largest resident size %d KiB in the first %d, %d KiB in the last %d\n", kind, NR, first, q, last, q
    }'
done
echo "exit statuses: $(awk '{print $1 " " $3}' "$WORK/rss" | sort | uniq -c | awk '{printf "%s%s %s: %d", sep, $2, $3, $1; sep = ", "}')"
echo "available memory: $before KiB before, $after KiB after"
echo "PASS: $CYCLES cycles"
