#!/bin/bash
# A capture of the show to video, its stretches drawn by many processes, here
# or on other machines, through GNU parallel; the parts joined as the show's
# own -jobs joins them (the picture without encoding it again, the sound laid
# end to end and encoded once).
#
#   scripts/render_farm.sh [-j SLOTS] [-n PARTS] [-S SSHLOGINS] [-g GRELBIT] -o OUT.mp4 [-- OPTION...]
#
#   -j SLOTS      parts drawn at once on each machine (default: GNU parallel's
#                 choice, one a core; a part keeps about four cores busy, so
#                 a quarter of the cores is a good value)
#   -n PARTS      stretches the show is cut into (default 4 x SLOTS, or 16)
#   -S SSHLOGINS  machines to draw on, as parallel's --sshlogin takes them
#                 ("host1,4/host2,:" -- ':' is this machine); each needs this
#                 checkout, built, at the same path, and ffmpeg; the parts
#                 come back by ssh (parallel's --return)
#   -g GRELBIT    the show (default build/show/grelbit of this checkout)
#   -o OUT        the video (.mp4, .m4v, .mov, .mkv, .webm or .avi)
#   OPTION...     the show's own options for every part: -size, -fps, -msaa,
#                 -start, -end, -rootpath ...
#
# Runs in the current folder (the show's folder for its data: GRELBIT finds
# res.vtl beside itself). OUT appears only when every part is drawn and the
# join succeeded; a failing part stops the others (parallel's --halt) and
# nothing is left behind. Needs GNU parallel and ffmpeg.
set -euo pipefail
usage() { sed -n '2,27s/^# \{0,1\}//p' "$0"; }
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)

# One part, as parallel runs it: its progress lines are left out (parallel
# shows its own), the rest of its stderr passed on.
if [ "${1:-}" = --part ]; then
  shift
  rundir=$1 grelbit=$2 file=$3
  shift 3
  mkdir -p "$(dirname "$file")"
  cd "$rundir"
  "$grelbit" "$@" -capture "$file" -part 2>&1 >/dev/null | sed -u '/^grelbit: capture: part frames done /d' >&2
  exit 0
fi

SLOTS="" PARTS="" LOGINS="" GRELBIT=$ROOT/build/show/grelbit OUT=""
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    -j) SLOTS=${2:?-j needs a number}; shift 2 ;;
    -n) PARTS=${2:?-n needs a number}; shift 2 ;;
    -S) LOGINS=${2:?-S needs machines}; shift 2 ;;
    -g) GRELBIT=${2:?-g needs the show}; shift 2 ;;
    -o) OUT=${2:?-o needs a file}; shift 2 ;;
    --) shift; break ;;
    *) usage >&2; exit 2 ;;
  esac
done
[ -n "$OUT" ] || { usage >&2; exit 2; }
command -v parallel >/dev/null || { echo "render_farm: GNU parallel is not installed" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "render_farm: ffmpeg is not installed" >&2; exit 1; }
case $GRELBIT in /*) ;; *) GRELBIT=$(cd "$(dirname "$GRELBIT")" && pwd)/$(basename "$GRELBIT") ;; esac
case $OUT in /*) ;; *) OUT=$(pwd)/$OUT ;; esac
[ -x "$GRELBIT" ] || { echo "render_farm: no show at $GRELBIT (build it first)" >&2; exit 1; }
if [ -z "$PARTS" ]; then
  PARTS=16
  [ -n "$SLOTS" ] && PARTS=$((4 * SLOTS))
fi

ext=.${OUT##*.}
[ "$ext" = ".$OUT" ] && ext=""
case $ext in .mp4 | .m4v | .mov | .mkv | "") part_ext=.mp4 ;; *) part_ext=$ext ;; esac

WORK=$(mktemp -d "$OUT.parts-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# The stretches, as the show cuts them: "part K FROM TO FRAMES".
"$GRELBIT" "$@" -capture "$OUT" -jobs "$PARTS" -plan >"$WORK/plan"

# Every part gets the options but for -start and -end: its own instead.
shared=()
while [ $# -gt 0 ]; do
  case ${1,,} in
    -start | /start | -end | /end) shift 2 || shift ;;
    *) shared+=("$1"); shift ;;
  esac
done
set -- "${shared[@]}"
: >"$WORK/commands"
fps=30
for ((i = 1; i <= $#; i++)); do
  case ${!i,,} in -fps | /fps) j=$((i + 1)); fps=${!j:-30} ;; esac
done
while read -r _ k from to frames; do
  file=$WORK/$(printf 'part_%02d' "$k")$part_ext
  args=(bash "$HERE/render_farm.sh" --part "$(pwd)" "$GRELBIT" "$file" "$@")
  [ "$from" = - ] || args+=(-start "$from")
  [ "$to" = - ] || args+=(-end "$to")
  printf '%s\t%s\n' "$file" "$(printf '%q ' "${args[@]}")" >>"$WORK/commands"
  # Each part lasts exactly its frames (the container's rounded duration
  # would shift the next part's times).
  printf "file '%s'\nduration %s\n" "$file" "$(awk -v n="$frames" -v fps="$fps" \
    'BEGIN { split(fps, f, "/"); printf "%.9f", n * (f[2] ? f[2] : 1) / f[1] }')" >>"$WORK/pictures.txt"
  echo "file '$file.wav'" >>"$WORK/sounds.txt"
done <"$WORK/plan"

options=(--colsep '\t' --halt now,fail=1)
[ -n "$SLOTS" ] && options+=(-j "$SLOTS")
[ -n "$LOGINS" ] && options+=(--sshlogin "$LOGINS" --return '{1}' --return '{1}.wav' --cleanup)
[ -t 2 ] && options+=(--bar)
echo "render_farm: $(wc -l <"$WORK/plan") parts${LOGINS:+ on $LOGINS}" >&2
began=$(date +%s.%N)
parallel "${options[@]}" '{=2 uq=}' <"$WORK/commands" ||
  { echo "render_farm: a part failed; nothing written" >&2; exit 1; }

# The sound of the parts end to end, as PCM (exact to the sample), then the
# pictures joined and the sound encoded once, as the show's own capture does.
ffmpeg -hide_banner -loglevel error -nostats -y -f concat -safe 0 -i "$WORK/sounds.txt" -c copy "$WORK/sound.wav"
audio=()
case $ext in .mp4 | .mov | .m4v) audio=(-c:a aac -b:a 192k -ar 48000 -movflags +faststart) ;; esac
ffmpeg -hide_banner -loglevel error -nostats -y -f concat -safe 0 -i "$WORK/pictures.txt" -i "$WORK/sound.wav" \
  -map 0:v -map 1:a -c:v copy "${audio[@]}" "$WORK/joined$ext"
mv -f "$WORK/joined$ext" "$OUT"
echo "render_farm: written to $OUT in $(echo "$(date +%s.%N) - $began" | bc) s" >&2
