# The shipped panorama sceneries, photographed in the 3D world on the GL device (Mesa's software renderer,
# so every machine makes the same photos): the photo, the overlay bitmaps of the foreground objects and the
# .wlp of each site. The resampling and the rays are the generator's hot loops: built optimised and
# without sanitizers even in the sanitizer build, so that every CI build makes both panoramas quickly.
if(NOT TARGET platform_gfx_gl)
  return()
endif()
set(_pano_src ${CMAKE_CURRENT_LIST_DIR}/panorama)
add_executable(talver_panorama ${_pano_src}/PanoGen.cpp ${_pano_src}/PanoSite.cpp ${_pano_src}/PanoProps.cpp
  ${_pano_src}/PanoPhoto.cpp ${_pano_src}/PanoResample.cpp ${_pano_src}/PanoRays.cpp)
set_source_files_properties(${_pano_src}/PanoResample.cpp ${_pano_src}/PanoRays.cpp
  PROPERTIES COMPILE_OPTIONS "-O2;-fno-sanitize=all")
if(TALVER_SANITIZE)
  # Mesa's threads and allocations are not ours to leak-check (as in the GL tests).
  target_sources(talver_panorama PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no_leak_check.cpp)
endif()
target_include_directories(talver_panorama PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(talver_panorama PRIVATE scenery platform_gfx_gl platform_image platform_base)

set(_pano_outputs)
foreach(site "Modellflugplatz" "Am Helipad")
  string(TOLOWER ${site} _lower)
  list(APPEND _pano_outputs "${TALVER_SHARE_DIR}/UMWELT/Wlp/${site}/${site}.wlp"
    "${TALVER_SHARE_DIR}/UMWELT/Wlp/${site}/${_lower}.jpg")
endforeach()
# What the world builder reads: the sky files of data/ and the bitmaps of the world's texture generator.
set(_pano_inputs ${PROJECT_SOURCE_DIR}/data/UMWELT/sonnig.sky "${PROJECT_SOURCE_DIR}/data/UMWELT/schwach bewoelkt.sky")
foreach(name Beton Gras1 Gras2 logo baum1 baum2 tanne1 tanne2 himmel_sonnig himmel_schwach)
  list(APPEND _pano_inputs ${TALVER_SHARE_DIR}/UMWELT/${name}.bmp)
endforeach()
add_custom_command(OUTPUT ${_pano_outputs}
  COMMAND ${CMAKE_COMMAND} -E env LIBGL_ALWAYS_SOFTWARE=1
    $<TARGET_FILE:talver_panorama> ${TALVER_SHARE_DIR} ${PROJECT_SOURCE_DIR}/data
  DEPENDS talver_panorama ${_pano_inputs}
  COMMENT "Photographing the panorama sceneries in the 3D world"
  VERBATIM)
add_custom_target(panorama_scenery DEPENDS ${_pano_outputs})
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS panorama_scenery)
