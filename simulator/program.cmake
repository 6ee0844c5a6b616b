# The simulator program: application, main window, command set, settings, render view, device choice.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set_target_properties(simulator PROPERTIES AUTOMOC ON)
target_sources(simulator PRIVATE
  AppState.cpp Commands.cpp DeviceChoice.cpp DialogsPending.cpp MainFrame.cpp Settings.cpp ShellDialogs.cpp
  ShellLogic.cpp SimApp.cpp SimCommands.cpp SimMain.cpp SimStrings.cpp SimView.cpp
  AppState.h Commands.h DeviceChoice.h Dialogs.h MainFrame.h Settings.h ShellDialogs.h ShellLogic.h SimApp.h
  SimStrings.h SimView.h)
target_link_libraries(simulator PUBLIC Qt6::Widgets)

add_executable(talver main.cpp)
target_link_libraries(talver PRIVATE simulator)
set_target_properties(talver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
add_dependencies(talver shipped_data)
