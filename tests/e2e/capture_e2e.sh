#!/bin/bash
# End-to-end tests of offline capture, one case per run:
#   capture_e2e.sh CASE GRELBIT MAKE_TEST_MUSIC COMPARE_AUDIO
# CASE: video, png-wav, deterministic, cue-frame, unwritable, pipe, xvfb,
# no-display, from-anywhere, signals, keep-files, special-files,
# stalled-encoder, full-disk, closed-stderr, escape, options, containers,
# long-loops, damaged-archive.
# Without DISPLAY the show uses SDL's offscreen driver (EGL): no X server.
set -u
CASE=$1 GRELBIT=$2 MAKE_MUSIC=$3 COMPARE_AUDIO=$4
WORK=$(mktemp -d /tmp/grelbit-capture-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL ($CASE): $*"; echo "--- stderr of the show:"; cat "$WORK"/stderr* 2>/dev/null | tr '\r' '\n' | tail -20; exit 1; }

# 7 orders at tempo 255: a song of 4.40 s (libopenmpt's own figure).
mkdir -p "$WORK/music" "$WORK/run/res" "$WORK/out"
# The show's scenes, next to the program: its scene effects do not load without them.
ln -s "$(dirname "$GRELBIT")"/res/*.3ds "$WORK/run/res/"
"$MAKE_MUSIC" "$WORK/music/filter.pfarc" 7 255 || fail "cannot make the test music"
SONG_FRAMES_30=132   # ceil(4.3988 s * 30)

# The search path ends after run/res (the trailing ';'): the test's own music,
# then only the scenes linked into run/res. The effects' textures are not
# found, so the pictures and the logo leave the background in view; the
# effects only warn about them.
capture() {  # capture STDERR-NAME ARGS...
  local name=$1; shift
  (cd "$WORK/run" && env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -rootpath "$WORK/music;res;" "$@" 2>"$WORK/$name")
}

within_one() { local d=$(( $1 - $2 )); d=${d#-}; [ "$d" -le 1 ]; }

# The background colour of a frame: its commonest colour. The effects that run
# from order 6 (wire grids over the whole view) may cover any single pixel.
background() {  # background PNG -> "r g b"
  convert "$1" -depth 8 -format %c histogram:info:- | sort -rn | head -1 |
    sed -n 's/^ *[0-9]*: *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)).*/\1 \2 \3/p'
}

near() {  # near "r g b" R G B [tolerance]
  local a=($1) tol=${5:-2}
  local b=($2 $3 $4)
  for i in 0 1 2; do
    local d=$(( ${a[$i]} - ${b[$i]} )); d=${d#-}
    [ "$d" -le "$tol" ] || return 1
  done
}

case "$CASE" in
video)
  command -v ffprobe >/dev/null || { echo "SKIP (video): ffmpeg is not installed (bash scripts/deps.sh)"; exit 77; }
  capture stderr -capture "$WORK/show.mp4" -fps 30 -stats || fail "capture failed"
  [ -s "$WORK/show.mp4" ] || fail "no video"
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$WORK/show.mp4")
  within_one "$frames" $SONG_FRAMES_30 || fail "$frames video frames for a song of $SONG_FRAMES_30"
  duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$WORK/show.mp4")
  awk -v d="$duration" 'BEGIN { exit !(d > 4.33 && d < 4.47) }'  || fail "video lasts $duration s"
  codecs=$(ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$WORK/show.mp4" | tr '\n' ' ')
  [ "$codecs" = "h264 aac " ] || fail "streams: $codecs"
  grep -q "capture: written to $WORK/show.mp4" "$WORK/stderr" || fail "does not say where the video is"
  # The display's speed does not matter offline: no warning about the renderer.
  grep -q "No hardware acceleration detected!" "$WORK/stderr" && fail "a capture warns about the software renderer"
  grep -q "^grelbit: frames 13[234]; render ms min" "$WORK/stderr" || fail "no frame statistics"
  ls "$WORK" | grep -q "show.mp4\." && fail "temporary files left behind"
  # 60000/1001 fps: the same song, more frames.
  capture stderr2 -capture "$WORK/ntsc.mkv" -fps 60000/1001 || fail "capture at 60000/1001 failed"
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$WORK/ntsc.mkv")
  within_one "$frames" 264 || fail "$frames frames at 59.94 fps"
  ;;
png-wav)
  # Without ffmpeg on the PATH the capture falls back to PNG frames + WAV.
  (cd "$WORK/run" && env -u DISPLAY PATH=/nonexistent "$GRELBIT" -rootpath "$WORK/music" \
     -capture "$WORK/show.mp4" 2>"$WORK/stderr") || fail "capture failed"
  grep -q "ffmpeg not found" "$WORK/stderr" || fail "the fallback is not announced"
  count=$(ls "$WORK/show.mp4.frames" | grep -c '^frame_.*\.png$')
  within_one "$count" $SONG_FRAMES_30 || fail "$count frames"
  "$COMPARE_AUDIO" "$WORK/show.mp4.frames/audio.wav" "$WORK/music/filter.pfarc" ||
    fail "the sound differs from libopenmpt's own render"
  ;;
deterministic)
  capture stderr1 -capture "$WORK/a/" || fail "first capture failed"
  capture stderr2 -capture "$WORK/b/" || fail "second capture failed"
  (cd "$WORK/a" && md5sum *) >"$WORK/a.md5"
  (cd "$WORK/b" && md5sum *) >"$WORK/b.md5"
  [ "$(wc -l <"$WORK/a.md5")" -gt 100 ] || fail "too few frames"
  cmp -s "$WORK/a.md5" "$WORK/b.md5" || fail "two captures differ: $(diff "$WORK/a.md5" "$WORK/b.md5" | head -3)"
  ;;
cue-frame)
  # The frame at which the music first stands at order 5, row 60 starts the
  # fade: it and every frame before it are black, the next shows 1/8 of the
  # sky blue, eight frames on it is full.
  mkdir -p "$WORK/shots"
  capture stderr -capture "$WORK/shots" -frames 5:60 || fail "single frame failed"
  k=$(tr '\r' '\n' <"$WORK/stderr" | sed -n 's/^grelbit: capture: frame \([0-9]*\) (.*order \([0-9]*\) row \([0-9]*\)) written.*/\1/p' | head -1)
  [ -n "$k" ] || fail "no frame written"
  tr '\r' '\n' <"$WORK/stderr" | grep -q "order 5 row 6[0-3]) written" || fail "the frame is not at order 5, row 60"
  [ "$(ls "$WORK/shots" | wc -l)" = 1 ] || fail "more than the one frame written"
  t() { awk -v n="$1" 'BEGIN { printf "%.6f", n / 30 }'; }
  capture stderr2 -capture "$WORK/shots" -frames "$(t $((k - 1))),$(t $k),$(t $((k + 1))),$(t $((k + 8)))" ||
    fail "frames around the cue failed"
  f() { printf "%s/frame_%06d.png" "$WORK/shots" "$1"; }
  near "$(background "$(f $((k - 1)))")" 0 0 0 || fail "frame before the cue is not black"
  near "$(background "$(f $k)")" 0 0 0 || fail "the cue frame is not black (the fade starts there)"
  near "$(background "$(f $((k + 1)))")" 21 26 32 || fail "frame after the cue: $(background "$(f $((k + 1)))"), not 1/8 sky blue"
  near "$(background "$(f $((k + 8)))")" 166 210 255 || fail "eight frames on: $(background "$(f $((k + 8)))"), not sky blue"
  ;;
unwritable)
  capture stderr -capture /proc/no-such-folder/show.mp4
  status=$?
  [ "$status" = 1 ] || fail "exit status $status writing to an unwritable place"
  grep -q "capture failed: cannot write '/proc/no-such-folder/show.mp4'" "$WORK/stderr" || fail "no clear message"
  capture stderr2 -capture "$WORK/x.mp4" -fps 0
  [ $? = 1 ] || fail "-fps 0 accepted"
  grep -q "grelbit: -fps needs" "$WORK/stderr2" || fail "no message for -fps 0"
  # A container without room for the sound (or the picture) is refused
  # before the show starts: no frame rendered, nothing written.
  for name in show.gif show.wav show; do
    capture stderr5 -capture "$WORK/out/$name"
    [ $? = 1 ] || fail "-capture $name accepted"
    grep -q "grelbit: -capture $WORK/out/$name: .*; use .mp4" "$WORK/stderr5" || fail "no cause given for $name"
    ! grep -q "capture: frame" "$WORK/stderr5" || fail "the show started for $name"
    [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind: $(ls "$WORK/out")"
  done
  # Interrupted by SIGTERM: a failure with the signal's status, no video.
  (cd "$WORK/run" && exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music" -capture "$WORK/out/cut.mp4" \
     -fps 1000 2>"$WORK/stderr4") &
  pid=$!
  # Into a file the capture reports progress per tenth of the song: the first
  # line says that frames are being written.
  for _ in $(seq 1200); do grep -q "capture: frame" "$WORK/stderr4" 2>/dev/null && break; sleep 0.05; done
  kill -TERM $pid
  wait $pid
  status=$?
  [ "$status" = 143 ] || fail "exit status $status after SIGTERM"
  grep -q "capture failed: interrupted" "$WORK/stderr4" || fail "no message for the interruption"
  [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind: $(ls "$WORK/out")"
  if command -v ffmpeg >/dev/null; then
    # An encoder that fails part-way: an ffmpeg that takes a little and then
    # gives up. No partial file stays.
    mkdir -p "$WORK/bin"
    printf '#!/bin/sh\nhead -c 100000 >/dev/null\nexit 1\n' > "$WORK/bin/ffmpeg"
    chmod +x "$WORK/bin/ffmpeg"
    PATH="$WORK/bin:$PATH" capture stderr3 -capture "$WORK/out/show.mp4"
    status=$?
    [ "$status" = 1 ] || fail "exit status $status with a failing encoder"
    grep -q "capture failed: the encoder .*ffmpeg" "$WORK/stderr3" || fail "no clear message for the encoder"
    [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind: $(ls "$WORK/out")"
  fi
  ;;
pipe)
  # A named pipe where the music is expected: the show must pass it over as
  # "not found" (and end, having no music) instead of waiting in the open
  # for a writer that never comes. The ';' ends the search path there, so
  # the music beside the program is not found instead.
  mkdir -p "$WORK/piped"
  mkfifo "$WORK/piped/filter.pfarc"
  (cd "$WORK/run" && exec env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -rootpath "$WORK/piped;" \
     -capture "$WORK/out/" 2>"$WORK/stderr") &
  pid=$!
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    kill -KILL $pid
    fail "the show still runs after 30 s: it waits on the pipe"
  fi
  wait $pid
  ;;
xvfb)
  # The same capture with an X server.
  command -v xvfb-run >/dev/null || { echo "SKIP (xvfb): xvfb-run is not installed (bash scripts/deps.sh --test)"; exit 77; }
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c \
    "cd '$WORK/run' && SDL_VIDEODRIVER=x11 '$GRELBIT' -rootpath '$WORK/music' -capture '$WORK/x/' -frames 1.0 2>'$WORK/stderr'" ||
    fail "capture under Xvfb failed"
  [ -f "$WORK/x/frame_000030.png" ] || fail "frame 30 (1.0 s) not written"
  ;;
no-display)
  # Neither a display nor -capture: say what to do instead of playing to a
  # surface nobody sees.
  (cd "$WORK/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
     timeout 60 "$GRELBIT" -rootpath "$WORK/music" 2>"$WORK/stderr")
  status=$?
  [ "$status" = 1 ] || fail "exit status $status without a display"
  # The same words for the build tree and an installed show: no script to run.
  grep -qx "grelbit: no display to show on: run it in a desktop session, or make a video of it with -capture FILE.mp4" \
    "$WORK/stderr" || fail "no clear message"
  ;;
from-anywhere)
  # Started from a folder with no data, the show finds the res beside itself
  # (the build's show folder holds the real data and music).
  mkdir -p "$WORK/elsewhere"
  (cd "$WORK/elsewhere" && exec env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -frames 0.5 \
     -capture "$WORK/shots/" 2>"$WORK/stderr") || fail "the show did not run from another folder"
  [ -f "$WORK/shots/frame_000015.png" ] || fail "no frame written"
  grep -q "no music" "$WORK/stderr" && fail "the music was not found"
  # And with a rootpath that is too long it says so.
  (cd "$WORK/elsewhere" && exec env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -rootpath "$(printf 'd%.0s' $(seq 300))" \
     -frames 0.5 -capture "$WORK/shots2/" 2>"$WORK/stderr2")
  grep -q "grelbit: the -rootpath value is too long" "$WORK/stderr2" || fail "an over-long rootpath is silent"
  grep -q "grelbit: no music: 'filter.pfarc' was not looked for" "$WORK/stderr2" || fail "no line about the music"
  ;;
signals)
  # Every signal that asks a program to end (a closed terminal's SIGHUP,
  # Ctrl+\'s SIGQUIT, the user signals, an alarm) ends a capture as SIGTERM
  # does: a failure with the signal's status, and nothing left that looks
  # finished.
  for sig in HUP QUIT USR1 USR2 ALRM INT TERM; do
    (cd "$WORK/run" && exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music" -capture "$WORK/out/cut.mp4" \
       -fps 1000 2>"$WORK/stderr-$sig") &
    pid=$!
    for _ in $(seq 600); do grep -q "capture: .* frames per second into" "$WORK/stderr-$sig" 2>/dev/null && break; sleep 0.05; done
    kill -"$sig" $pid
    wait $pid
    status=$?
    [ "$status" = $(( 128 + $(kill -l "$sig") )) ] || fail "exit status $status after SIG$sig"
    grep -q "capture failed: interrupted" "$WORK/stderr-$sig" || fail "no message for SIG$sig"
    [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind after SIG$sig: $(ls "$WORK/out")"
  done
  ;;
keep-files)
  # The user's files are never destroyed: an existing target stays whole
  # until a finished video replaces it; a link is replaced, never written
  # through; files at names beside the target are not touched.
  command -v ffprobe >/dev/null || { echo "SKIP (keep-files): ffmpeg is not installed (bash scripts/deps.sh)"; exit 77; }
  echo "the user's old video" >"$WORK/out/x.mp4"
  (cd "$WORK/run" && exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music" -capture "$WORK/out/x.mp4" \
     -fps 1000 2>"$WORK/stderr") &
  pid=$!
  for _ in $(seq 600); do grep -q "capture: .* frames per second into" "$WORK/stderr" 2>/dev/null && break; sleep 0.05; done
  kill -TERM $pid
  wait $pid
  [ "$(cat "$WORK/out/x.mp4")" = "the user's old video" ] || fail "an interrupted capture destroyed the existing x.mp4"
  [ "$(ls "$WORK/out")" = x.mp4 ] || fail "files left behind: $(ls "$WORK/out")"
  echo "victim" >"$WORK/victim.txt"
  ln -s "$WORK/victim.txt" "$WORK/out/link.mp4"
  for name in m.mp4.audio.wav m.mp4.video.mp4 m.mp4.tmp m.mp4.part; do echo "user's $name" >"$WORK/out/$name"; done
  capture stderr2 -capture "$WORK/out/link.mp4" || fail "capture over a link failed"
  capture stderr3 -capture "$WORK/out/m.mp4" || fail "capture beside the user's files failed"
  [ "$(cat "$WORK/victim.txt")" = victim ] || fail "the link's target was written through"
  [ -f "$WORK/out/link.mp4" ] && [ ! -L "$WORK/out/link.mp4" ] || fail "the link was not replaced by the video"
  for name in m.mp4.audio.wav m.mp4.video.mp4 m.mp4.tmp m.mp4.part; do
    [ "$(cat "$WORK/out/$name" 2>/dev/null)" = "user's $name" ] || fail "the user's $name was touched"
  done
  for video in link.mp4 m.mp4; do
    d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$WORK/out/$video")
    awk -v d="$d" 'BEGIN { exit !(d > 4.33 && d < 4.47) }' || fail "$video lasts $d s"
  done
  [ "$(ls "$WORK/out" | wc -l)" = 7 ] || fail "other files left: $(ls "$WORK/out")"
  # A folder of frames: an interrupted capture leaves the user's audio.wav
  # and the frames it did not reach as they were; a link at a frame's name
  # is replaced by the frame, its target left alone.
  mkdir -p "$WORK/frames"
  echo "the user's sound" >"$WORK/frames/audio.wav"
  echo "the user's frame" >"$WORK/frames/frame_004000.png"
  ln -s "$WORK/victim.txt" "$WORK/frames/frame_000003.png"
  (cd "$WORK/run" && exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music" -capture "$WORK/frames/" \
     -fps 1000 2>"$WORK/stderr4") &
  pid=$!
  for _ in $(seq 600); do [ -f "$WORK/frames/frame_000010.png" ] && break; sleep 0.05; done
  kill -TERM $pid
  wait $pid
  [ "$(cat "$WORK/frames/audio.wav")" = "the user's sound" ] || fail "an interrupted capture replaced audio.wav"
  [ "$(cat "$WORK/frames/frame_004000.png")" = "the user's frame" ] || fail "a frame not reached was touched"
  [ "$(cat "$WORK/victim.txt")" = victim ] || fail "a frame was written through a link"
  [ -f "$WORK/frames/frame_000003.png" ] && [ ! -L "$WORK/frames/frame_000003.png" ] || fail "the link is not a frame"
  [ -z "$(ls "$WORK/frames" | grep -v '^frame_[0-9]*\.png$\|^audio\.wav$')" ] || fail "left in frames/: $(ls "$WORK/frames")"
  # Finished, the new sound replaces the old.
  capture stderr5 -capture "$WORK/frames/" || fail "a capture into a folder with the user's files failed"
  [ "$(head -c 4 "$WORK/frames/audio.wav")" = RIFF ] || fail "the finished capture's audio.wav is not its sound"
  [ -z "$(ls "$WORK/frames" | grep -v '^frame_[0-9]*\.png$\|^audio\.wav$')" ] || fail "left in frames/: $(ls "$WORK/frames")"
  ;;
special-files)
  # A pipe or a device at an output path is refused at once, with its
  # reason, and left as it is: nothing waits in an open() and no device node
  # is replaced. Each case: the capture's arguments | the words expected.
  mkdir -p "$WORK/o" "$WORK/p"
  mkfifo "$WORK/f.mp4" "$WORK/o/audio.wav" "$WORK/p/frame_000015.png"
  ln -s /dev/null "$WORK/dev.mp4"
  while IFS='|' read -r args expect; do
    (cd "$WORK/run" && exec env -u DISPLAY timeout -s KILL 60 "$GRELBIT" -rootpath "$WORK/music" $args \
       2>"$WORK/stderr")
    status=$?
    [ "$status" = 1 ] || fail "exit status $status for $args"
    grep -q "capture failed: .*$expect" "$WORK/stderr" || fail "no reason '$expect' for $args"
  done <<CASES
-capture $WORK/f.mp4|device, pipe or socket
-capture $WORK/dev.mp4|device, pipe or socket
-capture $WORK/o/|audio.wav': is a named pipe
-capture $WORK/p -frames 0.5|frame_000015.png': is a named pipe
-capture $WORK/f.mp4/ -frames 0.5|frames into '$WORK/f.mp4': it is a device, pipe or socket, not a folder
-capture $WORK/f.mp4/|frames into '$WORK/f.mp4': it is a device, pipe or socket, not a folder
CASES
  [ -p "$WORK/f.mp4" ] && [ -p "$WORK/o/audio.wav" ] && [ -c /dev/null ] && [ -L "$WORK/dev.mp4" ] || fail "a special file was replaced"
  ;;
stalled-encoder)
  # An encoder that stops reading its input: SIGTERM still ends the capture
  # within a few seconds, as a failure, and nothing is left.
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nhead -c 100000 >/dev/null\necho $$ >"%s/encoder.pid"\nexec sleep 1000 >/dev/null 2>&1\n' \
    "$WORK" >"$WORK/bin/ffmpeg"
  chmod +x "$WORK/bin/ffmpeg"
  trap 'kill "$(cat "$WORK/encoder.pid" 2>/dev/null)" 2>/dev/null; rm -rf "$WORK"' EXIT
  (cd "$WORK/run" && PATH="$WORK/bin:$PATH" exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music" \
     -capture "$WORK/out/stall.mp4" 2>"$WORK/stderr") &
  pid=$!
  # Stalled once the encoder sleeps and the show has filled its input.
  for _ in $(seq 600); do [ -s "$WORK/encoder.pid" ] && break; sleep 0.05; done
  for _ in $(seq 600); do
    [ "$(awk '{print $3}' /proc/$pid/task/*/stat 2>/dev/null | grep -c R)" = 0 ] && break; sleep 0.05
  done
  kill -TERM $pid
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then kill -KILL $pid; fail "still running 10 s after SIGTERM with a stalled encoder"; fi
  wait $pid
  status=$?
  [ "$status" = 143 ] || fail "exit status $status"
  [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind: $(ls "$WORK/out")"
  ;;
full-disk)
  # The disk fills during the final mux: ffmpeg may still end well, but the
  # file is incomplete; the capture says so, fails, and leaves nothing.
  command -v ffprobe >/dev/null || { echo "SKIP (full-disk): ffmpeg is not installed (bash scripts/deps.sh)"; exit 77; }
  # An encoder that ends well over a file it left incomplete (the final mux
  # cut short) or too short: the file read back decides. Each case: what
  # becomes of the muxed file (a command given its name) | the words.
  mkdir -p "$WORK/bin"
  while IFS='|' read -r damage expect; do
    { echo '#!/bin/bash'
      echo "$(command -v ffmpeg)"' "$@" || exit'
      echo 'out=${@: -1}'
      echo 'case " $* " in *" -map "*) '"$damage"' ;; esac'
    } >"$WORK/bin/ffmpeg"
    chmod +x "$WORK/bin/ffmpeg"
    PATH="$WORK/bin:$PATH" capture stderr2 -capture "$WORK/out/cut.mp4"
    status=$?
    [ "$status" = 1 ] || fail "exit status $status when the mux is followed by: $damage"
    grep -q "capture failed: the finished video '$WORK/out/cut.mp4' $expect" "$WORK/stderr2" ||
      fail "no reason '$expect' after: $damage"
    ! grep -q "written to" "$WORK/stderr2" || fail "success reported over a broken file ($damage)"
    [ -z "$(ls "$WORK/out")" ] || fail "files left behind: $(ls "$WORK/out")"
  done <<'CASES'
truncate -s 2000 "$out"|cannot be read back
ffmpeg -v error -y -i "$out" -t 1 -c copy "$out.mp4" && mv "$out.mp4" "$out"|lasts
CASES
  # A real full disk: a small tmpfs with room for the intermediate video and
  # sound, not for the muxed file too.
  [ "$(id -u)" = 0 ] || { echo "PASS (full-disk) without the tmpfs part: mounting one needs root"; exit 0; }
  capture stderr0 -capture "$WORK/whole.mp4" || fail "the capture on a roomy disk failed"
  size=$(stat -c %s "$WORK/whole.mp4")
  mkdir -p "$WORK/small"
  wav=$(( 48000 * 4 * 5 ))
  mount -t tmpfs -o size=$(( (size + wav + size / 3) / 1024 ))k tmpfs "$WORK/small" ||
    { echo "PASS (full-disk) without the tmpfs part: cannot mount one"; exit 0; }
  trap 'umount "$WORK/small"; rm -rf "$WORK"' EXIT
  capture stderr -capture "$WORK/small/show.mp4"
  status=$?
  [ "$status" = 1 ] || fail "exit status $status over a full disk"
  grep -q "capture failed: " "$WORK/stderr" || fail "no reason given"
  ! grep -q "written to" "$WORK/stderr" || fail "success reported over a full disk"
  [ -z "$(ls "$WORK/small")" ] || fail "files left behind: $(ls "$WORK/small")"
  ;;
closed-stderr)
  # Started with stderr closed, the show's lines go nowhere: not into the
  # sound file that takes the free descriptor.
  (cd "$WORK/run" && exec env -u DISPLAY PATH=/nonexistent "$GRELBIT" -rootpath "$WORK/music" \
     -capture "$WORK/pw/" 2>&-) || fail "capture with stderr closed failed"
  "$COMPARE_AUDIO" "$WORK/pw/audio.wav" "$WORK/music/filter.pfarc" || fail "the WAV is not the music alone"
  ! grep -aq "grelbit:" "$WORK/pw/audio.wav" || fail "the show's lines went into the WAV"
  ;;
escape)
  # Escape in the capture's window ends it as a failure: nothing finished.
  command -v xvfb-run >/dev/null && command -v xdotool >/dev/null ||
    { echo "SKIP (escape): xvfb-run or xdotool is not installed (bash scripts/deps.sh --test)"; exit 77; }
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  cat >"$WORK/escape.sh" <<SCRIPT
cd '$WORK/run' && SDL_VIDEODRIVER=x11 '$GRELBIT' -rootpath '$WORK/music' -capture '$WORK/out/esc/' 2>'$WORK/stderr' &
pid=\$!
for _ in \$(seq 1200); do
  id=\$(xdotool search --name 'Vantorel Grelbit' 2>/dev/null | head -1)
  [ -n "\$id" ] && [ -f '$WORK/out/esc/frame_000010.png' ] && break
  sleep 0.1
done
xdotool key --window "\$id" Escape
for _ in \$(seq 600); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
kill -KILL \$pid 2>/dev/null
wait \$pid
SCRIPT
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$WORK/escape.sh"
  status=$?
  [ "$status" = 1 ] || fail "exit status $status after Escape"
  grep -q "capture failed: interrupted" "$WORK/stderr" || fail "no message for Escape"
  ! grep -q "written to" "$WORK/stderr" || fail "success reported after Escape"
  # Escape while the show waits for an encoder that stopped reading: it ends
  # within seconds all the same, and nothing is left.
  mkdir -p "$WORK/bin" "$WORK/stalled"
  printf '#!/bin/sh\nhead -c 100000 >/dev/null\necho $$ >"%s/encoder.pid"\nexec sleep 1000 >/dev/null 2>&1\n' \
    "$WORK" >"$WORK/bin/ffmpeg"
  chmod +x "$WORK/bin/ffmpeg"
  trap 'kill "$(cat "$WORK/encoder.pid" 2>/dev/null)" 2>/dev/null; rm -rf "$WORK"' EXIT
  cat >"$WORK/stalled.sh" <<SCRIPT
cd '$WORK/run' && PATH='$WORK/bin':\$PATH SDL_VIDEODRIVER=x11 '$GRELBIT' -rootpath '$WORK/music' \\
  -capture '$WORK/stalled/v.mp4' 2>'$WORK/stderr2' &
pid=\$!
for _ in \$(seq 1200); do
  id=\$(xdotool search --name 'Vantorel Grelbit' 2>/dev/null | head -1)
  [ -n "\$id" ] && [ -s '$WORK/encoder.pid' ] && break
  sleep 0.1
done
for _ in \$(seq 600); do
  [ "\$(awk '{print \$3}' /proc/\$pid/task/*/stat 2>/dev/null | grep -c R)" = 0 ] && break; sleep 0.05
done
xdotool key --window "\$id" Escape
for _ in \$(seq 100); do kill -0 \$pid 2>/dev/null || break; sleep 0.1; done
kill -0 \$pid 2>/dev/null && { kill -KILL \$pid; echo still running >'$WORK/stalled.result'; }
wait \$pid
SCRIPT
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$WORK/stalled.sh"
  status=$?
  [ ! -e "$WORK/stalled.result" ] || fail "still running 10 s after Escape with a stalled encoder"
  [ "$status" = 1 ] || fail "exit status $status after Escape with a stalled encoder"
  [ -z "$(ls "$WORK/stalled")" ] || fail "files left behind: $(ls "$WORK/stalled")"
  ;;
options)
  # What can be known before drawing is refused before drawing: each case,
  # the arguments | the words of the refusal. Nothing is written.
  while IFS='|' read -r args expect; do
    capture stderr $args
    status=$?
    [ "$status" = 1 ] || fail "exit status $status for $args"
    grep -q "grelbit: .*$expect" "$WORK/stderr" || fail "no reason '$expect' for $args"
    ! grep -q "capture: frame" "$WORK/stderr" || fail "frames drawn before refusing $args"
    [ -z "$(ls "$WORK/out" 2>/dev/null)" ] || fail "files left behind by $args: $(ls "$WORK/out")"
  done <<CASES
-capture $WORK/out/v.mp4 -size 641x481|-size 641x481: a video needs an even width and height
-capture $WORK/out/v.webm -size 640x481|a video needs an even width and height.*; use 640x482
-capture $WORK/out/v.mp4 -size 16384x16384|-size 16384x16384: too large for a video.*; use 1625[0-4]x1625[0-4]
-capture $WORK/out/ -frames 999:0|-frames 999:0 lies beyond the end of the song
-capture $WORK/out/ -frames 1,60|-frames 60.* s lies beyond the end of the song
-capture $WORK/out/v.mp4 -fps 1/100000|-fps needs a rate .*at least 1 and
-capture $WORK/out/v.mp4 -fps 1/97391|-fps needs a rate .*at least 1 and
CASES
  # A value is never an option, whatever it begins with: "/frames" is the
  # second -rootpath's value, not the option -frames.
  capture stderr -rootpath /frames -frames 0.5 -capture "$WORK/out/" || fail "a value read as an option"
  [ -f "$WORK/out/frame_000015.png" ] || fail "no frame written with '-rootpath /frames'"
  rm -rf "$WORK/out"/*
  # The option at argument 255 takes the argument after it, never argv[0].
  fill=(); for _ in $(seq 251); do fill+=(x); done
  (cd "$WORK/run" && exec -a "$WORK/victim/" env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" \
     -rootpath "$WORK/music;res;" "${fill[@]}" -frames 0.5 -capture "$WORK/out/" 2>"$WORK/stderr") ||
    fail "the capture at argument 255 failed"
  [ -f "$WORK/out/frame_000015.png" ] && [ ! -e "$WORK/victim" ] || fail "argument 255's value was not the one after it"
  # One rule for the frames' folder: a name with an extension gets FILE.frames.
  capture stderr -frames 0.5 -capture "$WORK/out/x.png" || fail "-frames into x.png failed"
  [ -f "$WORK/out/x.png.frames/frame_000015.png" ] || fail "not written to x.png.frames/: $(ls -R "$WORK/out")"
  ;;
containers)
  # Every container with the settings people expect of it, whatever the
  # letter case of its name: extension | video codec, pixels, colours | sound.
  command -v ffprobe >/dev/null || { echo "SKIP (containers): ffmpeg is not installed (bash scripts/deps.sh)"; exit 77; }
  while IFS='|' read -r ext video audio; do
    capture stderr -capture "$WORK/out/v.$ext" -fps 10 || fail "capture to .$ext failed"
    got=$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt,color_space \
          -of csv=p=0 "$WORK/out/v.$ext")
    [ "$got" = "$video" ] || fail ".$ext: video $got, not $video"
    got=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate -of csv=p=0 "$WORK/out/v.$ext")
    [ "$got" = "$audio" ] || fail ".$ext: sound $got, not $audio"
    rm -f "$WORK/out/v.$ext"
  done <<'CASES'
mp4|h264,yuv420p,bt709|aac,48000
MP4|h264,yuv420p,bt709|aac,48000
Mkv|h264,yuv420p,bt709|aac,48000
mov|h264,yuv420p,bt709|aac,48000
m4v|h264,yuv420p,bt709|aac,48000
webm|vp9,yuv420p,bt709|opus,48000
avi|h264,yuv420p,bt709|mp3,48000
CASES
  ;;
long-loops)
  # A frame asked for thousands of times is written once.
  list=$(printf '0.5,%.0s' $(seq 5000))1.0
  capture stderr -capture "$WORK/out/" -frames "$list" || fail "a long -frames list failed"
  [ "$(ls "$WORK/out")" = "$(printf 'frame_000015.png\nframe_000030.png')" ] || fail "frames: $(ls "$WORK/out" | head)"
  [ "$(grep -c "written to" "$WORK/stderr")" = 2 ] || fail "$(grep -c "written to" "$WORK/stderr") frames written for 2"
  # A long -start catch-up notices SIGTERM: a song of 128 s, brought forward
  # to order 70 at 1000 frames a second.
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  (cd "$WORK/run" && exec env -u DISPLAY "$GRELBIT" -rootpath "$WORK/music;res;" -capture "$WORK/late/" \
     -start 70:0 -fps 1000 2>"$WORK/stderr2") &
  pid=$!
  for _ in $(seq 600); do grep -q "capture: .* frames per second into" "$WORK/stderr2" 2>/dev/null && break; sleep 0.05; done
  kill -TERM $pid
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then kill -KILL $pid; fail "the catch-up still ran 10 s after SIGTERM"; fi
  wait $pid
  status=$?
  [ "$status" = 143 ] || fail "exit status $status after SIGTERM in the catch-up"
  grep -q "interrupted" "$WORK/stderr2" || fail "no interruption reported"
  ;;
display-lost)
  # The X server goes away during a capture in a window: the window system's
  # library ends the program there and then, and nothing unfinished may be
  # left (no work folder with a playable video without sound in it).
  command -v Xvfb >/dev/null && command -v ffmpeg >/dev/null ||
    { echo "SKIP (display-lost): Xvfb or ffmpeg is not installed (bash scripts/deps.sh --test)"; exit 77; }
  "$MAKE_MUSIC" "$WORK/music/filter.pfarc" 80 100 || fail "cannot make the test music"
  for display in $(seq 150 199); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
  done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
  server=$!
  trap 'kill -KILL $server 2>/dev/null; rm -rf "$WORK"' EXIT
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  (cd "$WORK/run" && exec env DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$GRELBIT" -rootpath "$WORK/music" \
     -capture "$WORK/out/lost.mp4" 2>"$WORK/stderr") &
  pid=$!
  for _ in $(seq 600); do grep -q "capture: frame" "$WORK/stderr" 2>/dev/null && break; sleep 0.05; done
  grep -q "capture: frame" "$WORK/stderr" || { cat "$WORK/stderr"; fail "the capture did not start"; }
  kill -KILL $server
  for _ in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill -KILL $pid; fail "the capture still ran 30 s after its display went away"; }
  wait $pid
  status=$?
  [ "$status" != 0 ] || fail "status 0 without a display"
  ! grep -q "written to" "$WORK/stderr" || fail "success reported without a display"
  [ -z "$(ls -A "$WORK/out")" ] || fail "left behind: $(ls -A "$WORK/out") $(ls "$WORK/out"/* 2>/dev/null)"
  pgrep -f "$WORK/out" >/dev/null && fail "an encoder still runs"
  echo "status $status, nothing left"
  ;;
damaged-archive)
  # A res.vtl in the current folder that cannot be used is named with its
  # reason (the show's own data beside the program still plays). Each case:
  # how the archive is made | the words.
  mkdir -p "$WORK/here"
  while IFS='|' read -r make expect; do
    rm -rf "$WORK/here/res.vtl"
    (cd "$WORK/here" && eval "$make")
    (cd "$WORK/here" && exec env -u DISPLAY SDL_AUDIODRIVER=dummy "$GRELBIT" -frames 0.5 -capture "$WORK/shots/" \
       2>"$WORK/stderr") || fail "the show did not run beside a res.vtl that $expect"
    grep -qx "grelbit: the data archive 'res.vtl' $expect" "$WORK/stderr" ||
      fail "no line saying that res.vtl $expect"
    [ "$(grep -c "data archive" "$WORK/stderr")" = 1 ] || fail "not one line for res.vtl that $expect"
  done <<CASES
: >res.vtl|is empty: no file is read from it
printf abc >res.vtl|is shorter than an archive's 32-byte header: no file is read from it
printf 'DAMAGED!%.0s' \$(seq 100) >res.vtl|is no archive (wrong magic or version): no file is read from it
head -c 100 "$(dirname "$GRELBIT")/res.vtl" >res.vtl|is cut short: its directory lies beyond its end: no file is read from it
head -c 1900000 "$(dirname "$GRELBIT")/res.vtl" >res.vtl|is cut short or damaged: [1-9][0-9]* of its [0-9]* entries lies* beyond its 1900000 bytes: th.* not found
mkdir res.vtl|is a folder, not a file: no file is read from it
CASES
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
