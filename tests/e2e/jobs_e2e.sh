#!/bin/bash
# A capture to video in several processes (-jobs), or on a render farm
# (scripts/render_farm.sh), held against the same capture in one process:
#   jobs_e2e.sh CASE GRELBIT SHOW_DIR SOURCE_DIR
# CASE:
#   join       six seconds of the show (30 s to 36 s, the polyhedron turning)
#              in 3 jobs: as many frames as one process gives, at the same
#              times; on both sides of every cut each decoded frame is within
#              the codec's tolerance of one process's and of the frame itself
#              (the PNG of a capture of every frame): PSNR 30 dB or more.
#              H.264 at CRF 18 gives 35 dB and more here; neighbouring frames
#              of the show differ by less than 30 dB, so a frame missing or
#              repeated at a cut fails. The sound, encoded once from the
#              parts' samples laid end to end, decodes to the very samples of
#              one process's
#   farm       the same through scripts/render_farm.sh on local job slots
#   fail       a part killed part-way, Ctrl+C (SIGINT) to the whole
#              capture, and each signal that asks a program to end sent to
#              the capture alone: every process ends, status not 0 (128 + the
#              signal), no video and no parts left behind
# Every run uses SDL's offscreen driver (no X server).
set -u
CASE=$1 GRELBIT=$2 SHOW_DIR=$3 SOURCE_DIR=$4
for tool in ffmpeg ffprobe compare; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP ($CASE): $tool is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
done
[ "$CASE" != farm ] || command -v parallel >/dev/null ||
  { echo "SKIP ($CASE): GNU parallel is not installed (bash scripts/deps.sh --test installs it)"; exit 77; }
WORK=$(mktemp -d /tmp/grelbit-jobs-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; exit 1; }

# frame_times FILE: the decoded frames' times, one a line.
frame_times() {
  ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 "$1" | sed 's/,$//' | grep .
}

# The stretch of the show captured: frames 900 to 1079.
stretch=(-start 30 -end 36)
FIRST=900
# show NAME ARGS...: the show offline with its own data, stderr into NAME.log.
show() {
  local name=$1; shift
  (cd "$SHOW_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 600 "$GRELBIT" "$@" 2>"$WORK/$name.log") ||
    { tr '\r' '\n' <"$WORK/$name.log" | tail -5; fail "the run '$name $*' failed"; }
}
references() {
  show whole -capture "$WORK/whole/" "${stretch[@]}"
  show one -capture "$WORK/one.mp4" "${stretch[@]}"
}

# same_video VIDEO CUTS: VIDEO against one.mp4 (one process) and the frames
# of whole/ (every frame as PNG); CUTS the frame numbers where parts begin.
same_video() {
  local video=$1 cuts=$2
  [ "$(frame_times "$WORK/one.mp4" | wc -l)" = "$(frame_times "$video" | wc -l)" ] ||
    fail "$(frame_times "$video" | wc -l) frames, one process gives $(frame_times "$WORK/one.mp4" | wc -l)"
  # Frame n stands at n / 30 s, through every cut.
  frame_times "$video" | awk '{ if ($1 - (NR - 1) / 30 > 0.002 || (NR - 1) / 30 - $1 > 0.002) { print NR - 1, $1; exit 1 } }' ||
    fail "a frame is not at its time (frame, seconds above)"
  mkdir -p "$WORK/decoded"
  rm -f "$WORK/decoded"/*
  ffmpeg -v error -i "$video" -start_number 0 "$WORK/decoded/%06d.png" || fail "$video does not decode"
  ffmpeg -v error -i "$WORK/one.mp4" -start_number 0 "$WORK/decoded/one-%06d.png" || fail "one.mp4 does not decode"
  local cut n db
  for cut in $cuts; do
    db=$(compare -metric PSNR "$WORK/whole/$(printf frame_%06d $((FIRST + cut - 1))).png" \
           "$WORK/whole/$(printf frame_%06d $((FIRST + cut))).png" null: 2>&1)
    awk -v db="$db" 'BEGIN { exit !(db + 0 < 30) }' || fail "the frames at the cut at $cut are too alike ($db dB) to tell"
    for n in $((cut - 3)) $((cut - 2)) $((cut - 1)) $cut $((cut + 1)) $((cut + 2)); do
      for reference in "$WORK/decoded/one-$(printf %06d "$n").png" "$WORK/whole/$(printf frame_%06d $((FIRST + n))).png"; do
        db=$(compare -metric PSNR "$WORK/decoded/$(printf %06d "$n").png" "$reference" null: 2>&1)
        echo "cut at $cut: frame $n against $(basename "$reference"): $db dB"
        awk -v db="$db" 'BEGIN { exit !(db == "inf" || db + 0 >= 30) }' ||
          fail "frame $n at the cut at frame $cut: $db dB against $(basename "$reference")"
      done
    done
  done
  # The sound: encoded once from the same samples, it decodes to the same.
  cmp -s <(ffmpeg -v error -i "$video" -map 0:a -f s16le -) <(ffmpeg -v error -i "$WORK/one.mp4" -map 0:a -f s16le -) ||
    fail "the sound differs from one process's"
  [ "$(ffmpeg -v error -i "$video" -map 0:a -f s16le - | wc -c)" -gt 1000000 ] || fail "no sound"
}

case "$CASE" in
join)
  references
  show jobs -capture "$WORK/jobs.mp4" "${stretch[@]}" -jobs 3
  tr '\r' '\n' <"$WORK/jobs.log" | grep "by 3 jobs" || { cat "$WORK/jobs.log"; fail "not captured by 3 jobs"; }
  # One progress line for all three, over the 180 frames of the stretch.
  grep "^grelbit: capture: 3 jobs, frame [0-9]* of 180, [0-9]*%, [0-9.]*x real time, [0-9:]* left$" "$WORK/jobs.log" |
    head -3 | grep . || { cat "$WORK/jobs.log"; fail "no progress line for the three jobs"; }
  [ -z "$(grep '^grelbit: capture: part frames done' "$WORK/jobs.log")" ] || fail "the parts' own progress shown"
  # The end of the show, where the last part runs to the song's real end
  # (the cut comes from the song's length as the module tells it): as many
  # frames as one process, at their times, and the same sound.
  show tail-one -capture "$WORK/tail-one.mp4" -start 150
  show tail-jobs -capture "$WORK/tail-jobs.mp4" -start 150 -jobs 2
  frames=$(frame_times "$WORK/tail-one.mp4" | wc -l)
  [ "$(frame_times "$WORK/tail-jobs.mp4" | wc -l)" = "$frames" ] ||
    fail "to the end: $(frame_times "$WORK/tail-jobs.mp4" | wc -l) frames, one process gives $frames"
  cmp -s <(frame_times "$WORK/tail-one.mp4") <(frame_times "$WORK/tail-jobs.mp4") || fail "to the end: other frame times"
  cmp -s <(ffmpeg -v error -i "$WORK/tail-jobs.mp4" -map 0:a -f s16le -) \
    <(ffmpeg -v error -i "$WORK/tail-one.mp4" -map 0:a -f s16le -) || fail "to the end: the sound differs"
  grep "^grelbit: capture: $frames frames, .* by 2 jobs" "$WORK/tail-jobs.log" ||
    { cat "$WORK/tail-jobs.log"; fail "to the end: the summary does not count the $frames frames"; }
  # 180 frames in three: parts from the video's frames 0, 60 and 120.
  same_video "$WORK/jobs.mp4" "60 120"
  [ "$(ls "$WORK")" = "$(ls "$WORK" | grep -v parts)" ] || fail "parts left behind"
  ;;
farm)
  references
  (cd "$SHOW_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy timeout 600 bash "$SOURCE_DIR/scripts/render_farm.sh" \
     -j 2 -n 4 -g "$GRELBIT" -o "$WORK/farm.mp4" -- "${stretch[@]}" 2>"$WORK/farm.log") ||
    { cat "$WORK/farm.log"; fail "render_farm.sh failed"; }
  grep "^render_farm: " "$WORK/farm.log"
  # 180 frames in four: parts from the video's frames 0, 45, 90 and 135.
  same_video "$WORK/farm.mp4" "45 90 135"
  [ "$(ls "$WORK")" = "$(ls "$WORK" | grep -v parts)" ] || fail "parts left behind"
  ;;
fail)
  # The show's own data: long enough to be stopped part-way.
  # stop HOW: a capture in 3 jobs stopped by HOW (a part killed; SIGINT
  # to the capture and its parts, as Ctrl+C in a terminal sends it; or
  # signal-SIG, that signal to the capture alone).
  stop() {
    local how=$1
    rm -rf "$WORK/out"
    mkdir -p "$WORK/out"
    (cd "$SHOW_DIR" && exec setsid env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -capture "$WORK/out/show.mp4" \
       -jobs 3 -end 60 2>"$WORK/$how.log") &
    local show=$! parts="" _
    for _ in $(seq 600); do
      parts=$(pgrep -P "$show" -d ' ' -x grelbit)
      [ "$(echo $parts | wc -w)" = 3 ] && grep -q "frame [1-9]" "$WORK/$how.log" && break
      sleep 0.1
    done
    [ "$(echo $parts | wc -w)" = 3 ] || { cat "$WORK/$how.log"; fail "$how: the capture did not start 3 parts"; }
    case $how in
      kill) kill -KILL "${parts##* }" ;;
      interrupt) kill -INT -- "-$show" ;;
      signal-*) kill -"${how#signal-}" "$show" ;;
    esac
    for _ in $(seq 600); do
      kill -0 "$show" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$show" 2>/dev/null && fail "$how: the capture did not end"
    wait "$show"
    local status=$?
    [ "$status" != 0 ] || fail "$how: status 0"
    case $how in
      signal-*) [ "$status" = $((128 + $(kill -l "${how#signal-}"))) ] || fail "$how: status $status" ;;
    esac
    for part in $parts; do
      kill -0 "$part" 2>/dev/null && fail "$how: part $part still runs"
    done
    [ -z "$(ls -A "$WORK/out")" ] || { ls -la "$WORK/out"; fail "$how: left $(ls "$WORK/out") behind"; }
    tr '\r' '\n' <"$WORK/$how.log" | grep "capture failed" || fail "$how: no failure said"
    echo "$how: status $status, every process ended, nothing left"
  }
  stop kill
  stop interrupt
  for sig in HUP QUIT USR1 USR2 ALRM TERM; do stop "signal-$sig"; done
  ;;
*)
  fail "unknown case"
  ;;
esac
echo "PASS ($CASE)"
