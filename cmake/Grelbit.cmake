# Helpers shared by the folders' CMakeLists.txt files.

# Adds every direct child folder of DIR that has a CMakeLists.txt, in name order.
function(grelbit_add_child_folders dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child} ${CMAKE_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# A data generator registers the files it writes into res/ and the target that
# writes them; the archive res.vtl is packed from all of them at the end.
#   grelbit_register_show_data(TARGET <target> FILES <absolute paths in res/>...)
function(grelbit_register_show_data)
  cmake_parse_arguments(ARG "" "TARGET" "FILES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY GRELBIT_DATA_TARGETS ${ARG_TARGET})
  set_property(GLOBAL APPEND PROPERTY GRELBIT_DATA_FILES ${ARG_FILES})
endfunction()

function(grelbit_pack_show_data)
  get_property(targets GLOBAL PROPERTY GRELBIT_DATA_TARGETS)
  get_property(files GLOBAL PROPERTY GRELBIT_DATA_FILES)
  set(archive ${GRELBIT_SHOW_DIR}/res.vtl)
  add_custom_command(
    OUTPUT ${archive}
    COMMAND xdatool create ${archive} ${GRELBIT_RES_DIR}
    DEPENDS xdatool ${files}
    COMMENT "Packing res/ into res.vtl"
    VERBATIM)
  add_custom_target(show_data ALL DEPENDS ${archive})
  if(targets)
    add_dependencies(show_data ${targets})
  endif()
endfunction()

# The environment of every test process. In a sanitizer build the leak check
# at exit must see system libraries for what they are:
# - keep_modules (preloaded, tests/support) makes dlclose do nothing. SDL
#   unloads the GL driver and D-Bus before the check, and blocks those
#   libraries keep for the life of the process would then come from an
#   "<unknown module>" that no suppression can name;
# - lsan.supp names those libraries, and nothing of ours, so a leak in our
#   code still fails the test;
# - the symbolizer is the one found at configure time, so that a report
#   names its functions whatever PATH the test runs with.
#   grelbit_test_environment(<out-var>)
function(grelbit_test_environment out)
  # intercept_tls_get_addr=0: the leak checker of this clang (14) can record a
  # thread's dynamic TLS block at a bogus address (seen with log_threads:
  # "DTLS 10 at 0x00000000090f-…"), and its tracer then crashes reading it at
  # exit ("Tracer caught signal 11"), after a capture from -start for one.
  # Memory reachable from dynamic TLS still counts as no leak: the loader's
  # allocations are roots (use_ld_allocations).
  set(environment "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:intercept_tls_get_addr=0")
  if(GRELBIT_SANITIZE)
    list(APPEND environment "LD_PRELOAD=$<TARGET_FILE:keep_modules>"
                            "ASAN_SYMBOLIZER_PATH=${GRELBIT_SYMBOLIZER}")
  endif()
  set(${out} "${environment}" PARENT_SCOPE)
endfunction()

# A GoogleTest executable from SOURCES linked with LIBS, registered with CTest.
#   grelbit_add_gtest(<name> SOURCES ... LIBS ...)
function(grelbit_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  grelbit_test_environment(environment)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit ENVIRONMENT "${environment}")
  if(GRELBIT_SANITIZE)
    add_dependencies(${name} keep_modules)
  endif()
endfunction()

# A test program that opens a window or a GL context, run under an X server of
# its own (SDL_VIDEODRIVER=x11, so that a missing server fails loudly instead
# of falling back to another driver).
#   grelbit_add_xvfb_test(<test-name> TARGET <executable target> [TIMEOUT <s>] [ENVIRONMENT <VAR=value>...])
function(grelbit_add_xvfb_test name)
  cmake_parse_arguments(ARG "" "TARGET;TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  grelbit_test_environment(environment)
  add_test(NAME ${name}
    COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset"
            ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11 ${ARG_ENVIRONMENT} $<TARGET_FILE:${ARG_TARGET}>)
  set_tests_properties(${name} PROPERTIES LABELS "xvfb" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}")
  if(GRELBIT_SANITIZE)
    add_dependencies(${ARG_TARGET} keep_modules)
  endif()
endfunction()

# A libFuzzer target; CTest runs it briefly on its seed corpus as a smoke test.
#   grelbit_add_fuzzer(<name> SOURCES ... LIBS ... CORPUS <dir>)
function(grelbit_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(GRELBIT_TESTS)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    add_test(NAME fuzz_smoke.${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              $<TARGET_FILE:${name}> -max_total_time=${GRELBIT_FUZZ_SECONDS} -timeout=10
              -rss_limit_mb=2048 ${work} ${ARG_CORPUS})
    set_tests_properties(fuzz_smoke.${name} PROPERTIES LABELS fuzz)
    file(MAKE_DIRECTORY ${work})
  endif()
endfunction()
