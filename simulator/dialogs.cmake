# The simulator's dialogs: transmitter set-up, parameter lists and sheets, models, flights, playback,
# scenery options; their logic stands apart from the forms so it is tested without a window.
target_sources(simulator PRIVATE
  ChannelSetup.cpp DemoFlights.cpp DemoSpeed.cpp DialogTexts.cpp FncFile.cpp ParamEditModel.cpp ParWriter.cpp
  ChannelSetup.h DemoFlights.h DemoSpeed.h DialogTexts.h FncFile.h ParamEditModel.h ParWriter.h)

# A build without the scenery's parts yet links without it.
if(NOT TARGET scenery)
  get_target_property(_dialogs_libs simulator INTERFACE_LINK_LIBRARIES)
  list(REMOVE_ITEM _dialogs_libs scenery)
  set_target_properties(simulator PROPERTIES INTERFACE_LINK_LIBRARIES "${_dialogs_libs}" LINK_LIBRARIES
                                                                                        "${_dialogs_libs}")
endif()

talver_tests(simulator_dialog_logic_tests
  SOURCES tests/FncFileTest.cpp tests/ParWriterTest.cpp tests/ParamEditTest.cpp tests/DemoTest.cpp
          tests/ChannelSetupTest.cpp
  LIBS simulator)
