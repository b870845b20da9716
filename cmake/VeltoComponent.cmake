# Shared build settings and the helpers that declare components and their tests.

add_library(velto_warnings INTERFACE)
target_compile_options(velto_warnings INTERFACE -Wall -Wextra)

# A library that nothing in a binary calls is not loaded when it starts: every shared library
# costs the start of every run its loading and symbol lookups.
add_link_options(LINKER:--as-needed)

if(VELTO_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# Test processes that load the system's OpenGL driver (directly or through the player they
# start) run without leak checks under AddressSanitizer: the driver keeps allocations past its
# unloading, where no suppression can name them. Every other test process keeps them, with the
# suppressions of tests/sanitizers/lsan.supp (the asan test preset sets LSAN_OPTIONS).
# VELTO_GPU_TEST_PROPERTIES goes after PROPERTIES in the discovery of such tests.
set(VELTO_GPU_TEST_PROPERTIES)
if(VELTO_SANITIZE_ADDRESS)
  set(VELTO_GPU_TEST_PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
endif()
if(VELTO_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# velto_component(<name> [DEPENDS <targets>...] [PRIVATE_DEPENDS <targets>...]
#                  [BACKEND_DIRS <subfolders>...])
# Declares the static library of a component from every .cpp under src/<name>, except those in
# BACKEND_DIRS: those subfolders hold backends on platform libraries (SDL, OpenGL), built as
# libraries of their own with velto_backend_library, so that the component and everything above
# it links without them. Sources are globbed so that adding a file needs no CMake edit.
function(velto_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;BACKEND_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_BACKEND_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE velto_warnings ${ARG_PRIVATE_DEPENDS})
endfunction()

# velto_backend_library(<target> DIRS <subfolders>... [DEPENDS <targets>...]
#                       [PRIVATE_DEPENDS <targets>...])
# A backend of the component in the current folder: every .cpp under the given subfolders.
# Nothing is declared while the subfolders hold no source yet.
function(velto_backend_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE velto_warnings ${ARG_PRIVATE_DEPENDS})
endfunction()

# velto_component_tests(<component> [DEPENDS <targets>...] [EXCLUDE_DIRS <subfolders>...])
# One GoogleTest binary per component from every .cpp under tests/<component>, except those in
# EXCLUDE_DIRS (test support built as a library of its own).
function(velto_component_tests component)
  cmake_parse_arguments(ARG "GPU" "" "DEPENDS;EXCLUDE_DIRS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target ${component}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${component} ${ARG_DEPENDS} velto_warnings GTest::gtest
                                          GTest::gmock GTest::gtest_main)
  # The source tree by its absolute path: __FILE__ may be relative (a compiler cache rewrites it).
  target_compile_definitions(${target} PRIVATE VELTO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
                                               VELTO_SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  set(gpu_properties)
  if(ARG_GPU)
    set(gpu_properties ${VELTO_GPU_TEST_PROPERTIES})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${component}
                       ${gpu_properties})
endfunction()

# velto_forbid_link(<target> PATTERNS <regex>...)
# Fails the configuration when anything in the link closure of <target> (its libraries, theirs,
# and so on, private ones included) matches one of the patterns: so that, for example, veltocore
# never comes to link SDL or OpenGL through a dependency. Call it once every target is declared.
function(velto_forbid_link target)
  cmake_parse_arguments(ARG "" "" "PATTERNS" ${ARGN})
  set(pending ${target})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(pattern IN LISTS ARG_PATTERNS)
      if(current MATCHES "${pattern}")
        message(FATAL_ERROR "${target} must not link ${current} (it matches '${pattern}')")
      endif()
    endforeach()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    set(libraries)
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND libraries ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libraries ${interface})
    endif()
    foreach(library IN LISTS libraries)
      # $<LINK_ONLY:x> (the private libraries of a static one) is still linked.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      if(library AND NOT library MATCHES "^\\$<")
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
endfunction()
