#pragma once
// The per-user working folder in which every program runs.
#include <filesystem>
#include <string>

namespace platform {

// $TALVER_HOME, else $XDG_DATA_HOME/talver, else ~/.local/share/talver.
std::filesystem::path WorkingFolderPath();
// The shipped data tree: <dir of executable>/../share/talver (installed and build tree alike),
// or $TALVER_SHARE when set.
std::filesystem::path ShippedDataPath();
// Copies files of `shipped` missing in `working` (never overwriting), creating folders as needed.
bool CopyMissingFiles(const std::filesystem::path& shipped, const std::filesystem::path& working, std::string* error);
// Creates the working folder, fills in missing shipped files and changes into it.
bool EnterWorkingFolder(std::string* error);

} // namespace platform
