// toq stays usable where a file is not where it was, on an X server of its own: a session that did not
// end whose restored copy cannot be written where it belongs, and a project that cannot be read
// picked while another with its multi-view bitmap is open. toq_e2e is toq with a state file to poll,
// a file of command ids it runs as menu items and a file of the texts its windows show.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

// The state file's "key rest" lines (the first of repeated keys), once it is complete.
struct State : StateValues {
    std::multimap<std::string, std::string> lines; // every line, repeated keys too
    void Take(const std::string& key, const std::string& rest) {
        StateValues::Take(key, rest);
        lines.emplace(key, rest);
    }
};

// toq_e2e on an X server of its own, in the working folder `folder`/home.
class Editor : public E2EEditor {
  public:
    using E2EEditor::E2EEditor;
    // The texts file holds what is shown now: every look keeps the message boxes' texts seen so far.
    // Returns the texts of the boxes shown now.
    std::vector<std::string> Look() {
        std::vector<std::string> now = program_test::MessageBoxTexts(ReadBytes(texts_));
        for (const std::string& b : now)
            if (std::find(boxes_.begin(), boxes_.end(), b) == boxes_.end()) boxes_.push_back(b);
        return now;
    }
    // Every message box seen so far, by its texts.
    const std::vector<std::string>& Boxes() const { return boxes_; }
    bool Saw(const std::string& phrase) {
        Look();
        for (const std::string& b : boxes_)
            if (b.find(phrase) != std::string::npos) return true;
        return false;
    }
    // Looks for `seconds`, so that a box shown meanwhile is seen.
    void Watch(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            Look();
            Sleep(100);
        }
    }
    // The newest window titled as a box is (a main window without a project has that title too).
    std::string NewestBox() { return NewestWindow(Xdo("search --onlyvisible --name '^" + kBoxTitle + "$'")); }
    // Waits for a message box that says `phrase` and answers it with Return; the box is gone after.
    bool Answer(const std::string& phrase, double seconds = 60) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !run_->WaitEnd(0)) {
            bool shown = false;
            for (const std::string& b : Look())
                shown = shown || b.find(phrase) != std::string::npos;
            const std::string box = shown ? NewestBox() : std::string();
            if (!box.empty()) {
                Xdo("windowfocus --sync " + box);
                Sleep(200);
                Xdo("key Return");
                // A Return that went to the main window leaves it there: look again.
                for (int i = 0; i < 50; ++i) {
                    Look();
                    if (NewestBox() != box) return true;
                    Sleep(200);
                }
            }
            Sleep(200);
        }
        return false;
    }

  private:
    void WhileWaiting() override { Look(); }
    std::vector<std::string> boxes_;
};

std::string FullPath(const fs::path& p) {
    return (fs::canonical(p.parent_path()) / p.filename()).string();
}

// ---- a session that did not end ----

// What is missing at the start after a session that did not end, its last state the calibrated example
// (three views on its drawing "Hubschrauber.bmp") as it was in "Mine\". Or what is wrong with the
// state itself: a damaged undo file.
enum class Missing { ProjectFolder, Drawing, TextureFolder, NothingWritable, Damaged };

struct RecoveryCase {
    Missing missing;
    bool english;
};

// A start after the session that did not end, in the language of the case, and the steps a user takes.
class ToqRecovery : public ::testing::TestWithParam<RecoveryCase> {
  protected:
    void LeaveTheLastState();
    void StartAndAnswerTheRecovery();
    void ReadTheMessage();
    void WaitForTheMainWindow();
    void SeeTheCopyOpenInBothLanguages();
    void FollowTheStepsTheMessageGives();

    std::string Say(const char* german, const char* inEnglish) const {
        return std::string(english ? inEnglish : german);
    }
    // The calibrated example's drawing copied into `folder` as `name`.
    void DrawingIn(const fs::path& folder, const char* name) {
        fs::create_directories(folder);
        fs::copy_file(share / "Hubschrauber.bmp", folder / name);
    }
    // Waits until the main window is titled with `name` and shows the three views.
    bool Open(const std::string& name) {
        return ed->WaitState(s, [&](const State& st) {
            return st.Text("title") == mainTitle + " - " + name && st.Int("views") == 3;
        });
    }

    const Missing missing = GetParam().missing;
    const bool english = GetParam().english;
    const std::string mainTitle = Say("TALVER Modellkonstruktion", "TALVER model construction");
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home", mine = home / "Mine", moved = home / "Moved";
    const fs::path share = fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie";
    std::string state; // the last state, as the undo file holds it
    fs::path copy = mine / "Wiederhergestellt.mop";
    const fs::path kept = home / "Undo" / "Undo3.mop.bak";
    std::unique_ptr<Editor> ed;
    std::string message; // the recovery's
    Window main = 0;
    State s;
};

// The undo file and, as the case says, what is missing or in the way; `copy` is where the message
// must say the last state lies.
void ToqRecovery::LeaveTheLastState() {
    state = ReadBytes(share / "Hubschrauber kalibriert.mop");
    ASSERT_GT(state.size(), 1000u);
    if (missing == Missing::Damaged) state.resize(state.size() / 2, 'x'); // its views cut in the middle
    WriteBytes(home / "Undo" / "Undo3.mop", state);
    WriteBytes(home / "TOQ.INI", Say("[Allgemein]\r\nSprache=deutsch\r\nTexturpfad=Mine\\\r\n",
                                     "[Allgemein]\r\nSprache=english\r\nTexturpfad=Mine\\\r\n"));
    switch (missing) {
    case Missing::ProjectFolder: // renamed with the drawing in it
        DrawingIn(moved, "Hubschrauber.bmp");
        copy = home / "Wiederhergestellt.mop";
        break;
    case Missing::Drawing: // renamed; an earlier recovery that was never opened lies there
        DrawingIn(mine, "Heli.bmp");
        WriteBytes(mine / "Wiederhergestellt.mop", "an earlier state");
        copy = mine / "Wiederhergestellt2.mop";
        break;
    case Missing::TextureFolder: // a file where the editor keeps its working textures
        DrawingIn(mine, "Hubschrauber.bmp");
        WriteBytes(home / "Tex", "not a folder");
        break;
    case Missing::NothingWritable: // a file for the folder, folders for every name of a copy
        DrawingIn(moved, "Hubschrauber.bmp");
        WriteBytes(home / "Mine", "not a folder");
        for (int n = 1; n <= 9; ++n)
            fs::create_directories(
                home / (n == 1 ? "Wiederhergestellt.mop" : "Wiederhergestellt" + std::to_string(n) + ".mop"));
        copy = kept;
        break;
    case Missing::Damaged:
        DrawingIn(mine, "Hubschrauber.bmp");
        break;
    }
}

void ToqRecovery::StartAndAnswerTheRecovery() {
    ed = std::make_unique<Editor>(tmp.Path(), std::vector<std::string>{});
    ASSERT_TRUE(ed->Run().Started()) << "Xvfb or the program did not start";
    ASSERT_TRUE(ed->Answer(Say("nicht ordnungsgemäß beendet", "did not end normally")))
        << "no recovery message";
    ASSERT_FALSE(ed->Boxes().empty());
    message = ed->Boxes().front();
}

// The one message says where the copy lies, in full, and what it needs.
void ToqRecovery::ReadTheMessage() {
    EXPECT_NE(message.find(FullPath(copy)), std::string::npos) << "the copy is not named: " << message;
    const auto says = [&](const std::string& phrase) {
        EXPECT_NE(message.find(phrase), std::string::npos) << "\"" << phrase << "\" not in: " << message;
    };
    const std::string looked = FullPath(missing == Missing::ProjectFolder ? home / "x" : mine / "x");
    switch (missing) {
    case Missing::ProjectFolder:
    case Missing::Drawing:
        says(Say("Er braucht die Mehrseitenansicht Hubschrauber.bmp, die im Ordner ",
                 "It needs the multi-view drawing Hubschrauber.bmp, which was not found in the folder ") +
             looked.substr(0, looked.size() - 2) + Say(" nicht gefunden wurde", " Put both files"));
        says(FullPath(kept));
        if (missing == Missing::ProjectFolder)
            says(FullPath(mine) + Say(" kann nicht geschrieben werden", " cannot be written to"));
        break;
    case Missing::NothingWritable:
        says(Say("nicht wiederhergestellt", "could not be restored"));
        says(Say("Mehrseitenansicht Hubschrauber.bmp", "multi-view drawing Hubschrauber.bmp"));
        says(Say("schon frühere Stände", "already hold earlier states"));
        break;
    case Missing::Damaged:
        says(Say("Die Datei ist beschädigt", "the file is damaged"));
        says(FullPath(kept));
        break;
    case Missing::TextureFolder:
        break;
    }
}

void ToqRecovery::WaitForTheMainWindow() {
    main = ed->WaitWindow("^" + mainTitle);
    ASSERT_NE(main, 0u) << "the editor ended: " << ed->Run().ExitStatus();
}

// The copy opened at start is titled as what it is; the other language names it in its own words.
void ToqRecovery::SeeTheCopyOpenInBothLanguages() {
    EXPECT_TRUE(Open(
        Say("Wiederhergestellt.mop (wiederhergestellte Kopie)", "Wiederhergestellt.mop (recovered copy)")))
        << "not opened: " << s.Text("title");
    EXPECT_TRUE(fs::exists(copy));
    ASSERT_TRUE(ed->Command(english ? 32895 : 32896));
    EXPECT_TRUE(ed->WaitState(
        s,
        [&](const State& st) {
            return st.Text("title") ==
                   (english ? "TALVER Modellkonstruktion - Wiederhergestellt.mop "
                              "(wiederhergestellte Kopie)"
                            : "TALVER model construction - Wiederhergestellt.mop (recovered copy)");
        }))
        << "after the language switch: " << s.Text("title");
}

// Kept: the copy, and the undo file out of the new undo history's way. Then the steps the message
// gives: both files in one folder, then File > Open project.
void ToqRecovery::FollowTheStepsTheMessageGives() {
    ASSERT_TRUE(ed->WaitState(s, [](const State& st) { return st.values.count("title") > 0; }));
    EXPECT_TRUE(ReadBytes(copy) == state) << "the last state is not where the message says";
    EXPECT_TRUE(ReadBytes(kept) == state) << "the undo file was not kept";
    if (missing == Missing::Drawing) {
        EXPECT_EQ(ReadBytes(mine / "Wiederhergestellt.mop"), "an earlier state") << "overwritten";
    }
    if (missing == Missing::Damaged) return;
    fs::path target = copy;
    if (missing == Missing::Drawing) fs::rename(mine / "Heli.bmp", mine / "Hubschrauber.bmp");
    if (missing == Missing::ProjectFolder) fs::rename(copy, target = moved / "Wiederhergestellt.mop");
    if (missing == Missing::NothingWritable) fs::copy_file(copy, target = moved / "Gerettet.mop");
    ASSERT_TRUE(ed->Command(32787));
    ASSERT_TRUE(
        ed->ChooseInDialog(Say("Konstruktionsprojekt öffnen", "Open construction project"), target.string()))
        << "no open dialog";
    // The copy where the recovery made it is titled as what it is.
    const std::string mark = Say(" (wiederhergestellte Kopie)", " (recovered copy)");
    EXPECT_TRUE(Open(target.filename().string() + (target == copy ? mark : "")))
        << "the last state did not open: " << s.Text("title");
}

// The last state survives until the user has it open, or is told where it lies and what it needs: the
// one message says where the copy lies, and the steps it gives reach it. An earlier copy of another
// state is never overwritten, and the undo file is kept until the copy has opened. An opened copy is
// titled as what it is.
TEST_P(ToqRecovery, TheLastStateIsReachableByTheStepsTheMessageGives) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    ASSERT_NO_FATAL_FAILURE(LeaveTheLastState());
    ASSERT_NO_FATAL_FAILURE(StartAndAnswerTheRecovery());
    ReadTheMessage();
    ASSERT_NO_FATAL_FAILURE(WaitForTheMainWindow());
    if (missing == Missing::TextureFolder) {
        ASSERT_NO_FATAL_FAILURE(SeeTheCopyOpenInBothLanguages());
    } else {
        ASSERT_NO_FATAL_FAILURE(FollowTheStepsTheMessageGives());
    }
    ASSERT_TRUE(ed->CloseAndEnd(main, kBoxTitle)) << "the editor did not end";
}

const RecoveryCase kRecoveryCases[] = {{Missing::ProjectFolder, false}, {Missing::Drawing, false},
                                       {Missing::TextureFolder, false}, {Missing::NothingWritable, false},
                                       {Missing::Damaged, false},       {Missing::Drawing, true},
                                       {Missing::TextureFolder, true}};

std::string RecoveryCaseName(const ::testing::TestParamInfo<RecoveryCase>& i) {
    const char* names[] = {"ProjectFolder", "Drawing", "TextureFolder", "NothingWritable", "Damaged"};
    return std::string(names[static_cast<int>(i.param.missing)]) + (i.param.english ? "InEnglish" : "");
}

INSTANTIATE_TEST_SUITE_P(Missing, ToqRecovery, ::testing::ValuesIn(kRecoveryCases), RecoveryCaseName);

// ---- a session killed, then a start with a file of its own ----

enum class AskedFor { Project, ModelFile };

class ToqKilled : public ::testing::TestWithParam<AskedFor> {};

// Killed in the middle of a face definition after a point was moved: a start with a project or a model
// file on the command line opens that file, and its message says where the last state was kept; opening
// that copy brings the moved point back. Killed once more with nothing changed, nothing is copied again.
TEST_P(ToqKilled, AStartWithAFileKeepsTheLastStateWhereTheMessageSays) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    const std::string example = "Fotogrammetrie\\Hubschrauber kalibriert.mop",
                      trainer = "FLUGZEUG\\TRAINER.MOD";
    std::string moved;
    {
        Editor ed(tmp.Path(), {trainer});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        ASSERT_NE(ed.WaitWindow("^" + kMainTitle + " - TRAINER.mod"), 0u);
        State s;
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("objects") == 1; }));
        const std::string before = s.Text("point");
        const int groups = s.Int("groups");
        ASSERT_TRUE(ed.Command(32827)); // Verschieben nach rechts: the selected point, the model's anchor
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Text("point") != before; }))
            << "the point did not move";
        moved = s.Text("point");
        ASSERT_TRUE(ed.Command(32824)); // Neue Fläche rechtsdrehend definieren
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Int("groups") == groups + 1; }))
            << "no face definition:\n"
            << ed.StateText();
        ASSERT_EQ(::kill(ed.Run().Pid(), SIGKILL), 0);
        ASSERT_TRUE(ed.Run().WaitEnd(30));
    }
    const bool project = GetParam() == AskedFor::Project;
    // The model of a model file has no folder of its own: the copy lies in the working folder.
    const fs::path copy = tmp.Path() / "home" / "Wiederhergestellt.mop";
    {
        Editor ed(tmp.Path(), {project ? example : trainer});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        ASSERT_TRUE(ed.Answer("nicht ordnungsgemäß beendet")) << "no message of the session that did not end";
        const std::string message = ed.Boxes().front();
        EXPECT_NE(message.find(FullPath(copy)), std::string::npos) << message;
        EXPECT_NE(message.find("Datei > Projekt öffnen"), std::string::npos) << message;
        const Window main =
            ed.WaitWindow("^" + kMainTitle + (project ? " - Hubschrauber kalibriert.mop" : " - TRAINER.mod"));
        ASSERT_NE(main, 0u) << "the file asked for did not open";
        State s;
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) {
            return project ? st.Int("views") == 3 && st.Int("objects") == 0 : st.Int("objects") == 1;
        })) << ed.StateText();
        EXPECT_NE(s.Text("point"), moved);
        // What the message says: File > Open project, the copy.
        ASSERT_TRUE(ed.Command(32787));
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", copy.string())) << "no open dialog";
        EXPECT_TRUE(ed.WaitState(s,
                                 [&](const State& st) {
                                     // The 3D view comes maximised as it was: the title names it after the
                                     // file, a recovered copy.
                                     const std::string title = st.Text("title"),
                                                       file = kMainTitle +
                                                              " - Wiederhergestellt.mop (wiederhergestellte "
                                                              "Kopie)";
                                     return (title == file || title == file + " - [3D-Ansicht]") &&
                                            st.Int("objects") == 1 && st.Text("point") == moved;
                                 }))
            << "the last state did not open: " << s.Text("title") << ", point " << s.Text("point");
        // Killed again with nothing changed since the copy opened: nothing is lost, the next start makes
        // no second copy and names the one with the work.
        ASSERT_EQ(::kill(ed.Run().Pid(), SIGKILL), 0);
        ASSERT_TRUE(ed.Run().WaitEnd(30));
    }
    Editor ed(tmp.Path(), {});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    ASSERT_TRUE(ed.Answer("nicht ordnungsgemäß beendet")) << "no message of the session that did not end";
    const std::string message = ed.Boxes().front();
    EXPECT_NE(message.find("nichts verloren"), std::string::npos) << message;
    EXPECT_NE(message.find(FullPath(copy)), std::string::npos) << message;
    const Window main = ed.WaitWindow("^" + kMainTitle + "$");
    ASSERT_NE(main, 0u) << "the editor did not start";
    EXPECT_FALSE(fs::exists(tmp.Path() / "home" / "Wiederhergestellt2.mop"))
        << "a second copy of the same state";
    EXPECT_TRUE(ed.CloseAndEnd(main, kBoxTitle)) << "the editor did not end";
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ToqKilled, ::testing::Values(AskedFor::Project, AskedFor::ModelFile),
                         [](const ::testing::TestParamInfo<AskedFor>& i) {
                             return std::string(i.param == AskedFor::Project ? "Project" : "ModelFile");
                         });

// ---- copies not opened yet ----

class ToqRecoveredCopies : public ::testing::TestWithParam<bool> {};

// A start with a model file after a crash keeps the last state in the project's folder; that copy is
// named at every later recovery until it is opened, also when the next copy goes to the working folder
// under the same name. Opened through File > Open as its message says, it is titled as a recovered copy,
// as is the copy a start opens. A session whose only change was a display switch is not said to have
// changed nothing: the next start opens its state.
TEST_P(ToqRecoveredCopies, AreNamedUntilOpenedAndTitledWhenOpened) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const bool english = GetParam();
    const auto say = [&](const char* german, const char* inEnglish) {
        return std::string(english ? inEnglish : german);
    };
    const std::string mainTitle = say("TALVER Modellkonstruktion", "TALVER model construction"),
                      mark = say("(wiederhergestellte Kopie)", "(recovered copy)"),
                      notEnded = say("nicht ordnungsgemäß beendet", "did not end normally"),
                      notOpened = say("noch nicht geöffnet", "not been opened yet");
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home", mine = home / "Mine";
    const fs::path share = fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie";
    WriteBytes(home / "Undo" / "Undo3.mop", ReadBytes(share / "Hubschrauber kalibriert.mop"));
    fs::create_directories(mine);
    fs::copy_file(share / "Hubschrauber.bmp", mine / "Hubschrauber.bmp");
    WriteBytes(home / "TOQ.INI", std::string("[Allgemein]\r\nSprache=") + (english ? "english" : "deutsch") +
                                     "\r\nTexturpfad=Mine\\\r\n");
    // The third beside the first: the folder of the drawing the first copy opened with.
    const fs::path first = mine / "Wiederhergestellt.mop", second = home / "Wiederhergestellt.mop",
                   third = mine / "Wiederhergestellt2.mop";
    const auto killed = [](Editor& ed) {
        ASSERT_EQ(::kill(ed.Run().Pid(), SIGKILL), 0);
        ASSERT_TRUE(ed.Run().WaitEnd(30));
    };
    State s;
    const auto titled = [&](Editor& ed, const std::string& file) {
        return ed.WaitState(s, [&](const State& st) {
            // The copy of the model file's session comes with its 3D view maximised.
            return st.Text("title").rfind(mainTitle + " - " + file, 0) == 0;
        });
    };
    {
        // A model file asked for: the state goes to the project's folder, and the message says so.
        Editor ed(tmp.Path(), {"FLUGZEUG\\TRAINER.MOD"});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        ASSERT_TRUE(ed.Answer(notEnded)) << "no recovery message";
        EXPECT_NE(ed.Boxes().front().find(FullPath(first)), std::string::npos) << ed.Boxes().front();
        ASSERT_TRUE(titled(ed, "TRAINER.mod")) << s.Text("title");
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("objects") == 1; }));
        const std::string before = s.Text("point");
        ASSERT_TRUE(ed.Command(32827)); // Verschieben nach rechts: the model's anchor point
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) { return st.Text("point") != before; }));
        killed(ed);
    }
    ASSERT_FALSE(HasFatalFailure());
    int switched = -1;
    {
        // The model file's state goes to the working folder, under the name the first copy has in its
        // own; the message names both, and the start opens the new one.
        Editor ed(tmp.Path(), {});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        ASSERT_TRUE(ed.Answer(notEnded)) << "no recovery message";
        const std::string message = ed.Boxes().front();
        EXPECT_NE(message.find(FullPath(second)), std::string::npos) << message;
        EXPECT_NE(message.find(FullPath(first), message.find(notOpened)), std::string::npos)
            << "the first copy is not named: " << message;
        EXPECT_TRUE(titled(ed, "Wiederhergestellt.mop " + mark)) << s.Text("title");
        // As the first message said: File > Open project, the first copy.
        ASSERT_TRUE(ed.Command(32787));
        ASSERT_TRUE(ed.ChooseInDialog(say("Konstruktionsprojekt öffnen", "Open construction project"),
                                      first.string()))
            << "no open dialog";
        ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }))
            << "the first copy did not open: " << s.Text("title");
        EXPECT_TRUE(titled(ed, "Wiederhergestellt.mop " + mark)) << s.Text("title");
        // Its one change a display switch, written to the undo file once the editor is idle.
        const fs::path stepZero = home / "Undo" / "Undo0.mop";
        const auto written = fs::last_write_time(stepZero);
        const int flags = s.Int("viewflags");
        ASSERT_TRUE(ed.Command(32808)); // Koordinatensystem
        ASSERT_TRUE(ed.WaitState(s, [&](const State& st) {
            return st.Int("viewflags") != flags && fs::last_write_time(stepZero) != written;
        })) << "the switch did not reach the undo file";
        switched = s.Int("viewflags");
        killed(ed);
    }
    ASSERT_FALSE(HasFatalFailure());
    // Both copies were opened: neither is named again. The switched state is restored and opened.
    Editor ed(tmp.Path(), {});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    ASSERT_TRUE(ed.Answer(notEnded)) << "no recovery message";
    const std::string message = ed.Boxes().front();
    EXPECT_NE(message.find(say("wird wiederhergestellt", "is being restored")), std::string::npos) << message;
    EXPECT_EQ(message.find(notOpened), std::string::npos) << message;
    EXPECT_NE(message.find(FullPath(third)), std::string::npos) << message;
    EXPECT_TRUE(titled(ed, "Wiederhergestellt2.mop " + mark)) << s.Text("title");
    EXPECT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
    EXPECT_EQ(s.Int("viewflags"), switched) << "the display switch was not kept";
    const Window main = ed.WaitWindow("^" + mainTitle);
    ASSERT_NE(main, 0u);
    EXPECT_TRUE(ed.CloseAndEnd(main, kBoxTitle)) << "the editor did not end";
}

INSTANTIATE_TEST_SUITE_P(Languages, ToqRecoveredCopies, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "English" : "German");
                         });

// ---- a project refused while another is open ----

// What the open project shows: the bitmap window's title (with the picture's size) and the view
// windows with their rectangles.
std::string ProjectPicture(const State& s) {
    std::string out;
    auto [b, e] = s.lines.equal_range("mdichild");
    for (auto it = b; it != e; ++it)
        if (it->second.find("Mehrseitenansicht") != std::string::npos)
            out += it->second.substr(it->second.find("Mehrseitenansicht")) + "|";
    auto [vb, ve] = s.lines.equal_range("viewwindow");
    for (auto it = vb; it != ve; ++it) {
        std::istringstream words(it->second);
        int v[7] = {};
        for (int& x : v)
            words >> x;
        out += "view " + std::to_string(v[0]) + " " + std::to_string(v[5]) + "x" + std::to_string(v[6]) + "|";
    }
    return out;
}

enum class RefusedWay { RecentList, FileMenu };

class ToqRefusedProject : public ::testing::TestWithParam<RefusedWay> {};

// With the example's bitmap open, a project that cannot be read is picked: one message says so and
// nothing else comes; a closed bitmap window watches no file, and the open project (opened from the
// File menu, nothing is closed first) keeps its picture even where a bitmap of its name lies beside
// the refused file.
TEST_P(ToqRefusedProject, GivesOneMessageAndLeavesTheOpenProject) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const RefusedWay way = GetParam();
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home";
    std::string noise(50000, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919u + 13u) % 251u);
    // Beside the example's bitmap for the list; for the menu in a folder with a bitmap of its name.
    const std::string refused =
        way == RefusedWay::RecentList ? "Fotogrammetrie\\Kaputt.mop" : "Anderswo\\Kaputt.mop";
    const fs::path refusedFile =
        home / (way == RefusedWay::RecentList ? "Fotogrammetrie" : "Anderswo") / "Kaputt.mop";
    WriteBytes(refusedFile, noise);
    if (way == RefusedWay::FileMenu)
        fs::copy_file(fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie" / "Hubschrauber.bmp",
                      home / "Anderswo" / "Hubschrauber.bmp");
    WriteBytes(home / "TOQ.INI", "[Allgemein]\r\nSprache=deutsch\r\n[MRU]\r\nfile1=" + refused + "\r\n");
    Editor ed(tmp.Path(), {"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop");
    ASSERT_NE(main, 0u) << "the example did not open";
    State s;
    ASSERT_TRUE(ed.WaitState(s, [](const State& st) {
        return st.Int("views") == 3 && ProjectPicture(st).find("Mehrseitenansicht") != std::string::npos;
    })) << ed.StateText();
    const std::string before = ProjectPicture(s);
    if (way == RefusedWay::FileMenu) {
        // A bitmap of the open one's name beside the refused file, of another size, written now.
        const QImage other =
            QImage(QString::fromStdString((home / "Anderswo" / "Hubschrauber.bmp").string()));
        ASSERT_FALSE(other.isNull());
        ASSERT_TRUE(
            other.scaled(other.width() / 2, other.height() / 2)
                .save(QString::fromStdString((home / "Anderswo" / "Hubschrauber.bmp").string()), "BMP"));
        ASSERT_TRUE(ed.Command(32787)); // Projekt öffnen
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", refusedFile.string()))
            << "no open dialog";
    } else {
        ASSERT_TRUE(ed.Command(32878)); // the second entry of the list
    }
    const auto boxUp = Clock::now();
    const bool said = ed.WaitState(s, [&](const State&) { return ed.Saw("kann nicht gelesen werden"); });
    ASSERT_TRUE(said) << "the refused project was not reported";
    // While the box is up (as long as a user reads it), the open project stays as it was.
    std::string meanwhile = before;
    while (Clock::now() - boxUp < std::chrono::seconds(4)) {
        if (way == RefusedWay::FileMenu && ed.ReadState(s) && ProjectPicture(s) != before)
            meanwhile = ProjectPicture(s);
        Sleep(200);
    }
    EXPECT_EQ(meanwhile, before) << "the open project changed while the refusal was shown";
    ASSERT_TRUE(ed.Answer("kann nicht gelesen werden"));
    ed.Watch(3); // nothing comes after it
    for (int i = 0; i < 5 && !ed.Look().empty(); ++i)
        ed.Answer("", 5);
    const std::vector<std::string> boxes = ed.Boxes();
    std::string all;
    for (const std::string& b : boxes)
        all += b + "\n";
    EXPECT_EQ(boxes.size(), 1u) << all;
    EXPECT_FALSE(ed.Saw("Mehrseitenansicht Fotogrammetrie")) << all;
    if (way == RefusedWay::FileMenu) {
        ASSERT_TRUE(ed.ReadState(s));
        EXPECT_EQ(s.Text("title"), kMainTitle + " - Hubschrauber kalibriert.mop");
        EXPECT_EQ(ProjectPicture(s), before);
        EXPECT_EQ(s.Int("modified"), 0);
    }
    EXPECT_TRUE(ed.CloseAndEnd(main, kBoxTitle));
}

std::string RefusedWayName(const testing::TestParamInfo<RefusedWay>& info) {
    return info.param == RefusedWay::RecentList ? "RecentList" : "FileMenu";
}

INSTANTIATE_TEST_SUITE_P(EveryWayIn, ToqRefusedProject,
                         testing::Values(RefusedWay::RecentList, RefusedWay::FileMenu), RefusedWayName);

// ---- a language switch refused ----

// The switch goes through a copy of the project, which needs the multi-view bitmap: with the bitmap
// moved away the one message says that the language stays and what to do.
TEST(ToqLanguageSwitch, RefusedForAMissingBitmapSaysTheLanguageStaysAndWhatToDo) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    WriteBytes(tmp.Path() / "home" / "TOQ.INI", "[Allgemein]\r\nSprache=deutsch\r\n");
    Editor ed(tmp.Path(), {"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main = ed.WaitWindow("^" + kMainTitle + " - Hubschrauber kalibriert.mop");
    ASSERT_NE(main, 0u) << "the example did not open";
    State s;
    ASSERT_TRUE(ed.WaitState(s, [](const State& st) { return st.Int("views") == 3; }));
    fs::rename(ed.Home() / "Fotogrammetrie" / "Hubschrauber.bmp", ed.Home() / "Fotogrammetrie" / "weg.bmp");
    ASSERT_TRUE(ed.Command(32896)); // English
    ASSERT_TRUE(ed.Answer("kann nicht geöffnet werden")) << "the moved bitmap was not reported";
    ed.Watch(2);
    std::string all;
    for (const std::string& b : ed.Boxes())
        all += b + "\n";
    EXPECT_EQ(ed.Boxes().size(), 1u) << all;
    EXPECT_TRUE(ed.Saw("Sprache wurde nicht umgeschaltet")) << all;
    EXPECT_TRUE(ed.Saw("Mehrseitenansicht öffnen")) << all;
    ASSERT_TRUE(ed.ReadState(s));
    EXPECT_EQ(s.Text("title"), kMainTitle + " - Hubschrauber kalibriert.mop") << "the language changed";
    EXPECT_EQ(s.Int("views"), 3);
    EXPECT_TRUE(ed.CloseAndEnd(main, kBoxTitle));
}

} // namespace
