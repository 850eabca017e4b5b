# Helpers shared by every module's CMakeLists.txt.
#
# Three layers: the shell in windows/ uses the core, which uses the platform
# layers; nothing in platform/ sees the core's or the shell's headers.
#
# The library is split into one static library per module so that a module
# only links what it uses; `horavelle-core` bundles them all.
set(HORAVELLE_PLATFORM_DIR "${PROJECT_SOURCE_DIR}/platform")

# horavelle_module(<name> [DEPS <targets>...] [PKG <pkg-config modules>...])
# Builds the .cpp files of the calling folder (not its sub-folders) into
# the static library <name>. Public headers come from core/include or the
# platform layer's own include folder.
function(horavelle_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;INCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
    cmake_path(IS_PREFIX HORAVELLE_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE in_platform)
    if(NOT in_platform)
      # Internal headers shared between the core's modules.
      target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/core/src")
    endif()
  else()
    # A module of headers only.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${ARG_INCLUDE})
  target_link_libraries(${name} ${scope} fmt::fmt Threads::Threads ${ARG_DEPS})
  if(ARG_PKG)
    pkg_check_modules(${name}_pkg REQUIRED IMPORTED_TARGET ${ARG_PKG})
    target_link_libraries(${name} ${scope} PkgConfig::${name}_pkg)
  endif()
endfunction()

# horavelle_core_module(<name> [DEPS ...] [PKG ...]): a module of the core library,
# built as horavelle-core-<name> with core/include as its public headers.
function(horavelle_core_module name)
  horavelle_module(horavelle-core-${name} INCLUDE "${PROJECT_SOURCE_DIR}/core/include" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY HORAVELLE_CORE_MODULES horavelle-core-${name})
endfunction()

# horavelle_tests(<name> LIBS <targets>... [ENV <VAR=value>...])
# Builds every *_test.cpp of the calling folder into the test program test-<name>
# and registers its cases with ctest.
function(horavelle_tests name)
  if(NOT HORAVELLE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;ENV;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    message(STATUS "No tests yet in ${CMAKE_CURRENT_SOURCE_DIR}")
    return()
  endif()
  add_executable(test-${name} ${sources})
  # Test helpers shared by every layer live with the lowest one; the core's own
  # sources and test helpers are seen only by the tests of the layers above it.
  target_include_directories(test-${name} PRIVATE "${PROJECT_SOURCE_DIR}/platform/tests")
  cmake_path(IS_PREFIX HORAVELLE_PLATFORM_DIR "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE in_platform)
  if(NOT in_platform)
    target_include_directories(test-${name} PRIVATE "${PROJECT_SOURCE_DIR}/core/src" "${PROJECT_SOURCE_DIR}/core/tests")
  endif()
  target_link_libraries(test-${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test-${name} PRIVATE
    HORAVELLE_TEST_DATA="${PROJECT_SOURCE_DIR}/core/tests/data"
    HORAVELLE_TEST_OUTPUT="${PROJECT_BINARY_DIR}/test-output")
  file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/test-output")
  # Every test of the folder carries the folder's name and the given labels.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${name} ${ARG_LABELS})
  # The ThreadSanitizer build makes only the programs of the tests that run threads.
  if("threads" IN_LIST ARG_LABELS)
    if(NOT TARGET horavelle-thread-tests)
      add_custom_target(horavelle-thread-tests)
    endif()
    add_dependencies(horavelle-thread-tests test-${name})
  endif()
  set(launcher "")
  # Mesa's shader disk cache is off: its threads, busy only while an empty cache
  # fills, are reported by ThreadSanitizer as racing, and a cache that an earlier
  # run left (in the user's own cache folder) would make runs differ.
  list(PREPEND ARG_ENV MESA_SHADER_CACHE_DISABLE=true)
  if(HORAVELLE_SANITIZE MATCHES "thread")
    # ThreadSanitizer cannot see the locking inside Mesa's software rasteriser, which
    # is not built with it: its own drawing threads would be reported as racing with
    # ours. With no threads of its own it draws on the calling thread, and every
    # thread left is one of ours, still checked.
    list(PREPEND ARG_ENV LP_NUM_THREADS=0)
    # GCC 12's ThreadSanitizer expects the program's memory where address-space
    # randomisation with at most 28 random bits puts it; on a kernel set to more
    # (vm.mmap_rnd_bits) it stops with "unexpected memory mapping". Its programs
    # run with randomisation off, for the tests and for their discovery, so the
    # setting cannot matter.
    find_program(HORAVELLE_SETARCH setarch REQUIRED)
    list(APPEND launcher "${HORAVELLE_SETARCH}" "${CMAKE_HOST_SYSTEM_PROCESSOR}" --addr-no-randomize)
  endif()
  if(ARG_ENV)
    # The variables are set by running the tests through env(1): a test property
    # would carry only the first of several variables through test discovery.
    list(APPEND launcher /usr/bin/env ${ARG_ENV})
  endif()
  if(launcher)
    set_target_properties(test-${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  gtest_discover_tests(test-${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Every CMakeLists.txt below <dir>, added in path order.
function(horavelle_add_subdirectories dir)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(sub "${list_file}" DIRECTORY)
    add_subdirectory("${sub}")
  endforeach()
endfunction()

# horavelle_check_layers(): stops the configuration when a platform library or a
# platform test links a library of the core or the shell, the layers above it.
function(horavelle_check_layers)
  set(dirs "${HORAVELLE_PLATFORM_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
      endif()
      get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
      foreach(link IN LISTS links interface_links)
        if(link MATCHES "^horavelle-(core|windows)")
          message(FATAL_ERROR "${target} in ${dir} links ${link}: the platform layers must not depend on the core or the shell")
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
