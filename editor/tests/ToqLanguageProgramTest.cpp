// toq in both languages, on an X server of its own: started in German with the shipped helicopter,
// switched to English from the language menu, every page of the model data and the dialogs and
// messages of the file, photogrammetry, extras and help commands without a German word, the choice
// kept for the next start, and German again from the menu.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ui/tests/LanguageCheck.h"

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using namespace program_test;
using namespace toq_test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The kinds of window: the main frame and a message box.
const std::string kMain = "CMainFrame", kBox = "QMessageBox";
// Message boxes carry the application's title.
const std::string kBoxTitle = "TALVER model construction$";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The editor's texts in German that its English pack does not give as well.
const std::set<std::string>& GermanTexts() {
    static const std::set<std::string> texts =
        GermanOnlyTexts(TALVER_SOURCE_DIR, {"editor", "editor-pages", "modeldata", "platform/ui"},
                        std::string(TALVER_BUILT_DATA) + "/SPRACHEN.TOQ/english.lng");
    return texts;
}

class ToqLanguages : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tmp_.Path() / "home");
        std::ofstream(tmp_.Path() / "home" / "TOQ.INI", std::ios::binary)
            << "[Allgemein]\r\nSprache=deutsch\r\n";
    }
    std::unique_ptr<ProgramRun> Start() {
        fs::remove(texts_);
        return StartToq(tmp_.Path(), TOQ_E2E_HOST, {"HELI\\TRAINER.MOD"},
                        {"TALVER_E2E_TEXTS=" + texts_.string(), "TALVER_E2E_COMMANDS=" + commands_.string(),
                         // The settings' language, not the user's, decides.
                         "LANG=en_GB.UTF-8", "LC_ALL=", "LC_MESSAGES="});
    }
    // Keys to `w` (focused first), or with `w` 0 to the window that has the focus (a modal one).
    void Keys(ProgramRun& run, Window w, const std::string& keys) const {
        if (w) {
            Xdo(run.DisplayName(), "windowfocus --sync " + std::to_string(w));
            std::this_thread::sleep_for(200ms);
        }
        std::istringstream each(keys);
        for (std::string k; each >> k;) {
            Xdo(run.DisplayName(), "key " + k);
            std::this_thread::sleep_for(500ms);
        }
    }
    // Written aside and renamed: the program's poll must never find the file empty and take it away.
    void Command(int id) const {
        const fs::path aside = commands_.string() + ".tmp";
        std::ofstream(aside) << id << "\n";
        fs::rename(aside, commands_);
    }
    // The texts once a window whose caption begins with `caption` shows `marker` (any text if empty).
    WindowTextList WaitFor(const std::string& caption, const std::string& marker = {},
                           const std::string& kind = {}) const {
        const auto end = Clock::now() + 60s;
        WindowTextList list;
        while (Clock::now() < end) {
            list = ReadWindowTexts(texts_.string());
            std::string all;
            for (const std::string& t : TextsOf(list, caption, kind))
                for (char ch : t)
                    if (ch != '&') all += ch; // "File &name:" shows "File name:"
            if (HasWindow(list, caption, kind) && all.find(marker) != std::string::npos) return list;
            std::this_thread::sleep_for(100ms);
        }
        std::string shown;
        for (const WindowText& t : list)
            if (t.text.empty()) shown += "'" + t.caption + "' (" + t.kind + ") ";
        ADD_FAILURE() << "no window " << caption << " showing '" << marker << "'; windows: " << shown;
        return list;
    }
    // The window in one language, its texts uncut (on the model data sheet: every tab in its bar
    // and every column heading in its table).
    void Expect(const std::string& caption, Shown shown, const std::string& marker = {},
                const std::string& kind = {}) const {
        const WindowTextList list = WaitFor(caption, marker, kind);
        EXPECT_EQ(shown == Shown::English ? NotEnglishTexts(list, caption, GermanTexts(), kind)
                                          : ForeignTexts(list, caption, shown, {}, kind),
                  "")
            << (shown == Shown::English ? "German" : "English") << " in " << caption;
        EXPECT_EQ(CutTexts(list, caption, kind), "") << "texts cut in " << caption;
    }
    void Keep(ProgramRun& run, const std::string& caption, const std::string& name) {
        if (!std::getenv("TALVER_TEST_PICTURES")) return;
        if (Window w = FindTopmostWindow(run.Dpy(), caption))
            SavePicture(Grab(run.Dpy(), w), "toq-" + std::to_string(++pictures_) + "-" + name + ".png");
    }

    testing_support::TempDir tmp_;
    fs::path texts_ = tmp_.Path() / "texts", commands_ = tmp_.Path() / "commands";
    int pictures_ = 0;
};

// A file dialog shows the folder it opens in: a temporary folder's random name ("Ud8zU0") must not
// read as the German "zu", while the words around a path still count.
TEST(LanguageCheck, AnAbsolutePathIsNoWordOfEitherLanguage) {
    EXPECT_TRUE(ForeignWords("/tmp/talver-base-Ud8zU0/home", Shown::English).empty());
    EXPECT_TRUE(ForeignWords("Look in: /tmp/um3ja/HELI [*.par]", Shown::English).empty());
    EXPECT_EQ(std::vector<std::string>{"Ordner"}, ForeignWords("Ordner /tmp/zu", Shown::English));
    EXPECT_EQ(std::vector<std::string>{"zu"}, ForeignWords("model/zu", Shown::English));
}

TEST_F(ToqLanguages, EnglishFromTheMenuEverywhereKeptAndSwitchedBack) {
    auto run = Start();
    ASSERT_TRUE(run->Started());
    Window main = run->WaitForWindow("TALVER ", 90);
    ASSERT_NE(main, 0u) << "no main window";
    Expect("TALVER Modellkonstruktion", Shown::German, "Fotogrammetrie", kMain);
    Expect("Modelldaten", Shown::German);

    // "Sprache" stands just before "?": "?" opened by its letter, one to the left, the second item.
    Keys(*run, main, "alt+question Left Down Return");
    Expect("TALVER model construction", Shown::English, "Photogrammetry", kMain);
    Keep(*run, "TALVER ", "main");

    // Every page of the model data.
    Window sheet = FindWindow(run->Dpy(), "Model data");
    ASSERT_NE(sheet, 0u) << "the model data sheet is not in English";
    for (const char* page : {"Colour dialog", "Insert new point", "Face", "Cylinder", "Wheel", "Rotor",
                             "Control surface", "Landing", "Object"}) {
        SCOPED_TRACE(page);
        Expect("Model data", Shown::English);
        Keep(*run, "Model data", std::string("page-") + page);
        Keys(*run, sheet, "ctrl+Tab");
    }

    // The commands' dialogs and messages, each answered as a user would.
    struct Case {
        int command;
        std::string caption; // of the window it opens
        const char* marker;  // a text that shows it is there
        const char* answer;
    } cases[] = {
        {32869, kBoxTitle, "ended successfully", "Return"}, // optimisation result
        {32864, kBoxTitle, "colour", "Return"},             // unused colours
        {32837, "Wing dihedral", "", "Escape"},
        {57664, "About TOQ", "", "Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Command(c.command);
        const std::string kind = c.caption == kBoxTitle ? kBox : "";
        Expect(c.caption, Shown::English, c.marker, kind);
        Keep(*run, c.caption, std::to_string(c.command));
        // The message boxes share the main window's caption: the last one listed is on top.
        Keys(*run, FindTopmostWindow(run->Dpy(), c.caption), c.answer);
        std::this_thread::sleep_for(500ms);
    }
    // The export's checks and file dialog.
    Command(32848);
    WindowTextList list;
    const auto end = Clock::now() + 30s;
    while (Clock::now() < end && !HasWindow(list, "Save object or model")) {
        list = ReadWindowTexts(texts_.string());
        if (HasWindow(list, kBoxTitle, kBox)) { // a check's question: in English, and go on
            EXPECT_EQ(NotEnglishTexts(list, kBoxTitle, GermanTexts(), kBox), "");
            Keep(*run, kBoxTitle, "export-check");
            Keys(*run, FindTopmostWindow(run->Dpy(), kBoxTitle), "Return");
        }
        if (HasWindow(list, "Model type")) { // the type of a model without a photo: as it stands
            Expect("Model type", Shown::English, "Aeroplane");
            Keep(*run, "Model type", "export-type");
            Keys(*run, FindTopmostWindow(run->Dpy(), "Model type"), "Return");
        }
        std::this_thread::sleep_for(300ms);
    }
    Expect("Save object or model", Shown::English, "File name");
    Keep(*run, "Save object or model", "export");
    Keys(*run, FindTopmostWindow(run->Dpy(), "Save object or model"), "Escape");

    // Closing the changed project asks, in English: No. On the empty model that follows, an object's
    // import and the multi-view drawing ask for their files.
    Command(32789);
    Expect(kBoxTitle, Shown::English, "save the changes", kBox);
    Keep(*run, kBoxTitle, "save-question");
    Keys(*run, FindTopmostWindow(run->Dpy(), kBoxTitle), "alt+n");
    for (const auto& [command, caption] :
         {std::pair<int, std::string>{32861, "Open$"}, {32774, "Open multi-view drawing"}}) {
        SCOPED_TRACE(command);
        Command(command);
        Expect(caption, Shown::English, "File name");
        Keep(*run, caption, std::to_string(command));
        Keys(*run, FindTopmostWindow(run->Dpy(), caption), "Escape");
        std::this_thread::sleep_for(500ms);
    }
    RequestClose(run->Dpy(), main);
    ASSERT_TRUE(run->WaitEnd(60)) << "toq did not end";
    EXPECT_NE(ReadText(tmp_.Path() / "home" / "TOQ.INI").find("Sprache=english"), std::string::npos);

    // The next start is English at once; "Language" > "deutsch" brings German back.
    run.reset();
    run = Start();
    main = run->WaitForWindow("TALVER ", 90);
    ASSERT_NE(main, 0u);
    Expect("TALVER model construction", Shown::English, "Photogrammetry", kMain);
    Expect("Model data", Shown::English);
    Keys(*run, main, "alt+question Left Return");
    Expect("TALVER Modellkonstruktion", Shown::German, "Fotogrammetrie", kMain);
    Expect("Modelldaten", Shown::German);
    RequestClose(run->Dpy(), main);
    ASSERT_TRUE(run->WaitEnd(60)) << "toq did not end";
    EXPECT_NE(ReadText(tmp_.Path() / "home" / "TOQ.INI").find("Sprache=deutsch"), std::string::npos);
}

} // namespace
