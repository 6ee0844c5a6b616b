#pragma once
// Support for tests that start a program as a user does, on an X server of their own: spawning with an
// environment, waiting for the exit, an Xvfb on a free display, finding and grabbing top-level windows.
#include <QImage>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) clash with the C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace program_test {

using Clock = std::chrono::steady_clock;

// Starts `args` (argv[0] an absolute path) with the environment plus `extraEnv` ("KEY=value" replaces KEY),
// standard input from /dev/null, standard output and error into `output` when it is given; -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& output = {});
// Waits for a child; false when it is still running after `seconds`.
bool WaitExit(pid_t pid, int& status, double seconds);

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
// The viewable top-level window whose caption begins with `prefix`; 0 when there is none.
Window FindWindow(Display* d, const std::string& prefix);
QImage Grab(Display* d, Window w);
// Windows come and go while a test looks: their errors are no reason to end.
int IgnoreXErrors(Display*, XErrorEvent*);

// Ends the program if a failed check left it running.
struct ProcessGuard {
    pid_t pid;
    ~ProcessGuard();
};

} // namespace program_test
