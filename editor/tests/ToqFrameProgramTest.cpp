// toq's main window on an X server of its own: its title names the file Save writes, whatever child
// window is maximised, after Save As, Open, a language switch and a restart; its menu bar shows the
// title that holds the keyboard. toq_e2e is toq with a state file to poll and a file of command ids it
// runs as menu items (and of window buttons it presses).
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqE2EEditor.h"

namespace {

using namespace program_test;
using namespace toq_test;
namespace fs = std::filesystem;

// toq_e2e on an X server of its own, in the working folder `folder`/home.
class Editor : public E2EEditor {
  public:
    using E2EEditor::E2EEditor;
    // Presses a button of a child window's frame: "max", "min" or "normal" of "3d" or "bitmap".
    bool Press(const std::string& what) {
        for (int i = 0; i < 300 && fs::exists(commands_); ++i)
            Sleep(100);
        std::ofstream(commands_.string() + ".tmp") << what << "\n";
        fs::rename(commands_.string() + ".tmp", commands_);
        for (int i = 0; i < 300 && fs::exists(commands_); ++i)
            Sleep(100);
        return !fs::exists(commands_);
    }
};

// ---- the title ----

enum class Maximised { Neither, View3D, Drawing };

class ToqTitle : public ::testing::TestWithParam<Maximised> {};

// What the title is with `file` open: the program's name and the file, and the title of the child in
// front when it is maximised, as Windows adds it ("<title> - [<child>]").
std::string Titled(const StateValues& s, const std::string& file, bool english) {
    const std::string title =
        std::string(english ? "TALVER model construction" : "TALVER Modellkonstruktion") + " - " + file;
    const std::string front = s.Text("activechild");
    return front.rfind("3 ", 0) == 0 ? title + " - [" + front.substr(2) + "]" : title;
}

// The titles of the example's view windows, in slot order: their built-in names in the language shown.
std::string ExampleViewTitles(bool english) {
    return english ? "Left side view|Top view|Front view" : "Seitenansicht links|Draufsicht|Frontansicht";
}

// With the 3D view or the drawing maximised, or neither: the title names the project file after Save
// As, after the language switch and back, after Open and after a restart; minimising the maximised
// drawing leaves the file named. The view windows are named in the language shown.
TEST_P(ToqTitle, NamesTheFileSaveWrites) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const Maximised maximised = GetParam();
    const std::string which = maximised == Maximised::View3D ? "3d" : "bitmap";
    testing_support::TempDir tmp;
    // The copy's name holds what the title adds for the maximised 3D view: the title still adds it, as
    // it does for any other name (Qt's children leave it out).
    const std::string example = "Hubschrauber kalibriert.mop", copy = "Kopie - [3D-Ansicht].mop";
    const fs::path folder = tmp.Path() / "home" / "Fotogrammetrie";
    StateValues s;
    std::string shown;
    // Waits until the title is the one `file` and the windows as they are give.
    const auto names = [&](Editor& ed, const std::string& file, bool english = false) {
        return ed.WaitState(s, [&](const StateValues& st) {
            shown = st.Text("title") + "; views " + st.Text("viewtitles");
            return st.Int("views") == 3 && st.Text("title") == Titled(st, file, english) &&
                   st.Text("viewtitles") == ExampleViewTitles(english);
        });
    };
    const auto maximise = [&](Editor& ed) {
        if (maximised == Maximised::Neither) return true;
        return ed.Press("max " + which) && ed.WaitState(s, [&](const StateValues& st) {
            return st.Int(maximised == Maximised::View3D ? "view3dstate" : "texturestate") == 3;
        });
    };
    {
        Editor ed(tmp.Path(), {"Fotogrammetrie\\" + example});
        ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
        const Window main = ed.WaitWindow("^TALVER Modellkonstruktion - " + example);
        ASSERT_NE(main, 0u) << "the example did not open";
        ASSERT_TRUE(names(ed, example)) << shown;
        ASSERT_TRUE(maximise(ed)) << "not maximised";
        EXPECT_TRUE(names(ed, example)) << "maximised: " << shown;

        ASSERT_TRUE(ed.Command(32772)); // Projekt speichern unter
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt speichern", copy)) << "no Save As dialog";
        EXPECT_TRUE(names(ed, copy)) << "after Save As: " << shown;

        ASSERT_TRUE(ed.Command(32896)); // English
        EXPECT_TRUE(names(ed, copy, true)) << "in English: " << shown;
        ASSERT_TRUE(ed.Command(32895)); // Deutsch
        EXPECT_TRUE(names(ed, copy)) << "back in German: " << shown;

        ASSERT_TRUE(ed.Command(32787)); // Projekt öffnen
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", (folder / example).string()))
            << "no open dialog";
        EXPECT_TRUE(names(ed, example)) << "after Open: " << shown;
        ASSERT_TRUE(maximise(ed));
        EXPECT_TRUE(names(ed, example)) << "maximised after Open: " << shown;
        if (maximised == Maximised::Drawing) {
            ASSERT_TRUE(ed.Press("min bitmap"));
            EXPECT_TRUE(names(ed, example)) << "the drawing minimised: " << shown;
        }

        // The copy saved with its child maximised, open at the close.
        ASSERT_TRUE(ed.Command(32787));
        ASSERT_TRUE(ed.ChooseInDialog("Konstruktionsprojekt öffnen", (folder / copy).string()))
            << "no open dialog";
        EXPECT_TRUE(names(ed, copy)) << "the copy opened: " << shown;
        ASSERT_TRUE(ed.CloseAndEnd(main, kBoxTitle)) << "the editor did not end";
    }
    Editor again(tmp.Path(), {});
    ASSERT_TRUE(again.Run().Started()) << "Xvfb or the program did not start";
    const Window main = again.WaitWindow("^TALVER Modellkonstruktion - Kopie - \\[3D-Ansicht\\]\\.mop");
    ASSERT_NE(main, 0u) << "the last project did not open";
    EXPECT_TRUE(names(again, copy)) << "after the restart: " << shown;
    if (maximised != Maximised::Neither) {
        EXPECT_EQ(s.Int(maximised == Maximised::View3D ? "view3dstate" : "texturestate"), 3)
            << "the copy did not keep its child maximised";
    }
    if (maximised == Maximised::Drawing) {
        ASSERT_TRUE(again.Press("min bitmap"));
        EXPECT_TRUE(names(again, copy)) << "the drawing minimised after the restart: " << shown;
    }
    EXPECT_TRUE(again.CloseAndEnd(main, kBoxTitle));
}

std::string MaximisedName(const ::testing::TestParamInfo<Maximised>& i) {
    const char* names[] = {"NeitherMaximised", "View3DMaximised", "DrawingMaximised"};
    return names[static_cast<int>(i.param)];
}

INSTANTIATE_TEST_SUITE_P(Child, ToqTitle,
                         ::testing::Values(Maximised::Neither, Maximised::View3D, Maximised::Drawing),
                         MaximisedName);

// ---- the menu bar ----

// The share of the menu bar's marked title drawn in the highlight colour (0 when no title is marked).
double TitleHighlighted(Editor& ed, Window main) {
    StateValues s;
    if (!ed.ReadState(s)) return 0;
    std::istringstream words(s.Text("menutitle"));
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    const QImage shot = Grab(ed.Run().Dpy(), main);
    if (shot.isNull() || w <= 0 || h <= 0) return 0;
    const QColor want(static_cast<QRgb>(s.Int("highlight")));
    int lit = 0, all = 0;
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col, ++all) {
            if (!shot.rect().contains(col, row)) continue;
            const QColor c = shot.pixelColor(col, row);
            lit += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                       std::abs(c.blue() - want.blue()) <
                   60;
        }
    return all ? static_cast<double>(lit) / all : 0;
}

class ToqMenuBar : public ::testing::TestWithParam<bool> {};

// Alt gives the menu bar the keyboard and Right moves it to the second title: that title is shown
// highlighted, as desktop menu bars show it, and Down opens its menu; Escape gives the keys back.
TEST_P(ToqMenuBar, ShowsTheTitleThatHasTheKeyboard) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    const bool english = GetParam();
    testing_support::TempDir tmp;
    WriteBytes(tmp.Path() / "home" / "TOQ.INI",
               std::string("[Allgemein]\r\nSprache=") + (english ? "english" : "deutsch") + "\r\n");
    Editor ed(tmp.Path(), {});
    ASSERT_TRUE(ed.Run().Started()) << "Xvfb or the program did not start";
    const Window main =
        ed.WaitWindow(english ? "^TALVER model construction$" : "^TALVER Modellkonstruktion$");
    ASSERT_NE(main, 0u) << "no main window";
    StateValues s;
    ASSERT_TRUE(ed.WaitState(s, [](const StateValues& st) { return st.values.count("menutitle") > 0; }));
    const std::string edit = english ? "Edit" : "Bearbeiten";
    ed.Xdo("windowfocus --sync " + std::to_string(main));
    Sleep(300);
    ed.Xdo("key alt");
    ASSERT_TRUE(ed.WaitState(s, [](const StateValues& st) { return st.Int("barkeys") == 1; }))
        << "the menu bar did not take the keyboard";
    ed.Xdo("key Right");
    ASSERT_TRUE(ed.WaitState(s,
                             [&](const StateValues& st) {
                                 return st.Int("barkeys") == 1 &&
                                        st.Text("menutitle").find(" " + edit) != std::string::npos;
                             }))
        << "Right did not move to " << edit << ": " << s.Text("menutitle");
    double lit = 0;
    EXPECT_TRUE(ed.WaitState(
        s, [&](const StateValues&) { return (lit = TitleHighlighted(ed, main)) > 0.3; }, 20))
        << "the title with the keyboard is not shown: " << lit << " of it highlighted";
    ed.Xdo("key Escape");
    ASSERT_TRUE(ed.WaitState(s, [](const StateValues& st) { return st.Int("barkeys") == 0; }));
    EXPECT_TRUE(ed.WaitState(
        s, [&](const StateValues&) { return (lit = TitleHighlighted(ed, main)) < 0.05; }, 20))
        << lit;
    EXPECT_TRUE(ed.CloseAndEnd(main, kBoxTitle));
}

INSTANTIATE_TEST_SUITE_P(Languages, ToqMenuBar, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "English" : "German");
                         });

} // namespace
