# The packages of an installed tree (cmake/Install.cmake), made by CPack:
#   grelbit_<version>_amd64.deb    for apt install ./grelbit_<version>_amd64.deb
#   grelbit-<version>-Linux.tar.gz the same tree, to unpack anywhere
# scripts/package.sh configures, builds and runs CPack into build-pkg/.

set(CPACK_PACKAGE_NAME grelbit)
set(CPACK_PACKAGE_VENDOR "The Grelbit developers")
set(CPACK_PACKAGE_CONTACT "The Grelbit developers <grelbit@vantorel.net>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo with tracker music and 3D scenes")
# The text itself, not the file's name: CPack escapes a description file's
# characters for XML ("music's" would read "music&apos;s" in apt show).
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME grelbit-${PROJECT_VERSION}-Linux)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build[^/]*/" "/\\\\.git/")

# Debian: dependencies read from the programs' shared libraries
# (dpkg-shlibdeps); ffmpeg only recommended, as capture to video is the one
# thing that needs it.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens libEGL.so.1 itself when no display is named (a capture on a
# machine without one), so no library of the programs names it: given here,
# added to what dpkg-shlibdeps finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)  # a show to watch, not a game: no /usr/games
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${GRELBIT_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
# Files written by dpkg itself are root's, whatever user built the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
