#pragma once
// Starting programs and opening documents and links, never through a shell.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts `executable` (a path, or a name looked up in PATH) detached with an argument list.
bool StartProgram(const std::string& executable, const std::vector<std::string>& arguments, std::string* error = nullptr);
// Hands a file to the desktop's associated program (xdg-open). False also when the opener reports
// within a few seconds that it found no program for it.
bool OpenDocument(const std::string& path, std::string* error = nullptr);
// Opens http, https and mailto links only; anything else is refused. False also when the desktop's
// opener reports that it found no browser.
bool OpenUrl(const std::string& url, std::string* error = nullptr);
bool IsAllowedUrl(const std::string& url);

// Tests replace the launcher so nothing is started: (executable, arguments) -> success.
using Launcher = std::function<bool(const std::string&, const std::vector<std::string>&)>;
void SetLauncherForTests(Launcher launcher); // empty restores the real one

} // namespace platform
