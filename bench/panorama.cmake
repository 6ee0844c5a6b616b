# Panorama costs: cutting the 8160x3060 photo into tiles (threads against one thread), loading cached tiles.
add_executable(panorama_bench ${CMAKE_CURRENT_SOURCE_DIR}/panorama_split.cpp)
target_link_libraries(panorama_bench PRIVATE scenery benchmark::benchmark benchmark::benchmark_main)
