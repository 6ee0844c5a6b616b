# The editor's journeys through the real program: toq with a state file the tests poll (toq_e2e),
# driven by keys and clicks on an X server of its own, with openbox where window state matters.
if(TALVER_TESTS AND TARGET toq)
  add_executable(toq_e2e ${PROJECT_SOURCE_DIR}/editor/tests/ToqE2EHost.cpp
                         ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextProbe.cpp)
  target_link_libraries(toq_e2e PRIVATE editor "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
  add_dependencies(toq_e2e shipped_data)
  # Its state file and its windows' texts are written every tenth of a second while a test runs:
  # unoptimised under the sanitizers that took a core's fifth from the program the test drives.
  if(TALVER_SANITIZE)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/editor/tests/ToqE2EHost.cpp
                                ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextProbe.cpp
                                PROPERTIES COMPILE_OPTIONS -O1)
  endif()

  find_package(Qt6 REQUIRED COMPONENTS Gui)
  talver_tests(editor_journey_tests GL COST 240
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqJourneyTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqJourneyWindowsTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS engine platform_base Qt6::Gui X11)
  add_dependencies(editor_journey_tests toq toq_e2e shipped_data)
  target_compile_definitions(editor_journey_tests PRIVATE TOQ_EXE="$<TARGET_FILE:toq>"
                             TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()

# What the editor does with the user's projects and writes the system refuses, through the real program
# (toq_e2e).
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_project_program_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqProjectProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqSheetProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqFirstStartSheetTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqMovedProjectStartTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqFailedWritesProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_project_program_tests toq_e2e shipped_data)
  target_compile_definitions(editor_project_program_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()

# Views defined on the multi-view bitmap and what a save, an undo and the close make of them; files written
# during a definition; the textures of a photo project; view windows of large views and beside maximised ones;
# the arrow keys of a view window during a face definition.
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_view_definition_tests GL COST 200
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqViewDefinitionTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqDefinitionSaveTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqViewTextureTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqViewKeysTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqViewWindowTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS engine modeldata platform_base Qt6::Gui X11)
  add_dependencies(editor_view_definition_tests toq_e2e shipped_data)
  target_compile_definitions(editor_view_definition_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()
