# Shared build settings and the helpers that declare components and their tests.

add_library(velto_warnings INTERFACE)
target_compile_options(velto_warnings INTERFACE -Wall -Wextra)

if(VELTO_SANITIZE_ADDRESS)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VELTO_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# velto_component(<name> [DEPENDS <targets>...] [PRIVATE_DEPENDS <targets>...])
# Declares the static library of a component from every .cpp under src/<name>.
# Sources are globbed so that adding a file needs no CMake edit.
function(velto_component name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE velto_warnings ${ARG_PRIVATE_DEPENDS})
endfunction()

# velto_component_tests(<component> [DEPENDS <targets>...])
# One GoogleTest binary per component from every .cpp under tests/<component>.
function(velto_component_tests component)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${component}_tests)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${component} ${ARG_DEPENDS} velto_warnings GTest::gtest
                                          GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE VELTO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${component})
endfunction()
