# The pilot's journeys through the real program (end to end, under an X server of the test's own).

# simulator_program_tests(<name> <source>... [COST <seconds>]): a test program that drives the test build
# of the simulator through the program driver.
function(simulator_program_tests name)
  if(NOT TALVER_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "COST" "" ${ARGN})
  set(_cost)
  if(ARG_COST)
    set(_cost COST ${ARG_COST})
  endif()
  talver_tests(${name} ${_cost}
    SOURCES ${ARG_UNPARSED_ARGUMENTS} tests/SimProgramDriver.cpp tests/SimProgramFixture.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  target_compile_definitions(${name} PRIVATE TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(${name} talver_e2e_host shipped_data)
endfunction()

simulator_program_tests(simulator_journey_e2e_tests tests/FlightJourneysTest.cpp COST 300)
# What a pilot keeps and meets around a flight: trainings, the channel monitor, the view's keys, the header
# editor's help, a failed panorama's link, the parameter lists, the main window's place (with openbox on the
# test's X server).
simulator_program_tests(simulator_pilot_e2e_tests tests/PilotTrainingE2ETest.cpp tests/PilotFlightE2ETest.cpp
  tests/PilotLinksE2ETest.cpp tests/PilotParameterListE2ETest.cpp tests/PilotWindowE2ETest.cpp COST 120)
# Sceneries from start to start: start places, saved simulations, the 3D world chosen from a panorama.
simulator_program_tests(simulator_scenery_e2e_tests tests/SceneryE2ETest.cpp)
if(TARGET simulator_scenery_e2e_tests)
  # Writes its sceneries with the scenery file's own writer.
  target_link_libraries(simulator_scenery_e2e_tests PRIVATE scenery)
endif()
# The main window's menu bar and keys, the windows its commands open and the lines of their lists.
simulator_program_tests(simulator_shell_e2e_tests tests/ShellE2ETest.cpp)
# How a flight starts: a new flight after a crash flies an undamaged model.
simulator_program_tests(simulator_flightstart_e2e_tests tests/FlightStartE2ETest.cpp COST 300)
# What the settings file holds and when: the trainings' start places on every way out, saved and opened
# simulations, settings and simulation files that cannot be read.
simulator_program_tests(simulator_settings_e2e_tests tests/SettingsE2ETest.cpp COST 300)
# A model textured across a large photo: exported by the editor's export, read back by both programs'
# readers, flown in the real program with its texture shown.
if(TALVER_TESTS)
  talver_tests(simulator_model_file_e2e_tests COST 300
    SOURCES tests/ModelFileJourneyTest.cpp tests/SimProgramDriver.cpp tests/SimProgramFixture.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
            ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
    LIBS simulator modeldata platform_rm platform_base Qt6::Gui X11)
  target_compile_definitions(simulator_model_file_e2e_tests PRIVATE
    TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(simulator_model_file_e2e_tests talver_e2e_host shipped_data)
endif()
# The commands that build the world again during a training flight: the flight, the training and the
# engine's sound agree afterwards, however the training's dialog is answered.
simulator_program_tests(simulator_rebuild_e2e_tests tests/RebuildE2ETest.cpp COST 300)
# Values the files carry into the flight: a parameter file beyond its limits, a demo record that is not a
# number, a start place where every flight crashes, a sky that cannot be used.
simulator_program_tests(simulator_values_e2e_tests tests/FileValuesE2ETest.cpp COST 300)
# A model whose file asks for a hand launch: every way a flight starts throws it, in the world and the
# panorama, and choosing it without a start height tells so.
simulator_program_tests(simulator_handlaunch_e2e_tests tests/HandLaunchE2ETest.cpp COST 300)
# Parameter values within their limits that the flight once could not fly: flown, or stopped with their
# message when they still crash by themselves at every start.
simulator_program_tests(simulator_parameter_limits_e2e_tests tests/ParameterLimitsE2ETest.cpp COST 300)
# The parameter sheets: on a small screen with a long path in the caption, F1 on every page.
simulator_program_tests(simulator_sheets_e2e_tests tests/SheetsE2ETest.cpp COST 300)
# What the program tells a pilot: a training's status text, a panorama resolution that cannot be made,
# a settings file refused at start, a second start.
simulator_program_tests(simulator_messages_e2e_tests tests/MessagesE2ETest.cpp COST 300)
