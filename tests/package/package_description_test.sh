#!/bin/bash
# package_description_test.sh BUILD_DIR DESCRIPTION_TXT
# Packs BUILD_DIR into a .deb and compares the Description field with the
# summary line and the text of DESCRIPTION_TXT as Debian lays it out (each
# line indented by one space, an empty line written " .").
set -u
BUILD=$1 TEXT=$2
WORK=$(mktemp -d /tmp/grelbit-package-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$BUILD" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF -B "$WORK/out") >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log"; fail "cpack failed"; }
deb=$(ls "$WORK"/out/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no .deb was made"

summary=$(sed -n 's/^set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
[ -n "$summary" ] || fail "no summary in CPackConfig.cmake"
{
  echo "$summary"
  sed -e 's/^$/./' -e 's/^/ /' "$TEXT"
} >"$WORK/expected"
dpkg-deb -f "$deb" Description >"$WORK/actual"
diff -u "$WORK/expected" "$WORK/actual" || fail "the package's description differs from $TEXT"
grep -n '&[a-z]*;' "$WORK/actual" && fail "the description carries escaped characters"
echo "PASS: the package's description is $TEXT as written"
