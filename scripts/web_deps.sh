#!/usr/bin/env bash
# Builds the libraries the web build links statically — zlib, libpng,
# libopenmpt and SDL2 — as WebAssembly from Debian's own source packages,
# with Debian's emscripten (no emscripten ports: they download).
#
#   scripts/web_deps.sh          prints the prefixes to use, one a line
#
# Each library is kept in a cache folder of its own outside the clone, named
# after its source version (without an epoch):
#   ${XDG_CACHE_HOME:-$HOME/.cache}/grelbit/wasm/<source>-<version>/
# A folder is reused while Debian serves that version, so only the first run
# pays for the build (most of it SDL2's CMake checks).
#
# The sources come from `apt-get source`; the deb-src entry that needs is
# added for the run and removed again. When the newest version of a source
# package cannot be fetched, the previous version of the same release is
# used, and the script says so on stderr.
set -euo pipefail

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/grelbit/wasm"
jobs=$(nproc)
if ((jobs > 6)); then jobs=6; fi  # a shared machine: leave cores to the others
mkdir -p "$cache_root"

say() { echo "web_deps: $*" >&2; }

# emcc's own JavaScript tools need Debian's node modules (acorn); the
# programs configure scripts build and run break on Node's fetch.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS=--no-experimental-fetch

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# --- The deb-src entry, present only while the script runs ------------------
src_list=/etc/apt/sources.list.d/grelbit-web-deb-src.sources
src_added=0
work=""
cleanup() {
  if ((src_added)); then $sudo rm -f "$src_list"; fi
  if [[ -n "$work" ]]; then rm -rf "$work"; fi
}
trap cleanup EXIT

add_deb_src() {
  ((src_added)) && return 0
  # The same archives as the binary entries, for sources.
  local entries=""
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" && "$file" != "$src_list" ]] || continue
    [[ "$file" != */grelbit-deb-src.sources ]] || continue
    entries+="$(sed -e 's/^Types: deb$/Types: deb-src/' "$file")"$'\n\n'
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$file" ]] || continue
    while read -r type uri suite components; do
      [[ "$type" == deb ]] || continue
      entries+="Types: deb-src"$'\n'"URIs: $uri"$'\n'"Suites: $suite"$'\n'"Components: $components"$'\n\n'
    done < <(grep -E '^deb[[:space:]]' "$file" | sed -E 's/\[[^]]*\]//')
  done
  printf '%s' "$entries" | $sudo tee "$src_list" >/dev/null
  src_added=1
  say "fetching the source package lists"
  $sudo apt-get update -qq
}

# A version as a folder name: without its epoch.
folder_version() { echo "${1#*:}"; }

# The source versions Debian offers for a source package, newest first.
source_versions() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vr | uniq
}

# The source version behind an installed-or-available binary package, as a
# first guess that needs no deb-src entry.
binary_source_version() {
  apt-cache show "$1" 2>/dev/null | awk '
    /^Version:/ { version = $2 }
    /^Source:/ && $3 ~ /^\(/ { gsub(/[()]/, "", $3); source_version = $3 }
    /^$/ { if (version != "") { print (source_version != "" ? source_version : version); exit } }
    END { if (version != "") print (source_version != "" ? source_version : version) }' | head -1
}

# Fetches and unpacks `source` at one of its versions (newest first) into the
# current folder; prints the version taken.
fetch_source() {
  local source=$1 version
  local -a versions
  mapfile -t versions < <(source_versions "$source")
  ((${#versions[@]})) || { say "Debian offers no source package $source"; return 1; }
  for version in "${versions[@]}"; do
    if [[ -f "$cache_root/$source-$(folder_version "$version")/.complete" ]]; then
      echo "$version"
      return 0
    fi
    if apt-get source -qq --download-only "$source=$version" >/dev/null 2>&1; then
      if [[ "$version" != "${versions[0]}" ]]; then
        say "$source ${versions[0]} could not be fetched; using the previous version $version"
      fi
      dpkg-source -x --no-check ./*.dsc src >/dev/null
      echo "$version"
      return 0
    fi
    rm -f ./*.dsc ./*.tar.* ./*.diff.gz
  done
  say "no version of $source could be fetched (${versions[*]})"
  return 1
}

# --- The four libraries -------------------------------------------------------
# pkg-config must see only wasm libraries, never the host's.
export PKG_CONFIG_LIBDIR=/nonexistent PKG_CONFIG_PATH=
zlib_prefix=""

build_zlib() {  # src/ -> $1; zlib's CMake build fails on Debian's tarball
  (cd src && CFLAGS="-O2" emconfigure ./configure --static --prefix="$1" &&
     emmake make -s -j"$jobs" libz.a && emmake make -s install) >/dev/null
}

build_libpng() {
  (cd src && CFLAGS="-O2" CPPFLAGS="-I$zlib_prefix/include" LDFLAGS="-L$zlib_prefix/lib" \
     emconfigure ./configure -q --host=wasm32-unknown-emscripten --prefix="$1" \
     --disable-shared --enable-static --disable-hardware-optimizations &&
     emmake make -s -j"$jobs" && emmake make -s install) >/dev/null
}

# libopenmpt's configure refuses a wasm --host: it is left out.
build_libopenmpt() {
  (cd src && CFLAGS="-O2" CXXFLAGS="-O2" emconfigure ./configure -q --prefix="$1" \
     --disable-shared --enable-static \
     --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
     --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
     --without-portaudio --without-portaudiocpp --without-pulseaudio \
     --without-sndfile --without-flac && emmake make -s -j"$jobs" && emmake make -s install) >/dev/null
}

# No threads in the page (a std::thread needs pthreads and a cross-origin
# isolated page); audio goes through Web Audio.
build_sdl2() {
  emcmake cmake -S src -B build -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF >/dev/null
  cmake --build build -j"$jobs" >/dev/null
  cmake --install build >/dev/null
}

# Prints the cache folder of `source`, building it first when needed, and
# keeps it in `provided`. A build's chatter goes to a log, shown when it fails.
provided=""
provide() {
  local source=$1 binary=$2 builder=$3 guess
  guess=$(binary_source_version "$binary")
  provided="$cache_root/$source-$(folder_version "$guess")"
  if [[ -n "$guess" && -f "$provided/.complete" ]]; then
    echo "$provided"
    return 0
  fi
  add_deb_src
  work=$(mktemp -d)
  provided=$(
    cd "$work"
    version=$(fetch_source "$source") || exit 1
    prefix="$cache_root/$source-$(folder_version "$version")"
    if [[ ! -f "$prefix/.complete" ]]; then
      say "building $source $version for wasm (static)"
      start=$SECONDS
      rm -rf "$prefix"
      if ! "$builder" "$prefix" >"$work/build.log" 2>&1; then
        tail -n 40 "$work/build.log" >&2
        say "building $source $version failed"
        exit 1
      fi
      say "$source $version built in $((SECONDS - start)) s"
      touch "$prefix/.complete"
    fi
    echo "$prefix"
  )
  rm -rf "$work"
  work=""
  echo "$provided"
}

command -v emcc >/dev/null || { say "emcc is missing (scripts/deps.sh --web installs emscripten)"; exit 1; }
provide zlib zlib1g-dev build_zlib
zlib_prefix=$provided
provide libpng1.6 libpng-dev build_libpng
provide libopenmpt libopenmpt-dev build_libopenmpt
provide libsdl2 libsdl2-dev build_sdl2
