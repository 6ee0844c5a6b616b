#pragma once
// What the editor's program tests share to start toq as a user does, on an X server of their own
// (with openbox where window states matter), and to find and drive its windows with xdotool.
#include <QPoint>
#include <QRect>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace toq_test {

// xdotool, and openbox with `windowManager`: without them a program test is skipped.
bool ToolsThere(bool windowManager = false);

// "x y width height" as a state file writes a rectangle; a rectangle as a failure message shows it.
QRect RectOf(const std::string& text);
std::string Show(const QRect& r);

// What xdotool prints for `args` on the X display `display`.
std::string Xdo(const std::string& display, const std::string& args);

// The first visible window whose name matches the regular expression `pattern`; 0 when none comes
// within `seconds` or `ended` tells that the program has ended first.
Window WaitVisibleWindow(const std::string& display, const std::string& pattern, double seconds,
                         const std::function<bool()>& ended);

// The environment toq is started with: the built data, German, no leak check at its end; then
// `more` ("KEY=value"), whose keys replace those above (the first of two equal keys would win).
std::vector<std::string> ToqEnvironment(const std::vector<std::string>& more = {});

// `program` (toq or toq_e2e) with `args`, started as a user starts it on an Xvfb of its own, in the
// working folder `folder`/home, with the environment above. From here on the test passes over X errors
// (windows come and go while it looks), as it does with a Desktop.
std::unique_ptr<program_test::ProgramRun> StartToq(const std::filesystem::path& folder,
                                                   const std::string& program,
                                                   const std::vector<std::string>& args,
                                                   const std::vector<std::string>& more = {});

// Runs command `id` as its menu item does, through toq_e2e's command file `commands`, once the last
// one was taken; false when the program takes none.
bool RunCommand(const std::filesystem::path& commands, int id);

// A stand-in for the desktop's opener in `folder`/bin that records what it is asked to open in
// `opened`, one a line; returns the "PATH=..." entry that puts it first.
std::string OpenerStandIn(const std::filesystem::path& folder, const std::filesystem::path& opened);

// An Xvfb with openbox on it and one program, started as a user starts it.
class Desktop {
  public:
    // `args`: the program and its arguments; `env`: "KEY=value" entries beside DISPLAY,
    // QT_QPA_PLATFORM=xcb, TALVER_HOME, XDG_RUNTIME_DIR and LIBGL_ALWAYS_SOFTWARE=1.
    Desktop(const std::filesystem::path& folder, const std::vector<std::string>& args,
            const std::vector<std::string>& env);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Started() const { return display_ && pid_ > 0 && wm_ > 0; }
    Display* Dpy() const { return display_; }
    const std::filesystem::path& Home() const { return home_; }
    bool HasProperty(Window w, Atom a);
    std::string Xdo(const std::string& args) { return toq_test::Xdo(xvfb_.Display(), args); }
    // The first client window whose name matches the regular expression; 0 when none comes in time.
    Window WaitWindow(const std::string& pattern, double seconds = 60);
    bool Ended();
    bool WaitEnd(double seconds);
    int ExitStatus() const { return status_; }
    void Key(Window w, const std::string& keys);
    void Click(Window w, QPoint at, int button = 1);
    // A drag with the left button from `from` to `to` in `w`, in `steps` moves `stepMs` apart, after
    // holding the button `holdMs` where it went down.
    void Drag(Window w, QPoint from, QPoint to, int steps, int stepMs, int holdMs = 0);
    // A click at `at` on the screen, whatever window is there.
    void ClickScreen(QPoint at);
    // ICCCM window state: 1 normal, 3 iconic, 0 withdrawn or unknown.
    long WmState(Window w);
    // Looks until `done` holds; false after `seconds` (generous: the machine may be loaded).
    template <class Done> bool WaitFor(Done done, double seconds = 60) {
        const auto end = program_test::Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (done()) return true;
            if (program_test::Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    bool Viewable(Window w);
    // A top-level window on the screen with the frame openbox drew round it; empty while unframed.
    QRect Frame(Window w);

  private:
    program_test::Xvfb xvfb_{"1280x1024x24"};
    Display* display_ = nullptr;
    std::filesystem::path home_;
    pid_t pid_ = -1, wm_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

} // namespace toq_test
