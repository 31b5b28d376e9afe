#!/bin/bash
# A contact sheet of the show: single frames rendered by the show itself
# (its -frames output) at chosen music positions, in one PNG.
#
#   scripts/contact_sheet.sh [-c COLUMNS] [-s WIDTHxHEIGHT] [-r WIDTHxHEIGHT] OUT.png [POSITION...]
#
# POSITION is order:row ("12:16") or seconds ("5.5"), as the show's -frames
# option takes them. Without positions: one frame every order of the song,
# at row 16 (0.68 s into the order, when a flash on its row 0 has faded).
# Tiles are 160x120, 8 to a row, unless -s and -c say otherwise; frames are
# rendered at 640x480, or at the size -r gives (the show's -size, with its
# smoothed edges), and scaled to the tiles. OUT's extension chooses the
# format (the scene previews: -c 4 -s 480x360 -r 1440x1080 x.jpg).
# Builds the show and its data into build/ when build/show is missing.
# Needs ImageMagick; no display (the show renders offscreen).
set -eu
usage() { sed -n '2,15s/^# \{0,1\}//p' "$0"; }
COLUMNS=8 SIZE=160x120 RENDER=
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    -c) COLUMNS=${2:?-c needs a number}; shift 2 ;;
    -s) SIZE=${2:?-s needs WIDTHxHEIGHT}; shift 2 ;;
    -r) RENDER=${2:?-r needs WIDTHxHEIGHT}; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { usage >&2; exit 2; }
OUT=$1
shift
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SHOW=$ROOT/build/show

if [ ! -x "$SHOW/grelbit" ] || [ ! -d "$SHOW/res" ]; then
  cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" -j2 --target grelbit show_data
fi

if [ $# -eq 0 ]; then
  orders=57
  figures=$ROOT/build/tools/soundtrack/soundtrack
  if [ -x "$figures" ]; then
    orders=$("$figures" figures "$SHOW/res/filter.pfarc" 2>/dev/null | sed -n 's/^orders \([0-9]*\),.*/\1/p')
    orders=${orders:-57}
  fi
  set -- $(seq -f "%g:16" 0 $((orders - 1)))
fi

WORK=$(mktemp -d /tmp/grelbit-sheet-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
list=$(IFS=,; echo "$*")
# A position past the end of the song ends the run early: the frames reached
# are still written, and the sheet shows those.
render=()
[ -n "$RENDER" ] && render=(-size "$RENDER")
(cd "$SHOW" && env -u DISPLAY SDL_AUDIODRIVER=dummy ./grelbit -nofs "${render[@]}" -capture "$WORK/" -frames "$list" 2>"$WORK/log") ||
  echo "contact_sheet: the show ended before every position; the sheet shows the frames reached" >&2

# One tile per written frame, labelled with the position it shows.
args=()
font=$(fc-match -f '%{file}' sans 2>/dev/null || true)
while read -r order row file; do
  if [ -n "$font" ]; then args+=(-label "$order:$row"); fi
  args+=("$file")
done < <(tr '\r' '\n' <"$WORK/log" | sed -n 's/^grelbit: capture: frame [0-9]* ([0-9.]* s, order \([0-9]*\) row \([0-9]*\)) written to \(.*\)/\1 \2 \3/p' | sort -u -k3)
[ ${#args[@]} -gt 0 ] || { echo "contact_sheet: no frame was written" >&2; tail -5 "$WORK/log" >&2; exit 1; }
fontargs=()
[ -n "$font" ] && fontargs=(-font "$font" -pointsize 11 -fill '#d0d0d0')
mkdir -p "$(dirname "$OUT")"
montage "${fontargs[@]}" "${args[@]}" -tile "${COLUMNS}x" -geometry "$SIZE+3+3" -background '#202020' -depth 8 \
  -quality 90 "$OUT"
echo "contact_sheet: $OUT"
