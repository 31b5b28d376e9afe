#!/bin/sh
# The texture painter as a person runs it: it makes its output folder, names
# the line and the reason of a bad asset entry, and speaks plainly about
# files it cannot read and arguments it does not know; likewise for the
# Windows resource pictures.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Expects exit status $1 and a line of stderr matching $2 from the rest.
expect() {
  status=$1
  pattern=$2
  shift 2
  set +e
  "$tool" "$@" 2>"$work/err" >/dev/null
  got=$?
  set -e
  if [ "$got" -ne "$status" ] || ! grep -q -- "$pattern" "$work/err"; then
    echo "texturegen $*: exit $got (wanted $status), stderr:"; cat "$work/err"; exit 1
  fi
}

printf '# two small textures\ndot.png glow 16 16 rgba\n\ntile.png marble 16 16 rgb\n' > "$work/good.txt"
"$tool" --assets "$work/good.txt" --out "$work/new/deeper"
test -s "$work/new/deeper/dot.png"
test -s "$work/new/deeper/tile.png"

printf 'dot.png glow 16 16 rgba\ncmyk.png glow 16 16 cmyk\n' > "$work/kind.txt"
expect 1 "^texturegen: $work/kind.txt:2: unknown kind 'cmyk'" --assets "$work/kind.txt" --out "$work/o"
printf 'a.png clouds 16 16 rgb\n' > "$work/painter.txt"
expect 1 "^texturegen: $work/painter.txt:1: unknown painter 'clouds'" --assets "$work/painter.txt" --out "$work/o"
printf '# header\nwide.png glow 32 16 rgba\n' > "$work/size.txt"
expect 1 "^texturegen: $work/size.txt:2: the painter 'glow' paints 32 x 32, not 32 x 16" \
  --assets "$work/size.txt" --out "$work/o"
printf 'short.png glow 16\n' > "$work/fields.txt"
expect 1 "^texturegen: $work/fields.txt:1: expected <file> <painter>" --assets "$work/fields.txt" --out "$work/o"
printf 'huge.png glow 5000 5000 rgba\n' > "$work/huge.txt"
expect 1 "^texturegen: $work/huge.txt:1: width and height must be 1 to 4096" --assets "$work/huge.txt" --out "$work/o"
expect 1 "^texturegen: $work/missing.txt: No such file or directory" --assets "$work/missing.txt" --out "$work/o"
printf 'x' > "$work/file"
expect 1 "^texturegen: $work/file/sub: Not a directory" --assets "$work/good.txt" --out "$work/file/sub"

# The Windows resource pictures: the icon needs the title picture's entry.
printf 'vtl_logo.png logo 64 48 rgb VANTOREL GRELBIT\n' > "$work/logo.txt"
"$tool" --assets "$work/logo.txt" --windows-art "$work/art/deeper"
for file in grelbit.ico banner_critical.bmp banner_warning.bmp; do test -s "$work/art/deeper/$file"; done
expect 1 "^texturegen: $work/good.txt: no vtl_logo.png painted by 'logo'" --assets "$work/good.txt" --windows-art "$work/o"
expect 2 "^texturegen: --windows-art needs --assets" --windows-art "$work/o"
expect 2 "^texturegen: --windows-art goes without --out" --assets "$work/logo.txt" --windows-art "$work/o" --out "$work/o"

# The desktop icons: one PNG per size of an icon theme, each as wide and high
# as its folder says, in full colour (PNG colour type 2).
"$tool" --assets "$work/logo.txt" --icons "$work/icons"
for side in 16 24 32 48 64 128 256; do
  png="$work/icons/${side}x${side}/apps/grelbit.png"
  header=$(od -An -tx1 -j16 -N10 "$png" | tr -d ' \n')
  want=$(printf '%08x%08x0802' "$side" "$side")
  [ "$header" = "$want" ] || { echo "$png: IHDR $header, wanted $want"; exit 1; }
done
[ "$(find "$work/icons" -type f | wc -l)" -eq 7 ] || { echo "icons: not 7 files"; find "$work/icons"; exit 1; }
expect 1 "^texturegen: $work/good.txt: no vtl_logo.png painted by 'logo'" --assets "$work/good.txt" --icons "$work/o"
expect 2 "^texturegen: --icons goes without" --assets "$work/logo.txt" --icons "$work/o" --windows-art "$work/o"

expect 2 "^texturegen: unknown argument --bogus" --bogus
expect 2 "^usage: texturegen" --bogus
expect 2 "^texturegen: --out needs a value" --assets "$work/good.txt" --out
expect 2 "^texturegen: --assets and --out are both needed" --out "$work/o"
"$tool" --version | grep -q '^texturegen (Grelbit) [0-9]'
"$tool" --help | grep -q '^usage: texturegen'
echo "texturegen ok"
