#pragma once
// The editor program's run: start-up, the message loop with its idle work, shut-down. `started`
// runs once the application stands (the end-to-end host adds its state file there).
#include <functional>

class CEditorApp;

int RunToq(int argc, char** argv, const std::function<void(CEditorApp&)>& started = {});
