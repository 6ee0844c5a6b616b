# The model files' costs: a maximal model read and written as model text and as project, and one undo step.
add_executable(modeldata_bench ${CMAKE_CURRENT_SOURCE_DIR}/modeldata_files.cpp)
target_link_libraries(modeldata_bench PRIVATE modeldata platform_image benchmark::benchmark benchmark::benchmark_main)
