# The colour, control-surface, rotor, wheel and cylinder pages.
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ElementPageTexts.cpp)

# Every page's texts come with the whole library.
talver_tests(editor_language_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/LanguageCoverageTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
