# The photogrammetry views in the 3D scene: texture coordinates of faces and wheels from a view.
target_sources(editor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PhotoScene.cpp ${CMAKE_CURRENT_LIST_DIR}/PhotoScene.h)
talver_tests(editor_phototex_gl_tests GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SceneFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoTextureTest.cpp
  LIBS editor)
if(TARGET editor_phototex_gl_tests)
  add_dependencies(editor_phototex_gl_tests shipped_data photo_example)
endif()
