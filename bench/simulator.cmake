# The simulator program under its own Xvfb: start to first presented frame, and frames per second and
# CPU per frame with a flight running at a 1024x600 render view (software renderer).
add_executable(simulator_bench_host ${CMAKE_CURRENT_LIST_DIR}/simulator_host.cpp
  ${PROJECT_SOURCE_DIR}/simulator/tests/FileSticks.cpp)
target_link_libraries(simulator_bench_host PRIVATE simulator ${CMAKE_DL_LIBS})
target_include_directories(simulator_bench_host PRIVATE ${PROJECT_SOURCE_DIR})
# The host's own swap functions must be seen by the GL plugins loaded at run time.
set_target_properties(simulator_bench_host PROPERTIES ENABLE_EXPORTS ON)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(simulator_bench ${CMAKE_CURRENT_LIST_DIR}/simulator_start.cpp
  ${PROJECT_SOURCE_DIR}/simulator/tests/SimProgramDriver.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp)
target_link_libraries(simulator_bench PRIVATE Qt6::Gui X11)
target_include_directories(simulator_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(simulator_bench PRIVATE TALVER_BENCH_HOST="$<TARGET_FILE:simulator_bench_host>"
  TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(simulator_bench simulator_bench_host shipped_data)
# The idle watch on the model file: the cost of one look.
add_executable(simulator_watch_bench ${CMAKE_CURRENT_LIST_DIR}/simulator_watch.cpp)
target_link_libraries(simulator_watch_bench PRIVATE simulator benchmark::benchmark benchmark::benchmark_main)
target_include_directories(simulator_watch_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(simulator_watch_bench PRIVATE TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(simulator_watch_bench shipped_data)
# The settings file: loading and saving TALVER.INI, as written from the shipped defaults and with 1 MB more.
add_executable(simulator_settings_bench ${CMAKE_CURRENT_LIST_DIR}/simulator_settings.cpp)
target_link_libraries(simulator_settings_bench PRIVATE simulator benchmark::benchmark benchmark::benchmark_main)
target_include_directories(simulator_settings_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(simulator_settings_bench PRIVATE TALVER_SOURCE_DATA="${PROJECT_SOURCE_DIR}/data")
# Start to first presented frame from a working folder already set up, the panorama and the 3D world.
add_executable(simulator_startup_bench ${CMAKE_CURRENT_LIST_DIR}/simulator_startup.cpp
  ${PROJECT_SOURCE_DIR}/simulator/tests/SimProgramDriver.cpp
  ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp)
target_link_libraries(simulator_startup_bench PRIVATE Qt6::Gui X11)
target_include_directories(simulator_startup_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(simulator_startup_bench PRIVATE TALVER_BENCH_HOST="$<TARGET_FILE:simulator_bench_host>"
  TALVER_BUILT_DATA="${PROJECT_BINARY_DIR}/share/talver")
add_dependencies(simulator_startup_bench simulator_bench_host shipped_data)
