#pragma once
// The shell's steps into the outside world (the model editor, web links, the saved simulation, the
// language packs); each reports its failure through the message service and changes nothing else.
#include "platform/base/FileRead.h"

#include <string>

namespace platform {
class MessageService;
class ResourceRegistry;
} // namespace platform

// Starts the editor `editor` (an absolute path) with the model file as its one argument, without a
// shell; when it is no executable file, `missingFormat` ("%s": the path) is shown and false returned.
bool StartModelEditor(const std::string& editor, const std::string& modelPath,
                      platform::MessageService& messages, const std::string& missingFormat);

// Opens an http, https or mailto link. Anything else gets `errorFormat` (string 61319, "%d") with 31
// (no program for it), a failed start with 2; false then.
bool OpenWebLink(const std::string& url, platform::MessageService& messages, const std::string& errorFormat);

// Opens a page of the help (a path in the working folder) with the desktop's opener. A page that is not
// there shows `errorFormat` with 2 (not found), a page no program could open `errorFormat` with 31 (no
// program for it) and `noBrowser`; each then the page's full path on a line of its own; false then.
bool OpenHelpPage(const std::string& page, platform::MessageService& messages, const std::string& errorFormat,
                  const std::string& noBrowser);

// The settings file copied byte for byte as a saved simulation; a failure shows string 61298 with the
// stop icon and leaves an existing target as it was.
bool CopySettingsAs(const std::string& settingsFile, const std::string& target,
                    platform::MessageService& messages);

// A settings or simulation file `path` that could not be read (`status` not Ok): what is wrong with it
// (string 960 with its size and the ceiling, or 961), then string `outcomeId` on a line of its own, with
// the stop icon.
void ReportSettingsRefused(const std::string& path, platform::ReadStatus status, int outcomeId,
                           platform::MessageService& messages);

// The texts of language `name`: "deutsch" (case ignored) the built-in ones, otherwise the pack of that
// name in "SPRACHEN"; false (the texts in force stay) when the pack is missing or cannot be read.
bool LoadLanguageResources(platform::ResourceRegistry& resources, const std::string& name);
