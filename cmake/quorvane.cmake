# Shared helpers for the subsystem CMake files.

# A path as the code under test sees it: under Wine the Linux root is drive Z:.
function(quorvane_native_path out path)
  if(WIN32 AND CMAKE_HOST_UNIX)
    string(REPLACE "/" "\\" p "${path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

set(QUORVANE_RESULTS_DIR ${CMAKE_BINARY_DIR}/test-results)
file(MAKE_DIRECTORY ${QUORVANE_RESULTS_DIR})
quorvane_native_path(QUORVANE_FIXTURE_DIR_NATIVE ${CMAKE_SOURCE_DIR}/tests/fixtures)
quorvane_native_path(QUORVANE_HELPER_DIR_NATIVE ${CMAKE_BINARY_DIR}/helpers)
quorvane_native_path(QUORVANE_SOURCE_DIR_NATIVE ${CMAKE_SOURCE_DIR})

# quorvane_test(name SOURCES ... LIBS ... [SERIAL [SECOND_DESKTOP]] [BESIDE filter])
# One ctest entry per test program; each writes its GoogleTest XML report so the
# test script can add up the cases. SERIAL for programs that show real windows:
# focus and the foreground window are shared by the whole desktop, so they run
# one at a time on it (they share a lock on the desktop); programs that show no
# window run beside them. SECOND_DESKTOP puts a SERIAL program on the second
# desktop (scripts/wine-test), beside those of the first. BESIDE names (as a
# GoogleTest filter) the suites of a SERIAL program that show no window.
function(quorvane_test name)
  cmake_parse_arguments(T "SERIAL;SECOND_DESKTOP" "BESIDE" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  # Backslashes doubled: these become C string literals.
  foreach(v FIXTURE_DIR HELPER_DIR SOURCE_DIR)
    string(REPLACE "\\" "\\\\" lit_${v} "${QUORVANE_${v}_NATIVE}")
  endforeach()
  target_compile_definitions(${name} PRIVATE
    QUORVANE_FIXTURE_DIR="${lit_FIXTURE_DIR}"
    QUORVANE_HELPER_DIR="${lit_HELPER_DIR}"
    QUORVANE_SOURCE_DIR="${lit_SOURCE_DIR}")
  set(desktop "")
  if(T_SERIAL)
    set(desktop 1)
    if(T_SECOND_DESKTOP)
      set(desktop 2)
    endif()
  endif()
  if(T_BESIDE)
    # The suites that show no window run as an entry of their own beside the
    # desktop programs.
    quorvane_test_entry(${name} ${name} "-${T_BESIDE}" "${desktop}")
    quorvane_test_entry(${name}_beside ${name} "${T_BESIDE}" "")
  else()
    quorvane_test_entry(${name} ${name} "" "${desktop}")
  endif()
endfunction()

# One ctest entry: a test program, or the part of it a GoogleTest filter
# picks, with its own XML report; desktop is 1 or 2 for a program that shows
# windows, empty for one that does not.
function(quorvane_test_entry entry program filter desktop)
  quorvane_native_path(xml "${QUORVANE_RESULTS_DIR}/${entry}.xml")
  set(args --gtest_output=xml:${xml})
  if(filter)
    list(APPEND args --gtest_filter=${filter})
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_HOST_UNIX)
    # Under Wine through a file: see scripts/wine-test.
    add_test(NAME ${entry} COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-test ${CMAKE_CROSSCOMPILING_EMULATOR}
             $<TARGET_FILE:${program}> ${args})
  else()
    add_test(NAME ${entry} COMMAND ${program} ${args})
  endif()
  set_tests_properties(${entry} PROPERTIES TIMEOUT 600)
  if(desktop AND CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_HOST_UNIX)
    set_tests_properties(${entry} PROPERTIES RESOURCE_LOCK desktop${desktop}
                         ENVIRONMENT QUORVANE_TEST_DESKTOP=${desktop})
  elseif(desktop)
    # On Windows itself there is the one desktop.
    set_tests_properties(${entry} PROPERTIES RESOURCE_LOCK desktop1)
  endif()
endfunction()

# quorvane_subsystem(name CORE_DEPS ... WIN_DEPS ...)
# Sources of src/<name>: every .cpp is pure C++ (library quorvane_<name>_core,
# built everywhere) except those ending in _win.cpp, which call Win32 (library
# quorvane_<name>_win, Windows only). A library without sources yet is an
# interface library, so the tree builds while a subsystem grows.
function(quorvane_subsystem name)
  cmake_parse_arguments(S "" "" "CORE_DEPS;WIN_DEPS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(core ${all})
  list(FILTER core EXCLUDE REGEX "_win\\.cpp$")
  set(win ${all})
  list(FILTER win INCLUDE REGEX "_win\\.cpp$")
  list(FILTER win EXCLUDE REGEX "/main_win\\.cpp$")

  if(core)
    add_library(quorvane_${name}_core STATIC ${core})
    target_include_directories(quorvane_${name}_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(quorvane_${name}_core PUBLIC ${S_CORE_DEPS})
  else()
    add_library(quorvane_${name}_core INTERFACE)
    target_include_directories(quorvane_${name}_core INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(quorvane_${name}_core INTERFACE ${S_CORE_DEPS})
  endif()

  if(WIN32)
    if(win)
      add_library(quorvane_${name}_win STATIC ${win})
      target_link_libraries(quorvane_${name}_win PUBLIC quorvane_${name}_core ${S_WIN_DEPS})
    else()
      add_library(quorvane_${name}_win INTERFACE)
      target_link_libraries(quorvane_${name}_win INTERFACE quorvane_${name}_core ${S_WIN_DEPS})
    endif()
  endif()
endfunction()

# quorvane_subsystem_tests(name [NO_SHOWN_WINDOWS | SECOND_DESKTOP] [BESIDE filter])
# tests/<name>/*_test.cpp: pure tests, program <name>_tests, built and run in
# both presets. *_win_test.cpp: tests of windows, files and processes, program
# <name>_win_tests, Windows only, run one such program at a time on its desktop
# (the first, or the second with SECOND_DESKTOP) unless it shows no window
# (NO_SHOWN_WINDOWS); BESIDE as for quorvane_test.
function(quorvane_subsystem_tests name)
  cmake_parse_arguments(T "NO_SHOWN_WINDOWS;SECOND_DESKTOP" "BESIDE" "LIBS" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(core ${all})
  list(FILTER core EXCLUDE REGEX "_win_test\\.cpp$")
  set(win ${all})
  list(FILTER win INCLUDE REGEX "_win_test\\.cpp$")
  if(core)
    quorvane_test(${name}_tests SOURCES ${core} LIBS quorvane_${name}_core ${T_LIBS})
  endif()
  if(WIN32 AND win)
    # The resource compiler does not report what it reads: the manifest it
    # embeds and the version header.
    set_source_files_properties(${CMAKE_SOURCE_DIR}/res/test_manifest.rc ${CMAKE_SOURCE_DIR}/res/quorvane.rc
      DIRECTORY ${CMAKE_SOURCE_DIR}/src/app ${CMAKE_CURRENT_SOURCE_DIR}
      PROPERTIES OBJECT_DEPENDS
        "${CMAKE_BINARY_DIR}/generated/quorvane.manifest;${CMAKE_BINARY_DIR}/generated/quorvane_version.h")
    if(T_NO_SHOWN_WINDOWS)
      set(serial "")
    else()
      set(serial SERIAL)
      if(T_SECOND_DESKTOP)
        list(APPEND serial SECOND_DESKTOP)
      endif()
    endif()
    set(beside "")
    if(T_BESIDE)
      set(beside BESIDE "${T_BESIDE}")
    endif()
    quorvane_test(${name}_win_tests ${serial} ${beside} SOURCES ${win} ${CMAKE_SOURCE_DIR}/res/test_manifest.rc
                  LIBS quorvane_${name}_win ${T_LIBS})
    if(TARGET quorvane_test_helpers)
      add_dependencies(${name}_win_tests quorvane_test_helpers)
    endif()
  endif()
endfunction()
