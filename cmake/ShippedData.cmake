# The shipped installation tree: data/ as written by hand, plus what the generators in
# tools/ add (they append their outputs to TALVER_GENERATED_DATA_TARGETS).
set(TALVER_SHARE_DIR ${PROJECT_BINARY_DIR}/share/talver)
file(MAKE_DIRECTORY ${PROJECT_SOURCE_DIR}/data)
add_custom_target(shipped_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TALVER_SHARE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/data ${TALVER_SHARE_DIR}
  COMMENT "Assembling the shipped data tree"
  VERBATIM)
get_property(_generated GLOBAL PROPERTY TALVER_GENERATED_DATA_TARGETS)
if(_generated)
  add_dependencies(shipped_data ${_generated})
endif()
install(DIRECTORY ${TALVER_SHARE_DIR}/ DESTINATION share/talver)
