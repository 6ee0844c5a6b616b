# The editor's shell: application and start-up, main frame, 3D view and its scene build.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_sources(editor PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/EditorApp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditorStartup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ElementGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FaceMeshes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GPick.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainFrame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelSheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovingPartFrames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RotorVisuals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneBuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToqMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolTip2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View3D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/View3DWindow.cpp)
target_link_libraries(editor PUBLIC Qt6::Widgets)
# The model-data sheet sets its transient hint itself on X (see ModelSheet.cpp).
target_link_libraries(editor PRIVATE X11)
set_target_properties(editor PROPERTIES AUTOMOC ON)

add_executable(toq ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(toq PRIVATE editor)
add_dependencies(toq shipped_data)

talver_tests(editor_scene_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SceneFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/SceneBuildTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/StartupTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/LanguagePackTest.cpp
  LIBS editor)
# Textures the 3D view draws, exported and read back by the editor's and the simulator's reader.
talver_tests(editor_texture_export_tests COST 45
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SceneFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/TextureExportTest.cpp
          ${PROJECT_SOURCE_DIR}/modeldata/tests/SimReadBack.cpp
  LIBS editor engine)
talver_tests(editor_view_gl_tests GL
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/SceneFixture.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/View3DRenderTest.cpp
  LIBS editor)
if(TALVER_TESTS)
  add_dependencies(editor_view_gl_tests shipped_data)
endif()

if(TALVER_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Gui)
  talver_tests(editor_program_tests GL COST 90
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ToqProgramTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/ToqProgramStart.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(editor_program_tests toq shipped_data)
  target_compile_definitions(editor_program_tests PRIVATE TOQ_EXE="$<TARGET_FILE:toq>")
endif()

talver_tests(editor_shell_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ShellTest.cpp LIBS editor)
