# The engine's costs: reading and building a maximal model, and drawing it.
add_executable(engine_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_model.cpp)
target_link_libraries(engine_bench PRIVATE engine benchmark::benchmark benchmark::benchmark_main)
if(TARGET platform_gfx_gl)
  target_link_libraries(engine_bench PRIVATE platform_gfx_gl)
  target_compile_definitions(engine_bench PRIVATE TALVER_HAVE_GL=1)
endif()
# What the simulator holds for the textures of models at the bound of what a model's textures may come to.
add_executable(engine_textures_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_textures.cpp)
target_link_libraries(engine_textures_bench PRIVATE engine benchmark::benchmark benchmark::benchmark_main)
