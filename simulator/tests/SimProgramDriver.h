#pragma once
// The driving side of the simulator's end-to-end test and benchmark: an X server of their own with
// xdotool keys and window grabs, the state file the program under test writes, the sticks file of its
// fake interface box, and the start-up questions a fresh working folder brings.
#include "simulator/tests/ProgramState.h"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace program_test {
class Xvfb;
}
struct _XDisplay;

namespace sim_test {

namespace fs = std::filesystem;

class XServer {
  public:
    explicit XServer(const std::string& screen = "1024x768x24");
    ~XServer();
    bool Ok() const;
    const std::string& Name() const;
    std::string Xdo(const std::string& args) const;
    // The first visible window whose name matches `nameRegex`; "" when none appears in time.
    std::string WaitWindow(const std::string& nameRegex, std::chrono::milliseconds timeout) const;
    // Focuses the window, then presses `keys` (xdotool's names).
    void Key(const std::string& window, const std::string& keys) const;
    // How many popups (menus, tooltips) show; whether more than `before` show within `timeout`.
    int Popups() const;
    bool WaitPopup(int before, std::chrono::milliseconds timeout) const;
    // The window's contents; a null image when it cannot be grabbed.
    QImage Grab(const std::string& window) const;

  private:
    // Whether a viewable window's name matches `nameRegex` as xdotool's search takes it; asked over the
    // test's own connection, a fraction of what an xdotool run costs.
    bool AnyNamed(const std::string& nameRegex) const;

    std::unique_ptr<program_test::Xvfb> server_;
    mutable _XDisplay* display_ = nullptr;
    // When xdotool last searched for a pattern: it searches at least once a second whatever AnyNamed
    // says, so a name the two read apart costs a second, not the wait.
    mutable std::map<std::string, std::chrono::steady_clock::time_point> searched_;
};

// Waits until the program on `display` has taken in every key sent to it so far and written the state
// file `state` after them: the test sets the root window's _TALVER_E2E_SETTLE property, which the X
// server queues behind the keys, and the host writes the value it sees as "settle" into its state.
// True once it did; false after `ceiling` or when the program `pid` (when given) ended, and after
// `fallback` when the program writes no "settle" (not started yet, or ended).
bool Settle(const std::string& display, const fs::path& state, std::chrono::milliseconds fallback,
            pid_t pid = -1, std::chrono::milliseconds ceiling = std::chrono::seconds(30));
// "key value" lines of the state file; empty when it is missing.
ProgramState ReadState(const fs::path& file);
// Replaces the sticks file in one rename, so the box never reads half a line.
void WriteSticks(const fs::path& file, bool on, const std::vector<int>& microseconds);
std::string ReadFile(const fs::path& file);
// The settings file with functions 0 to 3 on channels 1 to 4 and the transmitter calibrated, so a start
// asks nothing; false when a key is missing.
bool MarkAssignedAndCalibrated(const fs::path& ini);

// Starts `program` on the display with the working folder `home`, the fake box's sticks file and the
// state file; the texts of its windows go to `dir`/texts, its output to `dir`/output.txt. `extraEnv`
// adds or replaces "KEY=value" entries.
pid_t StartSimulator(const std::string& program, const XServer& x, const fs::path& dir, const fs::path& home,
                     const std::vector<std::string>& extraEnv = {});
// Answers once what a start may ask, each window only once the program's text probe (`texts`, as
// StartSimulator sets it) has shown it: a message box titled "TALVER" such as the software renderer's
// notice (when `notice`), the first calibration, its result and the channel assignment that follow a
// never calibrated transmitter. The texts of the message box it answered ("" when none). Without
// `texts` (a program without the probe) only the calibration's windows are answered, by their captions.
std::string AnswerStartQuestions(const XServer& x, const fs::path& texts, bool notice);
// "Datei > Beenden" by its keys (with the transmitter switched off first); the exit status, -1 when
// the program does not end (then it is killed).
int CloseByMenu(const XServer& x, pid_t pid, const std::string& mainWindow, const fs::path& sticks);
// The exit status; -1 when it is still running after `seconds` (then it is killed).
int WaitExitCode(pid_t pid, double seconds);
// The number of tiles of the first complete tile set of the shipped panorama in the working folder
// `home` (0: none yet).
int ShippedPanoramaTiles(const std::filesystem::path& home);

} // namespace sim_test
