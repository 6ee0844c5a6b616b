// toq as a user starts it with a model file, on an X server of its own: it shows the model in its
// 3D view, closes when asked, ends with 0 and leaves its settings file.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, int keepFd = -1) {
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
    (void)keepFd;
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
        // -displayfd: the server picks a free number and writes it once it accepts clients.
        pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"},
                     {}, fds[1]);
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

// The viewable top-level window whose caption begins with `prefix`.
Window FindWindow(Display* d, const std::string& prefix) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            WindowName(d, children[i]).rfind(prefix, 0) == 0)
            found = children[i];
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

// Windows come and go while the test looks: their errors are no reason to end.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Ends the program if a failed check left it running.
struct ProcessGuard {
    pid_t pid;
    ~ProcessGuard() {
        int status;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
};

TEST(ToqProgram, OpensAModelFileShowsItAndClosesCleanly) {
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    Xvfb xvfb;
    ASSERT_FALSE(xvfb.Display().empty()) << "Xvfb did not start";
    Display* d = XOpenDisplay(xvfb.Display().c_str());
    ASSERT_NE(d, nullptr);
    const std::filesystem::path home = tmp.Path() / "home", runtime = tmp.Path() / "runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const pid_t pid =
        Spawn({TOQ_EXE, "HELI\\TRAINER.MOD"},
              {"DISPLAY=" + xvfb.Display(), "QT_QPA_PLATFORM=xcb", "TALVER_HOME=" + home.string(),
               "TALVER_SHARE=" + std::string(TALVER_BUILT_DATA), "XDG_RUNTIME_DIR=" + runtime.string(),
               "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_GT(pid, 0);
    ProcessGuard guard{pid};

    Window w = 0;
    int status = 0;
    bool exited = false;
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end && !w) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        w = FindWindow(d, "TOQ - TRAINER.mod");
    }
    ASSERT_FALSE(exited) << "ended before showing its window, status " << status;
    ASSERT_NE(w, 0u) << "no window titled with the model file";

    // Let it draw, then look for the red fuselage on the 3D view's grey.
    QImage shot;
    int red = 0;
    for (int attempt = 0; attempt < 40 && red < 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shot = Grab(d, w);
        red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 120 && c.green() < 80 && c.blue() < 80) ++red;
            }
    }
    const char* dir = std::getenv("TALVER_TEST_PICTURES");
    shot.save(QString::fromStdString(std::string(dir && *dir ? dir : ".") + "/toq-trainer.png"));
    EXPECT_GT(red, 200) << "the helicopter is not drawn";

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
    const bool ended = WaitExit(pid, status, 60);
    XCloseDisplay(d);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream ini(home / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("Hauptfenster="), std::string::npos) << text;
    EXPECT_NE(text.find("Sprache="), std::string::npos) << text;
    // A normal end leaves no undo files (they would mean a crash at the next start).
    EXPECT_FALSE(std::filesystem::exists(home / "Undo" / "Undo0.mop"));
}

} // namespace
