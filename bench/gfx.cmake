# Drawing a frame through the GL device (EGL surfaceless; llvmpipe on machines without a GPU).
if(TARGET platform_gfx_gl)
  add_executable(gfx_bench ${CMAKE_CURRENT_LIST_DIR}/gfx_frame.cpp)
  target_link_libraries(gfx_bench PRIVATE platform_gfx_gl benchmark::benchmark)
endif()
