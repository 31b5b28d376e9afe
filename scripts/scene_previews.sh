#!/bin/bash
# Renders frames of the show's three scene effects at music positions and
# puts them on one contact sheet, labelled order:row.
#   bash scripts/scene_previews.sh [BUILD_DIR] [OUT.jpg]
# Defaults: build, docs/scenes.jpg (the extension chooses the format). Needs the show built (targets grelbit and
# show_data), ImageMagick, and a display or nothing at all: without DISPLAY
# the show renders offscreen.
set -eu
BUILD=${1:-build}
OUT=${2:-docs/scenes.jpg}
SHOW=$(cd "$BUILD/show" && pwd)
WORK=$(mktemp -d /tmp/grelbit-previews-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The polyhedron (order 10 on), the camera flight (16 on; in fog from 26),
# the picture-textured group (36 on; flying away at 48).
POSITIONS="10:16 12:0 14:16 15:40 16:16 19:0 27:0 31:0 36:16 40:0 45:0 48:20"

(cd "$SHOW" && env -u DISPLAY SDL_AUDIODRIVER=dummy ./grelbit -frames "$(echo $POSITIONS | tr ' ' ',')" \
   -capture "$WORK/" 2>"$WORK/log") || { tail -5 "$WORK/log"; exit 1; }

# Labels need a font ImageMagick knows; without one the sheet goes unlabelled.
font=()
convert -list font | grep -q "Font: DejaVu-Sans$" && font=(-font DejaVu-Sans)
tiles=()
for position in $POSITIONS; do
  order=${position%:*} row=${position#*:}
  file=$(tr '\r' '\n' <"$WORK/log" |
    sed -n "s/^capture: frame [0-9]* ([0-9.]* s, order $order row $row) written to \(.*\)$/\1/p" | head -1)
  [ -n "$file" ] || { echo "no frame written for $position" >&2; exit 1; }
  [ ${#font[@]} -gt 0 ] && tiles+=(-label "$position")
  tiles+=("$file")
done
mkdir -p "$(dirname "$OUT")"
montage "${font[@]}" "${tiles[@]}" -tile 4x3 -geometry 288x216+4+4 -background '#202020' \
  -fill white -pointsize 13 -quality 90 "$OUT"
echo "scene previews written to $OUT"
