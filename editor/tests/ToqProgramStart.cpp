/*
 * Helpers for starting toq under test and driving it through X: finding the tools, building its
 * environment, starting it as a ProgramRun, polling xdotool for a visible window, passing a
 * command id through a file, and an xdg-open replacement that records what it was asked to open.
 * Desktop runs the program on the display of xvfb_ with openbox as window manager. It opens an X
 * connection, starts openbox, waits for openbox to announce itself, and only then spawns the
 * program, so the program's windows get frames. Input goes through xdotool on that display and
 * queries go through the connection; the destructor stops the program if it has not ended, then
 * openbox, then closes the connection.
 */
#include "editor/tests/ToqProgramStart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace toq_test {

using namespace program_test;
namespace fs = std::filesystem;

namespace {

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// The shell's `command -v` fails for a missing tool, so the result is true only when every tool
// named is found.
bool ToolsThere(bool windowManager) {
    return std::system(windowManager
                           ? "command -v xdotool >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1"
                           : "command -v xdotool >/dev/null 2>&1") == 0;
}

std::string Xdo(const std::string& display, const std::string& args) {
    return Xdotool(display, args);
}

// Returns the first id xdotool lists for the name pattern, or 0 once `ended` reports the program's
// end or the time is up; the search comes before that check, so a window found on the last poll
// still counts.
Window WaitVisibleWindow(const std::string& display, const std::string& pattern, double seconds,
                         const std::function<bool()>& ended) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::string ids = Xdo(display, "search --onlyvisible --name '" + pattern + "'");
        if (!ids.empty()) return static_cast<Window>(std::stoul(ids.substr(0, ids.find('\n'))));
        if (ended() || Clock::now() >= end) return 0;
        Sleep(200);
    }
}

// The defaults give a German locale. An entry of `more` replaces the default whose key, including
// '=', it shares, and any other entry is appended: "LANG=en_GB.UTF-8" replaces "LANG=de_DE.UTF-8",
// and "LC_ALL=" leaves LC_ALL empty.
std::vector<std::string> ToqEnvironment(const std::vector<std::string>& more) {
    std::vector<std::string> env = {"TALVER_SHARE=" + std::string(TALVER_BUILT_DATA),
                                    "ASAN_OPTIONS=detect_leaks=0", "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"};
    for (const std::string& entry : more) {
        const std::string key = entry.substr(0, entry.find('=') + 1);
        const auto same =
            std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(key, 0) == 0; });
        if (same != env.end())
            *same = entry;
        else
            env.push_back(entry);
    }
    return env;
}

std::unique_ptr<ProgramRun> StartToq(const fs::path& folder, const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& more) {
    // Xlib's default error handler ends the process, and a window can vanish between finding it
    // and querying it.
    XSetErrorHandler(&IgnoreXErrors);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<ProgramRun>(folder, argv, ToqEnvironment(more));
}

// Missing numbers stay 0: "10 20" gives 10,20 with size 0x0.
QRect RectOf(const std::string& text) {
    std::istringstream words(text);
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

// QRect(10, 20, 300, 200) shows as "10,20 300x200".
std::string Show(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Waits up to 30 s (300 × 100 ms) for the previous command to be taken. It writes the id aside and
// renames it, so the program never reads a half-written file. It then waits up to 30 s more and is
// true only if the program removed the file.
bool RunCommand(const fs::path& commands, int id) {
    for (int i = 0; i < 300 && fs::exists(commands); ++i)
        Sleep(100);
    std::ofstream(commands.string() + ".tmp", std::ios::binary) << id << "\n";
    fs::rename(commands.string() + ".tmp", commands);
    for (int i = 0; i < 300 && fs::exists(commands); ++i)
        Sleep(100);
    return !fs::exists(commands);
}

// The script appends its first argument to `opened`, one line per call. The returned PATH puts
// `bin` first, so the program finds this xdg-open before any other; without a PATH it falls back
// to /usr/bin:/bin.
std::string OpenerStandIn(const fs::path& folder, const fs::path& opened) {
    const fs::path bin = folder / "bin";
    fs::create_directories(bin);
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    }
    // owner_all replaces the permissions and makes the script executable.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    return "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin");
}

Desktop::Desktop(const fs::path& folder, const std::vector<std::string>& args,
                 const std::vector<std::string>& env)
    : home_(folder / "home") {
    XSetErrorHandler(&IgnoreXErrors);
    // Without a display or a connection the constructor returns early, and neither openbox nor the
    // program is spawned.
    if (xvfb_.Display().empty()) return;
    display_ = XOpenDisplay(xvfb_.Display().c_str());
    if (!display_) return;
    const fs::path runtime = folder / "runtime";
    fs::create_directories(home_);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // openbox gets a HOME of its own under `folder`.
    wm_ = Spawn({"/usr/bin/openbox", "--sm-disable"},
                {"DISPLAY=" + xvfb_.Display(), "XDG_RUNTIME_DIR=" + runtime.string(),
                 "HOME=" + (folder / "wmhome").string()},
                (folder / "openbox.log").string());
    // The window manager stands once it announces itself on the root window.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    // Waits at most 10 s and goes on even if the property never appears.
    for (int i = 0; i < 100 && !HasProperty(DefaultRootWindow(display_), check); ++i)
        Sleep(100);
    std::vector<std::string> all = {"DISPLAY=" + xvfb_.Display(), "QT_QPA_PLATFORM=xcb",
                                    "TALVER_HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "LIBGL_ALWAYS_SOFTWARE=1"};
    all.insert(all.end(), env.begin(), env.end());
    pid_ = Spawn(args, all, (folder / "program.log").string());
}

// pid_ is stopped only when Ended has not already reaped it.
Desktop::~Desktop() {
    if (!ended_) KillGroup(pid_);
    KillGroup(wm_);
    if (display_) XCloseDisplay(display_);
}

// Reads at most one element; a type of 0 means the window has no such property.
bool Desktop::HasProperty(Window w, Atom a) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display_, w, a, 0, 1, False, AnyPropertyType, &type, &format, &n,
                                        &after, &data) == Success &&
                     type != 0;
    if (data) XFree(data);
    return has;
}

Window Desktop::WaitWindow(const std::string& pattern, double seconds) {
    return WaitVisibleWindow(xvfb_.Display(), pattern, seconds, [this] { return Ended(); });
}

bool Desktop::Ended() {
    if (ended_) return true;
    // WNOHANG polls without blocking; once reaped, ended_ keeps the answer and status_ keeps the
    // exit status.
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
}

bool Desktop::WaitEnd(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end)
        if (Ended())
            return true;
        else
            Sleep(100);
    return false;
}

// --sync waits until the window is active before the keys go in, 60 ms apart.
void Desktop::Key(Window w, const std::string& keys) {
    Xdo("windowactivate --sync " + std::to_string(w));
    Sleep(150);
    Xdo("key --delay 60 " + keys);
}

void Desktop::Click(Window w, QPoint at, int button) {
    Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(at.x()) + " " +
        std::to_string(at.y()));
    Sleep(120);
    Xdo("click " + std::to_string(button));
}

// Presses at `from`, optionally holds, then moves in `steps` even steps, the last landing exactly
// on `to`: from (0,0) to (100,0) in 4 steps visits x = 25, 50, 75 and 100. With 0 steps it
// releases at `from`.
void Desktop::Drag(Window w, QPoint from, QPoint to, int steps, int stepMs, int holdMs) {
    const auto moveTo = [&](QPoint p) {
        return "mousemove --window " + std::to_string(w) + " " + std::to_string(p.x()) + " " +
               std::to_string(p.y());
    };
    Xdo(moveTo(from) + " mousedown 1");
    if (holdMs > 0) Sleep(holdMs);
    for (int k = 1; k <= steps; ++k) {
        Xdo(moveTo(from + (to - from) * k / steps));
        Sleep(stepMs);
    }
    Xdo("mouseup 1");
}

// Coordinates are on the root window, not relative to any window.
void Desktop::ClickScreen(QPoint at) {
    Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1");
}

// Returns the first value of WM_STATE (1 normal, 3 iconic under ICCCM), or 0 if the window has
// none.
long Desktop::WmState(Window w) {
    const Atom wmState = XInternAtom(display_, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(display_, w, wmState, 0, 2, False, wmState, &type, &format, &n, &after, &data) ==
            Success &&
        data && n >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
}

bool Desktop::Viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

// Takes the window's origin in root coordinates and widens it by _NET_FRAME_EXTENTS (left, right,
// top, bottom). A window at 100,50 of 400x300 with extents 1,1,20,1 gives 99,30 402x321; without
// the extents the result is an empty rect.
QRect Desktop::Frame(Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    QRect frame;
    if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
        data && format == 32 && n == 4) {
        // Xlib returns 32-bit format data as an array of long.
        const long* e = reinterpret_cast<long*>(data);
        frame = QRect(x - int(e[0]), y - int(e[2]), a.width + int(e[0] + e[1]), a.height + int(e[2] + e[3]));
    }
    if (data) XFree(data);
    return frame;
}

} // namespace toq_test
