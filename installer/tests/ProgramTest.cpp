// The installer as a user starts it, on an X server of its own: with no interface plugged in it
// waits; in English and in German it waits, confirms and reports without a word of the other language.
#include "platform/base/tests/TempDir.h"
#include "platform/hid/UdevRule.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cstdio>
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

#include "platform/ui/tests/LanguageCheck.h"

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

using namespace program_test;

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
    const pid_t pid = Spawn(
        {TALVERHIDINST_EXE},
        {"DISPLAY=" + xvfb.Display(), "QT_QPA_PLATFORM=xcb", "TMPDIR=" + temp.string(),
         "XDG_RUNTIME_DIR=" + runtime.string(), "TALVER_HOME=" + (tmp.Path() / "home").string(),
         "TALVER_SHARE=" + std::string(TALVER_BUILT_DATA), "LANG=de_DE.UTF-8", "LC_ALL=", "LC_MESSAGES="});
    ASSERT_GT(pid, 0);
    ProcessGuard guard{pid};

    std::vector<Window> windows;
    const auto end = Clock::now() + std::chrono::seconds(120);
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

    // Once painted: the picture's light background at the top left, inside the group box.
    QImage shot;
    bool pictureSeen = false;
    for (const auto paint = Clock::now() + std::chrono::seconds(60); !pictureSeen && Clock::now() < paint;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        shot = Grab(d, w);
        for (int y = 5; y < 20 && !pictureSeen && !shot.isNull(); ++y)
            for (int x = 5; x < 20 && !pictureSeen; ++x)
                pictureSeen = shot.pixelColor(x, y) == QColor(238, 241, 246);
    }
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), shot.height());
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

    const bool ended = WaitExit(pid, status, 60);
    XCloseDisplay(d);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the cancelled installer left files";
}

// Each language from start to end: the wait dialog, the confirmation once the interface is plugged
// in, the note and the result (ACCESS_DENIED, with its advice); the simulator's language choice wins
// over the user's locale.
TEST(InstallerProgram, SpeaksOneLanguageFromWaitToResult) {
    struct Case {
        const char* name;
        const char* simulatorLanguage; // TALVER.INI's Sprache, "" for none
        const char* locale;
        Shown shown;
        const char* caption;
        const char* advice; // in the result
    } cases[] = {
        {"en", "", "en_GB.UTF-8", Shown::English, "TALVER RC interface driver installation",
         "install the udev rule by hand"},
        {"de", "deutsch", "en_GB.UTF-8", Shown::German, "TALVER RC Interface Treiberinstallation",
         "installieren Sie die udev-Regel von Hand"},
    };
    // The installer's texts in German that its English pack does not give as well.
    const std::set<std::string> german = GermanOnlyTexts(TALVER_SOURCE_DIR, {"installer", "platform/ui"},
                                                         std::string(TALVER_BUILT_DATA) + "/SPRACHEN.HID/english.lng");
    ASSERT_FALSE(german.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir tmp;
        const std::filesystem::path home = tmp.Path() / "home", plugged = tmp.Path() / "plugged",
                                    texts = tmp.Path() / "texts";
        std::filesystem::create_directories(home);
        if (*c.simulatorLanguage)
            std::ofstream(home / "TALVER.INI", std::ios::binary)
                << "[Allgemein]\r\nSprache=" << c.simulatorLanguage << "\r\n";
        ProgramRun run(tmp.Path(), {TALVERHIDINST_E2E_HOST},
                       {"TALVER_SHARE=" + std::string(TALVER_BUILT_DATA), "LANG=" + std::string(c.locale),
                        "LC_ALL=", "LC_MESSAGES=", "TMPDIR=" + tmp.Path().string(),
                        "TALVER_E2E_PLUGGED=" + plugged.string(), "TALVER_E2E_INSTALL=ACCESS_DENIED",
                        "TALVER_E2E_TEXTS=" + texts.string(), "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_TRUE(run.Started());
        // The texts of the window on show, once it holds `marker`.
        auto shownTexts = [&](const std::string& marker) {
            std::string all;
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (Clock::now() < end) {
                all.clear();
                const WindowTextList list = ReadWindowTexts(texts.string());
                for (const std::string& t : TextsOf(list, c.caption))
                    all += t + "\n";
                if (all.find(marker) != std::string::npos) {
                    EXPECT_EQ(c.shown == Shown::English ? NotEnglishTexts(list, c.caption, german)
                                                        : ForeignTexts(list, c.caption, c.shown),
                              "");
                    EXPECT_EQ(CutTexts(list, c.caption), "") << "texts cut";
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            return all;
        };
        auto key = [&](Window w, const char* keys) {
            Xdotool(run.DisplayName(), "windowfocus --sync " + std::to_string(w) + " key " + keys);
        };
        // The topmost window with the caption: the dialog on show, above one that is closing.
        auto topmost = [&] { return FindTopmostWindow(run.Dpy(), std::string(c.caption) + "$"); };
        auto keep = [&](Window w, const std::string& what) {
            if (std::getenv("TALVER_TEST_PICTURES"))
                SavePicture(Grab(run.Dpy(), w), std::string("installer-") + c.name + "-" + what + ".png");
        };

        Window w = run.WaitForWindow(c.caption, 60);
        ASSERT_NE(w, 0u) << "no window titled " << c.caption;
        EXPECT_NE(shownTexts("USB").find("USB"), std::string::npos); // the wait dialog
        keep(w, "140");
        std::ofstream(plugged) << "1";
        EXPECT_NE(shownTexts("pkexec").find("udev"), std::string::npos); // the confirmation
        w = topmost();
        ASSERT_NE(w, 0u);
        keep(w, "102");
        key(w, "Return");
        const std::string result = shownTexts("ACCESS_DENIED");
        EXPECT_NE(result.find(c.advice), std::string::npos) << result;
        w = topmost();
        ASSERT_NE(w, 0u);
        keep(w, "141");
        key(w, "Escape");
        ASSERT_TRUE(run.WaitEnd(60));
        EXPECT_TRUE(WIFEXITED(run.ExitStatus()) && WEXITSTATUS(run.ExitStatus()) == 0);
    }
}

// The driving tools' command lines are split as the shell split them before xdotool ran without it.
TEST(ProgramTestSupport, SplitsAToolsLineAsTheShellDoes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"key --delay 60 Down Return", {"key", "--delay", "60", "Down", "Return"}},
        {"  search  --name '^TALVER Modellflugsimulation'  ",
         {"search", "--name", "^TALVER Modellflugsimulation"}},
        {"search --name '^A - \\[3D-Ansicht\\]\\.mop$'",
         {"search", "--name", "^A - \\[3D-Ansicht\\]\\.mop$"}},
        {"type --delay 20 '/tmp/a b/Ohne Foto.SIM'", {"type", "--delay", "20", "/tmp/a b/Ohne Foto.SIM"}},
        {"type 'x'y\\ z \"a \\\"b\"", {"type", "xy z", "a \"b"}},
        {"type ''", {"type", ""}},
        {"", {}},
    };
    for (const auto& [line, words] : cases)
        EXPECT_EQ(ShellWords(line), words) << line;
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
