#!/bin/bash
# scenegen refuses a description it cannot build, naming the line and the
# reason, and writes no scene:
#   scenegen_bad_description.sh SCENEGEN
set -u
SCENEGEN=$1
WORK=$(mktemp -d /tmp/grelbit-scenegen-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
scene="scene x.3ds segment 0 10"
gate="tunnel G material M radius 5 count 3 period 10 spinning 1 depth 1"
status=0
# second line of the description | what the error must say
while IFS='|' read -r line reason; do
  printf '%s\n%s\n' "$scene" "$line" >"$WORK/bad.txt"
  if "$SCENEGEN" --assets "$WORK/bad.txt" --out "$WORK" 2>"$WORK/err"; then
    echo "FAIL: accepted: $line"; status=1
  elif ! grep -qF "line 2: $reason" "$WORK/err"; then
    echo "FAIL: for '$line' said: $(cat "$WORK/err"), not: line 2: $reason"; status=1
  elif [ -e "$WORK/x.3ds" ]; then
    echo "FAIL: wrote x.3ds for: $line"; status=1
  fi
done <<CASES
$gate outer 2 inner 1 sides 0|'sides' must be 1..999
$gate outer 2 inner 1 mouth 0.5 sides 8|the gate needs 0 < inner <= mouth < outer
$gate outer 2 inner 1 mouth 2 sides 8|the gate needs 0 < inner <= mouth < outer
$gate outer 2 inner 0 sides 8|the gate needs 0 < inner <= mouth < outer
$gate outer 2 inner 1 mouth wide sides 8|'mouth' needs a number
CASES
[ $status -eq 0 ] && echo PASS
exit $status
