#pragma once
// The shell's steps into the outside world (the model editor, web links, the saved simulation, the channel
// assignment's files, the language packs); each reports its failure through the message service and changes
// nothing else.
#include "platform/base/FileRead.h"
#include "platform/base/Process.h"
#include "simulator/SimStrings.h"

#include <functional>
#include <string>

namespace platform {
class MessageService;
class Profile;
class ResourceRegistry;
} // namespace platform

// Starts the editor `editor` (an absolute path) with the model file as its one argument, without a
// shell; when it is no executable file, `missingFormat` ("%s": the path) is shown and false returned.
bool StartModelEditor(const std::string& editor, const std::string& modelPath,
                      platform::MessageService& messages, const std::string& missingFormat);

// The words of the message an opener's failure gives, in the language in force.
struct OpenerTexts {
    std::string homePage;   // 61319: a web link could not be opened
    std::string helpPage;   // a page of the help could not be opened
    std::string exitStatus; // "%d": the opener's exit status
    std::string signal;     // "%d": the signal that ended the opener
    std::string notStarted; // "%s": why the opener could not be started
    std::string missing;    // the page is not there
    std::string refused;    // a link of another kind than http, https or mailto
    std::string noBrowser;  // 909, before the path of a page that is there
};
// The message for the outcome of opening a web link (`page` empty) or the help page `page` (its full
// path): what could not be opened, why, and where the page lies; "" when it opened.
std::string OpenerMessage(const platform::OpenOutcome& outcome, const OpenerTexts& texts,
                          const std::string& page = {});

// Opens an http, https or mailto link with the desktop's opener; whenever the opener reports that it
// failed, however late, `failed` gets the message on the user-interface thread. Never waits.
void OpenWebLink(const std::string& url, const OpenerTexts& texts,
                 std::function<void(const std::string&)> failed);
// The same for a page of the help (a path in the working folder); the message names the page's full
// path, after line 909 when the page is there.
void OpenHelpPage(const std::string& page, const OpenerTexts& texts,
                  std::function<void(const std::string&)> failed);

// Why the file `path` could not be written, for a message in the language in force: string `headline`,
// then on a line of its own string `id` filled with the file's full path and `reason`.
std::string NotWrittenText(int id, const std::string& path, const std::string& reason,
                           int headline = sid::FileWriteError);

// The channel assignment (.FNC) with the calibration (.kal) beside it written to `path`. The first file that
// cannot be written is told, once and with the stop icon: string 19, then which file and why (988).
bool SaveChannelAssignmentAs(const std::string& path, platform::MessageService& messages);

// The settings file copied byte for byte as a saved simulation, through a temporary file renamed over the
// target. A failure shows, once and with the stop icon, which file could not be written and why (string
// 988 under 61298), and leaves an existing target as it was and nothing else behind.
bool CopySettingsAs(const std::string& settingsFile, const std::string& target,
                    platform::MessageService& messages);

// A settings or simulation file `path` that could not be read (`status` not Ok): what is wrong with it
// (string 960 with its size and the ceiling, or 961), then string `outcomeId` on a line of its own, with
// the stop icon.
void ReportSettingsRefused(const std::string& path, platform::ReadStatus status, int outcomeId,
                           platform::MessageService& messages);

// Why the settings file of `profile` was not written, for a message: string 61246, then on a line of its
// own what is wrong with it: string 960 with its size and the ceiling when it is too large to be read (it
// is then never written over), else string 964 (it could not be written) and on the next line the
// system's reason (a folder in its place among them).
std::string SettingsNotSavedText(const platform::Profile& profile, const platform::ResourceRegistry& texts);

// The texts of language `name`: "deutsch" (case ignored) the built-in ones, otherwise the pack of that
// name in "SPRACHEN"; false (the texts in force stay) when the pack is missing or cannot be read.
bool LoadLanguageResources(platform::ResourceRegistry& resources, const std::string& name);
