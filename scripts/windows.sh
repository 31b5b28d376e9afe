#!/usr/bin/env bash
# Builds the show for Windows on this Debian machine, and with --test checks
# it under Wine:
#   build-win/grelbit-<version>-win64.zip   grelbit.exe, res.vtl, tools\*.exe,
#                                           README.txt and LICENSE.txt
#
# 1. installs the cross compiler, Wine and Xvfb (Debian packages);
# 2. cross-builds SDL2, libpng and libopenmpt as static libraries from
#    Debian's source packages, once, into a cache outside the clone
#    (scripts/windows_deps.sh; about 20 minutes the first time);
# 3. makes the show's data and the executable's art with a native build
#    (GRELBIT_NATIVE_BUILD, default build/), since only it can run our tools;
# 4. cross-builds grelbit.exe and the tools people use on their own files
#    (xdatool, pfarc, inspect3ds) into build-win/cross/, linked statically;
# 5. packs the zip.
#
#   scripts/windows.sh          build the zip
#   scripts/windows.sh --test   build it, then run tests/windows/wine_tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."

run_tests=0
if [[ "${1:-}" == "--test" ]]; then run_tests=1; fi
jobs=$(nproc)
native=${GRELBIT_NATIVE_BUILD:-build}
out=build-win
host=x86_64-w64-mingw32

scripts/deps.sh --windows
mapfile -t prefixes < <(scripts/windows_deps.sh)
prefix_list=$(IFS=';'; echo "${prefixes[*]}")

# The data and the art, from the native build (its own configuration is kept
# when it exists: the test command's build-test/ has tests on).
if [[ ! -f "$native/CMakeCache.txt" ]]; then
  cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRELBIT_TESTS=OFF -DGRELBIT_BENCH=OFF
fi
# The tests compare the Windows programs with the Linux ones, and close the
# show's window with the Linux helper the end-to-end tests use (a native
# build with tests has it).
native_targets=(show_data windows_art)
if ((run_tests)); then
  native_targets+=(grelbit xdatool pfarc inspect3ds)
  if cmake --build "$native" --target help 2>/dev/null | grep -qw close_window; then native_targets+=(close_window); fi
fi
cmake --build "$native" -j"$jobs" --target "${native_targets[@]}"
native=$(cd "$native" && pwd)

cmake -S . -B "$out/cross" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DGRELBIT_MINGW_PREFIXES="$prefix_list" -DGRELBIT_WINDOWS_ART_DIR="$native/resources" \
  -DCMAKE_BUILD_TYPE=Release -DGRELBIT_TESTS=OFF -DGRELBIT_BENCH=OFF >/dev/null
cmake --build "$out/cross" -j"$jobs"

version=$(sed -n 's/^project(Grelbit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=grelbit-$version-win64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/tools"
$host-strip -o "$stage/grelbit.exe" "$out/cross/show/grelbit.exe"
for tool in xdatool pfarc inspect3ds; do
  $host-strip -o "$stage/tools/$tool.exe" "$out/cross/tools/$tool/$tool.exe"
done
cp "$native/show/res.vtl" "$stage/res.vtl"
# The DLLs the programs import, all of them Windows' own, named in README.txt.
dlls=$(for exe in "$stage/grelbit.exe" "$stage"/tools/*.exe; do
         $host-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p'
       done | sort -fu | sed 's/^/    /' | paste -sd'|')
# Windows' own line ends, so that Notepad of any age shows them right.
sed -e "s/@VERSION@/$version/g" -e "s/@DLLS@/$dlls/" -e 's/|/\n/g' docs/windows-readme.txt |
  sed -e 's/$/\r/' > "$stage/README.txt"
sed -e 's/$/\r/' LICENSE > "$stage/LICENSE.txt"
(cd "$out" && zip -q -r -X "$name.zip" "$name")
echo "windows: $out/$name.zip ($(du -k "$out/$name.zip" | cut -f1) KiB)"

if ((run_tests)); then
  bash tests/windows/wine_tests.sh "$out/$name.zip" "$native"
fi
