#pragma once
// Starting programs and opening documents and links, never through a shell.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts `executable` (a path, or a name looked up in PATH) detached with an argument list.
bool StartProgram(const std::string& executable, const std::vector<std::string>& arguments, std::string* error = nullptr);

// What became of a document or link handed to the desktop's opener (xdg-open).
struct OpenOutcome {
    enum class Kind {
        Opened,     // the opener ended without an error
        Missing,    // the document is not there
        Refused,    // a link of another kind than http, https or mailto
        NotStarted, // the opener could not be started: `code` the system's error number, `detail` its text
        Failed,     // the opener ended with exit status `code`
        Killed,     // the opener was ended by signal `code`
    };
    Kind kind = Kind::Opened;
    int code = 0;
    std::string detail;
    bool Ok() const { return kind == Kind::Opened; }
};
// Gets the outcome once: at once, on the caller's thread, when nothing could be started; otherwise when
// the opener ends, however late, on a thread of its own. The opener is never waited for.
using OpenDone = std::function<void(const OpenOutcome&)>;

// Hands a file to the desktop's associated program.
void OpenDocument(const std::string& path, OpenDone done = {});
// Opens http, https and mailto links only; anything else is refused.
void OpenUrl(const std::string& url, OpenDone done = {});
bool IsAllowedUrl(const std::string& url);

// Tests replace the launcher so nothing is started: (executable, arguments) -> success.
using Launcher = std::function<bool(const std::string&, const std::vector<std::string>&)>;
void SetLauncherForTests(Launcher launcher); // empty restores the real one

} // namespace platform
