# The 3D world: scenery values, the sky file, the world builder (sky, airfield, terrain, circuits,
# obstacles), trees, windsock, and the world's set-up and tear-down with the scenery build.
target_sources(scenery PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SceneryValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkyFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldBuilder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trees.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Windsock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldSetup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldServices.cpp)

talver_tests(scenery_world_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/WorldTests.cpp LIBS scenery)
if(TARGET scenery_world_tests)
  add_dependencies(scenery_world_tests shipped_data)
endif()
if(TARGET platform_gfx_gl)
  talver_tests(scenery_world_gl_tests GL SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/WorldGLTests.cpp
    LIBS scenery platform_gfx_gl)
  if(TARGET scenery_world_gl_tests)
    add_dependencies(scenery_world_gl_tests shipped_data)
  endif()
endif()
