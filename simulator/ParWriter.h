#pragma once
// Writing the model parameter file .PAR ("Modell speichern"): the value lines of every slot, the
// model and sound names and the KEY=value lines, as the .PAR reader of the flight takes them.
#include "flight/ParamTable.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class FileDialogService;
class MessageService;
} // namespace platform

// Brings the base values in line before writing: setting slots get base = value (a linked setting
// becomes 100 %), physics slots base = value.
void PrepareParBases(std::span<ParamSlot> table);
// The file's text (Windows-1252, CR LF). Afterwards the bases of the key slots equal their values.
std::string ParText(std::span<ParamSlot> table);
// "Parameterfile" for a chosen path, backslashes throughout: the part below the working folder, as every
// relative path of the program means it; the whole path for a file elsewhere.
std::string ParameterfileFromPath(std::string_view path, const std::filesystem::path& workingFolder);

// The save dialog loop: a path that cannot be written is told with the file and the system's reason (under
// string 29 when the file is write-protected, else 61298), and the dialog shows again. True when
// the file was written; then `parameterfile` is set and `geaendert` cleared. Cancel writes nothing.
bool SaveModelParFileFlow(platform::FileDialogService& files, platform::MessageService& messages,
                          std::span<ParamSlot> table, std::string& parameterfile, int& geaendert);

// Before another model replaces a changed one: message 23 with Yes, No and Cancel. Yes saves through
// `save`, and a save that was cancelled or failed keeps the changes and stops there; No lets them go.
// True when the other model may come.
bool ChangedModelMayGo(platform::MessageService& messages, const std::string& question,
                       const std::function<bool()>& save);
