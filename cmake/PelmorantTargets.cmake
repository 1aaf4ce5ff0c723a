# Precompiled headers (PELMORANT_PCH, on by default): the standard library and fmt headers that most
# sources include are compiled once per build (pelmorant_headers) and reused by every library; the
# test programs reuse pelmorant_test_headers, which adds GoogleTest. Sources still include what
# they use: configuring with -DPELMORANT_PCH=OFF shows a forgotten include.
option(PELMORANT_PCH "Precompile the widely included standard library, fmt and GoogleTest headers" ON)
set(PELMORANT_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef>
  <cstdint> <cstring> <exception> <filesystem> <functional> <limits> <map> <memory> <mutex> <optional>
  <span> <stdexcept> <string> <string_view> <thread> <utility> <vector> <fmt/format.h>)

# pelmorant_precompiled_headers(NAME [FOR_PROGRAMS] HEADERS ... [DEPS ...])
# The target whose build compiles HEADERS once (with the include folders and definitions of DEPS)
# for pelmorant_reuse_headers: for libraries, or with FOR_PROGRAMS for executables (which compile
# position-independent code for programs, -fPIE, where libraries use -fPIC).
function(pelmorant_precompiled_headers name)
  cmake_parse_arguments(ARG "FOR_PROGRAMS" "" "HEADERS;DEPS" ${ARGN})
  if(NOT PELMORANT_PCH)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Only here so that the precompiled headers of ${name} are built.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES PELMORANT_HEADER_DEPS "${ARG_DEPS}")
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without the time of their making, a copy from ccache serves a build made in another folder.
    target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
  if(ARG_FOR_PROGRAMS)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
endfunction()

# pelmorant_reuse_headers(TARGET DONOR [LIBRARIES ...]): TARGET's sources start from DONOR's
# precompiled headers. GCC takes them only under the options they were built with, so a target
# whose LIBRARIES bring compile options of their own (glib's -pthread) compiles without them.
function(pelmorant_reuse_headers target donor)
  foreach(library ${ARGN})
    if(TARGET ${library})
      get_target_property(options ${library} INTERFACE_COMPILE_OPTIONS)
      list(FILTER options EXCLUDE REGEX "^-D")  # definitions the headers do not use are harmless
      if(options)
        return()
      endif()
    endif()
  endforeach()
  if(PELMORANT_PCH)
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # The headers serve only sources compiled with the definitions and options they were built with
    # (-pthread, FMT_SHARED), also where the target itself uses neither threads nor fmt.
    get_target_property(deps ${donor} PELMORANT_HEADER_DEPS)
    foreach(dep ${deps})
      target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_DEFINITIONS>)
      target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${dep},INTERFACE_COMPILE_OPTIONS>)
    endforeach()
  endif()
endfunction()

# pelmorant_library(NAME FOLDER [DEPS ...] [PRIVATE_DEPS ...] [EXCLUDE file.cpp ...])
# One library target per source folder (FOLDER may also be a list, "a;b"): every .cpp below
# FOLDER (recursively) is compiled into it, so adding a source file needs no CMake edit.
# EXCLUDE leaves out sources (relative to the current source folder) that another library of
# the folder compiles. A folder without sources yet becomes an INTERFACE target so that the
# dependency graph already holds.
function(pelmorant_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  list(TRANSFORM folder APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  foreach(excluded ${ARG_EXCLUDE})
    cmake_path(ABSOLUTE_PATH excluded NORMALIZE)
    foreach(source ${sources})
      cmake_path(ABSOLUTE_PATH source NORMALIZE OUTPUT_VARIABLE normalized)
      if(normalized STREQUAL excluded)
        list(REMOVE_ITEM sources ${source})
      endif()
    endforeach()
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    pelmorant_reuse_headers(${name} pelmorant_headers ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# pelmorant_test(NAME FOLDER DEPS ... [EXCLUDE subfolder ...])
# One GoogleTest program per test folder: every .cpp below FOLDER (but those below an EXCLUDE
# folder, given relative to the tests folder, which another program tests), with the sanitizer defaults;
# CTest runs it once per test suite.
# PELMORANT_TEST_FILES names the tests folder, where small committed fixtures live beside their tests.
function(pelmorant_test name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${excluded}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    PELMORANT_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    PELMORANT_ASAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/asan.supp"
    PELMORANT_TEST_FILES="${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  pelmorant_reuse_headers(${name} pelmorant_test_headers ${ARG_DEPS})
  # CTest lists the program's suites when it runs, so a new test needs no new configure.
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${suites}" CONTENT "set(PELMORANT_TEST_PROGRAM \"$<TARGET_FILE:${name}>\")
include(\"${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites}")
endfunction()

# pelmorant_embed(TARGET SYMBOL FILE)
# Builds the bytes of FILE (absolute, or relative to the current source folder) into TARGET as
# the function `std::string_view pelmorant::SYMBOL()`, declared by the code that uses it.
function(pelmorant_embed target symbol file)
  if(IS_ABSOLUTE "${file}")
    set(input ${file})
  else()
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${file}")
  target_sources(${target} PRIVATE ${output})
endfunction()
