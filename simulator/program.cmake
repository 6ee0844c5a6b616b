# The simulator program: application, main window, command set, settings, render view, device choice.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set_target_properties(simulator PROPERTIES AUTOMOC ON)
target_sources(simulator PRIVATE
  AppState.cpp Commands.cpp DeviceChoice.cpp MainFrame.cpp Settings.cpp ShellDialogs.cpp
  SimFullScreen.cpp ViewMenu.cpp ViewMenu.h ShellActions.cpp ShellActions.h StartLists.cpp StartLists.h
  ShellLogic.cpp SimApp.cpp SimCommands.cpp SimMain.cpp SimStrings.cpp SimView.cpp StartSettings.cpp StartSettings.h
  AppState.h Commands.h DeviceChoice.h Dialogs.h MainFrame.h Settings.h ShellDialogs.h ShellLogic.h SimApp.h
  SimStrings.h SimView.h)
target_link_libraries(simulator PUBLIC Qt6::Widgets)

add_executable(talver main.cpp)
target_link_libraries(talver PRIVATE simulator)
set_target_properties(talver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_dependencies(talver shipped_data)

if(TALVER_TESTS)
  talver_tests(simulator_tests
    SOURCES tests/SettingsTest.cpp tests/CommandsTest.cpp tests/ShellLogicTest.cpp tests/DeviceTest.cpp tests/ViewMenuTest.cpp
            tests/ShellActionsTest.cpp tests/StartListsTest.cpp tests/FileCeilingTest.cpp
    LIBS simulator modeldata)
  add_executable(talver_e2e_host tests/E2EHost.cpp tests/E2EProbes.cpp tests/FileSticks.cpp tests/SettleEcho.cpp
    ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextProbe.cpp)
  # The settle's echo watches the root window on the toolkit's own X connection.
  target_link_libraries(talver_e2e_host PRIVATE simulator xcb)
  target_include_directories(talver_e2e_host PRIVATE ${PROJECT_SOURCE_DIR})
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  talver_tests(simulator_e2e_tests COST 240
    SOURCES tests/E2ETest.cpp tests/SimProgramDriver.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS Qt6::Gui X11)
  target_compile_definitions(simulator_e2e_tests PRIVATE TALVER_E2E_HOST="$<TARGET_FILE:talver_e2e_host>")
  add_dependencies(simulator_e2e_tests talver_e2e_host shipped_data)
endif()
