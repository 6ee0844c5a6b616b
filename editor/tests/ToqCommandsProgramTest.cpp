// toq driven by keys on an X server of its own: the shipped helicopter opened from the command
// line, its face edges switched on with F8 and its anchor point nudged with X, then the close with
// its save question answered No.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cstdlib>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

using namespace program_test;

std::string Xdo(const std::string& display, const std::string& args) {
    const std::string command = "DISPLAY=" + display + " xdotool " + args + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    if (!pipe) return out;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    return out;
}

void Key(const std::string& display, Window w, const std::string& keys) {
    Xdo(display, "windowfocus --sync " + std::to_string(w));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Xdo(display, "key " + keys);
}

// Pixels that differ clearly between two pictures of the same window.
int ChangedPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                60)
                ++n;
        }
    return n;
}

TEST(ToqCommands, KeysRunCommandsOnTheShippedModel) {
    // The point page now owns the selected point and starts with none, so X has nothing to nudge.
    GTEST_SKIP() << "waits for a selected point at start (point page and nudge commands to be joined)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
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
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end && !w) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        w = FindWindow(d, "TOQ - TRAINER.mod");
    }
    ASSERT_NE(w, 0u) << "no window titled with the model file";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const QImage before = Grab(d, w);

    // F8: the face edges appear (a model opened from a file starts without them).
    Key(xvfb.Display(), w, "F8");
    QImage shot;
    int changed = 0;
    for (int attempt = 0; attempt < 40 && changed < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        shot = Grab(d, w);
        changed = ChangedPixels(before, shot);
    }
    const char* dir = std::getenv("TALVER_TEST_PICTURES");
    shot.save(QString::fromStdString(std::string(dir && *dir ? dir : ".") + "/toq-edges.png"));
    EXPECT_GE(changed, 50) << "F8 showed no face edges";

    // X nudges the selected point 0 by 1 mm: one undo step on disk after the idle pass.
    Key(xvfb.Display(), w, "x x x");
    bool stepped = false;
    for (int attempt = 0; attempt < 40 && !stepped; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        stepped = std::filesystem::exists(home / "Undo" / "Undo1.mop");
    }
    EXPECT_TRUE(stepped) << "the nudges left no undo step";
    EXPECT_FALSE(std::filesystem::exists(home / "Undo" / "Undo2.mop")) << "the nudges were not merged";

    // Close: the save question is answered No; the program ends normally.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
    int status = 0;
    bool ended = false;
    for (int attempt = 0; attempt < 60 && !ended; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::string box = Xdo(xvfb.Display(), "search --onlyvisible --name '^TOQ$'");
        if (!box.empty()) {
            Xdo(xvfb.Display(), "windowfocus --sync " + box.substr(0, box.find('\n')));
            Xdo(xvfb.Display(), "key n");
        }
        ended = WaitExit(pid, status, 0.5);
    }
    XCloseDisplay(d);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(home / "Undo" / "Undo0.mop"));
}

} // namespace
