// toq started with its last project moved away, on an X server of its own with openbox: the message
// stands over a main window already painted and says how to open the project again.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "editor/tests/ToqProgramStart.h"

namespace {

namespace fs = std::filesystem;
using namespace program_test;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the menu bar's strip at the top of window `w` is painted: most of it is not black.
bool MenuBarPainted(Display* d, Window w) {
    const QImage picture = Grab(d, w);
    int black = 0, all = 0;
    for (int y = 2; y < std::min(18, picture.height()); y += 2)
        for (int x = 2; x < std::min(300, picture.width()); x += 2, ++all)
            black += (picture.pixel(x, y) & 0xffffff) == 0;
    return all > 0 && black * 2 < all;
}

TEST(ToqMovedLastProject, MessageOverAPaintedWindowSaysHowToOpenIt) {
    if (!toq_test::ToolsThere(true)) GTEST_SKIP() << "xdotool or openbox is not installed";
    testing_support::TempDir tmp;
    fs::create_directories(tmp.Path() / "home");
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nSprache=deutsch\r\nProjekt=Projekte\\Weg.mop\r\n";
    const fs::path texts = tmp.Path() / "texts";
    toq_test::Desktop ed(tmp.Path(), {TOQ_E2E_EXE},
                         toq_test::ToqEnvironment({"TALVER_E2E_TEXTS=" + texts.string()}));
    ASSERT_TRUE(ed.Started()) << "Xvfb, openbox or the program did not start";
    const std::string caption = "TALVER Modellkonstruktion\t";
    std::string message;
    ASSERT_TRUE(ed.WaitFor([&] {
        std::istringstream lines(ReadAll(texts));
        bool box = false;
        std::string said;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(caption, 0) != 0) continue;
            box = box || line == caption + "\x01QMessageBox";
            if (line.find("kann nicht gelesen werden") != std::string::npos) said = line;
        }
        message = said;
        return box && !said.empty();
    })) << "no message for the moved project";
    EXPECT_NE(message.find("Datei > Projekt öffnen"), std::string::npos) << "no advice in: " << message;
    // The biggest of the program's windows is the main window, under the message.
    Window main = 0;
    long area = 0;
    std::istringstream found(ed.Xdo("search --onlyvisible --class ."));
    for (std::string id; found >> id;) {
        const QRect f = ed.Frame(static_cast<Window>(std::stoul(id)));
        if (long(f.width()) * f.height() > area) {
            area = long(f.width()) * f.height();
            main = static_cast<Window>(std::stoul(id));
        }
    }
    ASSERT_NE(main, 0u) << "no main window under the message";
    if (std::getenv("TALVER_TEST_PICTURES"))
        SavePicture(Grab(ed.Dpy(), DefaultRootWindow(ed.Dpy())), "toq-moved-project-message.png");
    EXPECT_TRUE(ed.WaitFor([&] { return MenuBarPainted(ed.Dpy(), main); }, 20))
        << "the main window under the message is not painted";
}

} // namespace
