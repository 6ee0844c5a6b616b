# The shipped panorama scenery: its .wlp written by the scenery's own writer and its 8160x3060 photo
# rendered from a procedural landscape, with the overlay bitmap of the club hut that stands in front.
add_executable(talver_panorama ${CMAKE_CURRENT_LIST_DIR}/panorama/PanoGen.cpp
  ${PROJECT_SOURCE_DIR}/scenery/PanoFile.cpp)
target_include_directories(talver_panorama PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(talver_panorama PRIVATE platform_image platform_base)
set(_pano_dir ${TALVER_SHARE_DIR}/UMWELT/Wlp/Modellflugplatz)
add_custom_command(OUTPUT ${_pano_dir}/Modellflugplatz.wlp ${_pano_dir}/modellflugplatz.jpg
  ${_pano_dir}/MODELLFLUGPLATZ_1a.bmp
  COMMAND talver_panorama ${TALVER_SHARE_DIR}
  DEPENDS talver_panorama
  COMMENT "Generating the panorama scenery"
  VERBATIM)
add_custom_target(panorama_scenery DEPENDS ${_pano_dir}/Modellflugplatz.wlp ${_pano_dir}/modellflugplatz.jpg)
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS panorama_scenery)
