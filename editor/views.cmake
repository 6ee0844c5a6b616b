# Photogrammetry in the editor: the multi-view bitmap window, the view windows and their commands.
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Photogrammetry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectWindows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectWindows.h
  ${CMAKE_CURRENT_LIST_DIR}/TextureWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewWndDrawing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewWndInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditModes.h
  ${CMAKE_CURRENT_LIST_DIR}/PhotoState.h
  ${CMAKE_CURRENT_LIST_DIR}/TextureWnd.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewWnd.h
  ${CMAKE_CURRENT_LIST_DIR}/ViewWndShared.h)
talver_tests(editor_photo_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoViewWindowTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoBitmapTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/PhotoWindowPlacementTest.cpp
  LIBS editor platform_image)
target_link_libraries(editor PUBLIC platform_image)
if(TARGET editor_photo_tests)
  add_dependencies(editor_photo_tests photo_example)
endif()
