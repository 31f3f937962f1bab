# Build helpers shared by every folder.

# Release builds use -O2: GCC 12's -O3 reports array-bounds and restrict
# warnings inside libstdc++ where none apply. Hot numeric code opts into
# -O3 itself (platform/dsp).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# Warnings are errors for project code.
set(KX_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)
# GCC 12 reports -Wrestrict inside std::string copies at -O3 where no
# overlap exists (a known false positive of that release).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND KX_WARNINGS -Wno-restrict)
endif()
# clang builds the fuzz targets; its extra unused-member checks are for style
# and stay warnings there.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND KX_WARNINGS -Wno-error=unused-private-field -Wno-error=unused-const-variable)
endif()

# The driver builds without RTTI while the stand-ins call into its objects
# through their interfaces, so UBSan's vptr check (which needs RTTI on both
# sides) is left out.
if(KX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build (scripts/fuzz.sh): every library carries libFuzzer's
# coverage counters, so a target sees the code it calls; only the fuzz
# entry points link libFuzzer itself (fuzz/CMakeLists.txt).
option(KX_FUZZ "Build the fuzz targets as libFuzzer binaries over instrumented libraries" OFF)
if(KX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KX_FUZZ needs clang (libFuzzer)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
# ThreadSanitizer instead (scripts/test.sh --tsan runs the panel's tests
# with it: the panel is where timer, worker and user-interface threads meet).
option(KX_TSAN "Build with ThreadSanitizer" OFF)
if(KX_TSAN)
  if(KX_SANITIZE)
    message(FATAL_ERROR "KX_TSAN and KX_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Adds, in a fixed order, each child of DIR that has its own CMakeLists.txt.
# A child may name the siblings it needs first in a file DEPENDS (one per line).
function(kx_add_subdirectories dir)
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT EXISTS ${root})
    return()
  endif()
  if(EXISTS ${root}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${root} ${root}/*)
  list(SORT children)
  set(done "")
  set(progress TRUE)
  while(progress)
    set(progress FALSE)
    foreach(child IN LISTS children)
      if(child IN_LIST done OR NOT EXISTS ${root}/${child}/CMakeLists.txt)
        continue()
      endif()
      set(ready TRUE)
      if(EXISTS ${root}/${child}/DEPENDS)
        file(STRINGS ${root}/${child}/DEPENDS needs)
        foreach(need IN LISTS needs)
          if(EXISTS ${root}/${need}/CMakeLists.txt AND NOT need IN_LIST done)
            set(ready FALSE)
          endif()
        endforeach()
      endif()
      if(ready)
        add_subdirectory(${dir}/${child})
        list(APPEND done ${child})
        set(progress TRUE)
      endif()
    endforeach()
  endwhile()
endfunction()

# kx_library(NAME SOURCES ... [DEPS ...] [INCLUDE dir])
# A static library of project code, warnings as errors, public include dir
# `include` under the calling folder when it exists.
function(kx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    # Header-only for now: an interface library carries includes and deps.
    add_library(${name} INTERFACE)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
      target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    endif()
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# kx_test(NAME SOURCES ... [DEPS ...] [LABEL label])
# A GoogleTest executable registered with CTest; its tests carry the label
# (ctest -L) when one is given.
function(kx_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  if(ARG_LABEL)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${ARG_LABEL})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()

# kx_bench(NAME SOURCES ... [DEPS ...])
function(kx_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KX_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

# kx_test_group(AREA TARGET)
# Makes TARGET part of the aggregate target kx_tests_AREA (made on first
# use), which builds everything the tests labelled AREA run.
function(kx_test_group area target)
  if(NOT TARGET kx_tests_${area})
    add_custom_target(kx_tests_${area})
  endif()
  add_dependencies(kx_tests_${area} ${target})
endfunction()

# kx_test_folder(DEPS ... [SUPPORT folder ...])
# Each *_test.cpp of the calling folder becomes one test executable named
# after its folder and file, its tests labelled with the top folder under
# tests/ (driver, panel, platform, sim) and built by kx_tests_<that folder>;
# every sub-folder with a CMakeLists.txt joins. The support/ sources of the
# folder, and of each SUPPORT folder (their headers included the same way,
# "support/Name.h"), are built into every executable.
function(kx_test_folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SUPPORT" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  string(REGEX MATCH "^[^/]+" area "${rel}")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  foreach(dir IN LISTS ARG_SUPPORT)
    file(GLOB shared CONFIGURE_DEPENDS ${dir}/support/*.cpp)
    list(APPEND support ${shared})
  endforeach()
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    kx_test(${prefix}_${stem} SOURCES ${t} ${support} DEPS ${ARG_DEPS} LABEL ${area})
    kx_test_group(${area} ${prefix}_${stem})
    target_include_directories(${prefix}_${stem} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SUPPORT})
    target_compile_definitions(${prefix}_${stem} PRIVATE KX_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  endforeach()
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
