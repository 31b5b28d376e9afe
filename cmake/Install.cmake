# What `cmake --install` puts where (GNU install directories), and the
# packages CPack makes of it (cmake/Package.cmake).
#
#   bin/                       grelbit and the tools people use on their own
#                              files: xdatool, pfarc, inspect3ds
#   share/grelbit/res.vtl      the show's data, found from bin/ as
#                              ../share/grelbit/res (vfs/xfile.h), so an
#                              installed tree plays wherever it is unpacked
#   share/applications, share/icons/hicolor/<n>x<n>/apps, share/metainfo
#                              the desktop entry, the icon, the AppStream file
#   share/man/man6, man1       a page for the show and each installed tool
#   share/doc/grelbit          README, LICENSE, changelog, copyright
#   lib/, include/grelbit/, lib/cmake/Grelbit, lib/pkgconfig
#                              the archive file system and the 3DS scene
#                              library for other programs
#
# soundtrack, texturegen and scenegen are not installed: they make the show's
# own data from the sources in assets/ at build time, and only make sense
# beside that source tree.

include(GNUInstallDirs)
# The package's name is grelbit in lower case, as Debian names its folders;
# the default would take the project's name.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/grelbit)
endif()
include(CMakePackageConfigHelpers)

# The show looks for its data one folder up from its own, in share/grelbit:
# other folder names would leave an installed show without its data.
if(NOT CMAKE_INSTALL_BINDIR STREQUAL "bin" OR NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
  message(WARNING "The show finds its data only as bin/../share/grelbit; CMAKE_INSTALL_BINDIR is "
                  "'${CMAKE_INSTALL_BINDIR}' and CMAKE_INSTALL_DATADIR '${CMAKE_INSTALL_DATADIR}'")
endif()

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)

# --- The show and its tools --------------------------------------------------
install(TARGETS grelbit xdatool pfarc inspect3ds RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GRELBIT_SHOW_DIR}/res.vtl DESTINATION ${CMAKE_INSTALL_DATADIR}/grelbit)
install(FILES ${packaging_dir}/grelbit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The AppStream file's screenshot is the README's first picture, as the
# project's site serves it.
set(GRELBIT_HOMEPAGE "https://grelbit.vantorel.net" CACHE STRING "The project's web site (AppStream file)")
set(GRELBIT_RELEASE_DATE 2026-12-15)  # of PROJECT_VERSION, as in packaging/changelog
configure_file(${packaging_dir}/net.vantorel.grelbit.metainfo.xml.in
  ${packaging_out}/net.vantorel.grelbit.metainfo.xml @ONLY)
install(FILES ${packaging_out}/net.vantorel.grelbit.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon in every size of an icon theme, painted by our texture painter.
set(icon_dir ${packaging_out}/icons)
set(icon_files "")
foreach(side 16 24 32 48 64 128 256)
  list(APPEND icon_files ${icon_dir}/${side}x${side}/apps/grelbit.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND texturegen --assets ${CMAKE_SOURCE_DIR}/assets/textures/textures.txt --icons ${icon_dir}
  DEPENDS texturegen ${CMAKE_SOURCE_DIR}/assets/textures/textures.txt
  COMMENT "Painting the desktop icons"
  VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_dir}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Manual pages and the changelog, compressed as Debian keeps them (gzip -n:
# no name or time inside, so every build writes the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed "")
foreach(page grelbit.6 xdatool.1 pfarc.1 inspect3ds.1 changelog)
  set(source ${packaging_dir}/${page})
  if(page MATCHES "\\.[1-9]$")
    set(source ${packaging_dir}/man/${page})
  endif()
  add_custom_command(
    OUTPUT ${packaging_out}/${page}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${packaging_out}/${page}.gz
    DEPENDS ${source}
    VERBATIM)
  list(APPEND compressed ${packaging_out}/${page}.gz)
endforeach()
add_custom_target(install_documents ALL DEPENDS ${compressed})
install(FILES ${packaging_out}/grelbit.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_out}/xdatool.1.gz ${packaging_out}/pfarc.1.gz ${packaging_out}/inspect3ds.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# LICENSE is a link to copyright, which holds the same text in Debian's
# machine-readable form: one copy of the license, as Debian wants.
file(CREATE_LINK copyright ${packaging_out}/LICENSE SYMBOLIC)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${packaging_out}/LICENSE ${packaging_out}/changelog.gz
  ${packaging_dir}/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- The libraries -----------------------------------------------------------
# Static libraries: the file system with the option lookup it reads
# "rootpath" through, and the scene library on top of it. Their headers go
# into one folder, include/grelbit, which users put on their include path.
set_target_properties(grelbit_options grelbit_vfs grelbit_scene3ds PROPERTIES POSITION_INDEPENDENT_CODE ON)
set_target_properties(grelbit_options PROPERTIES EXPORT_NAME options)
set_target_properties(grelbit_vfs PROPERTIES EXPORT_NAME vfs)
set_target_properties(grelbit_scene3ds PROPERTIES EXPORT_NAME scene3ds)
target_include_directories(grelbit_vfs PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/grelbit>)
install(TARGETS grelbit_options grelbit_vfs grelbit_scene3ds EXPORT GrelbitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The public headers: what a user calls, and the records those calls hand
# out. The readers' and the host's own headers stay private.
install(FILES ${CMAKE_SOURCE_DIR}/src/vfs/xfile.h ${CMAKE_SOURCE_DIR}/src/vfs/archive.h
  ${CMAKE_SOURCE_DIR}/src/vfs/xda_format.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/grelbit/vfs)
install(FILES ${CMAKE_SOURCE_DIR}/src/scene3ds/scene_library.h ${CMAKE_SOURCE_DIR}/src/scene3ds/scene_records.h
  ${CMAKE_SOURCE_DIR}/src/scene3ds/math3d.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/grelbit/scene3ds)

set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Grelbit)
install(EXPORT GrelbitTargets NAMESPACE Grelbit:: DESTINATION ${cmake_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/GrelbitConfig.cmake.in
  ${packaging_out}/GrelbitConfig.cmake INSTALL_DESTINATION ${cmake_package_dir})
# 0.x: a new minor version may change the libraries' interfaces.
write_basic_package_version_file(${packaging_out}/GrelbitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${packaging_out}/GrelbitConfig.cmake ${packaging_out}/GrelbitConfigVersion.cmake
  DESTINATION ${cmake_package_dir})

# pkg-config files that find their prefix from their own place, so a tree
# unpacked anywhere (or installed under DESTDIR) needs no editing.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH GRELBIT_PC_TO_PREFIX /${pkgconfig_dir} /)
string(REGEX REPLACE "/$" "" GRELBIT_PC_TO_PREFIX "${GRELBIT_PC_TO_PREFIX}")
foreach(library vfs scene3ds)
  configure_file(${packaging_dir}/grelbit-${library}.pc.in ${packaging_out}/grelbit-${library}.pc @ONLY)
  install(FILES ${packaging_out}/grelbit-${library}.pc DESTINATION ${pkgconfig_dir})
endforeach()
