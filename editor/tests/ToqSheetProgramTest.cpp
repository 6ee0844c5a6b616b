// toq's model-data sheet minimised at the 3D view, through language switches, on an X server of its
// own with openbox framing the windows: the new sheet of each language docks where the old one was
// and leaves the 3D view's title bar and its buttons free. toq_e2e is toq with a state file to poll
// and a file of command ids it runs as menu items.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QRect>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using toq_test::RectOf;
using toq_test::Show;

using namespace program_test;
namespace fs = std::filesystem;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// toq_e2e framed by openbox, with its state file and its command file.
class FramedEditor : public toq_test::Desktop {
  public:
    FramedEditor(const fs::path& folder, const std::string& project)
        : Desktop(folder, {TOQ_E2E_EXE, project},
                  toq_test::ToqEnvironment({"TOQ_E2E_STATE=" + (folder / "state").string(),
                                            "TALVER_E2E_COMMANDS=" + (folder / "commands").string()})),
          state_(folder / "state"), commands_(folder / "commands") {}
    bool Command(int id) { return toq_test::RunCommand(commands_, id); }
    // The state file's "key rest" lines, once it is complete (its last line "end").
    bool ReadState(std::map<std::string, std::string>& out) {
        std::ifstream in(state_);
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            if (line == "end") {
                out = values;
                return true;
            }
            const std::size_t space = line.find(' ');
            values[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        return false;
    }

  private:
    fs::path state_, commands_;
};

// The minimised sheet docks at the 3D view's top-right corner, below its title bar. The sheet of the
// other language, made new by the switch before the window manager has framed it, docks there too.
TEST(ToqMinimisedSheet, StaysBelowThe3DViewsTitleBarThroughLanguageSwitches) {
    if (!toq_test::ToolsThere(true)) GTEST_SKIP() << "xdotool or openbox is not installed";
    testing_support::TempDir tmp;
    fs::create_directories(tmp.Path() / "home");
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary) << "[Allgemein]\r\nSprache=deutsch\r\n";
    FramedEditor ed(tmp.Path(), "Fotogrammetrie\\Hubschrauber kalibriert.mop");
    ASSERT_TRUE(ed.Started()) << "Xvfb, openbox or the program did not start";
    const Window main = ed.WaitWindow("^TALVER Modellkonstruktion - Hubschrauber kalibriert.mop");
    ASSERT_NE(main, 0u) << "the example project did not open";
    // Large enough for the whole 3D view, its buttons included.
    ed.Xdo("windowmove --sync " + std::to_string(main) + " 0 0 windowsize --sync " + std::to_string(main) +
           " 1260 980");
    Window sheet = ed.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no model-data sheet";
    ed.Xdo("windowminimize " + std::to_string(sheet));
    std::map<std::string, std::string> s;
    // Docked once it is minimised and its frame stays put.
    auto settled = [&](Window w, const QRect& wanted) {
        QRect last;
        for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end; Sleep(300)) {
            const QRect now = ed.Frame(w);
            if (ed.ReadState(s) && s["sheetminimised"] == "1" && now.isValid() && now == last &&
                (wanted.isNull() || now == wanted))
                return now;
            last = now;
        }
        return last;
    };
    const QRect docked = settled(sheet, {});
    ASSERT_TRUE(docked.isValid()) << "the sheet was not minimised";
    ASSERT_EQ(s.count("view3dtitle"), 1u) << "no 3D view with a title bar";
    const QRect title = RectOf(s["view3dtitle"]);
    ASSERT_FALSE(docked.intersects(title))
        << "the sheet " << Show(docked) << " covers the 3D view's title bar " << Show(title);

    const struct {
        int command;
        const char* sheet;
    } switches[] = {{32896, "^Model data$"}, {32895, "^Modelldaten$"}}; // English, German
    for (const auto& to : switches) {
        SCOPED_TRACE(to.sheet);
        ASSERT_TRUE(ed.Command(to.command));
        sheet = ed.WaitWindow(to.sheet);
        ASSERT_NE(sheet, 0u) << "no new sheet";
        const QRect now = settled(sheet, docked);
        if (std::getenv("TALVER_TEST_PICTURES"))
            SavePicture(Grab(ed.Dpy(), DefaultRootWindow(ed.Dpy())),
                        "toq-minimised-sheet-" + std::to_string(to.command) + ".png");
        EXPECT_EQ(Show(now), Show(docked)) << "the minimised sheet moved";
        EXPECT_FALSE(now.intersects(RectOf(s["view3dtitle"])))
            << "the sheet " << Show(now) << " covers the 3D view's title bar " << s["view3dtitle"];
    }
}

// The sheet lies within the screen (1280 x 1024 here), frame included: when it opens beside a main
// window at the screen's right edge, and when the main window moves after the window manager has put
// the sheet partly past an edge.
TEST(ToqSheetOnScreen, StaysWithinTheScreenWhenItOpensAndWhenTheMainWindowMoves) {
    if (!toq_test::ToolsThere(true)) GTEST_SKIP() << "xdotool or openbox is not installed";
    testing_support::TempDir tmp;
    fs::create_directories(tmp.Path() / "home");
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nSprache=deutsch\r\nHauptfenster=44,0,1, 0,0, -1,-1, 700,400,1279,1000\r\n";
    FramedEditor ed(tmp.Path(), "Fotogrammetrie\\Hubschrauber kalibriert.mop");
    ASSERT_TRUE(ed.Started()) << "Xvfb, openbox or the program did not start";
    const Window main = ed.WaitWindow("^TALVER Modellkonstruktion - Hubschrauber kalibriert.mop");
    ASSERT_NE(main, 0u) << "the example project did not open";
    const Window sheet = ed.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u) << "no model-data sheet";
    const QRect screen(0, 0, DisplayWidth(ed.Dpy(), DefaultScreen(ed.Dpy())),
                       DisplayHeight(ed.Dpy(), DefaultScreen(ed.Dpy())));
    // Within the screen once its frame stays put.
    auto settled = [&](Window w) {
        QRect last;
        for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end; Sleep(300)) {
            const QRect now = ed.Frame(w);
            if (now.isValid() && now == last && screen.contains(now)) return now;
            last = now;
        }
        return last;
    };
    const QRect opened = settled(sheet);
    EXPECT_TRUE(screen.contains(opened)) << "the sheet opened at " << Show(opened);
    // Past the bottom right corner, as a window manager may put it.
    ed.Xdo("windowmove --sync " + std::to_string(sheet) + " " + std::to_string(screen.width() - 150) + " " +
           std::to_string(screen.height() - 200));
    ASSERT_FALSE(screen.contains(ed.Frame(sheet))) << "the sheet was not moved past the edge";
    ed.Xdo("windowmove --sync " + std::to_string(main) + " 40 40");
    const QRect moved = settled(sheet);
    EXPECT_TRUE(screen.contains(moved)) << "the sheet stayed at " << Show(moved);
}

} // namespace
