// toq with a TOQ.INI it cannot read, on an X server of its own: a file larger than any settings file
// and a folder in its place are each said so at start, the editor runs on its defaults, and closing it
// leaves the file as it was. A project whose name the file cannot hold is opened, said so once, and
// left out of the file, which keeps the rest.
#include "editor/EditorStartup.h"
#include "platform/base/FileRead.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

class Editor : public E2EEditor {
  public:
    using E2EEditor::E2EEditor;
    // Waits for a message box whose texts hold `phrase` and answers it with Return; its texts ("" when
    // none came).
    std::string Answer(const std::string& phrase, double seconds = 90) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end && !run_->WaitEnd(0)) {
            for (const std::string& b : Boxes())
                if (b.find(phrase) != std::string::npos) {
                    const std::string box =
                        NewestWindow(Xdo("search --onlyvisible --name '^" + kMainTitle + "$'"));
                    if (box.empty()) break;
                    Xdo("windowfocus --sync " + box);
                    Sleep(200);
                    Xdo("key Return");
                    return b;
                }
            Sleep(200);
        }
        return {};
    }
    // The texts of the message boxes shown now.
    std::vector<std::string> Boxes() { return program_test::MessageBoxTexts(ReadBytes(texts_)); }
};

TEST(ToqSettings, ASettingsFileThatCannotBeReadIsSaidSoAndKept) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    // The editor's own keys, grown past the ceiling by comments.
    std::string big = "[MRU]\r\nfile1=HELI\\TRAINER.MOD\r\n[Allgemein]\r\nSprache=deutsch\r\n";
    while (big.size() <= platform::kMaxSettingsFileBytes)
        big += "; " + std::string(200, 'x') + "\r\n";
    // Within the ceiling, but without room for what the editor's end may write: read, it could never be
    // written back.
    std::string near = "[MRU]\r\nfile1=HELI\\TRAINER.MOD\r\n[Allgemein]\r\nSprache=deutsch\r\n";
    for (const int kind : {0, 1, 2}) {
        const bool folder = kind == 1;
        SCOPED_TRACE(kind == 0 ? "too large" : kind == 1 ? "a folder in its place" : "no room for its save");
        testing_support::TempDir tmp;
        const fs::path ini = tmp.Path() / "home" / "TOQ.INI";
        if (folder) {
            fs::create_directories(ini);
        } else if (kind == 2) {
            WriteBytes(ini, near);
            const std::uint64_t limit = platform::Profile(ini.string(), &ToqSettingsKeys()).SizeLimit();
            while (near.size() <= limit)
                near += "; " + std::string(60, 'x') + "\r\n";
            ASSERT_LT(near.size(), platform::kMaxSettingsFileBytes);
            WriteBytes(ini, near);
        } else {
            WriteBytes(ini, big);
        }
        Editor ed(tmp.Path(), {});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        const std::string said = ed.Answer(folder ? "konnte nicht gelesen werden" : "zu groß");
        EXPECT_NE(std::string::npos, said.find("TOQ.INI")) << "no message naming the settings file";
        EXPECT_NE(std::string::npos, said.find("Grundeinstellungen")) << said;
        const Window main = ed.WaitWindow("^" + kMainTitle);
        ASSERT_NE(main, 0u) << "no main window";
        ASSERT_TRUE(ed.CloseAndEnd(main, kMainTitle));
        EXPECT_TRUE(folder ? fs::is_directory(ini) : ReadBytes(ini) == (kind == 2 ? near : big))
            << "the settings file was written over";
    }
}

TEST(ToqSettings, AProjectNameTheFileCannotKeepIsOpenedToldOnceAndLeftOut) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home", share = fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie";
    // A folder named outside Windows-1252, with a project and the drawing it names.
    const fs::path folder = home / "\xC5\x81o\xC5\x9B";
    WriteBytes(folder / "Plane.mop", ReadBytes(share / "Hubschrauber kalibriert.mop"));
    WriteBytes(folder / "Hubschrauber.bmp", ReadBytes(share / "Hubschrauber.bmp"));
    const fs::path ini = home / "TOQ.INI";
    WriteBytes(ini, "[Allgemein]\r\nSprache=deutsch\r\n[MRU]\r\nfile1=HELI\\TRAINER.MOD\r\n");
    Editor ed(tmp.Path(), {"\xC5\x81o\xC5\x9B\\Plane.mop"});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const std::string phrase = "kann nicht in der Einstellungsdatei";
    const std::string said = ed.Answer(phrase);
    ASSERT_FALSE(said.empty()) << "no message about the name";
    for (const char* part : {"\xC5\x81o\xC5\x9B\\Plane.mop", "TOQ.INI", "Windows-1252", "Arbeitsordner"})
        EXPECT_NE(std::string::npos, said.find(part)) << part << " is not named: " << said;
    // The project is open (its drawing's folder met the texture path's key: the message says where a
    // recovery copy goes).
    const Window main = ed.WaitWindow("^" + kMainTitle + ".*Plane\\.mop");
    ASSERT_NE(main, 0u) << "the project did not open";
    // Once answered, the message is gone; any such message after it is a second one.
    const auto showing = [&] {
        for (const std::string& b : ed.Boxes())
            if (b.find(phrase) != std::string::npos) return true;
        return false;
    };
    for (int i = 0; i < 300 && showing(); ++i)
        Sleep(100);
    ASSERT_FALSE(showing()) << "the message stays";
    bool again = false;
    const auto look = [&] { again = again || showing(); };
    for (int i = 0; i < 20; ++i) { // a while: a second message would show in this time
        look();
        Sleep(100);
    }
    RequestClose(ed.Run().Dpy(), main);
    for (int i = 0; i < 120 && !ed.Run().WaitEnd(0.5); ++i) {
        look();
        const std::string box = NewestWindow(ed.Xdo("search --onlyvisible --name '^" + kMainTitle + "$'"));
        if (!box.empty()) {
            ed.Xdo("windowfocus --sync " + box);
            ed.Xdo("key n");
        }
    }
    ASSERT_TRUE(ed.Run().WaitEnd(1)) << "the editor did not end";
    EXPECT_FALSE(again) << "the name was told again";
    // The file keeps the rest and nothing of the name.
    const std::string kept = ReadBytes(ini);
    EXPECT_EQ(std::string::npos, kept.find("Plane")) << kept;
    EXPECT_EQ(std::string::npos, kept.find("Texturpfad")) << kept;
    EXPECT_NE(std::string::npos, kept.find("file1=HELI\\TRAINER.MOD")) << kept;
    EXPECT_NE(std::string::npos, kept.find("Hauptfenster=")) << kept;
}

} // namespace
