# The simulation: step, reset, wind, helicopter model, attitude, contact, terrain, smoke, training.
set(_sim ${CMAKE_CURRENT_SOURCE_DIR})
talver_library(flight_sim
  SOURCES
    ${_sim}/Attitude.cpp ${_sim}/HelModel.cpp ${_sim}/Contact.cpp ${_sim}/Terrain.cpp
    ${_sim}/Training.cpp ${_sim}/Smoke.cpp ${_sim}/Sim.cpp
  LIBS flight flight_geometry platform_base)
talver_tests(flight_sim_tests
  SOURCES
    ${_sim}/tests/sim_physics_test.cpp ${_sim}/tests/sim_flight_test.cpp
  LIBS flight_sim)
