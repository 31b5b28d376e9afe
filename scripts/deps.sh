#!/usr/bin/env bash
# Installs the Debian 12 packages the show, its tools and its tests need.
#   scripts/deps.sh          what playing the show needs
#   scripts/deps.sh --test   also what the tests, benchmarks and fuzzing need
#   scripts/deps.sh --windows  also what the Windows build and its tests need
#   scripts/deps.sh --package  also what making and checking the .deb needs
#   scripts/deps.sh --web    also what the web build and its browser tests need
set -euo pipefail

play_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libopenmpt-dev libpng-dev zlib1g-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  xvfb xauth ffmpeg
)
# parallel: scripts/render_farm.sh (GNU parallel) and its test.
# xfonts-base: SDL's X11 message boxes draw with the X core fonts; without
# them no dialog appears at all (Xvfb only recommends the package).
# llvm-14: llvm-symbolizer, so that the sanitizer build's reports name their
# functions (clang only recommends it).
test_packages=(
  clang libclang-rt-14-dev llvm-14
  libgtest-dev libgmock-dev libbenchmark-dev
  xdotool x11-utils xfonts-base imagemagick sox openmpt123
  libphysfs-dev lib3ds-dev libassimp-dev
  desktop-file-utils
  parallel
)

# scripts/package.sh: dpkg-shlibdeps and dpkg-buildflags, and lintian for --lint.
package_packages=(dpkg-dev lintian)

# The Windows build (scripts/windows.sh): the cross compiler, what building
# the libraries from Debian's sources needs, and Wine with Xvfb to test it.
windows_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev dpkg-dev zip unzip
  wine wine64 xvfb xauth xdotool x11-utils xfonts-base imagemagick sox icoutils
)

# The web build (scripts/web.sh): emscripten and what building the libraries
# from Debian's sources needs; Debian's browsers and node for the tests
# (playwright-core comes from npm and drives /usr/bin/chromium).
web_packages=(
  emscripten nodejs dpkg-dev python3
  chromium firefox-esr fonts-dejavu-core xvfb xauth imagemagick
)
# Firefox in the browser tests plays into a PulseAudio null sink: without a
# sound device its audio clock, and the show with it, stands still.
web_packages+=(pulseaudio)
# A node that comes with its own npm (not Debian's) conflicts with Debian's.
if ! command -v npm >/dev/null; then web_packages+=(npm); fi

packages=("${play_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  --windows) packages+=("${windows_packages[@]}") ;;
  --package) packages+=("${package_packages[@]}") ;;
  --web) packages+=("${web_packages[@]}") ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]} == 0)); then exit 0; fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
