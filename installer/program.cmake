# The installer: the program's logic and dialogs, the executable, its root helper and the tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_sources(installer PRIVATE
  DialogTemplate.cpp
  InfFile.cpp
  InstallerApp.cpp
  InstallerDialogs.cpp
  InstallerTexts.cpp
  InterfacePicture.cpp
  PictureCtrl.cpp
  PictureLayout.cpp
  QtInstallerUi.cpp)
target_link_libraries(installer PUBLIC Qt6::Widgets)

add_executable(talverhidinst main.cpp)
target_link_libraries(talverhidinst PRIVATE installer)

# Runs as root: built from the rule header alone, linked against nothing of ours.
add_executable(talverhidinst-udev udev/UdevHelper.cpp)
target_include_directories(talverhidinst-udev PRIVATE ${PROJECT_SOURCE_DIR})
add_dependencies(talverhidinst talverhidinst-udev)
install(TARGETS talverhidinst talverhidinst-udev RUNTIME DESTINATION bin)

if(TALVER_TESTS)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  talver_tests(installer_tests
    SOURCES
      tests/InfFileTest.cpp
      tests/InstallerAppTest.cpp
      tests/InstallerDialogsTest.cpp
      tests/PictureLayoutTest.cpp
      ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp
    LIBS installer Qt6::Test)
  # The program with a plug-in state and install answer of the test's choosing (everything else real).
  add_executable(talverhidinst_e2e_host tests/E2EHost.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextProbe.cpp)
  target_link_libraries(talverhidinst_e2e_host PRIVATE installer)
  target_include_directories(talverhidinst_e2e_host PRIVATE ${PROJECT_SOURCE_DIR})
  talver_tests(installer_program_tests COST 60
    SOURCES tests/ProgramTest.cpp ${PROJECT_SOURCE_DIR}/platform/ui/tests/ProgramTestSupport.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/LanguageCheck.cpp
            ${PROJECT_SOURCE_DIR}/platform/ui/tests/TextIdScan.cpp
    LIBS platform_base Qt6::Gui X11)
  add_dependencies(installer_program_tests talverhidinst talverhidinst_e2e_host shipped_data)
  target_compile_definitions(installer_program_tests PRIVATE
    TALVERHIDINST_EXE="$<TARGET_FILE:talverhidinst>"
    TALVERHIDINST_E2E_HOST="$<TARGET_FILE:talverhidinst_e2e_host>"
    TALVERHIDINST_UDEV_EXE="$<TARGET_FILE:talverhidinst-udev>")
endif()
