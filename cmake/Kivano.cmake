# Helpers shared by every layer: one static library per source folder, one test binary per test
# folder, one benchmark binary per bench folder. Sources are globbed so adding a file needs no edit here.

add_library(kivano_warnings INTERFACE)
target_compile_options(kivano_warnings INTERFACE -Wall -Wextra -Werror)

# kivano_static_when_asked(NAME SHARED targets... ARCHIVES files... EXTRA libs...): the interface target
# NAME links the SHARED targets, or, in an executable whose property KIVANO_STATIC_LIBS is on, the
# static ARCHIVES (and the EXTRA libraries they need) when the system has all of them. A short-lived
# program saves the dynamic linker's symbol lookups and relocations in those libraries at every start.
function(kivano_static_when_asked name)
  cmake_parse_arguments(ARG "" "" "SHARED;ARCHIVES;EXTRA" ${ARGN})
  add_library(${name} INTERFACE)
  set(archives "")
  foreach(file IN LISTS ARG_ARCHIVES)
    string(MAKE_C_IDENTIFIER "KIVANO_ARCHIVE_${file}" var)
    find_library(${var} NAMES "${file}")
    if(NOT ${var})
      target_link_libraries(${name} INTERFACE ${ARG_SHARED})
      return()
    endif()
    list(APPEND archives "${${var}}")
  endforeach()
  set(static "$<BOOL:$<TARGET_PROPERTY:KIVANO_STATIC_LIBS>>")
  foreach(item IN LISTS archives ARG_EXTRA)
    target_link_libraries(${name} INTERFACE "$<${static}:${item}>")
  endforeach()
  foreach(item IN LISTS ARG_SHARED)
    target_link_libraries(${name} INTERFACE "$<$<NOT:${static}>:${item}>")
    # The headers are the same either way.
    target_include_directories(${name} SYSTEM INTERFACE "$<TARGET_PROPERTY:${item},INTERFACE_INCLUDE_DIRECTORIES>")
  endforeach()
endfunction()

# Adds every direct child folder of DIR that has a CMakeLists.txt, recursing through folders without one.
function(kivano_add_subdirs dir)
  set(abs "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  if(NOT IS_DIRECTORY "${abs}")
    return()
  endif()
  if(EXISTS "${abs}/CMakeLists.txt")
    add_subdirectory("${abs}")
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true "${abs}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}")
      file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
      kivano_add_subdirs("${rel}")
    endif()
  endforeach()
endfunction()

# Every .cpp below DIR, skipping child folders that have a CMakeLists.txt of their own.
function(kivano_collect_sources out dir)
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
  file(GLOB children LIST_DIRECTORIES true "${dir}/*")
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND NOT EXISTS "${child}/CMakeLists.txt")
      kivano_collect_sources(more "${child}")
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Adds every child folder of the current folder that has (or whose descendants have) a CMakeLists.txt.
function(kivano_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}")
      file(RELATIVE_PATH rel "${CMAKE_CURRENT_SOURCE_DIR}" "${child}")
      kivano_add_subdirs("${rel}")
    endif()
  endforeach()
endfunction()

# Sources are compiled a few files at a time as one unit: neighbours share most of their headers (the
# standard library, JSON, the UI layer), which a clean build on a 2-core machine would otherwise parse once
# per file. Off, every file is its own unit (quicker rebuilds of one file while working on it).
option(KIVANO_UNITY "Compile the libraries' and tests' sources in batches" ON)
set(KIVANO_UNITY_BATCH 8)
if(KIVANO_UNITY)
  # In a batch every source is an included file, so GCC takes a class in a .cpp that holds a file-local
  # type for one declared in a header; the warning still guards headers in a build with the option off.
  target_compile_options(kivano_warnings INTERFACE -Wno-subobject-linkage)
endif()

# kivano_keep_apart(FILES...): sources whose file-local helpers share names with a neighbour's.
function(kivano_keep_apart)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# kivano_library(NAME DEPS a b c): every .cpp below the current folder (not below a child with its own
# CMakeLists.txt) becomes the static library NAME; headers are included as "layer/area/File.h".
function(kivano_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  kivano_collect_sources(sources "${CMAKE_CURRENT_SOURCE_DIR}")
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KIVANO_UNITY} UNITY_BUILD_BATCH_SIZE ${KIVANO_UNITY_BATCH})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kivano_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# kivano_test(NAME DEPS a b c [LABELS l]): every .cpp in the current folder becomes one GoogleTest
# binary. The label "concurrency" marks binaries whose tests run threads: CI also runs them under
# ThreadSanitizer (the binaries are listed in the global property KIVANO_CONCURRENCY_TESTS).
function(kivano_test name)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kivano_test_support GTest::gmock GTest::gtest kivano_warnings)
  set(properties ENVIRONMENT "KIVANO_RESOURCES_DIR=${KIVANO_RESOURCES_OUTPUT_DIR}" TIMEOUT ${KIVANO_TEST_TIMEOUT})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if("concurrency" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY KIVANO_CONCURRENCY_TESTS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

# kivano_concurrency_test(NAME): lists a test binary that is not made by kivano_test among those CI also runs
# under ThreadSanitizer; its tests need the label "concurrency" as well.
function(kivano_concurrency_test name)
  set_property(GLOBAL APPEND PROPERTY KIVANO_CONCURRENCY_TESTS ${name})
endfunction()

# kivano_benchmark(NAME DEPS a b c): every .cpp in the current folder becomes one Google Benchmark binary.
function(kivano_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main kivano_warnings)
endfunction()
