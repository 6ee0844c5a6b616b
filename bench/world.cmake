# The 3D world's costs: building the world, and a whole world frame at 1280x720.
add_executable(world_bench ${CMAKE_CURRENT_SOURCE_DIR}/world_frame.cpp)
target_link_libraries(world_bench PRIVATE scenery benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(world_bench PRIVATE TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(world_bench shipped_data)
if(TARGET platform_gfx_gl)
  target_link_libraries(world_bench PRIVATE platform_gfx_gl)
  target_compile_definitions(world_bench PRIVATE TALVER_HAVE_GL=1)
endif()
