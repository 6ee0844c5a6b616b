# toq run end to end as the tests run it (every page linked in, as in the program).
if(TALVER_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  add_executable(toq_e2e_host ${PROJECT_SOURCE_DIR}/editor/tests/ToqE2EHost.cpp
                              ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextProbe.cpp)
  target_link_libraries(toq_e2e_host PRIVATE editor "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
  target_include_directories(toq_e2e_host PRIVATE ${PROJECT_SOURCE_DIR})
  talver_tests(editor_language_program_tests GL
    SOURCES ${PROJECT_SOURCE_DIR}/editor/tests/ToqLanguageProgramTest.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/LanguageCheck.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_language_program_tests toq_e2e_host shipped_data)
  target_compile_definitions(editor_language_program_tests PRIVATE TOQ_E2E_HOST="$<TARGET_FILE:toq_e2e_host>")
endif()
