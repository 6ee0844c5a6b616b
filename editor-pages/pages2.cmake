# The colour, control-surface, rotor, wheel and cylinder pages.
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ElementPageTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElementPageSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColourPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ControlSurfacePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RotorPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WheelPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CylinderPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageCommandTarget.cpp)

set(PAGES2_TEST_SUPPORT
  ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp)
# Every page's texts come with the whole library.
talver_tests(editor_language_tests
  SOURCES ${PAGES2_TEST_SUPPORT} ${CMAKE_CURRENT_LIST_DIR}/tests/LanguageCoverageTest.cpp
          ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
talver_tests(editor_pages2_tests
  SOURCES ${PAGES2_TEST_SUPPORT} ${CMAKE_CURRENT_LIST_DIR}/tests/ElementPagesWidgetTest.cpp
  LIBS editor_pages)
# A model built on the pages, read by the simulator's reader.
talver_tests(editor_pages2_export_tests
  SOURCES ${PAGES2_TEST_SUPPORT} ${PROJECT_SOURCE_DIR}/modeldata/tests/SimReadBack.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PagesExportTest.cpp
  LIBS editor_pages engine)
