# The editor's languages through the real program (toq_e2e of the journeys, with its text probe).
if(TALVER_TESTS AND TARGET toq_e2e)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  talver_tests(editor_language_program_tests GL COST 180
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqLanguageProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/LanguageCheck.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_language_program_tests toq_e2e shipped_data)
  target_compile_definitions(editor_language_program_tests PRIVATE TOQ_E2E_HOST="$<TARGET_FILE:toq_e2e>")
endif()
