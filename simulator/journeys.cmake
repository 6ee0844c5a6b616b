# The pilot's journeys through the real program (end to end, under an X server of the test's own).
if(TALVER_TESTS)
  talver_tests(simulator_journey_e2e_tests COST 300
    SOURCES tests/FlightJourneysTest.cpp tests/SimProgramDriver.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  target_compile_definitions(simulator_journey_e2e_tests PRIVATE TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(simulator_journey_e2e_tests talver_e2e_host shipped_data)
endif()
# What a pilot keeps and meets around a flight: trainings, the channel monitor, the header editor's
# help, a failed panorama's link, the main window's place (with openbox on the test's X server).
if(TALVER_TESTS)
  talver_tests(simulator_pilot_e2e_tests
    SOURCES tests/PilotE2ETest.cpp tests/SimProgramDriver.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  target_compile_definitions(simulator_pilot_e2e_tests PRIVATE TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(simulator_pilot_e2e_tests talver_e2e_host shipped_data)
endif()
