# The vector and geometry helpers: a small library the editor links without the simulator.
talver_library(flight_geometry SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Trans.cpp LIBS platform_base)
talver_tests(flight_geometry_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/TransTest.cpp LIBS flight_geometry)
