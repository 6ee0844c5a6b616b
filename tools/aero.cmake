# The engine sounds and the two default models, written by deterministic generators.
add_executable(aero_soundgen ${CMAKE_CURRENT_LIST_DIR}/aero/SoundGen.cpp)
set(_aero_sounds)
foreach(folder HELI FLUGZEUG)
  foreach(name zweitakt viertakt elektro)
    list(APPEND _aero_sounds ${TALVER_SHARE_DIR}/${folder}/${name}.wav ${TALVER_SHARE_DIR}/${folder}/${name}_.wav)
  endforeach()
endforeach()
add_custom_command(OUTPUT ${_aero_sounds}
  COMMAND aero_soundgen ${TALVER_SHARE_DIR}
  DEPENDS aero_soundgen
  COMMENT "Generating the engine sounds"
  VERBATIM)
add_custom_target(aero_sounds DEPENDS ${_aero_sounds})
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS aero_sounds)
