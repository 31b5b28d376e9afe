#!/bin/bash
# Tests of the Windows release under Wine, headless:
#   wine_tests.sh ZIP NATIVE_BUILD
# ZIP is build-win/grelbit-<version>-win64.zip; NATIVE_BUILD the Linux build
# whose show/grelbit the Windows frames and sound are compared with.
#
# One Xvfb serves every case; Wine's OpenGL there is Mesa's llvmpipe, the
# same renderer as the Linux build's, so frames may differ only where the two
# compilers round differently. Wine here has no sound device: the show plays
# into SDL's dummy driver. Every wait polls for what it expects up to a
# deadline, so a busy machine only makes a case slower.
#
# Prints "ok CASE" or "FAIL CASE: reason" per case and ends with the line
# "N passed, N failed"; exits 1 when a case failed, 77 when Wine is missing.
set -u
ZIP=$(realpath "$1")
NATIVE=$(realpath "$2")
HERE=$(cd "$(dirname "$0")" && pwd)
HOST=x86_64-w64-mingw32

for tool in wine Xvfb xdotool xwininfo convert compare sox unzip wrestool "$HOST-objdump"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (bash scripts/deps.sh --windows)"; exit 77; }
done

WORK=$(mktemp -d /tmp/grelbit-wine-XXXXXX)
XVFB_PID=
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

# Wine keeps its prefix between runs: making one takes most of a minute.
export WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/grelbit/wine-prefix
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" SDL_AUDIODRIVER=dummy
# Wine maps Unix file names through the locale's character set: names outside
# ASCII need a UTF-8 one, whatever the caller's environment says.
export LC_ALL=C.UTF-8
mkdir -p "$WINEPREFIX"

# An X server of the tests' own.
start_display() {
  for display in $(seq 90 130); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1024x768x24 -noreset -nolisten tcp 2>/dev/null &
    XVFB_PID=$!
    export DISPLAY=":$display"
    break
  done
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
start_display
wineboot -i >/dev/null 2>&1

PASSED=0 FAILED=0
ok() { echo "ok $1"; PASSED=$((PASSED + 1)); }
bad() { echo "FAIL $1: $2"; FAILED=$((FAILED + 1)); }

unzip -q "$ZIP" -d "$WORK/unzipped"
NAME=$(basename "$ZIP" .zip)
DIST="$WORK/unzipped/$NAME"
LINUX_SHOW="$NATIVE/show/grelbit"

# A Windows path for a Unix one (Wine maps the root to Z:).
winpath() { winepath -w "$1" 2>/dev/null; }

# --- The zip ------------------------------------------------------------------
expected="$NAME/
$NAME/LICENSE.txt
$NAME/README.txt
$NAME/grelbit.exe
$NAME/res.vtl
$NAME/tools/
$NAME/tools/inspect3ds.exe
$NAME/tools/pfarc.exe
$NAME/tools/xdatool.exe"
listed=$(unzip -Z1 "$ZIP" | sort)
if [ "$listed" = "$(sort <<<"$expected")" ]; then ok zip-contents
else bad zip-contents "holds: $(tr '\n' ' ' <<<"$listed")"; fi

if ! grep -qv $'\r$' "$DIST/README.txt" && ! grep -q '@' "$DIST/README.txt"; then ok readme-crlf
else bad readme-crlf "README.txt lacks CRLF line ends or still holds a placeholder"; fi

# --- Only Windows' own DLLs -----------------------------------------------------
# The list README.txt names; every program imports a part of it. Wine's own
# prefix holds DLLs that Windows does not ship (zlib1.dll among them), so a
# program importing one would still run here: the import tables are read.
allowed="ADVAPI32.dll GDI32.dll GLU32.dll IMM32.dll KERNEL32.dll msvcrt.dll ole32.dll OLEAUT32.dll
OPENGL32.dll SETUPAPI.dll SHELL32.dll USER32.dll VERSION.dll WINMM.dll"
strays=""
for exe in "$DIST/grelbit.exe" "$DIST"/tools/*.exe; do
  for dll in $("$HOST-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p'); do
    grep -qiw -- "$dll" <<<"$allowed" || strays+=" $(basename "$exe"):$dll"
    grep -qi -- "$dll" "$DIST/README.txt" || strays+=" $(basename "$exe"):$dll(not in README.txt)"
  done
done
if [ -z "$strays" ]; then ok dll-imports; else bad dll-imports "outside the list:$strays"; fi

# --- Resources ------------------------------------------------------------------
resources=$(wrestool -l "$DIST/grelbit.exe" 2>/dev/null)
missing=""
for want in "--type=14 --name=106" "--type=5 --name=101" "--type=5 --name=108" "--type=2 --name=104" \
            "--type=2 --name=107" "--type=16" "--type=24"; do
  grep -q -- "$want" <<<"$resources" || missing+=" [$want]"
done
if [ -z "$missing" ]; then ok resources; else bad resources "missing:$missing"; fi

# --- Console output (the tools' own is held against Linux in tools_wine.sh) -------
linux=$("$LINUX_SHOW" --version 2>&1)
out=$(cd "$WORK" && timeout 120 wine "$DIST/grelbit.exe" --version 2>&1 | tr -d '\r')
if [ -n "$linux" ] && [ "$out" = "$linux" ]; then ok version; else bad version "printed '$out', Linux '$linux'"; fi
out=$(cd "$WORK" && timeout 120 wine "$DIST/grelbit.exe" --help 2>&1 | tr -d '\r')
if grep -q -- "-rootpath" <<<"$out" && grep -q -- "-nofs" <<<"$out"; then ok help
else bad help "printed: $out"; fi
# Where what they print cannot be written: status 1 and one line saying so.
unwritten=""
for option in --help --version; do
  for to in full closed; do
    if [ "$to" = full ]; then
      reason="No space left on device"
      (cd "$WORK" && timeout 120 wine "$DIST/grelbit.exe" $option >/dev/full 2>"$WORK/unwritten.err")
    else
      reason="Bad file descriptor"
      (cd "$WORK" && timeout 120 wine "$DIST/grelbit.exe" $option >&- 2>"$WORK/unwritten.err")
    fi
    status=$?
    line=$(tr -d '\r' <"$WORK/unwritten.err" | grep '^grelbit: ')
    [ "$status" = 1 ] && [ "$line" = "grelbit: cannot write the output: $reason" ] ||
      unwritten+=" [$option to $to: status $status, '$line']"
  done
done
if [ -z "$unwritten" ]; then ok unwritable-output; else bad unwritable-output "$unwritten"; fi

# --- Frames against the Linux build ---------------------------------------------
# Two 2D overlays (the logo, the pictures), a wire grid, the three scenes.
CUES=2:0,38:0,24:0,12:0,21:32,40:0
(cd "$WORK" && env -u DISPLAY SDL_AUDIODRIVER=dummy "$LINUX_SHOW" -frames "$CUES" -capture "$WORK/linux" \
   >/dev/null 2>"$WORK/linux.stderr")
(cd "$WORK" && timeout 1200 wine "$DIST/grelbit.exe" -frames "$CUES" -capture "$(winpath "$WORK/windows")" \
   >/dev/null 2>"$WORK/windows.stderr")
status=$?
linux_frames=$(cd "$WORK/linux" 2>/dev/null && ls frame_*.png 2>/dev/null | tr '\n' ' ')
windows_frames=$(cd "$WORK/windows" 2>/dev/null && ls frame_*.png 2>/dev/null | tr '\n' ' ')
if [ "$status" -ne 0 ]; then
  bad frames "grelbit.exe exited with $status: $(tail -3 "$WORK/windows.stderr" | tr '\r\n' '  ')"
elif [ -z "$linux_frames" ] || [ "$linux_frames" != "$windows_frames" ]; then
  bad frames "frames differ in number: Linux [$linux_frames], Windows [$windows_frames]"
else
  worst=0 report=""
  for frame in $linux_frames; do
    # Pixels farther apart than 3% of the colour range.
    differing=$(compare -metric AE -fuzz 3% "$WORK/linux/$frame" "$WORK/windows/$frame" null: 2>&1 | cut -d' ' -f1)
    differing=${differing%.*}
    report+=" $frame:$differing"
    [ "${differing:-999999}" -gt "$worst" ] && worst=${differing:-999999}
  done
  echo "  frames: pixels differing by more than 3% (of 307200):$report"
  # At most 1% of the pixels.
  if [ "$worst" -le 3072 ]; then ok frames; else bad frames "up to $worst pixels differ:$report"; fi
fi

# --- Sound against the Linux build ----------------------------------------------
# The whole show at 2 frames per second: little to draw, all of the music.
(cd "$WORK" && env -u DISPLAY "$LINUX_SHOW" -fps 2 -capture "$WORK/linux-wav/" >/dev/null 2>&1)
(cd "$WORK" && timeout 1800 wine "$DIST/grelbit.exe" -fps 2 -capture "$(winpath "$WORK/windows-wav")\\" \
   >/dev/null 2>"$WORK/windows-wav.stderr")
a="$WORK/linux-wav/audio.wav" b="$WORK/windows-wav/audio.wav"
if [ ! -s "$a" ] || [ ! -s "$b" ]; then
  bad wav "no audio.wav (Windows: $(tail -2 "$WORK/windows-wav.stderr" | tr '\r\n' '  '))"
elif [ "$(soxi -s "$a")" != "$(soxi -s "$b")" ]; then
  bad wav "lengths differ: $(soxi -s "$a") and $(soxi -s "$b") samples"
else
  # The largest sample of the difference, in 16-bit steps.
  peak=$(sox -m -v 1 "$a" -v -1 "$b" -n stat 2>&1 | awk '/Maximum amplitude/ { max = $3 } /Minimum amplitude/ { min = -$3 }
           END { m = max > min ? max : min; printf "%d", m * 32768 + 0.5 }')
  if [ "$peak" -le 1 ]; then ok wav; else bad wav "samples differ by up to $peak steps"; fi
fi

# --- A video through ffmpeg.exe on the PATH --------------------------------------
# A stand-in encoder (fake_ffmpeg.c) counts the frame bytes it is fed and
# notes what it muxed; the names hold spaces and letters outside ASCII.
mkdir -p "$WORK/fake bin" "$WORK/Vidéo ü"
"$HOST-gcc-posix" -O2 -Wall -o "$WORK/fake bin/ffmpeg.exe" "$HERE/fake_ffmpeg.c" -lshell32
(cd "$WORK" && WINEPATH="$(winpath "$WORK/fake bin")" timeout 1800 wine "$DIST/grelbit.exe" -fps 1 \
   -capture "$(winpath "$WORK/Vidéo ü")\\show.mp4" >/dev/null 2>"$WORK/video.stderr")
status=$?
frames=$(tr '\r' '\n' <"$WORK/video.stderr" | sed -n 's/^grelbit: capture: \([0-9]*\) frames, .*/\1/p' | tail -1)
result=$(cat "$WORK/Vidéo ü/show.mp4" 2>/dev/null)
left=$(ls "$WORK/Vidéo ü" | tr '\n' ' ')
if [ "$status" -ne 0 ]; then
  bad video "exit $status: $(tr '\r' '\n' <"$WORK/video.stderr" | tail -3 | tr '\n' ' ')"
elif [ -z "$frames" ] || ! grep -q "^muxed frames $((frames * 640 * 480 * 3)) audio [1-9]" <<<"$result"; then
  bad video "the encoder got '$result' for $frames frames"
elif [ "$left" != "show.mp4 " ]; then
  bad video "left in the folder: $left"
else
  ok video
fi

# A device name as the video (NUL.mp4 is the NUL device in any folder): refused
# before anything is drawn, with what it is.
(cd "$WORK" && WINEPATH="$(winpath "$WORK/fake bin")" timeout 600 wine "$DIST/grelbit.exe" -capture NUL.mp4 \
   >/dev/null 2>"$WORK/nul.stderr")
status=$?
if [ "$status" -eq 1 ] && tr -d '\r' <"$WORK/nul.stderr" | grep -q "capture failed: cannot write 'NUL.mp4': it is a device" &&
   ! grep -q "capture: frame" "$WORK/nul.stderr"; then
  ok video-device
else
  bad video-device "exit $status: $(tr '\r\n' '  ' <"$WORK/nul.stderr" | tail -c 300)"
fi

# -msaa 8 where the driver has 4 samples at most (Wine's llvmpipe): the nearest
# level it has, as on Linux, not none; paths in messages with '\'.
(cd "$WORK" && timeout 600 wine "$DIST/grelbit.exe" -msaa 8 -size 800x600 -frames 1.0 -capture msaa \
   >/dev/null 2>"$WORK/msaa.stderr")
status=$?
if [ "$status" -eq 0 ] && tr -d '\r' <"$WORK/msaa.stderr" | grep -q "^grelbit: -msaa 8: .* using [24] samples per pixel" &&
   tr -d '\r' <"$WORK/msaa.stderr" | grep -q "written to msaa\\\\frame_000030.png"; then
  ok msaa-fallback
else
  bad msaa-fallback "exit $status: $(tr '\r\n' '  ' <"$WORK/msaa.stderr" | tail -c 300)"
fi

# --- Started from elsewhere, in a deep folder named outside ASCII ----------------
# 120 CJK characters are 360 bytes of UTF-8 but 120 of Windows' characters:
# the folder is well inside the path limit, and its res.vtl must be found.
cjk() { local text= i; for i in $(seq "$1"); do text+=数; done; printf %s "$text"; }
deep="$WORK/Grüße Ünïcode/$(cjk 80)/$(cjk 40)"
far="$deep/$NAME"
mkdir -p "$deep" "$WORK/elsewhere"
cp -r "$DIST" "$far"
(cd "$WORK/elsewhere" && timeout 600 wine "$far/grelbit.exe" -frames 12:0 -capture "$(winpath "$WORK/elsewhere/out")" \
   >/dev/null 2>"$WORK/elsewhere.stderr")
status=$?
if [ "$status" -eq 0 ] && [ -n "$(ls "$WORK/elsewhere/out"/frame_*.png 2>/dev/null)" ] &&
   ! grep -q "cannot be searched" "$WORK/elsewhere.stderr"; then ok from-elsewhere
else bad from-elsewhere "exit $status: $(tail -3 "$WORK/elsewhere.stderr" | tr '\r\n' '  ')"; fi

# The program alone, without its data: one line says so, naming each place
# looked in the way Windows writes paths.
mkdir -p "$WORK/alone"
cp "$DIST/grelbit.exe" "$WORK/alone/"
(cd "$WORK/alone" && timeout 600 wine "$WORK/alone/grelbit.exe" -frames 12:0 -capture "$(winpath "$WORK/alone/out")" \
   >/dev/null 2>"$WORK/alone.stderr")
status=$?
alone=$(winpath "$WORK/alone")
said=$(tr -d '\r' <"$WORK/alone.stderr" | grep -F "the show's data is missing: there is no folder or archive (.vtl) named res, $alone\\res, $alone\\..\\share\\grelbit\\res. Put res.vtl beside the program")
looked=$(tr -d '\r' <"$WORK/alone.stderr" | grep -F "was looked for in: res, $alone\\res,")
if [ "$status" -eq 1 ] && [ -n "$said" ] && [ -n "$looked" ] && ! grep -q / <<<"$looked"; then
  ok no-data
else
  bad no-data "exit $status: $(tr '\r\n' '  ' <"$WORK/alone.stderr" | head -c 600)"
fi

# -rootpath with a drive letter, backslashes and ';': the data as the archive
# "Daten.vtl" of a folder named outside ASCII, the program's own res.vtl out of
# reach (the trailing ';' ends the search path).
mkdir -p "$WORK/Ordner ä"
cp "$DIST/res.vtl" "$WORK/Ordner ä/Daten.vtl"
mkdir -p "$WORK/bare"
cp "$DIST/grelbit.exe" "$WORK/bare/"
rootpath="$(winpath "$WORK/nowhere");$(winpath "$WORK/Ordner ä")\\Daten;"
(cd "$WORK/bare" && timeout 600 wine "$WORK/bare/grelbit.exe" -rootpath "$rootpath" -frames 12:0 \
   -capture "$(winpath "$WORK/bare/out")" >/dev/null 2>"$WORK/rootpath.stderr")
status=$?
if [ "$status" -eq 0 ] && [ -n "$(ls "$WORK/bare/out"/frame_*.png 2>/dev/null)" ]; then ok rootpath
else bad rootpath "-rootpath '$rootpath': exit $status: $(tail -3 "$WORK/rootpath.stderr" | tr '\r\n' '  ')"; fi

# --- The window and the report dialogs ------------------------------------------
"$HOST-gcc-posix" -O2 -Wall -o "$WORK/window_probe.exe" "$HERE/window_probe.c" -luser32
for case in window damaged-data bad-mode no-sound refused-option screen-sized; do
  if out=$(bash "$HERE/show_wine.sh" "$DIST" "$WORK/show-$case" "$case" "$WORK/window_probe.exe" 2>&1); then
    ok "show-$case"
    grep '^  ' <<<"$out"
  else
    bad "show-$case" "$(sed 's/^/    /' <<<"$out")"
  fi
done

# --- When something around the show goes wrong -------------------------------------
# A res.vtl that another program holds, and a capture whose encoder hangs.
mkdir -p "$WORK/helpers/bin"
"$HOST-gcc-posix" -O2 -Wall -o "$WORK/helpers/lock_file.exe" "$HERE/lock_file.c" -lshell32
"$HOST-gcc-posix" -O2 -Wall -o "$WORK/helpers/window_owner.exe" "$HERE/window_owner.c" -luser32
cp "$WORK/fake bin/ffmpeg.exe" "$WORK/helpers/bin/"
[ -x "$NATIVE/tests/e2e/close_window" ] && cp "$NATIVE/tests/e2e/close_window" "$WORK/helpers/"
for case in locked-data stalled-escape stalled-close stalled-taskkill; do
  out=$(bash "$HERE/faults_wine.sh" "$DIST" "$WORK/faults-$case" "$case" "$WORK/helpers" 2>&1)
  status=$?
  if [ "$status" -eq 0 ]; then
    ok "$case"
    grep '^  ' <<<"$out"
  elif [ "$status" -eq 77 ]; then
    echo "$out"
  else
    bad "$case" "$(sed 's/^/    /' <<<"$out")"
  fi
done

# --- The tools --------------------------------------------------------------------
if [ -f "$HERE/tools_wine.sh" ]; then
  mkdir -p "$WORK/tools"
  out=$(bash "$HERE/tools_wine.sh" "$DIST/tools" "$NATIVE" 2>&1)
  status=$?
  echo "$out" | sed 's/^/  /'
  if [ "$status" -eq 0 ]; then ok tools; elif [ "$status" -eq 77 ]; then echo "skip tools"; else bad tools "see above"; fi
fi

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
