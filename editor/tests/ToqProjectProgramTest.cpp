// toq keeps the user's projects, on an X server of its own: a project it cannot read whole (its bitmap
// moved away, the file cut short, garbage) opened every way there is (the last project at start, a
// recovered session, the command line, the recent-file list, the File menu) is never overwritten by
// the close's save; Save As only beside the multi-view bitmap; the recent-file list across a
// restart; the mirror-move switch and the point list's order kept by the project and a language
// switch; the model kept when a language switch cannot write its copy, an import left unsaved, a
// save in the middle of a face definition. toq_e2e is toq with a state file to poll and a file of command ids
// it runs as menu items.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

const std::string kShare = TALVER_BUILT_DATA;
const std::string kExample = "Fotogrammetrie/Hubschrauber kalibriert.mop";

// The state file of toq_e2e: of repeated keys the last, but every line of a list kept in order.
struct State : LastStateValues {
    std::multimap<std::string, std::string> lists;
    void Take(const std::string& key, const std::string& rest) {
        if (key == "pointheader" || key == "view3dcentre" || key == "tab")
            lists.emplace(key, rest);
        else
            LastStateValues::Take(key, rest);
    }
    // The screen position on the first line of `key` whose rest is `what`.
    bool Find(const std::string& key, const std::string& what, int& x, int& y) const {
        auto [b, e] = lists.equal_range(key);
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            std::string rest;
            words >> x >> y;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            if (rest == what) return true;
        }
        return false;
    }
};

// toq_e2e on an X server of its own, in a working folder prepared by the test.
class Editor : public E2EEditor {
  public:
    using E2EEditor::E2EEditor;
    // Closes the main window; a save question is answered with `key`.
    void Close(Window main, const std::string& key) {
        RequestClose(run_->Dpy(), main);
        Answer("Änderungen speichern", key, 30);
    }
};

// ---- a project that cannot be read whole, opened every way ----

enum class Way { LastProject, Recovery, CommandLine, RecentList, FileMenu };
enum class Damage { MovedBitmap, CutShort, Garbage };

struct OpenCase {
    Way way;
    Damage damage;
};

std::string CaseName(const testing::TestParamInfo<OpenCase>& info) {
    static const char* ways[] = {"LastProject", "Recovery", "CommandLine", "RecentList", "FileMenu"};
    static const char* damages[] = {"MovedBitmap", "CutShort", "Garbage"};
    return std::string(ways[static_cast<int>(info.param.way)]) + damages[static_cast<int>(info.param.damage)];
}

// The damaged project opened the case's way in toq_e2e, and what a user does with it, step by step.
class ToqDamagedProject : public ::testing::TestWithParam<OpenCase> {
  protected:
    void WriteTheProject();
    void StartAndAnswerAtStart();
    void OpenByTheListOrTheMenu();
    void PlaceAPointByAClick();
    void CloseWithoutOverwriting();

    const OpenCase c = GetParam();
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    std::string example; // the calibrated example's bytes
    std::string bytes;   // the damaged project's
    fs::path file;       // where it lies as the editor opens it
    std::string firstMessage;
    std::vector<std::string> args;
    // What the editor says of the project, and whether it says so at start (before the main window
    // has its title).
    const std::string said = c.damage == Damage::MovedBitmap ? "kann nicht geöffnet werden"
                             : c.damage == Damage::CutShort  ? "unvollständig"
                                                             : "kann nicht gelesen werden";
    const bool atStart = c.way == Way::LastProject || c.way == Way::Recovery || c.way == Way::CommandLine;
    // A copy that cannot be opened is not opened.
    const bool notOpened = c.way == Way::Recovery && c.damage != Damage::CutShort;
    std::unique_ptr<Editor> ed;
    Window main = 0;
    State s;
    std::string before; // the file once the editor has it open
};

// The project's bytes: the example without its bitmap beside it, cut before its last item (the point
// list's order), or 50 000 bytes of noise; put where the case's way opens it.
void ToqDamagedProject::WriteTheProject() {
    example = ReadBytes(fs::path(kShare) / kExample);
    ASSERT_GT(example.size(), 187000u);
    bytes = example;
    std::string folder = "Projekte";
    if (c.damage == Damage::CutShort) {
        bytes.resize(bytes.size() - 8);
        folder = "Fotogrammetrie"; // beside the bitmap
    } else if (c.damage == Damage::Garbage) {
        std::mt19937 rng(7);
        bytes.assign(50000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
    }
    const std::string project = folder + "\\Modell.mop";
    file = home / folder / "Modell.mop";
    std::string ini;
    switch (c.way) {
    case Way::LastProject:
        ini = "[Allgemein]\r\nProjekt=" + project + "\r\n";
        WriteBytes(file, bytes);
        break;
    case Way::Recovery:
        // A session that did not end: its last step is restored as a copy beside where it belongs.
        ini = "[Allgemein]\r\nTexturpfad=" + folder + "\\\r\n";
        WriteBytes(home / "Undo" / "Undo1.mop", bytes);
        fs::create_directories(home / folder);
        file = home / folder / "Wiederhergestellt.mop";
        firstMessage = "nicht ordnungsgemäß beendet";
        break;
    case Way::CommandLine:
        args.push_back(project);
        WriteBytes(file, bytes);
        break;
    case Way::RecentList:
        ini = "[MRU]\r\nfile1=" + project + "\r\n";
        WriteBytes(file, bytes);
        break;
    case Way::FileMenu:
        WriteBytes(file, bytes);
        break;
    }
    if (!ini.empty()) WriteBytes(home / "TOQ.INI", ini);
}

// The messages at start answered, up to the main window with its state.
void ToqDamagedProject::StartAndAnswerAtStart() {
    ed = std::make_unique<Editor>(tmp.Path(), args);
    ASSERT_TRUE(ed->Run().Started()) << "Xvfb or the program did not start";
    // A copy that cannot be opened is not opened: the recovery's one message says why and where the
    // undo file is kept.
    if (notOpened) {
        const std::string why = c.damage == Damage::MovedBitmap
                                    ? "Er braucht die Mehrseitenansicht Hubschrauber.bmp"
                                    : "Die Datei ist beschädigt";
        const std::string kept = (fs::canonical(home / "Undo") / "Undo1.mop.bak").string();
        bool named = false;
        for (int i = 0; i < 600 && !(named = ed->Said(why) && ed->Said(kept)); ++i)
            Sleep(100);
        EXPECT_TRUE(named) << "the message does not say \"" << why << "\" and " << kept;
    }
    if (!firstMessage.empty()) {
        ASSERT_TRUE(ed->Answer(firstMessage, "Return")) << "no recovery message";
    }
    if (notOpened) {
        EXPECT_EQ(ReadBytes(home / "Undo" / "Undo1.mop.bak"), bytes) << "the undo file was not kept";
    } else if (atStart) {
        ASSERT_TRUE(ed->Answer(said, "Return")) << "no message \"" << said << "\"";
    }
    main = ed->WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    ASSERT_TRUE(ed->WaitState(s, [](const State& st) { return st.values.count("title") > 0; }));
}

// Opened from the recent-file list or the File menu, where the case says so; the file as the editor
// has it then.
void ToqDamagedProject::OpenByTheListOrTheMenu() {
    if (c.way == Way::RecentList) {
        ASSERT_TRUE(ed->Command(32877));
    }
    if (c.way == Way::FileMenu) {
        ASSERT_TRUE(ed->Command(32787));
        ASSERT_TRUE(ed->ChooseInDialog("Konstruktionsprojekt öffnen", file.string())) << "no open dialog";
    }
    if (!atStart) {
        ASSERT_TRUE(ed->Answer(said, "Return")) << "no message \"" << said << "\"";
    }
    ASSERT_TRUE(fs::exists(file));
    before = ReadBytes(file);
}

// A point placed by a click in the 3D view.
void ToqDamagedProject::PlaceAPointByAClick() {
    const int points = s.Int("points");
    ASSERT_TRUE(ed->Command(32816)); // Punkt einfügen
    ASSERT_TRUE(ed->WaitState(s, [](const State& st) { return st.Int("editmode") == 7; }));
    int x = 0, y = 0;
    ASSERT_TRUE(s.Find("view3dcentre", "", x, y));
    ed->Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    ASSERT_TRUE(ed->WaitState(s, [&](const State& st) { return st.Int("points") == points + 1; }))
        << "the click placed no point";
}

// Yes to the save question asks for a name; cancelled, the editor stays and the file is as it was.
void ToqDamagedProject::CloseWithoutOverwriting() {
    ed->Close(main, "j");
    const Window saveAs = ed->WaitWindow("^Konstruktionsprojekt speichern$", 30);
    EXPECT_NE(saveAs, 0u) << "the save at close did not ask for a name";
    if (saveAs) ed->Keys(saveAs, "Escape");
    Sleep(1000);
    EXPECT_EQ(ReadBytes(file), before) << "the project file was overwritten";
    EXPECT_EQ(before, c.damage == Damage::CutShort ? std::string(example, 0, example.size() - 8) : bytes);
    ed->Close(main, "n");
    ASSERT_TRUE(ed->Run().WaitEnd(60)) << "the editor did not end";
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_P(ToqDamagedProject, IsNeverOverwrittenByTheSaveAtClose) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_NO_FATAL_FAILURE(WriteTheProject());
    ASSERT_NO_FATAL_FAILURE(StartAndAnswerAtStart());
    ASSERT_NO_FATAL_FAILURE(OpenByTheListOrTheMenu());
    // The editor holds no project of that name; a short file gives what it holds, unnamed.
    const int views = c.damage == Damage::CutShort ? 3 : 0;
    EXPECT_TRUE(ed->WaitState(s,
                              [&](const State& st) {
                                  return st.Text("title") == kMainTitle && st.Int("views") == views &&
                                         st.Int("editmode") == 0;
                              }))
        << "titled \"" << s.Text("title") << "\" with " << s.Int("views") << " views";
    ASSERT_NO_FATAL_FAILURE(PlaceAPointByAClick());
    CloseWithoutOverwriting();
}

// ---- Save As, the recent-file list, the settings a project keeps ----

// Save As opens beside the multi-view bitmap and refuses another folder, so that the copy finds
// its bitmap when it is opened again.
TEST(ToqSaveAs, SavesOnlyBesideTheMultiViewBitmap) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    {
        Editor ed(tmp.Path(), {"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        const Window main = ed.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop");
        ASSERT_NE(main, 0u) << "the example project did not open";
        State s;
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
        ASSERT_TRUE(ed.Command(32772)); // Projekt speichern unter
        ASSERT_TRUE(
            ed.ChooseInDialog("Konstruktionsprojekt speichern", (ed.Home() / "Anderswo.mop").string()))
            << "no Save As dialog";
        ASSERT_TRUE(ed.Answer("im gleichen", "Return")) << "another folder was not refused";
        // Asked again, in the bitmap's folder: a bare name lands there.
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt speichern", "Kopie.mop")) << "not asked again";
        EXPECT_TRUE(ed.WaitState(
            s, [](const State& st) { return st.Text("title") == kMainTitle + " - Kopie.mop"; }, 30))
            << "titled \"" << s.Text("title") << "\"";
        EXPECT_FALSE(fs::exists(ed.Home() / "Anderswo.mop"));
        EXPECT_TRUE(fs::exists(ed.Home() / "Fotogrammetrie" / "Kopie.mop")) << "not saved beside the bitmap";
        ASSERT_TRUE(ed.CloseAndEnd(main));
    }
    Editor again(tmp.Path(), {"Fotogrammetrie\\Kopie.mop"});
    const Window main = again.WaitWindow("^" + kMainTitle + " - Kopie.mop");
    ASSERT_NE(main, 0u) << "the copy did not open";
    State s;
    EXPECT_TRUE(again.WaitState(s, [](const State& st) { return st.Int("views") == 3; }))
        << "the copy's views are missing";
    EXPECT_FALSE(again.Said("kann nicht geöffnet werden")) << "the copy did not find its bitmap";
    EXPECT_TRUE(again.CloseAndEnd(main));
}

// Six recent files, one of them deleted: the list shrinks to five and stays five after a restart.
TEST(ToqRecentFiles, StayWithoutDuplicatesAcrossARestart) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    std::string ini = "[MRU]\r\n";
    for (char name = 'A'; name <= 'F'; ++name) {
        WriteBytes(home / "Projekte" / (std::string(1, name) + ".mop"), "x");
        ini += "file" + std::to_string(name - 'A' + 1) + "=Projekte\\" + name + ".mop\r\n";
    }
    WriteBytes(home / "TOQ.INI", ini);
    fs::remove(home / "Projekte" / "C.mop");
    const std::string expected =
        "file1=Projekte\\A.mop|file2=Projekte\\B.mop|file3=Projekte\\D.mop|file4=Projekte\\E.mop|"
        "file5=Projekte\\F.mop|";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        Editor ed(tmp.Path(), {});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        const Window main = ed.WaitWindow("^" + kMainTitle);
        ASSERT_NE(main, 0u);
        // A look at the File menu, where the list is shown.
        ed.Keys(main, "alt+d");
        Sleep(800);
        ed.Keys(main, "Escape");
        ASSERT_TRUE(ed.CloseAndEnd(main));
        std::istringstream lines(ReadBytes(home / "TOQ.INI"));
        std::string entries;
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("file", 0) == 0) entries += line + "|";
        }
        EXPECT_EQ(entries, expected);
    }
}

// The mirror-move switch and the point list's order: kept through a language switch (which goes
// through a temporary save), saved with the project and set again by opening it in a new editor.
TEST(ToqProjectSettings, MirrorMoveAndPointOrderComeBackWithTheProject) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    testing_support::TempDir tmp;
    WriteBytes(tmp.Path() / "home" / "TOQ.INI", "[Allgemein]\r\nSprache=deutsch\r\n");
    const std::vector<std::string> args = {"Fotogrammetrie\\Hubschrauber kalibriert.mop"};
    int mirror = -1;
    {
        Editor ed(tmp.Path(), args);
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        const Window main = ed.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop");
        ASSERT_NE(main, 0u) << "the example project did not open";
        const fs::path file = ed.Home() / "Fotogrammetrie" / "Hubschrauber kalibriert.mop";
        const std::string original = ReadBytes(file);
        State s;
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
        mirror = 1 - s.Int("mirrormove");
        ASSERT_TRUE(ed.Command(32840)); // spiegelbildliche Punkte mitverschieben
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Int("mirrormove") == mirror; }));
        // The point list sorted by x, descending: two clicks on the column's heading.
        int x = 0, y = 0;
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Find("tab", "Punkt", x, y); }))
            << "no model-data sheet:\n"
            << ed.StateText();
        ed.Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Find("pointheader", "1", x, y); }))
            << "the point page did not come up";
        for (const char* order : {"1 1", "1 0"}) {
            Sleep(800); // two single clicks, not a double click
            ed.Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
            ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Text("pointorder") == order; }))
                << "the heading's click gave the order " << s.Text("pointorder");
        }
        // English and back to German: both stay as set.
        for (int language : {32896, 32895}) {
            ASSERT_TRUE(ed.Command(language));
            const char* tab = language == 32896 ? "Point" : "Punkt";
            ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Find("tab", tab, x, y); }))
                << "no language switch to the tab " << tab;
            EXPECT_EQ(s.Text("pointorder"), "1 0") << "after the switch to the tab " << tab;
            EXPECT_EQ(s.Int("mirrormove"), mirror) << "after the switch to the tab " << tab;
        }
        ASSERT_TRUE(ed.Command(32771)); // Projekt speichern
        for (int i = 0; i < 300 && ReadBytes(file) == original; ++i)
            Sleep(100);
        ASSERT_NE(ReadBytes(file), original) << "nothing was saved";
        ASSERT_TRUE(ed.CloseAndEnd(main));
    }
    Editor again(tmp.Path(), args);
    ASSERT_NE(again.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop"), 0u);
    State s;
    EXPECT_TRUE(again.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
    EXPECT_EQ(s.Int("mirrormove"), mirror) << "the mirror-move switch did not come back";
    EXPECT_EQ(s.Text("pointorder"), "1 0") << "the point list's order did not come back";
}

// ---- the model kept through every failure ----

// The example project (three views, no points) from the command line, with `points` placed by
// clicks in the 3D view. The command makes the point; the click, where the 3D view's drawing shows
// (not under a window above it), ends the insertion and places the point apart from the others.
bool StartWithPoints(Editor& ed, Window& main, int points) {
    main = ed.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop");
    if (!main) return false;
    State s;
    if (!ed.WaitState(s, [](const State& st) { return st.Int("views") == 3 && st.Int("points") == 0; }))
        return false;
    // The 3D view in front of the project's other windows, raised by a click on its title bar right of
    // the bitmap window (which lies over its left end) and left of its buttons.
    if (!ed.WaitState(s, [](const State& st) { return st.values.count("view3dtitle") > 0; })) return false;
    int left = 0, top = 0, width = 0, title = 0;
    std::istringstream(s.Text("view3dtitle")) >> left >> top >> width >> title;
    ed.Xdo("mousemove " + std::to_string(left + width - 100) + " " + std::to_string(top + title / 2) +
           " click 1");
    if (!ed.WaitState(s, [](const State& st) { return st.Text("activechild") == "1 3D-Ansicht"; }))
        return false;
    std::set<std::string> placed;
    for (int n = 1; n <= points; ++n) {
        if (!ed.Command(32816)) return false; // Punkt einfügen
        if (!ed.WaitState(s, [&](const State& st) {
                return st.Int("editmode") == 7 && st.Int("points") == n && st.values.count("view3dfree");
            }))
            return false;
        int x = 0, y = 0, room = 0;
        std::istringstream(s.Text("view3dfree")) >> x >> y >> room;
        if (room <= 15 * points) return false; // too little of the drawing shows
        // Each beside the last, so that the click does not take the point already there.
        ed.Xdo("mousemove " + std::to_string(x + 15 * (n - 1)) + " " + std::to_string(y + 10 * (n - 1)) +
               " click 1");
        if (!ed.WaitState(s, [&](const State& st) {
                return st.Int("editmode") == 0 && st.Int("points") == n &&
                       st.Text("point").starts_with(std::to_string(n - 1) + " ");
            }))
            return false;
        const std::string at = s.Text("point");
        placed.insert(at.substr(at.find(' ') + 1));
    }
    return placed.size() == static_cast<std::size_t>(points);
}

// A German editor on the example project with points placed by clicks, in a folder of its own:
// where the tests of a kept model start.
struct GermanExample {
    void Start(int points) {
        WriteBytes(tmp.Path() / "home" / "TOQ.INI", "[Allgemein]\r\nSprache=deutsch\r\n");
        ed = std::make_unique<Editor>(
            tmp.Path(), std::vector<std::string>{"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
        ASSERT_TRUE(ed->Run().Started()) << "Xvfb or the program did not start";
        ASSERT_TRUE(StartWithPoints(*ed, main, points)) << ed->StateText();
    }
    testing_support::TempDir tmp;
    std::unique_ptr<Editor> ed;
    Window main = 0;
};

// The language switch takes the model through a copy in "Undo\tmp.mop": when the copy cannot be
// written, the editor says so and keeps the model and its language. What stands in the copy's place
// is never taken for the model: a folder, or an older copy that may not be overwritten (the example
// project as it was opened, without the points placed since).
TEST(ToqKeepsTheModel, LanguageSwitchWhoseCopyCannotBeWritten) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    for (const bool olderCopy : {false, true}) {
        SCOPED_TRACE(olderCopy ? "an older copy that may not be overwritten"
                               : "a folder in the copy's place");
        GermanExample example;
        ASSERT_NO_FATAL_FAILURE(example.Start(2));
        Editor& ed = *example.ed;
        const fs::path copy = ed.Home() / "Undo" / "tmp.mop";
        if (olderCopy) {
            WriteBytes(copy, ReadBytes(ed.Home() / "Fotogrammetrie" / "Hubschrauber kalibriert.mop"));
            fs::permissions(copy, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        } else {
            fs::create_directories(copy);
        }
        ASSERT_TRUE(ed.Command(32896)); // English
        EXPECT_TRUE(ed.Answer("Schreiben", "Return")) << "the failed copy was not reported";
        // Nothing else is asked or said, once the answered message has gone.
        for (int i = 0; i < 100 && ed.Said(kMainTitle + "\t\x01QMessageBox"); ++i)
            Sleep(100);
        int more = 0;
        while (ed.Answer("", "Return", 5))
            ++more;
        EXPECT_EQ(more, 0) << "more messages than the failed copy's";
        State s;
        EXPECT_TRUE(
            ed.WaitState(s, [](const State& st) { return st.Int("points") == 2 && st.Int("views") == 3; }))
            << "the model went: " << s.Int("points") << " points, " << s.Int("views") << " views";
        Sleep(1000); // the switch must not go on later
        ASSERT_TRUE(ed.ReadState(s));
        EXPECT_EQ(s.Int("points"), 2);
        EXPECT_EQ(s.Text("title"), kMainTitle + " - Hubschrauber kalibriert.mop") << "the language changed";
        EXPECT_EQ(s.Int("modified"), 1);
        ed.Close(example.main, "n");
        EXPECT_TRUE(ed.Run().WaitEnd(60)) << "the editor did not end";
    }
}

// A model file comes in by the menu (into a project with bitmap and views), from the command line
// and from the recent-file list, each with its native path: the object is named as the object
// page names it, and the menu's import is unsaved work that the close asks about.
enum class ModelWay { Menu, CommandLine, RecentList };

class ToqModelFile : public ::testing::TestWithParam<ModelWay> {};

TEST_P(ToqModelFile, IsNamedBelowTheObjectFolder) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    const ModelWay way = GetParam();
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    const fs::path wing = home / "Objekte" / "wing.mod";
    WriteBytes(wing, "RGBAM 2, 63, 0, 0, 1, 50\nRGBAM 3, 0, 63, 0, 1, 50\n"
                     "P 0,0,0, 0\nP 0.1,0,0, 0\nP 0,0.1,0, 0\nP 0,0,0.1, 0\n"
                     "F 3, 0,1,2, 2,-1\nF 3, 0,2,3, 3,-1\nE 0,1, 1\n");
    std::vector<std::string> args;
    if (way == ModelWay::Menu) args.push_back("Fotogrammetrie\\Hubschrauber kalibriert.mop");
    if (way == ModelWay::CommandLine) args.push_back(wing.string());
    if (way == ModelWay::RecentList) WriteBytes(home / "TOQ.INI", "[MRU]\r\nfile1=" + wing.string() + "\r\n");
    Editor ed(tmp.Path(), args);
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle);
    ASSERT_NE(main, 0u) << "no main window";
    State s;
    int viewFlags = -1;
    if (way == ModelWay::Menu) {
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
        viewFlags = s.Int("viewflags");
        ASSERT_EQ(s.Int("modified"), 0);
        ASSERT_TRUE(ed.Command(32861)); // .MOD Objekt importieren
        ASSERT_TRUE(ed.ChooseInDialog("Öffnen", wing.string())) << "no open dialog";
    }
    if (way == ModelWay::RecentList) {
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.values.count("title") > 0; }));
        ASSERT_TRUE(ed.Command(32877));
    }
    ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("objects") == 1; }))
        << "the model file was not imported:\n"
        << ed.StateText();
    EXPECT_EQ(s.Text("objectname"), "wing.mod");
    if (way == ModelWay::Menu) {
        EXPECT_EQ(s.Int("viewflags"), viewFlags) << "the import changed the view";
        EXPECT_EQ(s.Int("views"), 3);
        EXPECT_EQ(s.Int("modified"), 1);
        RequestClose(ed.Run().Dpy(), main);
        EXPECT_TRUE(ed.Answer("Änderungen speichern", "Escape", 30)) << "the close did not ask to save";
        Sleep(1000);
        EXPECT_FALSE(ed.Run().WaitEnd(0)) << "the editor ended with the import unsaved";
    }
    EXPECT_TRUE(ed.CloseAndEnd(main));
}

std::string ModelWayName(const testing::TestParamInfo<ModelWay>& info) {
    static const char* names[] = {"Menu", "CommandLine", "RecentList"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, ToqModelFile,
                         testing::Values(ModelWay::Menu, ModelWay::CommandLine, ModelWay::RecentList),
                         ModelWayName);

// Save and the language switch (which writes a copy) finish a face being defined by clicks, so
// that no half-made face is written; closing the project titles the window with the program's name.
TEST(ToqKeepsTheModel, SaveAndSwitchEndAFaceDefinitionAndCloseKeepsTheTitle) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    GermanExample example;
    ASSERT_NO_FATAL_FAILURE(example.Start(3));
    Editor& ed = *example.ed;
    const fs::path file = ed.Home() / "Fotogrammetrie" / "Hubschrauber kalibriert.mop";
    const std::string original = ReadBytes(file);
    State s;
    for (int command : {32771, 32896}) { // Projekt speichern, English
        SCOPED_TRACE(command);
        ASSERT_TRUE(ed.Command(32824)); // Neue Fläche rechtsdrehend definieren
        // The face being defined is a group of the model until the definition ends.
        ASSERT_TRUE(ed.WaitState(
            s, [](const State& st) { return st.Int("groups") == 1; }, 30))
            << "no face definition:\n"
            << ed.StateText();
        ASSERT_TRUE(ed.Command(command));
        EXPECT_TRUE(ed.WaitState(
            s, [](const State& st) { return st.Int("groups") == 0; }, 30))
            << "the face without corners is still being defined";
        EXPECT_EQ(s.Int("points"), 3);
    }
    EXPECT_NE(ReadBytes(file), original) << "nothing was saved";
    // German again, then the project closed: the title is the program's name.
    ASSERT_TRUE(ed.Command(32895));
    int x = 0, y = 0;
    ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Find("tab", "Punkt", x, y); }));
    ASSERT_TRUE(ed.Command(32789)); // Projekt schließen
    ed.Answer("Änderungen speichern", "n", 10);
    EXPECT_TRUE(ed.WaitState(
        s, [](const State& st) { return st.Int("points") == 0; }, 30));
    EXPECT_EQ(s.Text("title"), kMainTitle);
    EXPECT_TRUE(ed.CloseAndEnd(example.main));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayIn, ToqDamagedProject,
    testing::Values(OpenCase{Way::LastProject, Damage::MovedBitmap},
                    OpenCase{Way::LastProject, Damage::CutShort}, OpenCase{Way::LastProject, Damage::Garbage},
                    OpenCase{Way::Recovery, Damage::MovedBitmap}, OpenCase{Way::Recovery, Damage::CutShort},
                    OpenCase{Way::Recovery, Damage::Garbage}, OpenCase{Way::CommandLine, Damage::MovedBitmap},
                    OpenCase{Way::CommandLine, Damage::CutShort}, OpenCase{Way::CommandLine, Damage::Garbage},
                    OpenCase{Way::RecentList, Damage::MovedBitmap},
                    OpenCase{Way::RecentList, Damage::CutShort}, OpenCase{Way::RecentList, Damage::Garbage},
                    OpenCase{Way::FileMenu, Damage::MovedBitmap}, OpenCase{Way::FileMenu, Damage::CutShort},
                    OpenCase{Way::FileMenu, Damage::Garbage}),
    CaseName);

// ---- a temporary copy that would not come back ----

// The language switch and the export take the model through a copy in "Undo\tmp.mop" and read it
// back. With the multi-view bitmap moved away since the project was opened, the reader refuses that
// copy: the editor says why before it changes anything, and the model stays whole (not emptied, nor
// left with the export's clean-up), in its language.
enum class CopyWay { LanguageSwitch, Export };

class ToqUnreadableCopy : public ::testing::TestWithParam<CopyWay> {};

TEST_P(ToqUnreadableCopy, KeepsTheModel) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const CopyWay way = GetParam();
    testing_support::TempDir tmp;
    WriteBytes(tmp.Path() / "home" / "TOQ.INI", "[Allgemein]\r\nSprache=deutsch\r\n");
    Editor ed(tmp.Path(), {"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    Window main = 0;
    ASSERT_TRUE(StartWithPoints(ed, main, 2)) << ed.StateText();
    State s;
    ASSERT_TRUE(ed.ReadState(s));
    const int colours = s.Int("colours");
    ASSERT_GT(colours, 0);
    fs::rename(ed.Home() / "Fotogrammetrie" / "Hubschrauber.bmp", ed.Home() / "Fotogrammetrie" / "weg.bmp");

    const fs::path exported = ed.Home() / "HELI" / "Kopie.mod";
    switch (way) {
    case CopyWay::LanguageSwitch:
        ASSERT_TRUE(ed.Command(32896)); // English
        break;
    case CopyWay::Export:
        ASSERT_TRUE(ed.Command(32848)); // .MOD Objekt exportieren
        ASSERT_TRUE(ed.Answer("überflüssige", "j")) << "no question about the unused points";
        ASSERT_TRUE(ed.ChooseInDialog("Objekt bzw. Modelldarstellung speichern", exported.string()))
            << "no export dialog";
        break;
    }
    EXPECT_TRUE(ed.Answer("kann nicht geöffnet werden", "Return")) << "the moved bitmap was not reported";
    while (ed.Answer("", "Return", 5)) {
    }
    EXPECT_TRUE(ed.WaitState(s,
                             [&](const State& st) {
                                 return st.Int("points") == 2 && st.Int("colours") == colours &&
                                        st.Int("views") == 3;
                             }))
        << "the model changed:\n"
        << ed.StateText();
    Sleep(1000); // nothing comes later
    ASSERT_TRUE(ed.ReadState(s));
    EXPECT_EQ(s.Int("points"), 2);
    EXPECT_EQ(s.Int("colours"), colours);
    EXPECT_EQ(s.Text("title"), kMainTitle + " - Hubschrauber kalibriert.mop") << "the language changed";
    EXPECT_FALSE(fs::exists(exported)) << "exported without a way back to the model";
    EXPECT_FALSE(fs::exists(ed.Home() / "Undo" / "tmp.mop")) << "the copy was left behind";
    ed.Close(main, "n");
    EXPECT_TRUE(ed.Run().WaitEnd(60)) << "the editor did not end";
}

std::string CopyWayName(const testing::TestParamInfo<CopyWay>& info) {
    static const char* names[] = {"LanguageSwitch", "Export"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryCopy, ToqUnreadableCopy,
                         testing::Values(CopyWay::LanguageSwitch, CopyWay::Export), CopyWayName);

} // namespace
