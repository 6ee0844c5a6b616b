# The command set's bridge to the pages (editor/PageCommands.h).
target_sources(editor_pages PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PageCommandsBridge.cpp)
