# The command set's path to the pages, tested on a whole sheet (every page registered).
talver_tests(editor_page_commands_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PageCommandsTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
