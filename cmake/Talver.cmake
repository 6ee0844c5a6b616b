# Helpers shared by every folder.

# talver_library(<name> SOURCES ... [LIBS ...])
# A static library whose headers are included by their path from the repository root.
function(talver_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# How long a test case may run before ctest fails it, so that one that hangs (a read that never returns,
# a window that never comes) fails instead of holding up the run: ten times the longest unit test on a
# busy machine (half a minute). A program that gives its cases' COST gets four times that if it is more
# (the journeys through the real programs: a loaded machine takes up to three times as long).
set(TALVER_TEST_TIMEOUT 300)
set(TALVER_TIMEOUT_PER_COST 4)

# talver_tests(<name> [GL] [COST <seconds>] [TIMEOUT <seconds>] SOURCES ... [LIBS ...])
# A GoogleTest program; each test case becomes a CTest test, run in the build folder, named as the
# program lists it (a value-parameterised case by its name, not by its value's bytes).
# GL: the program draws on Mesa's software renderer; leak checking is left off for it.
# COST: about how long each of its cases runs; `ctest -j` starts the long ones first, so that the short
# ones fill the cores beside them (a fresh build folder has no timings of its own yet).
# TIMEOUT: the limit of each case; by default TALVER_TEST_TIMEOUT, or TALVER_TIMEOUT_PER_COST times COST
# when that is more.
function(talver_tests name)
  if(NOT TALVER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "GL" "COST;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  set(_cost)
  if(ARG_COST)
    set(_cost COST ${ARG_COST})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${TALVER_TEST_TIMEOUT})
    if(ARG_COST)
      math(EXPR _by_cost "${ARG_COST} * ${TALVER_TIMEOUT_PER_COST}")
      if(_by_cost GREATER ARG_TIMEOUT)
        set(ARG_TIMEOUT ${_by_cost})
      endif()
    endif()
  endif()
  if(ARG_GL AND TALVER_SANITIZE)
    list(APPEND ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/no_leak_check.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    TALVER_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TALVER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TALVER_SHIPPED_DATA="${PROJECT_SOURCE_DIR}/data"
    TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE POST_BUILD
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT} ${_cost})
endfunction()

# talver_library_from_parts(<name> [LIBS ...])
# A folder whose library is assembled from parts: every <folder>/*.cmake adds its sources with
# target_sources(<name> PRIVATE ...) and its own tests, so areas of one library can grow side by side.
# No part yet, no library.
function(talver_library_from_parts name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  if(NOT parts)
    return()
  endif()
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
  list(SORT parts)
  foreach(part IN LISTS parts)
    include(${part})
  endforeach()
endfunction()
