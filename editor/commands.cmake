# The editor's command set: menus, accelerators, key filter, the edit commands, the 3D view's
# input and the dialogs of the model tools.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CommandResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolDialogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View3DCommandInput.cpp)

talver_tests(editor_command_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/CommandFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/CommandSetTest.cpp
  LIBS editor)
