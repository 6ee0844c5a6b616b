# The scenery selection: its dialog over the scenery tree and the command with its fall-backs.
target_sources(simulator PRIVATE SceneryDialog.cpp SceneryDialog.h)
talver_tests(simulator_scenery_selection_tests SOURCES tests/SceneryDialogTest.cpp LIBS simulator Qt6::Test)
