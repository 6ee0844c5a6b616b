#pragma once
// The texts the platform layer shows itself (message-box and sheet buttons, the file dialogs' titles
// and questions), as string ids in the program's resources so a language pack replaces them like any
// other text. On Windows these came from the system in its own language; here they follow the
// program's. The German texts are built into every registry; each program's packs carry them too.
#include <string>

namespace platform {

class ResourceRegistry;

namespace ptext {
enum : int {
    // The language of Qt's own dialogs ("de"): the pack names the Qt translation that goes with it
    // (qtbase_<code>.qm); "en" or an empty text means Qt's built-in English.
    QtLanguage = 64100,
    ButtonOk = 64101,
    ButtonCancel = 64102,
    ButtonYes = 64103,
    ButtonNo = 64104,
    ButtonRetry = 64105,
    ButtonHelp = 64106,
    FileOpenTitle = 64107,
    FileSaveTitle = 64108,
    FileNotFound = 64109,        // %s: the file name
    FileExists = 64110,          // %s: the file name
    FileSizeOverCeiling = 64111, // %s: the file's size, %s: the most its kind may have, both in bytes
    MoreLines = 64112,           // the last line of a message cut to the screen: %s, the lines left out
};
inline constexpr int kFirst = QtLanguage, kLast = MoreLines;
} // namespace ptext

// Adds the German texts of the ids above that `resources` does not hold yet.
void RegisterPlatformTexts(ResourceRegistry& resources);
// The text of a platform id from `resources` (its pack, else built in), else the German text.
std::string PlatformText(const ResourceRegistry& resources, int id);

// Loads Qt's translation of its own dialogs (file dialog, standard context menus) for the language
// the resources name, replacing the one installed before; English needs none. False when the
// translation file is missing (Qt's dialogs then stay English).
bool ApplyQtTranslation(const ResourceRegistry& resources);

} // namespace platform
