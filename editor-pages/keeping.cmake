# The editor kept usable where its files are not where they were, through the real program (toq_e2e).
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_keeping_program_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqKeepsWorkingProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqFrameProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_keeping_program_tests toq_e2e shipped_data)
  target_compile_definitions(editor_keeping_program_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()

# The view windows and the undo menu following what the builder does (openbox).
if(TALVER_TESTS AND TARGET toq_e2e)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  talver_tests(editor_follow_journey_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqViewsFollowJourneyTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS engine platform_base Qt6::Gui X11)
  add_dependencies(editor_follow_journey_tests toq_e2e shipped_data)
  target_compile_definitions(editor_follow_journey_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()

# A TOQ.INI that cannot be read, said so at start and kept (toq_e2e).
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_settings_program_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqSettingsProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_settings_program_tests toq_e2e shipped_data)
  target_compile_definitions(editor_settings_program_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()

# The windows a project opens, placed in the area the main window ends up with (toq_e2e, openbox).
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_windows_area_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqWindowsInAreaTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_windows_area_tests toq_e2e shipped_data)
  target_compile_definitions(editor_windows_area_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()
