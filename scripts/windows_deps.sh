#!/usr/bin/env bash
# Cross-builds the libraries the Windows programs link statically — SDL2,
# libpng and libopenmpt — from Debian's own source packages, with Debian's
# mingw-w64 compiler (zlib comes ready as libz-mingw-w64-dev).
#
#   scripts/windows_deps.sh          prints the prefixes to use, one a line
#
# Each library is kept in a cache folder of its own outside the clone, named
# after its source version:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/grelbit/mingw64/<source>-<version>/
# A folder is reused while Debian serves that version, so only the first run
# pays for the build (about 20 minutes on 2 cores, 12 of them libopenmpt).
#
# The sources come from `apt-get source`; the deb-src entry that needs is
# added for the run and removed again. When the newest version of a source
# package cannot be fetched (a security update whose files are not served
# yet), the previous version of the same release is used, and the script says
# so on stderr.
set -euo pipefail

host=x86_64-w64-mingw32
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/grelbit/mingw64"
jobs=$(nproc)
mkdir -p "$cache_root"

say() { echo "windows_deps: $*" >&2; }

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

# --- The deb-src entry, present only while the script runs ------------------
src_list=/etc/apt/sources.list.d/grelbit-deb-src.sources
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
    if [[ -f "$cache_root/$source-$version/.complete" ]]; then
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

# --- The three libraries ------------------------------------------------------
# pkg-config must see only Windows libraries (zlib's), never the host's.
common_env=(
  CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
  NM=$host-nm STRIP=$host-strip PKG_CONFIG_LIBDIR=/usr/$host/lib/pkgconfig PKG_CONFIG_PATH=
  CFLAGS="-O2" CXXFLAGS="-O2"
)

build_sdl2() {  # src/ -> $1
  cmake -S src -B build -G "Unix Makefiles" \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_CXX_COMPILER=$host-g++-posix \
    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_FIND_ROOT_PATH=/usr/$host \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >/dev/null
  cmake --build build -j"$jobs" >/dev/null
  cmake --install build >/dev/null
}

build_libpng() {
  (cd src && env "${common_env[@]}" ./configure -q --host=$host --prefix="$1" \
     --disable-shared --enable-static && make -s -j"$jobs" && make -s install) >/dev/null
}

build_libopenmpt() {
  (cd src && env "${common_env[@]}" ./configure -q --host=$host --prefix="$1" \
     --disable-shared --enable-static \
     --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
     --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
     --without-portaudio --without-portaudiocpp --without-pulseaudio \
     --without-sndfile --without-flac && make -s -j"$jobs" && make -s install) >/dev/null
}

# Prints the cache folder of `source`, building it first when needed.
provide() {
  local source=$1 binary=$2 builder=$3 guess version
  guess=$(binary_source_version "$binary")
  if [[ -n "$guess" && -f "$cache_root/$source-$guess/.complete" ]]; then
    echo "$cache_root/$source-$guess"
    return 0
  fi
  add_deb_src
  work=$(mktemp -d)
  (
    cd "$work"
    version=$(fetch_source "$source")
    prefix="$cache_root/$source-$version"
    if [[ ! -f "$prefix/.complete" ]]; then
      say "building $source $version for Windows (static)"
      rm -rf "$prefix"
      "$builder" "$prefix"
      # Debug info is most of the size of the archives and not needed.
      find "$prefix" -name '*.a' -exec $host-strip --strip-debug {} +
      touch "$prefix/.complete"
    fi
    echo "$prefix"
  )
  rm -rf "$work"
  work=""
}

provide libsdl2 libsdl2-dev build_sdl2
provide libpng1.6 libpng-dev build_libpng
provide libopenmpt libopenmpt-dev build_libopenmpt
