# Photo panoramas: the .wlp file, the contact queries and start positions, the tile cache and its
# splitting worker, the dome and foreground drawing, and the scenery selection.
target_sources(scenery PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PanoFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoContactGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoTiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoLoad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoScenery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoGround.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoDome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoOccluders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanoDraw.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneryTree.cpp)
if(TALVER_SANITIZE)
  # Cutting the tiles resamples every pixel of the 8160 x 3060 photo; building the occluders and the contact
  # polygons, and the ground queries every physics step makes, run through the small vector helpers: built
  # at -O1 even in the sanitizer build, with the sanitizers on, so that a start in a panorama takes seconds
  # there, not half a minute.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/PanoTiles.cpp ${CMAKE_CURRENT_LIST_DIR}/PanoQueries.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanoContactGrid.cpp ${CMAKE_CURRENT_LIST_DIR}/PanoOccluders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanoGround.cpp
    PROPERTIES COMPILE_OPTIONS "-O1")
endif()

talver_tests(scenery_panorama_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoFileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoQueryTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoContactTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoTileTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/PanoDomeTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/SceneryTreeTests.cpp
  LIBS scenery)
talver_tests(scenery_panorama_flight_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PanoFlightTests.cpp LIBS scenery)
if(TARGET scenery_panorama_flight_tests)
  add_dependencies(scenery_panorama_flight_tests shipped_data)
endif()
if(TARGET platform_gfx_gl)
  talver_tests(scenery_panorama_gl_tests GL SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/PanoGLTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ShippedPanoramaGLTests.cpp LIBS scenery platform_gfx_gl)
  if(TARGET scenery_panorama_gl_tests)
    add_dependencies(scenery_panorama_gl_tests shipped_data)
  endif()
endif()
