// The windows a project opens lie in the main window's area as it ends up, as if the project had been
// opened in that area: started with the project on the command line, with the last project, with the
// copy a recovery makes, or opened from the File menu, in a main window placed normal or maximised by
// the last run, with openbox framing it and on a bare X server. Once the user has moved a window, none
// is moved for the area any more. toq_e2e is toq with a state file to poll and a file of command ids it
// runs as menu items.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

const std::string kProject = "Fotogrammetrie\\Hubschrauber kalibriert.mop";

enum class Way { CommandLine, LastProject, FileMenu, Recovery };

struct AreaCase {
    bool windowManager, maximised;
    Way way;
    bool userMoves = false; // the user drags a window, then makes the main window smaller
};

// Where the example project stores some of its windows (their frames in the area).
const std::vector<std::pair<std::string, QRect>> kStored = {
    {"3D-Ansicht", QRect(540, 5, 460, 395)},
    {"Seitenansicht links", QRect(5, 560, 395, 190)},
    {"Frontansicht", QRect(726, 560, 316, 190)},
};

// What the state file says of the windows: the area's size and scroll bars, the main window's size,
// and every child shown in the area with its frame.
struct Windows {
    QSize room, main;
    QPoint origin; // of the area in the main window
    bool scrolls = true;
    int views = -1;
    bool bitmap = false;
    std::string title;
    std::vector<std::pair<QRect, std::string>> children;

    bool Read(const fs::path& file) {
        std::ifstream in(file);
        Windows out;
        bool complete = false;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "end") complete = true;
            if (key == "mdiroom") {
                int w = 0, h = 0, hbar = 1, vbar = 1;
                words >> w >> h >> hbar >> vbar;
                out.room = QSize(w, h);
                out.scrolls = hbar || vbar;
            } else if (key == "mdiorigin") {
                int x = 0, y = 0;
                words >> x >> y;
                out.origin = QPoint(x, y);
            } else if (key == "mainsize") {
                int w = 0, h = 0;
                words >> w >> h;
                out.main = QSize(w, h);
            } else if (key == "views") {
                words >> out.views;
            } else if (key == "texturewindow") {
                out.bitmap = true;
            } else if (key == "title") {
                std::getline(words, out.title);
            } else if (key == "mdichild") {
                int x, y, w, h;
                words >> x >> y >> w >> h;
                std::string name;
                std::getline(words, name);
                out.children.emplace_back(QRect(x, y, w, h), name);
            }
        }
        if (complete) *this = out;
        return complete;
    }
    // The children that do not lie whole in the area.
    std::string Outside() const {
        std::string out;
        for (const auto& [frame, name] : children)
            if (!QRect(QPoint(0, 0), room).contains(frame)) out += name + " at " + Show(frame) + ";";
        return out;
    }
    // A child by its title; an empty rectangle when none is shown.
    QRect Child(const std::string& title) const {
        for (const auto& [frame, name] : children)
            if (name == " " + title) return frame;
        return {};
    }
    // The stored windows the area holds whole that are not where the project stores them.
    std::string AwayFromStored() const {
        std::string out;
        for (const auto& [name, stored] : kStored)
            if (QRect(QPoint(0, 0), room).contains(stored) && Child(name) != stored)
                out += name + " at " + Show(Child(name)) + " not " + Show(stored) + ";";
        return out;
    }
    std::string Text() const {
        std::string out = "area " + std::to_string(room.width()) + "x" + std::to_string(room.height()) +
                          (scrolls ? " with scroll bars" : "") + ", main window " +
                          std::to_string(main.width()) + "x" + std::to_string(main.height()) + ":";
        for (const auto& [frame, name] : children)
            out += name + " " + Show(frame) + ";";
        return out;
    }
};

// A top-level window's size on the X server.
QSize ServerSize(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return {};
    return QSize(a.width, a.height);
}

// toq_e2e started as the case says, with openbox framing it or on a bare X server, and what a user does
// with it, step by step.
class ToqProjectWindows : public ::testing::TestWithParam<AreaCase> {
  protected:
    void WriteWhatTheLastRunLeft();
    void StartTheProgram();
    void AnswerTheRecovery();
    void WaitForTheMainWindow();
    void OpenByTheFileMenu();
    void SeeTheWindowsInTheArea();
    void DragAndShrink();
    void Close();

    std::string Xdo(const std::string& a) { return desk ? desk->Xdo(a) : toq_test::Xdo(display, a); }
    // Reads the state file into `w` until `ok` holds for it.
    template <class Ok> bool Wait(Ok ok, double seconds = 90) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (w.Read(state) && ok()) return true;
            Sleep(100);
        }
        return false;
    }
    // The main window as it ends up: framed where the last run left it, or over the whole screen.
    bool Placed() const {
        if (!desk) return true;
        const QRect frame = desk->Frame(main);
        const QSize screen(DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy)));
        return c.maximised ? frame.width() == screen.width() : frame == QRect(40, 30, 860, 650);
    }
    // Placed, the program has taken that size, and the project's windows are open.
    bool Opened() const {
        return w.views == 3 && w.bitmap && w.title.find(opens) != std::string::npos && Placed() &&
               w.main == ServerSize(dpy, main);
    }

    const AreaCase c = GetParam();
    testing_support::TempDir tmp;
    const fs::path home = tmp.Path() / "home", state = tmp.Path() / "state",
                   commands = tmp.Path() / "commands", texts = tmp.Path() / "texts";
    const std::string opens =
        c.way == Way::Recovery ? "Wiederhergestellt.mop" : "Hubschrauber kalibriert.mop";
    std::unique_ptr<Desktop> desk;
    std::unique_ptr<ProgramRun> bare;
    Display* dpy = nullptr;
    std::string display;
    Window main = 0;
    Windows w;
};

// A main window smaller than the one the example's windows were arranged in, as the last run left it;
// for a recovery, the last state of a run that ended abnormally: the project as the example stores it.
void ToqProjectWindows::WriteWhatTheLastRunLeft() {
    WriteBytes(home / "TOQ.INI", std::string("[Allgemein]\r\nSprache=deutsch\r\nHauptfenster=44,0,") +
                                     (c.maximised ? "3" : "1") + ", 0,0, -1,-1, 40,30,900,680\r\n" +
                                     (c.way == Way::LastProject ? "Projekt=" + kProject + "\r\n" : "") +
                                     (c.way == Way::Recovery ? "Texturpfad=Fotogrammetrie\\\r\n" : ""));
    if (c.way == Way::Recovery)
        WriteBytes(home / "Undo" / "Undo2.mop",
                   ReadBytes(fs::path(TALVER_BUILT_DATA) / "Fotogrammetrie" / "Hubschrauber kalibriert.mop"));
}

void ToqProjectWindows::StartTheProgram() {
    std::vector<std::string> args;
    if (c.way == Way::CommandLine) args.push_back(kProject);
    const std::vector<std::string> env = {"TOQ_E2E_STATE=" + state.string(),
                                          "TALVER_E2E_COMMANDS=" + commands.string(),
                                          "TALVER_E2E_TEXTS=" + texts.string()};
    if (c.windowManager) {
        std::vector<std::string> all{TOQ_E2E_EXE};
        all.insert(all.end(), args.begin(), args.end());
        desk = std::make_unique<Desktop>(tmp.Path(), all, ToqEnvironment(env));
        ASSERT_TRUE(desk->Started()) << "Xvfb, openbox or the program did not start";
        dpy = desk->Dpy();
    } else {
        bare = StartToq(tmp.Path(), TOQ_E2E_EXE, args, env);
        ASSERT_TRUE(bare->Started()) << "Xvfb or the program did not start";
        dpy = bare->Dpy();
        display = bare->DisplayName();
    }
}

// The recovery's message, over the main window, which has the same title then: answered.
void ToqProjectWindows::AnswerTheRecovery() {
    const auto end = Clock::now() + std::chrono::seconds(90);
    while (MessageBoxTexts(ReadBytes(texts)).empty() && Clock::now() < end)
        Sleep(100);
    ASSERT_FALSE(MessageBoxTexts(ReadBytes(texts)).empty()) << "no recovery message";
    while (!MessageBoxTexts(ReadBytes(texts)).empty() && Clock::now() < end) {
        const std::string box =
            NewestWindow(Xdo("search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
        if (!box.empty()) {
            Xdo("windowfocus --sync " + box);
            Xdo("key Return");
        }
        Sleep(300);
    }
}

void ToqProjectWindows::WaitForTheMainWindow() {
    const std::string mainTitle = c.way == Way::Recovery ? "^TALVER Modellkonstruktion.*Wiederhergestellt"
                                                         : "^TALVER Modellkonstruktion";
    main = desk ? desk->WaitWindow(mainTitle)
                : WaitVisibleWindow(display, mainTitle, 60, [&] { return bare->WaitEnd(0); });
    ASSERT_NE(main, 0u) << "no main window";
}

void ToqProjectWindows::OpenByTheFileMenu() {
    ASSERT_TRUE(Wait([&] { return !w.title.empty(); })) << "no state";
    ASSERT_TRUE(RunCommand(commands, 32787)); // Projekt öffnen
    const std::string dialog =
        NewestWindow(Xdo("search --sync --onlyvisible --name '^Konstruktionsprojekt öffnen$'"));
    ASSERT_FALSE(dialog.empty()) << "no open dialog";
    Sleep(800);
    Xdo("windowfocus --sync " + dialog);
    Xdo("key ctrl+a");
    Xdo("type --delay 20 '" + (home / "Fotogrammetrie" / "Hubschrauber kalibriert.mop").string() + "'");
    Xdo("key Return");
}

// The project open in the main window as it ends up, its windows in the area where it stores them.
void ToqProjectWindows::SeeTheWindowsInTheArea() {
    ASSERT_TRUE(Wait([&] { return Opened(); }))
        << "the project did not open in the main window as placed: " << w.Text()
        << (desk ? " frame " + Show(desk->Frame(main)) : std::string());
    EXPECT_TRUE(Wait([&] {
        return Opened() && w.Outside().empty() && !w.scrolls && w.AwayFromStored().empty();
    })) << "windows outside the area: "
        << w.Outside() << " or not where stored: " << w.AwayFromStored() << " " << w.Text();
}

// The user drags the 3D view by its title bar, then makes the main window smaller: from the user's
// first act on, no window is moved for the area.
void ToqProjectWindows::DragAndShrink() {
    const QRect view = w.Child("3D-Ansicht");
    ASSERT_FALSE(view.isEmpty()) << w.Text();
    // Right of the bitmap window, which lies over the view's left end, left of the frame's buttons.
    const QPoint grip = w.origin + QPoint(view.right() - 120, view.top() + 10);
    desk->Drag(main, grip, grip + QPoint(-40, 30), 8, 30);
    const QRect moved = view.translated(-40, 30);
    ASSERT_TRUE(Wait([&] { return w.Child("3D-Ansicht") == moved; }, 30))
        << "the drag did not move the 3D view: " << w.Text();
    const Windows before = w;
    Xdo("windowsize --sync " + std::to_string(main) + " 500 400");
    ASSERT_TRUE(
        Wait([&] { return w.room.width() < before.room.width() && w.main == ServerSize(dpy, main); }, 30))
        << "the main window did not get smaller: " << w.Text();
    // Looked at a while: a window moved for the area would show in this time.
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
        if (w.Read(state)) {
            for (const auto& [frame, name] : before.children)
                ASSERT_EQ(Show(w.Child(name.substr(1))), Show(frame)) << name << " was moved: " << w.Text();
        }
        Sleep(100);
    }
}

// A picture of the main window, then closed: any question answered No.
void ToqProjectWindows::Close() {
    SavePicture(Grab(dpy, main), std::string("toq-project-windows-") + (c.maximised ? "max" : "normal") +
                                     (desk ? "-openbox" : "") + ".png");
    RequestClose(dpy, main);
    for (int i = 0; i < 120; ++i) {
        if (desk ? desk->WaitEnd(0.5) : bare->WaitEnd(0.5)) break;
        const std::string box =
            NewestWindow(Xdo("search --onlyvisible --name '^TALVER Modellkonstruktion$'"));
        if (!box.empty() && std::stoul(box) != main) {
            Xdo("windowfocus --sync " + box);
            Xdo("key n");
        }
    }
    EXPECT_TRUE(desk ? desk->WaitEnd(1) : bare->WaitEnd(1)) << "the editor did not end";
}

TEST_P(ToqProjectWindows, LieInTheAreaTheMainWindowEndsUpWith) {
    if (!ToolsThere(c.windowManager)) GTEST_SKIP() << "xdotool or openbox is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    WriteWhatTheLastRunLeft();
    ASSERT_NO_FATAL_FAILURE(StartTheProgram());
    if (c.way == Way::Recovery) {
        ASSERT_NO_FATAL_FAILURE(AnswerTheRecovery());
    }
    ASSERT_NO_FATAL_FAILURE(WaitForTheMainWindow());
    if (c.way == Way::FileMenu) {
        ASSERT_NO_FATAL_FAILURE(OpenByTheFileMenu());
    }
    ASSERT_NO_FATAL_FAILURE(SeeTheWindowsInTheArea());
    if (c.userMoves) {
        ASSERT_NO_FATAL_FAILURE(DragAndShrink());
    }
    Close();
}

std::string CaseName(const ::testing::TestParamInfo<AreaCase>& i) {
    const char* ways[] = {"CommandLine", "LastProject", "FileMenu", "Recovery"};
    return std::string(ways[static_cast<int>(i.param.way)]) + (i.param.maximised ? "Maximised" : "Normal") +
           (i.param.windowManager ? "Openbox" : "Bare") + (i.param.userMoves ? "UserMoves" : "");
}

INSTANTIATE_TEST_SUITE_P(
    EveryStart, ToqProjectWindows,
    ::testing::Values(AreaCase{true, false, Way::CommandLine}, AreaCase{true, true, Way::CommandLine},
                      AreaCase{true, false, Way::LastProject}, AreaCase{true, true, Way::LastProject},
                      AreaCase{true, false, Way::FileMenu}, AreaCase{true, true, Way::FileMenu},
                      AreaCase{true, false, Way::Recovery}, AreaCase{true, true, Way::Recovery},
                      AreaCase{true, false, Way::LastProject, true}, AreaCase{false, false, Way::CommandLine},
                      AreaCase{false, true, Way::LastProject}),
    CaseName);

} // namespace
