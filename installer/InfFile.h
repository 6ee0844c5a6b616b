#pragma once
// The setup-information file for the interface: 45 lines padded to a fixed width, CR LF, Windows-1252.
#include <filesystem>
#include <string>
#include <vector>

// The lines as UTF-8 text, unpadded.
const std::vector<std::string>& InfLines();
// Width a line is padded to: 72 less one for every double quote and backslash in it.
int InfLineWidth(const std::string& line);
// The file's bytes: each line in Windows-1252, padded with blanks, then CR LF; no byte-order mark.
std::string InfBytes();

// Makes a folder only this user can enter under `tempRoot` and writes the INF into it as kInfFileName.
// Every write and the close are checked; on failure nothing is left behind and the result is empty.
std::filesystem::path WriteInfToPrivateFolder(const std::filesystem::path& tempRoot);
// Deletes the INF and its private folder.
void RemoveInfFolder(const std::filesystem::path& infPath);
