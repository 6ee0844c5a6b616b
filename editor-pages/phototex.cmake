# The photogrammetry views on the pages: texture sources of faces and wheels.
target_sources(editor_pages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PhotoPageViews.cpp)
talver_tests(editor_photo_pages_tests
  SOURCES ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PageTestSupport.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoPagesTest.cpp
  LIBS editor_pages)
# Photogrammetry as a user does it, from the shipped example to the 3D view.
talver_tests(editor_photo_acceptance_tests GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoAcceptanceTest.cpp
  LIBS editor_pages)
if(TARGET editor_photo_acceptance_tests)
  add_dependencies(editor_photo_acceptance_tests shipped_data photo_example)
endif()
