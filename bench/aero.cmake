# The aeroplane's physics sub-step, the recorder's share of a sub-step and loading a model's engine
# sounds.
add_executable(aero_bench ${CMAKE_CURRENT_SOURCE_DIR}/aero_bench.cpp)
target_link_libraries(aero_bench PRIVATE flight benchmark::benchmark benchmark::benchmark_main)
target_include_directories(aero_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(aero_bench PRIVATE TALVER_SHIPPED_DATA="${PROJECT_SOURCE_DIR}/data"
  TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(aero_bench aero_sounds)
