#pragma once
// The editor program: its QApplication, the working folder, the resources and the application's
// start-up, run and end. `started` is called once the application stands (the test host's hook).
#include <functional>

class CEditorApp;

int RunToq(int argc, char** argv, const std::function<void(CEditorApp&)>& started = {});
