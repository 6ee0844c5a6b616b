# The engine sounds and the shipped models, written by deterministic generators.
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

add_executable(aero_modelgen ${CMAKE_CURRENT_LIST_DIR}/aero/ModelGen.cpp)
set(_aero_models ${TALVER_SHARE_DIR}/HELI/TRAINER.MOD ${TALVER_SHARE_DIR}/FLUGZEUG/TRAINER.MOD
                 ${TALVER_SHARE_DIR}/FLUGZEUG/AKRO.MOD)
add_custom_command(OUTPUT ${_aero_models}
  COMMAND aero_modelgen ${TALVER_SHARE_DIR}
  DEPENDS aero_modelgen
  COMMENT "Generating the shipped helicopter and aeroplanes"
  VERBATIM)
add_custom_target(aero_models DEPENDS ${_aero_models})
set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS aero_models)

# The shipped models drawn from six sides on the GL device.
if(TARGET platform_gfx_gl AND TARGET engine)
  talver_tests(aero_model_tests GL SOURCES ${CMAKE_CURRENT_LIST_DIR}/aero/tests/ShippedModelsDrawTest.cpp
    LIBS engine platform_gfx_gl platform_image)
  if(TARGET aero_model_tests)
    add_dependencies(aero_model_tests aero_models)
  endif()
endif()

# The shipped models in the editor: mirror completion finds every mirror image.
talver_tests(aero_shipped_model_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/aero/tests/ShippedModelsMirrorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/aero/tests/ShippedSurfacesTest.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelTestSupport.cpp ${PROJECT_SOURCE_DIR}/modeldata/tests/ModelOpsSupport.cpp
  LIBS modeldata)
if(TARGET aero_shipped_model_tests)
  add_dependencies(aero_shipped_model_tests aero_models)
endif()
