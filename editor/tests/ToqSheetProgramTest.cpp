// toq's model-data sheet minimised at the 3D view, through language switches, on an X server of its
// own with openbox framing the windows: the new sheet of each language docks where the old one was
// and leaves the 3D view's title bar and its buttons free. toq_e2e is toq with a state file to poll
// and a file of command ids it runs as menu items.
#include "platform/base/tests/TempDir.h"

#include <gtest/gtest.h>

#include <QRect>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: it brings Xlib, whose macros (None, Status, Bool) clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

namespace {

using namespace program_test;
namespace fs = std::filesystem;

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// toq_e2e on an Xvfb with openbox, in the working folder `folder`/home.
class FramedEditor {
  public:
    FramedEditor(const fs::path& folder, const std::vector<std::string>& args)
        : state_(folder / "state"), commands_(folder / "commands") {
        if (xvfb_.Display().empty() || !(display_ = XOpenDisplay(xvfb_.Display().c_str()))) return;
        const fs::path home = folder / "home", runtime = folder / "runtime";
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        wm_ = Spawn({"/usr/bin/openbox", "--sm-disable"},
                    {"DISPLAY=" + xvfb_.Display(), "XDG_RUNTIME_DIR=" + runtime.string(),
                     "HOME=" + (folder / "wmhome").string()},
                    (folder / "openbox.log").string());
        // The window manager stands once it announces itself on the root window.
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 300 && !Property(DefaultRootWindow(display_), check).size(); ++i)
            Sleep(100);
        std::vector<std::string> argv = {TOQ_E2E_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = Spawn(argv,
                     {"DISPLAY=" + xvfb_.Display(), "QT_QPA_PLATFORM=xcb", "TALVER_HOME=" + home.string(),
                      "XDG_RUNTIME_DIR=" + runtime.string(), "LIBGL_ALWAYS_SOFTWARE=1",
                      "TALVER_SHARE=" + std::string(TALVER_BUILT_DATA), "ASAN_OPTIONS=detect_leaks=0",
                      "LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "TOQ_E2E_STATE=" + state_.string(),
                      "TALVER_E2E_COMMANDS=" + commands_.string()},
                     (folder / "program.log").string());
    }
    ~FramedEditor() {
        if (pid_ > 0) KillGroup(pid_);
        if (wm_ > 0) KillGroup(wm_);
        if (display_) XCloseDisplay(display_);
    }
    bool Started() const { return display_ && wm_ > 0 && pid_ > 0; }
    Display* Dpy() const { return display_; }

    std::string Xdo(const std::string& args) {
        const std::string command = "DISPLAY=" + xvfb_.Display() + " xdotool " + args + " 2>/dev/null";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        std::string out;
        std::array<char, 256> buf{};
        while (pipe && std::fgets(buf.data(), buf.size(), pipe.get()))
            out += buf.data();
        return out;
    }
    // The first visible window whose name matches the regular expression (openbox's frames hold the
    // program's windows, so they are no children of the root); 0 when none comes in time.
    Window WaitWindow(const std::string& pattern, double seconds = 60) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        do {
            const std::string ids = Xdo("search --onlyvisible --name '" + pattern + "'");
            if (!ids.empty()) return static_cast<Window>(std::stoul(ids.substr(0, ids.find('\n'))));
            Sleep(200);
        } while (Clock::now() < end);
        return 0;
    }
    // Runs a command as its menu item does, once the last one was taken.
    bool Command(int id) {
        for (int i = 0; i < 300 && fs::exists(commands_); ++i)
            Sleep(100);
        std::ofstream(commands_.string() + ".tmp") << id << "\n";
        fs::rename(commands_.string() + ".tmp", commands_);
        for (int i = 0; i < 300 && fs::exists(commands_); ++i)
            Sleep(100);
        return !fs::exists(commands_);
    }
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
    // A top-level window's frame on the screen: its client rectangle and the frame openbox drew.
    QRect Frame(Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display_, w, &a)) return {};
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        const std::vector<long> e = Property(w, XInternAtom(display_, "_NET_FRAME_EXTENTS", False));
        if (e.size() != 4) return {};
        return QRect(x - int(e[0]), y - int(e[2]), a.width + int(e[0] + e[1]), a.height + int(e[2] + e[3]));
    }

  private:
    std::vector<long> Property(Window w, Atom a) {
        Atom type;
        int format;
        unsigned long n = 0, after;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(display_, w, a, 0, 16, False, AnyPropertyType, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        if (data) XFree(data);
        return out;
    }
    Xvfb xvfb_{"1280x1024x24"};
    Display* display_ = nullptr;
    fs::path state_, commands_;
    pid_t wm_ = -1, pid_ = -1;
};

QRect RectOf(const std::string& text) {
    std::istringstream words(text);
    int x = 0, y = 0, w = 0, h = 0;
    words >> x >> y >> w >> h;
    return QRect(x, y, w, h);
}

std::string Show(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The minimised sheet docks at the 3D view's top-right corner, below its title bar. The sheet of the
// other language, made new by the switch before the window manager has framed it, docks there too.
TEST(ToqMinimisedSheet, StaysBelowThe3DViewsTitleBarThroughLanguageSwitches) {
    if (std::system("command -v xdotool >/dev/null 2>&1 && test -x /usr/bin/openbox") != 0)
        GTEST_SKIP() << "xdotool or openbox is not installed";
    XSetErrorHandler(&IgnoreXErrors);
    testing_support::TempDir tmp;
    fs::create_directories(tmp.Path() / "home");
    std::ofstream(tmp.Path() / "home" / "TOQ.INI", std::ios::binary) << "[Allgemein]\r\nSprache=deutsch\r\n";
    FramedEditor ed(tmp.Path(), {"Fotogrammetrie\\Hubschrauber kalibriert.mop"});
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

} // namespace
