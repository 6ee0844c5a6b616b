// toq as a user starts it with a model file, on an X server of its own: it shows the model in its
// 3D view, closes when asked, ends with 0 and leaves its settings file.
#include "editor/EditorStartup.h"
#include "platform/base/FileRead.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <climits>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {
// Before Xlib's macros: whether the editor's settings file reads as its own.
bool ToqSettingsRead(const std::filesystem::path& ini) {
    return platform::Profile(ini.string(), &ToqSettingsKeys()).Status() == platform::ReadStatus::Ok;
}
} // namespace

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using namespace program_test;
using namespace toq_test;

TEST(ToqProgram, OpensAModelFileShowsItAndClosesCleanly) {
    testing_support::TempDir tmp;
    const auto run = StartToq(tmp.Path(), TOQ_EXE, {"HELI\\TRAINER.MOD"});
    ASSERT_TRUE(run->Started()) << "Xvfb or the program did not start";
    Display* d = run->Dpy();
    const Window w = run->WaitForWindow("TALVER Modellkonstruktion - TRAINER.mod", 60);
    ASSERT_FALSE(run->Ended()) << "ended before showing its window, status " << run->ExitStatus();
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
    SavePicture(shot, "toq-trainer.png");
    EXPECT_GT(red, 200) << "the helicopter is not drawn";
    // While it runs, the opened model is the first undo step on disk.
    EXPECT_TRUE(std::filesystem::exists(run->Home() / "Undo" / "Undo0.mop"));

    RequestClose(d, w);
    ASSERT_TRUE(run->WaitEnd(60));
    ASSERT_TRUE(WIFEXITED(run->ExitStatus()));
    EXPECT_EQ(WEXITSTATUS(run->ExitStatus()), 0);
    std::ifstream ini(run->Home() / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_NE(text.find("Hauptfenster="), std::string::npos) << text;
    EXPECT_NE(text.find("Sprache="), std::string::npos) << text;
    // A normal end leaves no undo files (they would mean a crash at the next start).
    EXPECT_FALSE(std::filesystem::exists(run->Home() / "Undo" / "Undo0.mop"));
}

// A TOQ.INI from elsewhere with a main window far larger than the screen: the window opens within the
// screen (1024 x 768), its title and menus reachable, and that is what the editor writes back.
TEST(ToqProgram, AStoredMainWindowLargerThanTheScreenOpensWithinIt) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.Path() / "home");
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, -1,-1, -1,-1, 0,0,99999,99999\r\n";
    const auto run = StartToq(tmp.Path(), TOQ_EXE, {});
    ASSERT_TRUE(run->Started()) << "Xvfb or the program did not start";
    Display* d = run->Dpy();
    const Window w = run->WaitForWindow("TALVER Modellkonstruktion", 60);
    ASSERT_NE(w, 0u) << "no main window";
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_LE(a.width, 1024);
    EXPECT_LE(a.height, 768);
    RequestClose(d, w);
    ASSERT_TRUE(run->WaitEnd(60));
    std::ifstream ini(run->Home() / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    int v[11] = {};
    const std::size_t at = text.find("Hauptfenster=");
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_EQ(11, std::sscanf(text.c_str() + at, "Hauptfenster=%d,%d,%d, %d,%d, %d,%d, %d,%d,%d,%d", &v[0], &v[1],
                              &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]))
        << text;
    EXPECT_LE(v[9], 1024) << text;
    EXPECT_LE(v[10], 768) << text;
}

// Closing writes TOQ.INI in two saves, the window's state when the frame closes and the recent files when
// the program ends, and keeps what other programs stored in it byte for byte.
TEST(ToqProgram, ClosingWritesItsSettingsInTwoSavesAndKeepsForeignKeys) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.Path() / "home");
    const std::string foreign = "[Fremd]\nSchluessel = Wert \n; Kommentar\n\n";
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary)
        << foreign << "[MRU]\r\nfile1=HELI\\TRAINER.MOD\r\n[Allgemein]\r\nunbekannt=1\r\n";
    const auto run = StartToq(tmp.Path(), TOQ_EXE, {});
    ASSERT_TRUE(run->Started()) << "Xvfb or the program did not start";
    Display* d = run->Dpy();
    const Window w = run->WaitForWindow("TALVER Modellkonstruktion", 60);
    ASSERT_NE(w, 0u) << "no main window";

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The temporary files' closes keep two replaces in a row from merging into one event.
    ASSERT_GE(inotify_add_watch(watch, run->Home().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    RequestClose(d, w);
    ASSERT_TRUE(run->WaitEnd(60));
    int replaced = 0;
    alignas(inotify_event) char buf[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            if (e->len > 0 && std::string(e->name) == "TOQ.INI" && (e->mask & IN_MOVED_TO)) ++replaced;
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(2, replaced);
    std::ifstream ini(run->Home() / "TOQ.INI", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(ini)), {});
    EXPECT_EQ(text.rfind(foreign, 0), 0u) << text;
    EXPECT_NE(text.find("file1=HELI\\TRAINER.MOD\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("unbekannt=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Hauptfenster="), std::string::npos) << text;
}

// The largest TOQ.INI the editor keeps: every recent file and the texture folder at the longest path, the
// rest of the file another program's comments up to the limit its readers allow. The editor reads it, and
// what it writes back at its end (its window, its language, the recent files) is read again.
TEST(ToqProgram, TheLargestSettingsFileIsReadAndWrittenBack) {
    testing_support::TempDir tmp;
    std::filesystem::create_directories(tmp.Path() / "home");
    const std::filesystem::path ini = tmp.Path() / "home" / "TOQ.INI";
    std::string text = "[MRU]\r\n";
    std::string paths[6];
    for (int i = 0; i < 6; ++i) {
        // Projects that are there (the list drops the others), as deep as the system lets them lie here.
        paths[i] = "Projekte" + std::to_string(i);
        while (paths[i].size() + 201 + 6 + tmp.Path().string().size() + 6 < 4000)
            paths[i] += "\\" + std::string(200, 'p');
        paths[i] += "\\x.mop";
        std::string native = paths[i];
        std::replace(native.begin(), native.end(), '\\', '/');
        std::filesystem::create_directories((tmp.Path() / "home" / native).parent_path());
        std::ofstream(tmp.Path() / "home" / native, std::ios::binary) << "x";
        text += "file" + std::to_string(i + 1) + "=" + paths[i] + "\r\n";
    }
    text += "[Allgemein]\r\nSprache=deutsch\r\nTexturpfad=" + std::string(kToqPathBytes, 't') + "\r\n";
    std::ofstream(ini, std::ios::binary) << text;
    const std::uint64_t limit = platform::Profile(ini.string(), &ToqSettingsKeys()).SizeLimit();
    while (text.size() + 128 < limit)
        text += "; " + std::string(60, 'c') + "\r\n";
    text += "; " + std::string(limit - text.size() - 4, 'c') + "\r\n";
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    ASSERT_EQ(std::filesystem::file_size(ini), limit);

    const auto run = StartToq(tmp.Path(), TOQ_EXE, {});
    ASSERT_TRUE(run->Started()) << "Xvfb or the program did not start";
    const Window w = run->WaitForWindow("TALVER Modellkonstruktion", 60);
    ASSERT_NE(w, 0u) << "no main window";
    RequestClose(run->Dpy(), w);
    ASSERT_TRUE(run->WaitEnd(60)) << "a message held the editor up (a refused file?)";
    std::ifstream in(ini, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_LE(after.size(), platform::kMaxSettingsFileBytes);
    EXPECT_NE(after.find("Hauptfenster="), std::string::npos) << "the end's save was written";
    ASSERT_TRUE(ToqSettingsRead(ini)) << "what was written is read again";
    const platform::Profile back(ini.string(), &ToqSettingsKeys());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.GetString("MRU", "file" + std::to_string(i + 1), ""), paths[i]);
}

} // namespace
