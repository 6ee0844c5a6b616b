# Panorama costs: cutting the 8160x3060 photo into tiles (threads against one thread), loading cached tiles.
add_executable(panorama_bench ${CMAKE_CURRENT_SOURCE_DIR}/panorama_split.cpp)
target_link_libraries(panorama_bench PRIVATE scenery benchmark::benchmark benchmark::benchmark_main)

# A panorama frame at 1280x720 of the shipped panorama with the helicopter (GL and the null device).
add_executable(panorama_frame_bench ${CMAKE_CURRENT_SOURCE_DIR}/panorama_frame.cpp)
target_link_libraries(panorama_frame_bench PRIVATE scenery benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(panorama_frame_bench PRIVATE TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(panorama_frame_bench shipped_data)
if(TARGET platform_gfx_gl)
  target_link_libraries(panorama_frame_bench PRIVATE platform_gfx_gl)
  target_compile_definitions(panorama_frame_bench PRIVATE TALVER_HAVE_GL=1)
endif()

# The contact geometry's build and one sub-step's ground and point queries, on tile fields of growing size
# and on the shipped panorama.
add_executable(panorama_contact_bench ${CMAKE_CURRENT_SOURCE_DIR}/panorama_contact.cpp)
target_link_libraries(panorama_contact_bench PRIVATE scenery benchmark::benchmark benchmark::benchmark_main)
target_include_directories(panorama_contact_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(panorama_contact_bench PRIVATE TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(panorama_contact_bench shipped_data)
