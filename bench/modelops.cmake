# The editor's model tools on maximal models: the visibility optimisation and the mirror completion.
add_executable(modelops_bench ${CMAKE_CURRENT_SOURCE_DIR}/modelops.cpp)
target_link_libraries(modelops_bench PRIVATE modeldata benchmark::benchmark benchmark::benchmark_main)
