# The parts of the editor's object folder "Objekte", written by a deterministic generator.
add_executable(objectgen ${CMAKE_CURRENT_LIST_DIR}/objects/ObjectGen.cpp)
set(_objects ${TALVER_SHARE_DIR}/Objekte/RADKASTEN.MOD ${TALVER_SHARE_DIR}/Objekte/KABINENHAUBE.MOD
             ${TALVER_SHARE_DIR}/Objekte/HOEHENLEITWERK.MOD)
add_custom_command(OUTPUT ${_objects}
  COMMAND objectgen ${TALVER_SHARE_DIR}
  DEPENDS objectgen
  COMMENT "Generating the editor's objects"
  VERBATIM)
add_custom_target(editor_objects DEPENDS ${_objects})
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS editor_objects)

talver_tests(shipped_objects_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects/tests/ShippedObjectsTest.cpp
  LIBS modeldata)
if(TARGET shipped_objects_tests)
  add_dependencies(shipped_objects_tests editor_objects)
endif()
