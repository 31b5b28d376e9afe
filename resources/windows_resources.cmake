# The Windows resources of the programs, compiled by the resource compiler
# (windres) into each executable:
#   grelbit.rc  the show: icon 106, report dialogs 101 and 108 with their
#               banners 104 and 107, version, manifest;
#   tool.rc     a data tool: version and manifest.
#
# The icon and banners are painted by a native build (texturegen
# --windows-art, into <native build>/resources); a cross build cannot run the
# painter, so it is told where that folder is:
#   -DGRELBIT_WINDOWS_ART_DIR=<native build>/resources
#
#   grelbit_add_windows_resources(<target> <rc file>)
# adds the .rc file to the target when building for Windows (nothing
# otherwise), with the project's version and the target's name as
# definitions, and the pictures the .rc names checked at configure time.

set(GRELBIT_WINDOWS_ART_DIR "" CACHE PATH
  "Folder with grelbit.ico, banner_critical.bmp and banner_warning.bmp from a native build (<build>/resources)")

function(grelbit_add_windows_resources target rc)
  if(NOT WIN32)
    return()
  endif()
  get_filename_component(rc ${rc} ABSOLUTE)
  set(resources_dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  get_filename_component(source_dir ${resources_dir}/../src ABSOLUTE)
  # What the .rc files include: windres writes no dependency file.
  set(depends ${resources_dir}/app.manifest ${resources_dir}/version_info.inc
    ${source_dir}/platform/report_dialog_win32.h)

  # The pictures the .rc file names: they must be there before windres runs,
  # and it runs again when they change.
  file(STRINGS ${rc} picture_lines REGEX "\"[A-Za-z0-9_]+\\.(ico|bmp)\"")
  foreach(line ${picture_lines})
    string(REGEX MATCH "[A-Za-z0-9_]+\\.(ico|bmp)" picture "${line}")
    if(NOT GRELBIT_WINDOWS_ART_DIR OR NOT EXISTS ${GRELBIT_WINDOWS_ART_DIR}/${picture})
      message(FATAL_ERROR
        "${rc} needs ${picture}: set GRELBIT_WINDOWS_ART_DIR to the resources/ folder of a native build "
        "that has built the target windows_art (now '${GRELBIT_WINDOWS_ART_DIR}')")
    endif()
    list(APPEND depends ${GRELBIT_WINDOWS_ART_DIR}/${picture})
  endforeach()

  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_compile_definitions(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:GRELBIT_RC_VERSION_MAJOR=${Grelbit_VERSION_MAJOR}>
    $<$<COMPILE_LANGUAGE:RC>:GRELBIT_RC_VERSION_MINOR=${Grelbit_VERSION_MINOR}>
    $<$<COMPILE_LANGUAGE:RC>:GRELBIT_RC_VERSION_PATCH=${Grelbit_VERSION_PATCH}>
    $<$<COMPILE_LANGUAGE:RC>:GRELBIT_RC_PROGRAM=${program}>)
  target_include_directories(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:RC>:${resources_dir}>
    $<$<COMPILE_LANGUAGE:RC>:${source_dir}>)
  if(GRELBIT_WINDOWS_ART_DIR)
    target_include_directories(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:${GRELBIT_WINDOWS_ART_DIR}>)
  endif()
endfunction()
