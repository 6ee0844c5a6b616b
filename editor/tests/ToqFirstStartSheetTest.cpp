// toq's first start in a fresh working folder, on an X server of its own with openbox placing the
// windows: the model-data sheet leaves the main window's title bar and menu bar free, in German and
// in English.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QRect>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

using toq_test::RectOf;
using toq_test::Show;

namespace fs = std::filesystem;

std::map<std::string, std::string> ReadState(const fs::path& file) {
    std::ifstream in(file);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        if (line == "end") return values;
        const std::size_t space = line.find(' ');
        values[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    return {};
}

TEST(ToqFirstStartSheet, LeavesTheMainWindowsTitleAndMenuBarFree) {
    if (!toq_test::ToolsThere(true)) GTEST_SKIP() << "xdotool or openbox is not installed";
    const struct {
        const char* locale;
        const char* sheet;
    } languages[] = {{"de_DE.UTF-8", "^Modelldaten$"}, {"en_US.UTF-8", "^Model data$"}};
    for (const auto& lang : languages) {
        SCOPED_TRACE(lang.locale);
        testing_support::TempDir tmp;
        fs::create_directories(tmp.Path() / "home");
        const fs::path state = tmp.Path() / "state";
        toq_test::Desktop ed(
            tmp.Path(), {TOQ_E2E_EXE},
            toq_test::ToqEnvironment({"TOQ_E2E_STATE=" + state.string(), std::string("LANG=") + lang.locale,
                                      std::string("LC_ALL=") + lang.locale}));
        ASSERT_TRUE(ed.Started()) << "Xvfb, openbox or the program did not start";
        const Window main = ed.WaitWindow("^TALVER");
        ASSERT_NE(main, 0u) << "no main window";
        const Window sheet = ed.WaitWindow(lang.sheet);
        ASSERT_NE(sheet, 0u) << "no model-data sheet";
        // Placed: the sheet no longer waits for the main window, both are framed, and the program sees
        // both where the X server has them (the main window's client, whose top the menu bar takes,
        // and the sheet's frame).
        QRect mainFrame, sheetFrame, menu;
        std::map<std::string, std::string> values;
        const bool placed = ed.WaitFor([&] {
            values = ReadState(state);
            if (!values.count("menubar") || !values.count("sheetscreen") || values["sheetplacing"] != "0")
                return false;
            menu = RectOf(values.at("menubar"));
            mainFrame = ed.Frame(main);
            sheetFrame = ed.Frame(sheet);
            int x = 0, y = 0;
            ::Window child;
            XTranslateCoordinates(ed.Dpy(), main, DefaultRootWindow(ed.Dpy()), 0, 0, &x, &y, &child);
            return mainFrame.isValid() && sheetFrame.isValid() && QPoint(x, y) == menu.topLeft() &&
                   sheetFrame == RectOf(values.at("sheetscreen"));
        });
        ASSERT_TRUE(placed) << "the windows were not placed: main " << Show(mainFrame) << ", sheet "
                            << Show(sheetFrame) << " (the program: " << values["sheetscreen"]
                            << "), menu bar " << Show(menu);
        // From the frame's top (its title bar) down to the menu bar's bottom.
        const QRect top(mainFrame.left(), mainFrame.top(), mainFrame.width(),
                        menu.bottom() - mainFrame.top() + 1);
        EXPECT_FALSE(sheetFrame.intersects(top))
            << "the sheet " << Show(sheetFrame) << " covers the main window's title and menu bar "
            << Show(top);
    }
}

} // namespace
