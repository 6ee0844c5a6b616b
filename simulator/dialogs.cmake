# The simulator's dialogs: transmitter set-up, parameter lists and sheets, models, flights, playback,
# scenery options; their logic stands apart from the forms so it is tested without a window.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
set_target_properties(simulator PROPERTIES AUTOMOC ON)
target_sources(simulator PRIVATE
  ChannelSetup.cpp DemoFlights.cpp DemoPlayer.cpp DemoSpeed.cpp DialogTexts.cpp FncFile.cpp ModelLists.cpp ParamEditModel.cpp
  ParWriter.cpp
  ChannelSetup.h DemoFlights.h DemoPlayer.h DemoSpeed.h DialogTexts.h FncFile.h ModelLists.h ParamEditModel.h ParWriter.h
  DialogCommands.cpp FlightCommands.cpp FlightDialogs.cpp ModelDialogs.cpp ParamEdit.cpp ParamPages.cpp Sheets.cpp TransmitterDialogs.cpp
  FlightDialogs.h ModelDialogs.h ParamEdit.h ParamPages.h Sheets.h TransmitterDialogs.h)
target_link_libraries(simulator PUBLIC Qt6::Widgets)

# A build without the scenery's parts yet links without it.
if(NOT TARGET scenery)
  get_target_property(_dialogs_libs simulator INTERFACE_LINK_LIBRARIES)
  list(REMOVE_ITEM _dialogs_libs scenery)
  set_target_properties(simulator PROPERTIES INTERFACE_LINK_LIBRARIES "${_dialogs_libs}" LINK_LIBRARIES
                                                                                        "${_dialogs_libs}")
endif()

talver_tests(simulator_dialog_logic_tests
  SOURCES tests/FncFileTest.cpp tests/ParWriterTest.cpp tests/ParamEditTest.cpp tests/DemoTest.cpp
          tests/ChannelSetupTest.cpp tests/ModelListsTest.cpp tests/DemoPlayerTest.cpp
          tests/ParamSectionsTest.cpp tests/LanguagePackTest.cpp
          ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp
  LIBS simulator)
talver_tests(simulator_dialog_widget_tests
  SOURCES tests/DialogWidgetTest.cpp
  LIBS simulator Qt6::Test)
talver_tests(simulator_list_focus_tests SOURCES tests/ListFocusTest.cpp LIBS simulator)
# The end-to-end test runs the program on llvmpipe under an X server of its own. Its two cases are the
# longest of the suite: they start first, and each holds two of ctest's job slots, as software drawing
# keeps more than one core busy.
if(TALVER_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(simulator_dialog_e2e_tests
    tests/DialogsE2ETest.cpp tests/SimProgramDriver.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/platform/ui/tests/LanguageCheck.cpp
    ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp)
  target_link_libraries(simulator_dialog_e2e_tests PRIVATE platform_base Qt6::Gui X11 GTest::gtest GTest::gtest_main)
  target_include_directories(simulator_dialog_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(simulator_dialog_e2e_tests PRIVATE
    TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver" TALVER_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(simulator_dialog_e2e_tests talver_e2e_host shipped_data)
  foreach(_case EachOpensFromItsCommandAndCloses EnglishFromTheMenuEverywhereKeptAndSwitchedBack)
    add_test(NAME SimulatorDialogs.${_case} COMMAND simulator_dialog_e2e_tests --gtest_filter=SimulatorDialogs.${_case}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    math(EXPR _timeout "600 * ${TALVER_TIMEOUT_PER_COST}")
    set_tests_properties(SimulatorDialogs.${_case} PROPERTIES COST 600 PROCESSORS 2 TIMEOUT ${_timeout})
  endforeach()
endif()
