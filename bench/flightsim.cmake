# The simulation's costs: one physics sub-step of the helicopter (hover, fast forward flight) and a
# 60 s headless flight.
add_executable(flightsim_bench ${CMAKE_CURRENT_SOURCE_DIR}/flightsim_step.cpp)
target_link_libraries(flightsim_bench PRIVATE flight benchmark::benchmark benchmark::benchmark_main)
target_include_directories(flightsim_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(flightsim_bench PRIVATE TALVER_SHIPPED_DATA="${PROJECT_SOURCE_DIR}/data")
