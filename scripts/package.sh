#!/usr/bin/env bash
# Builds the packages of the show, its data tools and its libraries into
# build-pkg/:
#   build-pkg/grelbit_<version>_amd64.deb   apt install ./build-pkg/grelbit_*.deb
#   build-pkg/grelbit-<version>-Linux.tar.gz  the installed tree, to unpack anywhere
# The programs are built with Debian's hardening flags (dpkg-buildflags) for
# the prefix /usr; the .deb's dependencies are read from the programs'
# shared libraries (dpkg-shlibdeps). With --lint, lintian checks the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# The build folder's path is not written into the programs' debugging
# information, so every clone packs the same bytes.
# CMake reads no CPPFLAGS: the preprocessor's hardening (_FORTIFY_SOURCE)
# goes in with the compilers' flags.
export CFLAGS="$CPPFLAGS $CFLAGS -ffile-prefix-map=$PWD=." CXXFLAGS="$CPPFLAGS $CXXFLAGS -ffile-prefix-map=$PWD=."
# The flags are given on the command line: CMake reads CFLAGS and friends
# from the environment only when a build folder is first configured.
cmake -S . -B build-pkg -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
  -DGRELBIT_TESTS=OFF -DGRELBIT_BENCH=OFF
cmake --build build-pkg -j"$(nproc)"
(cd build-pkg && cpack -G "DEB;TGZ")
deb=$(ls build-pkg/grelbit_*_amd64.deb)
ls -l "$deb" build-pkg/grelbit-*-Linux.tar.gz
if [[ "${1:-}" == "--lint" ]]; then
  lintian --info --display-info "$deb"
fi
