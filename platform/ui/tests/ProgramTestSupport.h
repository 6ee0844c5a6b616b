#pragma once
// Support for tests that start a program as a user does, on an X server of their own: spawning with an
// environment, waiting for the exit, an Xvfb on a free display, finding and grabbing top-level windows.
#include <QImage>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) clash with the C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace program_test {

// Of the window ids xdotool listed (one a line), the newest, as text; empty when none. A message box
// carries the application's title, as does a main window that holds no document: the box is the later.
inline std::string NewestWindow(const std::string& ids) {
    std::string newest;
    unsigned long best = 0;
    std::size_t at = 0;
    while (at < ids.size()) {
        std::size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos && std::stoul(id) > best) {
            best = std::stoul(id);
            newest = id;
        }
        at = end + 1;
    }
    return newest;
}

// The texts of each message box in a file the text probe wrote (see TextProbe.h), one string per box with
// a line per text, in the order the probe listed the windows.
std::vector<std::string> MessageBoxTexts(const std::string& probeFile);

using Clock = std::chrono::steady_clock;

// Starts `args` (argv[0] an absolute path) with the environment plus `extraEnv` ("KEY=value" replaces KEY),
// standard input from /dev/null, standard output and error into `output` when it is given; -1 on failure.
// The program leads a process group of its own and is killed when the test process ends.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& output = {});
// The words of a command line as the shell splits it: blanks apart, '…' literal, "…" and \ as the
// shell reads them (no expansions: the tests' lines use none).
std::vector<std::string> ShellWords(const std::string& line);
// Runs xdotool on `display` with the arguments `args` (split as by ShellWords) straight, without a shell
// in between (a run costs a third less); its standard output, its errors dropped.
std::string Xdotool(const std::string& display, const std::string& args);

// Waits for a child; false when it is still running after `seconds`.
bool WaitExit(pid_t pid, int& status, double seconds);
// Kills the child `pid` and everything in its process group, and reaps the child.
void KillGroup(pid_t pid);

// An Xvfb on a display number it chooses itself; stopped with the object.
class Xvfb {
  public:
    // `screen` as Xvfb takes it: width x height x depth.
    explicit Xvfb(const std::string& screen = "1024x768x24");
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string WindowName(Display* d, Window w);
// The viewable top-level window whose caption begins with `prefix` ("Caption$": is exactly that);
// 0 when there is none.
Window FindWindow(Display* d, const std::string& prefix);
// The same, the topmost of several (a dialog on show above one that is closing).
Window FindTopmostWindow(Display* d, const std::string& prefix);
// How many popups (menus, tooltips: override-redirect top-level windows) are shown.
int ViewablePopups(Display* d);
QImage Grab(Display* d, Window w);
// Keeps a picture for review in $TALVER_TEST_PICTURES (else the current folder) under `name`.
void SavePicture(const QImage& picture, const std::string& name);
// Windows come and go while a test looks: their errors are no reason to end.
int IgnoreXErrors(Display*, XErrorEvent*);

// Ends the program, and what it started, if a failed check left it running.
struct ProcessGuard {
    pid_t pid;
    ~ProcessGuard();
};

// Asks a top-level window to close as the window manager's close button does (WM_DELETE_WINDOW).
void RequestClose(Display* d, Window w);

// A program started as a user starts it, on an Xvfb of its own with its display open for the test,
// in the working folder `folder`/home (TALVER_HOME). Killed if a failed check leaves it running.
class ProgramRun {
  public:
    // `env`: "KEY=value" entries beside DISPLAY, QT_QPA_PLATFORM=xcb, TALVER_HOME, XDG_RUNTIME_DIR
    // and LIBGL_ALWAYS_SOFTWARE=1.
    ProgramRun(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The display is open and the program was spawned.
    bool Started() const { return display_ && pid_ > 0; }
    ::Display* Dpy() const { return display_; }
    const std::string& DisplayName() const { return xvfb_.Display(); }
    pid_t Pid() const { return pid_; }
    const std::filesystem::path& Home() const { return home_; }
    // The viewable window whose caption begins with `prefix`; 0 when it did not come in time or the
    // program ended first (then Ended() and ExitStatus() tell).
    Window WaitForWindow(const std::string& prefix, double seconds);
    // Waits for the program's end; false while it still runs after `seconds`.
    bool WaitEnd(double seconds);
    bool Ended() const { return ended_; }
    int ExitStatus() const { return status_; }

  private:
    Xvfb xvfb_;
    ::Display* display_ = nullptr;
    std::filesystem::path home_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace program_test
