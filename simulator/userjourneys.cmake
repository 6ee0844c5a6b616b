# The simulator as a pilot meets it, end to end: engine sound on OpenAL Soft's wave-file backend, the
# screen saver on a private session bus, web links and help through the desktop's opener, the shipped
# demonstration flights, one instance per display and working folder, the tile-cutting dialog.
if(TALVER_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Core DBus Gui)
  add_executable(talver_screensaver_standin tests/ScreenSaverStandIn.cpp)
  target_link_libraries(talver_screensaver_standin PRIVATE Qt6::Core Qt6::DBus)
  talver_tests(simulator_journey_tests COST 240
    SOURCES tests/JourneysE2ETest.cpp tests/SimProgramDriver.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS Qt6::Gui X11)
  target_compile_definitions(simulator_journey_tests PRIVATE
    TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>"
    TALVER_SCREENSAVER_STANDIN="$<TARGET_FILE:talver_screensaver_standin>")
  add_dependencies(simulator_journey_tests talver_e2e_host talver_screensaver_standin shipped_data)
endif()
