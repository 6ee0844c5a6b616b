// The installer as a user starts it, on an X server of its own, with no interface plugged in.
#include "platform/base/tests/TempDir.h"
#include "platform/hid/UdevRule.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) clash with the C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        bool replaced = false;
        for (const std::string& x : extraEnv)
            if (kv.substr(0, kv.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
        if (!replaced) envStore.push_back(kv);
    }
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& s : envStore)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    return pid;
}

// Waits for a child; false when it is still running after `seconds`.
bool WaitExit(pid_t pid, int& status, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An Xvfb on a display number it chooses itself; stopped with the object.
class Xvfb {
  public:
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        // -displayfd: the server picks a free number and writes it once it accepts clients (the pipe's
        // write end is inherited: posix_spawn keeps descriptors without close-on-exec).
        pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"},
                     {});
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end && ::poll(&p, 1, 200) >= 0) {
            char c;
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            if (!WaitExit(pid_, status, 10)) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    const std::string& Display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string WindowName(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type, &format,
                           &n, &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
    }
    return name;
}

bool HasState(Display* d, Window w, const char* state) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success &&
        data) {
        const Atom wanted = XInternAtom(d, state, False);
        for (unsigned long i = 0; i < n; ++i)
            if (reinterpret_cast<Atom*>(data)[i] == wanted) found = true;
        XFree(data);
    }
    return found;
}

// The viewable top-level windows with the installer's caption.
std::vector<Window> InstallerWindows(Display* d) {
    std::vector<Window> found;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return found;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            WindowName(d, children[i]) == "TALVER RC Interface Treiberinstallation")
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

QImage Grab(Display* d, Window w) {
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    XImage* x = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    QImage img(a.width, a.height, QImage::Format_RGB32);
    if (!x) return {};
    for (int y = 0; y < a.height; ++y)
        for (int i = 0; i < a.width; ++i)
            img.setPixel(i, y, static_cast<QRgb>(XGetPixel(x, i, y)) | 0xFF000000u);
    XDestroyImage(x);
    return img;
}

TEST(InstallerProgram, WithoutTheInterfaceItWaitsAndEndsCleanlyWhenClosed) {
    testing_support::TempDir tmp;
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
    Display* d = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(d, nullptr);

    // The INF's temporary folder apart from Qt's runtime folder, so leftovers show.
    const std::filesystem::path temp = tmp.Path() / "tmp", runtime = tmp.Path() / "runtime";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const pid_t pid =
        Spawn({TALVERHIDINST_EXE}, {"DISPLAY=" + xvfb.Display(), "QT_QPA_PLATFORM=xcb",
                                    "TMPDIR=" + temp.string(), "XDG_RUNTIME_DIR=" + runtime.string()});
    ASSERT_GT(pid, 0);

    std::vector<Window> windows;
    const auto end = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    bool exited = false;
    while (Clock::now() < end && windows.empty()) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        windows = InstallerWindows(d);
    }
    ASSERT_FALSE(exited) << "ended before showing a dialog, status " << status;
    ASSERT_EQ(windows.size(), 1u);
    const Window w = windows[0];
    // The wait dialog, not the (topmost) confirmation: nothing is plugged in.
    EXPECT_FALSE(HasState(d, w, "_NET_WM_STATE_ABOVE"));

    // Let it paint, then look: the picture's light background at the top left, inside the group box.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const QImage shot = Grab(d, w);
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), shot.height());
    bool pictureSeen = false;
    for (int y = 5; y < 20 && !pictureSeen; ++y)
        for (int x = 5; x < 20 && !pictureSeen; ++x)
            pictureSeen = shot.pixelColor(x, y) == QColor(238, 241, 246);
    EXPECT_TRUE(pictureSeen);
    if (const char* out = std::getenv("TALVER_SCREENSHOT_DIR"))
        shot.save(QString(out) + "/talverhidinst-140.png");

    // It still waits a few polls later, then closing it (as Escape or "Abbrechen") ends the program.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);

    const bool ended = WaitExit(pid, status, 30);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    XCloseDisplay(d);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the cancelled installer left files";
}

// The root helper takes no input at all: an argument is refused before anything is touched.
TEST(UdevHelper, RefusesAnyArgument) {
    const pid_t pid = Spawn({TALVERHIDINST_UDEV_EXE, "/tmp/evil.rules"}, {});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_TRUE(WaitExit(pid, status, 30));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), platform::kUdevHelperUsage);
}

} // namespace
