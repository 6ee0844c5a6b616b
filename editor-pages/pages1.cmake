# The point, face, landing-gear and object pages of the model-data sheet.
target_sources(editor_pages PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ModP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModObj.cpp)

talver_tests(editor_pages1_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PointPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/FacePageTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/GearPageTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/ObjectPageTest.cpp
  LIBS editor_pages)
