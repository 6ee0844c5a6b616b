# The sheet's shared page controls: the page base and its registration, the colour combo box and
# the list with colour cells.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FListCtrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorPickerCB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PageStrings.cpp)
target_link_libraries(editor_pages PUBLIC Qt6::Widgets)
set_target_properties(editor_pages PROPERTIES AUTOMOC ON)

# The pages register themselves from static objects: the program takes every one of them.
if(TARGET toq)
  target_link_libraries(toq PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
endif()

# The page tests run on the model tests' fixture (PageTestSupport).
talver_tests(editor_sheet_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/SheetTest.cpp
  LIBS editor_pages)
