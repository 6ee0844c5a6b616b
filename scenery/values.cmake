# The scenery values, until the 3D world's part brings them with the rest of the scenery.
target_sources(scenery PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SceneryValues.cpp)
