/*
 * Helpers for tests that run the program as a separate process on a private Xvfb display. Spawn
 * starts a process in a process group of its own that dies with the test. Xvfb starts a server and
 * learns which display number it took. ProgramRun joins the two and gives the program its own home
 * folder, runtime folder and environment. The X helpers find windows by name, count popups, grab
 * pictures and ask a window to close. Xdotool runs xdotool against a display and returns what it
 * printed. KillGroup, WaitExit and the destructors end and reap what was started.
 */
#include "platform/ui/tests/ProgramTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace program_test {

// Only the text after a line's first tab counts; lines without a tab are skipped. A text that
// starts with '\x01' names a window kind, and the lines after a "\x01QMessageBox" marker, up to
// the next marker, go into that box's string, each followed by '\n'. For example, markers
// QMessageBox, QDialog, QMessageBox yield two strings, and the QDialog's lines are dropped.
std::vector<std::string> MessageBoxTexts(const std::string& probeFile) {
    std::vector<std::string> boxes;
    bool box = false;
    std::size_t at = 0;
    while (at < probeFile.size()) {
        std::size_t end = probeFile.find('\n', at);
        if (end == std::string::npos) end = probeFile.size();
        const std::string line = probeFile.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string text = line.substr(tab + 1);
        if (!text.empty() && text[0] == '\x01') {
            box = text == "\x01QMessageBox";
            if (box) boxes.emplace_back();
        } else if (box) {
            boxes.back() += text + "\n";
        }
    }
    return boxes;
}

// execve does not search PATH, so args[0] must be a path. A variable of the test's environment
// whose name, up to and including '=', matches an entry of extraEnv is left out, and extraEnv is
// appended after the rest, so its values win.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& output) {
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
    // Both descriptors are opened before the fork so that the child only has to call dup2. dup2
    // clears close-on-exec on the target descriptors 0, 1 and 2, so only those survive the exec.
    // An empty output, or a file that cannot be opened, leaves the child's stdout and stderr as
    // the test's.
    const int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = output.empty() ? -1 : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The parent's pid is taken before the fork. If the parent died before prctl ran, the death
    // signal never comes, and the getppid comparison catches that case instead.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls until the exec. A group of its own, so that a guard ends the
        // helpers it starts in turn (a bus daemon, a stand-in service) with it; and it ends when the
        // test does, however the test ends.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(devnull, 0);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Both sides call setpgid, so the group exists whichever of the two runs first, and a
    // KillGroup right after the return reaches the child.
    if (pid > 0) ::setpgid(pid, pid); // also here: the group stands before either side goes on
    ::close(devnull);
    if (out >= 0) ::close(out);
    // A failed fork returns -1, so callers only need to test for a value above zero.
    return pid > 0 ? pid : -1;
}

// Splits a line as a POSIX shell would, but without expansions. Single quotes are literal up to
// the next quote. Inside double quotes a backslash escapes only ", \, $ and `. Outside quotes a
// backslash takes the next character literally. For example, key 'a b' "c\"d" gives key, a b and
// c"d. An unclosed quote runs to the end of the line, and '' yields an empty word because inWord
// is already set.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            word += line.substr(i + 1, (end == std::string::npos ? line.size() : end) - i - 1);
            i = end == std::string::npos ? line.size() : end;
        } else if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && std::strchr("\"\\$`", line[i + 1])) ++i;
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

namespace {
// xdotool's place on the PATH, looked up once: a spawn by name tries every folder before it.
const std::string& XdotoolPath() {
    static const std::string path = [] {
        const char* dirs = std::getenv("PATH");
        std::string all = dirs ? dirs : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= all.size();) {
            std::size_t end = all.find(':', at);
            if (end == std::string::npos) end = all.size();
            const std::string candidate = (end == at ? "." : all.substr(at, end - at)) + "/xdotool";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            at = end + 1;
        }
        return std::string("xdotool");
    }();
    return path;
}
} // namespace

// Only DISPLAY is replaced in the inherited environment, and stderr goes to /dev/null. The result
// is whatever xdotool wrote to stdout, whatever its exit status. It is empty when the pipe or the
// spawn fails.
std::string Xdotool(const std::string& display, const std::string& args) {
    std::vector<std::string> words = ShellWords(args);
    words.insert(words.begin(), "xdotool");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) envStore.emplace_back(*e);
    envStore.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, XdotoolPath().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (failed == 0) {
        char buf[256];
        // A read of zero bytes is end-of-file. A read interrupted by a signal (EINTR) is retried,
        // and any other error stops the loop.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
            if (n > 0)
                out.append(buf, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        }
        int status = 0;
        // The child is reaped, retrying on EINTR, so no zombie is left behind.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(fds[0]);
    return out;
}

// The whole group is killed, then the pid itself in case it never got a group of its own. The
// blocking waitpid then reaps it; SIGKILL cannot be caught.
void KillGroup(pid_t pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Polls every 50 ms with WNOHANG. On false the child is left unreaped and status is untouched. A
// time of 0 returns false without checking even once.
bool WaitExit(pid_t pid, int& status, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The pipe has no close-on-exec, so Xvfb inherits the write end named by -displayfd. The parent
// closes its own copy after the spawn, so end-of-file comes once the server closes its copy or
// dies. display_ stays empty on any failure, and ProgramRun checks for that.
Xvfb::Xvfb(const std::string& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    // -displayfd: the server picks a free number (however many other servers run) and writes it once
    // it accepts clients; a loaded machine may take a while to start it. -noreset: the
    // server does not reset when its last client goes, when a program started next could not connect.
    // The pipe's write end is inherited: Spawn keeps descriptors without close-on-exec. -ardelay: a
    // starved xdotool that sends a key's release late must not make the server repeat the key (a
    // toggle pressed twice shows nothing).
    pid_ = Spawn(
        {"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
         "-noreset", "-ardelay", "60000"},
        {});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = Clock::now() + std::chrono::seconds(90);
    // Each poll waits at most 200 ms, and a timeout just loops until the 90 s deadline. Digits are
    // gathered until '\n', end-of-file or a read error. For example, "3\n" gives ":3".
    while (Clock::now() < end && ::poll(&p, 1, 200) >= 0) {
        char c;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

// The server is asked to end first. If it is still running after 10 s, its group is killed.
Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        if (!WaitExit(pid_, status, 10)) KillGroup(pid_);
    }
}

// Reads _NET_WM_NAME as UTF8_STRING, up to 1024 four-byte units. With format 8, n counts bytes.
// The result is empty when the window has no such property.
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

namespace {
// The viewable top-level window whose name starts with `prefix` (a trailing '$': is exactly it),
// the lowest in the stacking order or the topmost.
Window FindNamedWindow(Display* d, const std::string& prefix, bool topmost) {
    // A trailing '$' asks for an exact match on the name before it. Otherwise the name only has to
    // start with the prefix.
    const bool exact = !prefix.empty() && prefix.back() == '$';
    const std::string name = exact ? prefix.substr(0, prefix.size() - 1) : prefix;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    // XQueryTree lists the children from bottom to top. Without topmost the loop stops at the
    // first match, the lowest; with topmost it keeps overwriting, so the last match found is the
    // topmost.
    for (unsigned i = 0; i < n && (topmost || !found); ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            (exact ? WindowName(d, children[i]) == name : WindowName(d, children[i]).rfind(name, 0) == 0))
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}
} // namespace

Window FindWindow(Display* d, const std::string& prefix) {
    return FindNamedWindow(d, prefix, false);
}

Window FindTopmostWindow(Display* d, const std::string& prefix) {
    return FindNamedWindow(d, prefix, true);
}

// Counts the mapped top-level windows with override_redirect set, which are the windows that
// bypass the window manager.
int ViewablePopups(Display* d) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    int popups = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect) ++popups;
    }
    if (children) XFree(children);
    return popups;
}

// Copies the window pixel by pixel and forces alpha to opaque. If XGetImage fails, a null image is
// returned.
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

// The picture is saved in TALVER_TEST_PICTURES, or in the working folder when that variable is
// unset or empty.
void SavePicture(const QImage& picture, const std::string& name) {
    const char* dir = std::getenv("TALVER_TEST_PICTURES");
    picture.save(QString::fromStdString(std::string(dir && *dir ? dir : ".") + "/" + name));
}

// An error handler for XSetErrorHandler. Returning 0 keeps Xlib's default handler, which exits the
// process, from running, for example when a window vanishes between XQueryTree and
// XGetWindowAttributes.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// If the process is still running, its group is killed and reaped. The group is then signalled
// again in any case, to reach members that outlived their leader.
ProcessGuard::~ProcessGuard() {
    int status;
    if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) KillGroup(pid);
    // What it started may outlive it (a bus daemon after its session's end).
    if (pid > 0) ::kill(-pid, SIGKILL);
}

// Sends a WM_DELETE_WINDOW client message, as a window manager does when a window's close button
// is clicked. XFlush sends it at once.
void RequestClose(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
}

// xvfb_ is constructed before this body runs. Without a display or a connection to it, the program
// is not started and pid_ is never set. The runtime folder is owner-only, as XDG_RUNTIME_DIR
// requires. LIBGL_ALWAYS_SOFTWARE makes Mesa render in software, so no GPU is needed. The caller's
// env comes after the base variables.
ProgramRun::ProgramRun(const std::filesystem::path& folder, const std::vector<std::string>& args,
                       const std::vector<std::string>& env)
    : home_(folder / "home") {
    if (xvfb_.Display().empty()) return;
    display_ = XOpenDisplay(xvfb_.Display().c_str());
    if (!display_) return;
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::vector<std::string> all = {"DISPLAY=" + xvfb_.Display(), "QT_QPA_PLATFORM=xcb",
                                    "TALVER_HOME=" + home_.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "LIBGL_ALWAYS_SOFTWARE=1"};
    all.insert(all.end(), env.begin(), env.end());
    pid_ = Spawn(args, all);
}

// A program already reaped through WaitEnd or WaitForWindow is not killed again.
ProgramRun::~ProgramRun() {
    if (pid_ > 0 && !ended_) KillGroup(pid_);
    if (display_) XCloseDisplay(display_);
}

// Polls every 100 ms. If the program has ended, it is reaped, ended_ and status_ are set, and 0 is
// returned.
Window ProgramRun::WaitForWindow(const std::string& prefix, double seconds) {
    if (!Started()) return 0;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end && !ended_) {
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            break;
        }
        if (const Window w = FindWindow(display_, prefix)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Once ended_ is set, the call returns true without waiting again, and status_ keeps the reaped
// status.
bool ProgramRun::WaitEnd(double seconds) {
    if (pid_ <= 0) return false;
    if (!ended_) ended_ = WaitExit(pid_, status_, seconds);
    return ended_;
}

} // namespace program_test
