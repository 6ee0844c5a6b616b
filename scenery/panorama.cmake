# Photo panoramas: the .wlp file, the contact queries and start positions, the tile cache and its
# splitting worker, the dome and foreground drawing, and the scenery selection.
target_sources(scenery PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PanoFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoTiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoScenery.cpp)

talver_tests(scenery_panorama_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoQueryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoTileTests.cpp
  LIBS scenery)
