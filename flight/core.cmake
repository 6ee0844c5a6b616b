# The flight core: parameter tables and files, control functions and shaping, transmitter input,
# calibration, frame timing and pacing.
talver_library(flight
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/CScan.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ParamTable.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Funktion.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Shaping.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/FrameTiming.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Transmitter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Kalibrierung.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Pacing.cpp
  LIBS platform_gfx platform_hid platform_ports platform_base)

file(GLOB _flight_core_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_*.cpp)
talver_tests(flight_core_tests
  SOURCES ${_flight_core_tests}
  LIBS flight)
