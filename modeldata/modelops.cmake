# Model operations of the editor's pages and model tools: Qt-free, each change through the undo manager.
target_sources(modeldata PRIVATE
  ModelEdit.cpp ModelElements.cpp ObjectOps.cpp PointOps.cpp MirrorTools.cpp Dihedral.cpp Optimizer.cpp FaceOps.cpp GearOps.cpp ColourOps.cpp RotorOps.cpp WheelCylinderOps.cpp RudderOps.cpp)
find_package(Threads REQUIRED)
target_link_libraries(modeldata PUBLIC Threads::Threads)
talver_tests(modelops_tests
  SOURCES tests/ModelTestSupport.cpp tests/ModelOpsSupport.cpp tests/MirrorToolsTest.cpp tests/OptimizerTest.cpp tests/PointOpsTest.cpp tests/FaceOpsTest.cpp tests/GearOpsTest.cpp tests/ObjectOpsTest.cpp tests/ElementPagesTest.cpp
  LIBS modeldata)
# The export of a model built through the operations, read by the simulator's reader.
talver_tests(modelops_export_tests
  SOURCES tests/ModelTestSupport.cpp tests/ModelOpsSupport.cpp tests/SimReadBack.cpp tests/SimReadsExportTest.cpp tests/FormatLimitsTest.cpp
  LIBS modeldata engine)
if(TARGET modelops_export_tests)
  # The shipped models are counted as the simulator builds them.
  add_dependencies(modelops_export_tests shipped_data)
endif()
