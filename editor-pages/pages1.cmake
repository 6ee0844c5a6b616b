# The point, face, landing-gear and object pages of the model-data sheet.
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModP.cpp)

talver_tests(editor_pages1_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PointPageTest.cpp
  LIBS editor_pages)
