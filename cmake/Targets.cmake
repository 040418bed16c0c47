# Helpers that give every target of the tree the same shape.
#
#   qrn_library(name LAYER PLATFORM|SYSTEM|MACHINE SOURCES ... [DEPS ...] [SHARED|MODULE|STATIC]
#               [EXPORTS symbol ...])
#     (PLATFORM libraries are shared unless STATIC is given; a SYSTEM module
#     names its entry points with EXPORTS and exports nothing else)
#   qrn_test(name SOURCES ... DEPS ... [LABELS ...])
#   qrn_fuzz(name SOURCES ... DEPS ... [CORPUS dir [DICT file]])
#     (CORPUS: the seeds, replayed as a test of the default build; the target
#     is listed in <build>/fuzz-targets.txt as name=corpus, or
#     name=corpus=dict with a libFuzzer dictionary)
#   qrn_bench(name SOURCES ... DEPS ...)

set(QRN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                 -Woverloaded-virtual -Wimplicit-fallthrough -Werror=return-type)

function(_qrn_common target layer)
  target_include_directories(${target} PUBLIC ${QRN_LAYER_${layer}})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QRN_WARNINGS}>)
endfunction()

function(qrn_library name)
  cmake_parse_arguments(A "SHARED;MODULE;STATIC" "LAYER;OUTPUT_NAME" "SOURCES;DEPS;EXPORTS" ${ARGN})
  if(NOT A_LAYER)
    set(A_LAYER SYSTEM)
  endif()
  # The platform layer is one copy per process: its handle table, clock, last
  # error and message queues must be the same for a host program and the
  # modules (QRNLM.dll, the plug-ins) it loads, so its libraries are shared.
  if(A_LAYER STREQUAL "PLATFORM" AND A_SOURCES AND NOT A_STATIC AND NOT A_MODULE)
    set(A_SHARED ON)
  endif()
  if(A_MODULE)
    add_library(${name} MODULE ${A_SOURCES})
  elseif(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  elseif(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} INTERFACE)
  endif()
  if(A_SOURCES)
    _qrn_common(${name} ${A_LAYER})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    target_include_directories(${name} INTERFACE ${QRN_LAYER_${A_LAYER}})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  if(A_OUTPUT_NAME)
    # Deliverables keep their Windows file names (QRNLM.dll and friends).
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME} PREFIX "" SUFFIX "")
  endif()
  if(A_MODULE AND A_LAYER STREQUAL "SYSTEM")
    _qrn_module_exports(${name} "${A_EXPORTS}")
  endif()
endfunction()

# A module of the system exports its entry points and nothing else, as a
# Windows DLL exports what its export table lists: its internals (and those
# of the static libraries inside it) can then neither be called from outside
# nor interpose on the host's own copies of the same code. A version script
# makes every other symbol local; a test checks the module's dynamic symbols.
function(_qrn_module_exports name exports)
  if(NOT exports)
    message(FATAL_ERROR "qrn_library(${name} MODULE): list the module's entry points with EXPORTS")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.exports.map")
  list(JOIN exports "; " global)
  file(WRITE "${script}" "{\n  global: ${global};\n  local: *;\n};\n")
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                           LINK_DEPENDS "${script}")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  add_test(NAME ${name}_exports
           COMMAND ${CMAKE_COMMAND} "-DMODULE=$<TARGET_FILE:${name}>" "-DEXPORTS=${exports}"
                   -P "${PROJECT_SOURCE_DIR}/cmake/CheckModuleExports.cmake")
  set_tests_properties(${name}_exports PROPERTIES LABELS "unit")
endfunction()

# Tests carry line tables only as debug information: enough for a stack trace
# or a breakpoint, at much less compile and link time than full information.
set(QRN_TEST_DEBUG_INFO $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)

# The test framework's headers and the standard headers most tests include,
# compiled once and reused by every test: most of a test's parse time.
function(_qrn_test_precompiled_headers)
  if(TARGET qrn_test_pch)
    return()
  endif()
  set(source "${CMAKE_BINARY_DIR}/qrn_test_pch.cpp")
  file(WRITE "${source}" "// Carries the tests' precompiled headers.\n")
  add_executable(qrn_test_pch EXCLUDE_FROM_ALL "${source}")
  _qrn_common(qrn_test_pch MACHINE)
  target_compile_options(qrn_test_pch PRIVATE ${QRN_TEST_DEBUG_INFO})
  target_link_libraries(qrn_test_pch PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(qrn_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cstring> <filesystem> <fstream> <functional> <map> <memory>
    <optional> <sstream> <string> <thread> <vector>)
endfunction()

function(qrn_test name)
  cmake_parse_arguments(A "" "LAYER" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT A_LAYER)
    set(A_LAYER MACHINE)
  endif()
  _qrn_test_precompiled_headers()
  add_executable(${name} ${A_SOURCES})
  _qrn_common(${name} ${A_LAYER})
  target_compile_options(${name} PRIVATE ${QRN_TEST_DEBUG_INFO})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM qrn_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "unit;${A_LABELS}" TIMEOUT 300)
endfunction()

# A fuzz target is built twice over: with libFuzzer in the fuzz preset, and as a
# plain program that replays its seed corpus in every other build, so the seeds
# run as a regression test everywhere.
function(qrn_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;DICT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _qrn_common(${name} MACHINE)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  if(QRN_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE qrn_fuzz_replay)
  endif()
  if(A_CORPUS)
    if(A_DICT)
      set_property(GLOBAL APPEND PROPERTY QRN_FUZZ_TARGETS "${name}=${A_CORPUS}=${A_DICT}")
    else()
      set_property(GLOBAL APPEND PROPERTY QRN_FUZZ_TARGETS "${name}=${A_CORPUS}")
    endif()
    if(NOT QRN_FUZZ)
      add_test(NAME ${name}_seeds COMMAND ${name} ${A_CORPUS})
      set_tests_properties(${name}_seeds PROPERTIES LABELS "fuzz-seeds")
    endif()
  endif()
endfunction()

function(qrn_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _qrn_common(${name} MACHINE)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
