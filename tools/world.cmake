# The 3D world's bitmaps (ground, sky, logo, trees, traffic circuits, sky rasters) into the shipped tree,
# and its DDS resources (smoke puff, obstacle pattern) as a source of the scenery library.
add_executable(talver_world_textures ${CMAKE_CURRENT_LIST_DIR}/world/WorldTextures.cpp)
target_link_libraries(talver_world_textures PRIVATE platform_image)
set(_world_dir ${TALVER_SHARE_DIR}/UMWELT)
set(_world_resources ${PROJECT_BINARY_DIR}/generated/SceneryResources.cpp)
set(_world_outputs ${_world_resources})
foreach(name Beton Gras1 Gras2 logo baum1 baum2 tanne1 tanne2 Platzrunde1 Platzrunde2 himmel_sonnig
        himmel_schwach himmel_wolkig himmel_regnerisch himmel_nebel himmel_abend)
  list(APPEND _world_outputs ${_world_dir}/${name}.bmp)
endforeach()
foreach(name gitter kreuze linien)
  list(APPEND _world_outputs ${_world_dir}/RASTER/${name}.BMP)
endforeach()
add_custom_command(OUTPUT ${_world_outputs}
  COMMAND talver_world_textures ${TALVER_SHARE_DIR} ${_world_resources}
  DEPENDS talver_world_textures
  COMMENT "Generating the 3D world's textures"
  VERBATIM)
add_custom_target(world_textures DEPENDS ${_world_outputs})
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS world_textures)
if(TARGET scenery)
  target_sources(scenery PRIVATE ${_world_resources})
  add_dependencies(scenery world_textures)
endif()
