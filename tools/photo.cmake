# The photogrammetry example: the shipped helicopter drawn from the side, the top and the front on
# one multi-view bitmap, with a construction project to start from and one already calibrated.
add_executable(photo_examplegen ${CMAKE_CURRENT_LIST_DIR}/photo/PhotoExampleGen.cpp)
target_link_libraries(photo_examplegen PRIVATE modeldata platform_image)
set(_photo_example
  ${TALVER_SHARE_DIR}/Fotogrammetrie/Hubschrauber.bmp
  ${TALVER_SHARE_DIR}/Fotogrammetrie/Hubschrauber.mop
  "${TALVER_SHARE_DIR}/Fotogrammetrie/Hubschrauber kalibriert.mop")
add_custom_command(OUTPUT ${_photo_example}
  COMMAND photo_examplegen ${TALVER_SHARE_DIR}
  DEPENDS photo_examplegen ${TALVER_SHARE_DIR}/HELI/TRAINER.MOD
  COMMENT "Generating the photogrammetry example"
  VERBATIM)
add_custom_target(photo_example DEPENDS ${_photo_example})
add_dependencies(photo_example aero_models)
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS photo_example)
talver_tests(photo_example_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/photo/tests/PhotoExampleTest.cpp
  LIBS modeldata platform_image)
if(TARGET photo_example_tests)
  add_dependencies(photo_example_tests photo_example)
endif()
