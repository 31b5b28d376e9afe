#!/bin/bash
# The installed tree end to end:
#   install_e2e.sh BUILD_DIR SOURCE_DIR
# installs BUILD_DIR into a DESTDIR with the prefix /usr, checks the layout,
# starts the installed show from / (it must find its data as
# ../share/grelbit/res.vtl from its own folder) and holds one frame against
# the build tree's, then builds both examples against the installed tree with
# its CMake package and with pkg-config and runs them on the installed data.
set -u
BUILD=$1 SOURCE=$2
WORK=$(mktemp -d /tmp/grelbit-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
for tool in cmake pkg-config c++ cmp; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed (bash scripts/deps.sh --test)"; exit 77; }
done

ROOT=$WORK/root
DESTDIR=$ROOT cmake --install "$BUILD" --prefix /usr >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; fail "cmake --install failed"; }
PREFIX=$ROOT/usr

# --- Layout -------------------------------------------------------------------
expected=(
  bin/grelbit bin/xdatool bin/pfarc bin/inspect3ds
  share/grelbit/res.vtl share/applications/grelbit.desktop share/metainfo/net.vantorel.grelbit.metainfo.xml
  share/man/man6/grelbit.6.gz share/man/man1/xdatool.1.gz share/man/man1/pfarc.1.gz share/man/man1/inspect3ds.1.gz
  share/doc/grelbit/README.md share/doc/grelbit/LICENSE share/doc/grelbit/changelog.gz share/doc/grelbit/copyright
  include/grelbit/vfs/xfile.h include/grelbit/scene3ds/scene_library.h
)
for side in 16 24 32 48 64 128 256; do expected+=(share/icons/hicolor/${side}x${side}/apps/grelbit.png); done
for file in "${expected[@]}"; do [ -s "$PREFIX/$file" ] || fail "$file is not installed"; done
for tool in soundtrack texturegen scenegen; do [ ! -e "$PREFIX/bin/$tool" ] || fail "$tool is installed"; done
for program in grelbit xdatool pfarc inspect3ds; do [ -x "$PREFIX/bin/$program" ] || fail "bin/$program is not executable"; done
cmp -s "$PREFIX/share/grelbit/res.vtl" "$BUILD/show/res.vtl" || fail "the installed res.vtl is not the build's"
"$PREFIX/bin/xdatool" verify "$PREFIX/share/grelbit/res.vtl" "$BUILD/show/res" >/dev/null ||
  fail "the installed res.vtl does not hold the show's res/"
for page in "$PREFIX"/share/man/man*/*.gz; do
  gzip -t "$page" || fail "$page is not gzip"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$PREFIX/share/applications/grelbit.desktop" || fail "the desktop entry is not valid"
fi

# Every installed header compiles by itself, with only the installed folder
# on the include path: none leans on a header that was not installed.
for header in $(cd "$PREFIX/include/grelbit" && find . -name '*.h' | sort); do
  echo "#include \"${header#./}\"" | c++ -std=c++17 -fsyntax-only -Wall -Wextra -Werror -I "$PREFIX/include/grelbit" \
    -x c++ - || fail "$header does not compile by itself"
done

# --- The installed show, started from / ---------------------------------------
# The frame's position shows the logo with its textures; every effect has
# loaded its textures, scenes and the music before the first frame.
POSITION=1:32
run_show() {  # run_show PROGRAM OUT
  mkdir -p "$2"
  (cd / && exec env -u DISPLAY SDL_AUDIODRIVER=dummy "$1" -frames $POSITION -capture "$2/" 2>"$2.stderr")
}
run_show "$PREFIX/bin/grelbit" "$WORK/installed" || { cat "$WORK/installed.stderr"; fail "the installed show did not run"; }
run_show "$BUILD/show/grelbit" "$WORK/built" || { cat "$WORK/built.stderr"; fail "the build tree's show did not run"; }
grep -Eq "no music|not found|could not|cannot" "$WORK/installed.stderr" &&
  { cat "$WORK/installed.stderr"; fail "the installed show misses data"; }
installed=$(ls "$WORK/installed"/*.png 2>/dev/null) built=$(ls "$WORK/built"/*.png 2>/dev/null)
[ -n "$installed" ] && [ "$(echo "$installed" | wc -l)" = 1 ] || fail "the installed show wrote no frame, or more than one"
[ "$(basename "$installed")" = "$(basename "$built")" ] || fail "frames $(basename "$installed") and $(basename "$built")"
cmp "$installed" "$built" || fail "the installed show's frame differs from the build tree's"

# --- The examples against the installed tree ----------------------------------
cmake -S "$SOURCE/examples" -B "$WORK/examples" -DCMAKE_PREFIX_PATH="$PREFIX" >"$WORK/examples.log" 2>&1 &&
  cmake --build "$WORK/examples" >>"$WORK/examples.log" 2>&1 || { cat "$WORK/examples.log"; fail "the examples do not build with find_package"; }
pc_dir=$(dirname "$(find "$PREFIX" -name grelbit-vfs.pc)")
for example in list_archive:grelbit-vfs scene_tracks:grelbit-scene3ds; do
  name=${example%%:*} module=${example#*:}
  flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs "$module") || fail "pkg-config knows no $module"
  c++ -std=c++17 -o "$WORK/$name-pc" "$SOURCE/examples/$name.cpp" $flags || fail "$name does not build with pkg-config"
done
# find_package refuses a version the package is not and a component it lacks.
mkdir -p "$WORK/refused"
for wanted in "9.0 CONFIG REQUIRED COMPONENTS vfs" "CONFIG REQUIRED COMPONENTS vfs textures"; do
  printf 'cmake_minimum_required(VERSION 3.18)\nproject(p CXX)\nfind_package(Grelbit %s)\n' "$wanted" \
    >"$WORK/refused/CMakeLists.txt"
  rm -rf "$WORK/refused/build"
  cmake -S "$WORK/refused" -B "$WORK/refused/build" -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null 2>&1 &&
    fail "find_package(Grelbit $wanted) succeeded"
done

# list_archive extracts exactly the show's res/ from the installed archive.
for build in "$WORK/examples/list_archive" "$WORK/list_archive-pc"; do
  rm -rf "$WORK/extracted"
  "$build" "$PREFIX/share/grelbit/res.vtl" "$WORK/extracted" >"$WORK/listing" || fail "$build failed"
  diff -r "$WORK/extracted" "$BUILD/show/res" || fail "$build did not extract the show's res/"
  grep -q "^styar.3ds  [0-9]* bytes$" "$WORK/listing" || fail "$build does not list styar.3ds"
done
# scene_tracks prints the scene's meshes and nine positions of its first node;
# both builds print the same.
"$WORK/examples/scene_tracks" "$WORK/extracted/styar.3ds" >"$WORK/tracks" || fail "scene_tracks failed"
"$WORK/scene_tracks-pc" "$WORK/extracted/styar.3ds" >"$WORK/tracks-pc" || fail "scene_tracks (pkg-config) failed"
cmp -s "$WORK/tracks" "$WORK/tracks-pc" || fail "the two builds of scene_tracks disagree"
grep -q "^mesh .*: [1-9][0-9]* vertices, [1-9][0-9]* faces$" "$WORK/tracks" || fail "no mesh printed"
[ "$(grep -c '^  frame .* position ' "$WORK/tracks")" = 9 ] || { cat "$WORK/tracks"; fail "not nine positions"; }
echo "PASS"
