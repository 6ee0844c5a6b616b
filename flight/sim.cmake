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

# The link to the engine's model record: the engine folder comes after this one and never links
# the simulation, so this part waits until every folder has been added.
set_property(GLOBAL PROPERTY FLIGHT_SIM_DIR ${_sim})
function(flight_sim_link_engine)
  get_property(dir GLOBAL PROPERTY FLIGHT_SIM_DIR)
  if(TARGET engine)
    target_sources(flight_sim PRIVATE ${dir}/SimModelLink.cpp)
    target_link_libraries(flight_sim PUBLIC engine)
    if(TARGET flight_sim_tests)
      target_sources(flight_sim_tests PRIVATE ${dir}/tests/sim_model_test.cpp)
    endif()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL flight_sim_link_engine)
