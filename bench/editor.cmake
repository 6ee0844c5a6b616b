# The editor's 3D scene: a full rebuild of a maximal model, moving one point, and a pick.
add_executable(editor_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_scene.cpp)
target_link_libraries(editor_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
# Opening the largest photo in the multi-view bitmap window: its peak memory against its decoded size.
add_executable(editor_photo_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_photo.cpp)
target_link_libraries(editor_photo_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
# Models with many object textures: opening one that uses a single texture, exporting one of pairs of copies.
add_executable(editor_textures_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_textures.cpp)
target_link_libraries(editor_textures_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
