# Build helpers shared by every folder: one function per kind of target, so a module's CMakeLists stays a few lines.

# Libraries are shared by default: the many test programs link quicker. -DBUILD_SHARED_LIBS=OFF builds them
# static, as the browser build must; nothing registers itself at start-up (platform/core/Registration.h), so
# an archive drops no type a program needs.
option(BUILD_SHARED_LIBS "Build the engine and game libraries shared" ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

if(EMSCRIPTEN)
  include(WebDeps)
else()
  find_package(PkgConfig REQUIRED)
  find_package(fmt REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(Threads REQUIRED)
endif()

add_library(sky_warnings INTERFACE)
target_compile_options(sky_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# A fuzz build is a sanitizer build whose code also carries libFuzzer's coverage counters, so one clang build
# serves both the sanitizer test pass and the fuzz targets, and every library a fuzz target tests gives it real
# feedback. Outside libFuzzer the counters are inert (the sanitizer runtime supplies empty hooks).
if(SKYVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SKYVANE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(SKYVANE_SANITIZE ON CACHE BOOL "Build with AddressSanitizer and UBSan" FORCE)
endif()
add_library(sky_sanitize INTERFACE)
if(SKYVANE_SANITIZE)
  target_compile_options(sky_sanitize INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=undefined)
  target_link_options(sky_sanitize INTERFACE -fsanitize=address,undefined)
  if(SKYVANE_FUZZ)
    target_compile_options(sky_sanitize INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

set(SKY_ROOT "${CMAKE_SOURCE_DIR}")

# Where the built content (scenes, prefabs, data assets, sounds) lands; the executables find it here by default.
# The browser build packs the desktop build's content into its virtual file system at /content.
if(EMSCRIPTEN)
  set(SKY_CONTENT_OUT "/content")
else()
  set(SKY_CONTENT_OUT "${CMAKE_BINARY_DIR}/content")
endif()

# Every translation unit parses the kernel's headers (nlohmann-json above all); a precompiled header takes
# about 40% off each compile, which keeps CI on a two-core machine well inside its time. Two precompiled headers
# serve every target (one for the shared libraries, one for the test executables): one per target would take
# 190 MB of disk each.
option(SKYVANE_PCH "Use precompiled headers" ON)
set(SKY_PCH_HEADERS <vector> <string> <memory> <functional> <unordered_map> <algorithm> <nlohmann/json.hpp>
    <fmt/format.h> "${SKY_ROOT}/platform/core/Core.h")
if(SKYVANE_PCH)
  add_library(sky_pch_lib OBJECT "${SKY_ROOT}/cmake/PchStub.cpp")
  add_library(sky_pch_exe OBJECT "${SKY_ROOT}/cmake/PchStub.cpp")
  foreach(t sky_pch_lib sky_pch_exe)
    target_include_directories(${t} PRIVATE "${SKY_ROOT}")
    target_link_libraries(${t} PRIVATE fmt::fmt nlohmann_json::nlohmann_json sky_warnings sky_sanitize)
    target_compile_definitions(${t} PRIVATE SKY_CONTENT_DIR="${SKY_CONTENT_OUT}")
  endforeach()
  # Executables build as position-independent by the compiler's default; the test pass matches that.
  set_target_properties(sky_pch_exe PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(sky_pch_lib PRIVATE ${SKY_PCH_HEADERS})
  find_package(GTest QUIET)
  if(GTest_FOUND)
    target_link_libraries(sky_pch_exe PRIVATE GTest::gtest)
  endif()
  target_precompile_headers(sky_pch_exe PRIVATE ${SKY_PCH_HEADERS} <gtest/gtest.h>)
endif()
function(sky_use_pch target)
  if(NOT SKYVANE_PCH)
    return()
  endif()
  cmake_parse_arguments(P "EXE" "" "" ${ARGN})
  if(P_EXE)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_precompile_headers(${target} REUSE_FROM sky_pch_exe)
  else()
    target_precompile_headers(${target} REUSE_FROM sky_pch_lib)
  endif()
endfunction()

# Names the registration function of a module's target (platform/core/Registration.h): test suites and
# benchmarks that link the target call it before they run. Its header is <folder>/<function without Register>.h
# (sky::RegisterPhysicsModule in platform/physics/PhysicsModule.h); the folder is the calling one unless given.
function(sky_set_registration target function)
  string(REGEX REPLACE "^.*::Register" "" base "${function}")
  if(ARGC GREATER 2)
    set(dir "${ARGV2}")
  else()
    file(RELATIVE_PATH dir "${SKY_ROOT}" "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  set_target_properties(${target} PROPERTIES SKY_REGISTER_FUNCTION "${function}" SKY_REGISTER_HEADER "${dir}/${base}.h")
endfunction()

# Writes <out>: sky::test::RegisterLinkedModules(), calling the registration function of each target in `deps`
# that names one (a module's function registers the modules it builds on itself).
function(sky_write_linked_modules out)
  set(includes "")
  set(calls "")
  foreach(dep ${ARGN})
    if(NOT TARGET ${dep})
      continue()
    endif()
    get_target_property(fn ${dep} SKY_REGISTER_FUNCTION)
    get_target_property(header ${dep} SKY_REGISTER_HEADER)
    if(fn AND header)
      string(APPEND includes "#include \"${header}\"\n")
      string(APPEND calls "  ${fn}();\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT "${out}" @ONLY CONTENT
"// Written by CMake from the libraries this program links (sky_write_linked_modules).
#include \"tests/support/LinkedModules.h\"
${includes}
void sky::test::RegisterLinkedModules() {
${calls}}
")
endfunction()

# sky_module(<name> [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...] [REGISTER <function>]) -> library sky_<name>.
# Without SOURCES it takes every .cpp of the calling folder.
function(sky_module name)
  cmake_parse_arguments(M "" "REGISTER" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT M_SOURCES)
    file(GLOB M_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT M_SOURCES)
    message(STATUS "sky_${name}: no sources yet, skipped")
    return()
  endif()
  add_library(sky_${name} ${M_SOURCES})
  if(M_REGISTER)
    sky_set_registration(sky_${name} ${M_REGISTER})
  endif()
  target_include_directories(sky_${name} PUBLIC "${SKY_ROOT}")
  target_link_libraries(sky_${name} PUBLIC ${M_DEPS} PRIVATE sky_warnings sky_sanitize ${M_PRIVATE_DEPS})
  target_compile_definitions(sky_${name} PUBLIC SKY_CONTENT_DIR="${SKY_CONTENT_OUT}")
  sky_use_pch(sky_${name})
endfunction()

# sky_test(<name> SOURCES ... DEPS ...) -> GoogleTest executable test_<name>, registered with CTest.
function(sky_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  if(NOT T_SOURCES)
    message(STATUS "test_${name}: no sources yet, skipped")
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  sky_write_linked_modules("${CMAKE_CURRENT_BINARY_DIR}/test_${name}_modules.cpp" ${T_DEPS})
  add_executable(test_${name} ${T_SOURCES} "${CMAKE_CURRENT_BINARY_DIR}/test_${name}_modules.cpp")
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} sky_testsupport GTest::gtest GTest::gmock sky_warnings
                                             sky_sanitize)
  sky_use_pch(test_${name} EXE)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${name};${T_LABELS}")
endfunction()

# sky_bench(<name> SOURCES ... DEPS ...) -> Google Benchmark executable bench_<name>. Its main (bench/support)
# registers the modules it links, then runs the benchmarks; OWN_MAIN for a program with a main of its own.
function(sky_bench name)
  cmake_parse_arguments(B "OWN_MAIN" "" "SOURCES;DEPS" ${ARGN})
  sky_write_linked_modules("${CMAKE_CURRENT_BINARY_DIR}/bench_${name}_modules.cpp" ${B_DEPS})
  add_executable(bench_${name} ${B_SOURCES} "${CMAKE_CURRENT_BINARY_DIR}/bench_${name}_modules.cpp")
  target_include_directories(bench_${name} PRIVATE "${SKY_ROOT}")
  if(NOT B_OWN_MAIN)
    target_link_libraries(bench_${name} PRIVATE sky_bench_main)
  endif()
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark sky_warnings)
endfunction()

# sky_fuzz(<name> SOURCES ... DEPS ... MAX_LEN <bytes> [DICT <file>] [RUNS <n>]) -> libFuzzer executable <name>.
# Its corpus is corpus/<name>/ beside the CMakeLists (seeds plus every input that ever crashed it). RUNS is the
# number of mutations CI tries from its fixed seed (default 20000; fewer for slow targets). The scripts find
# targets, corpora, limits and dictionaries in <build>/fuzz/targets.tsv.
function(sky_fuzz name)
  cmake_parse_arguments(F "" "MAX_LEN;DICT;RUNS" "SOURCES;DEPS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  if(NOT F_MAX_LEN)
    message(FATAL_ERROR "sky_fuzz(${name}): MAX_LEN is needed (the size of the largest real input, with room)")
  endif()
  # Like a test program, a target may call sky::test::RegisterLinkedModules() for the types its libraries bring.
  sky_write_linked_modules("${CMAKE_CURRENT_BINARY_DIR}/${name}_modules.cpp" ${F_DEPS})
  add_executable(${name} ${F_SOURCES} "${CMAKE_CURRENT_BINARY_DIR}/${name}_modules.cpp")
  target_link_libraries(${name} PRIVATE ${F_DEPS} sky_warnings sky_sanitize)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(dict "-")  # a placeholder: an empty field would vanish between two tabs
  if(F_DICT)
    get_filename_component(dict "${F_DICT}" ABSOLUTE)
  endif()
  set_property(GLOBAL APPEND PROPERTY SKY_FUZZ_TARGETS
               "${name}\t$<TARGET_FILE:${name}>\t${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}\t${F_MAX_LEN}\t${dict}\t${F_RUNS}")
endfunction()

# Adds every sub-folder that has a CMakeLists.txt, so modules can land independently.
function(sky_add_subdirectories)
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

