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

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

using namespace program_test;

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
