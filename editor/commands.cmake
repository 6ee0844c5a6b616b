# The editor's command set: menus, accelerators, key filter, the edit commands, the 3D view's
# input and the dialogs of the model tools.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AppViews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View3DCommandInput.cpp)

talver_tests(editor_command_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/CommandFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/CommandSetTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/View3DInputTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/OptimizeCaptureTest.cpp
  LIBS editor)

if(TALVER_TESTS)
  talver_tests(editor_commands_program_tests GL COST 120
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ToqCommandsProgramTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_commands_program_tests toq shipped_data)
  target_compile_definitions(editor_commands_program_tests PRIVATE TOQ_EXE="$<TARGET_FILE:toq>")
endif()
