# The point, face, landing-gear and object pages of the model-data sheet.
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PointPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FacePage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GearPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ObjectPage.cpp)

talver_tests(editor_pages1_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PointPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/FacePageTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/GearPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/ObjectPageTest.cpp
  LIBS editor_pages)
# Coordinates typed on the point page of the editor's own sheet (every page in it), over a 3D view
# that rebuilds.
talver_tests(editor_point_typing_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PointTypingTest.cpp
  LIBS "$<LINK_LIBRARY:WHOLE_ARCHIVE,editor_pages>")
