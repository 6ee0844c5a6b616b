# The editor's 3D scene: a full rebuild of a maximal model, moving one point, and a pick.
add_executable(editor_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_scene.cpp)
target_link_libraries(editor_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
# Opening the largest photo in the multi-view bitmap window: its peak memory against its decoded size.
add_executable(editor_photo_bench ${CMAKE_CURRENT_SOURCE_DIR}/editor_photo.cpp)
target_link_libraries(editor_photo_bench PRIVATE editor benchmark::benchmark benchmark::benchmark_main)
