# What an import may bring into the model, through the real program (toq_e2e). Its cases unpack and save
# models of hundreds of megabytes: they start first and get the time that takes on a loaded machine.
if(TALVER_TESTS AND TARGET toq_e2e)
  talver_tests(editor_import_program_tests GL COST 240
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqImportLimitsProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/editor/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_import_program_tests toq_e2e shipped_data)
  target_compile_definitions(editor_import_program_tests PRIVATE TOQ_E2E_EXE="$<TARGET_FILE:toq_e2e>")
endif()
