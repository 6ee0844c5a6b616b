# The shipped demonstration flights: the shipped models flown headless by the flight tests' autopilots
# and recorded. They depend on every file the flights read, so a retuned model records them anew.
if(TARGET flight)
  add_executable(talver_demogen ${CMAKE_CURRENT_LIST_DIR}/demo/DemoGen.cpp)
  target_link_libraries(talver_demogen PRIVATE flight)
  target_include_directories(talver_demogen PRIVATE ${PROJECT_SOURCE_DIR})
  file(GLOB _demo_inputs CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/data/HELI/* ${PROJECT_SOURCE_DIR}/data/FLUGZEUG/*
    ${PROJECT_SOURCE_DIR}/data/SIMPARA.INI ${PROJECT_SOURCE_DIR}/data/UMWELT/WELT-01.WLT)
  set(_demos)
  foreach(name "Schwebefluguebungen" "Vorbildaehnliches Fliegen" "Rundflug bei Windstille" "Kunstflugtraining")
    list(APPEND _demos "${TALVER_SHARE_DIR}/DEMO/${name}.DMO")
  endforeach()
  add_custom_command(OUTPUT ${_demos}
    COMMAND talver_demogen ${PROJECT_SOURCE_DIR}/data ${TALVER_SHARE_DIR}
    DEPENDS talver_demogen aero_models aero_sounds ${_demo_inputs}
            ${TALVER_SHARE_DIR}/HELI/TRAINER.MOD ${TALVER_SHARE_DIR}/FLUGZEUG/TRAINER.MOD
            ${TALVER_SHARE_DIR}/FLUGZEUG/AKRO.MOD
    COMMENT "Recording the demonstration flights"
    VERBATIM)
  add_custom_target(demo_flights DEPENDS ${_demos})
  set_property(GLOBAL APPEND PROPERTY TALVER_GENERATED_DATA_TARGETS demo_flights)
endif()
