// The simulator's main window through the real program: it keeps its place from start to start and comes
// back from a maximised start at its size, the channel assignment opens centred over it, back from a
// full-screen flight it shows the whole picture, and under a window manager a start makes the back buffer
// once.
#include "simulator/tests/PilotFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

// Last: Xlib's macros clash with the C++ headers.
#include "platform/ui/tests/ProgramTestSupport.h"

using namespace std::chrono_literals;
using namespace sim_test;
using namespace sim_ini;

namespace {

// Asks the window manager to maximise the window, or to make it normal again.
void Maximise(const std::string& display, const std::string& window, bool on) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = std::stoul(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}

// Whether the window manager has the window maximised.
bool Maximised(const std::string& display, const std::string& window) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool on = false;
    if (XGetWindowProperty(d, std::stoul(window), state, 0, 32, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
        for (unsigned long i = 0; i < n; ++i)
            on = on || reinterpret_cast<Atom*>(data)[i] == vert;
        XFree(data);
    }
    XCloseDisplay(d);
    return on;
}

// The window's own size, without its frame.
std::pair<int, int> ClientSize(const std::string& display, const std::string& window) {
    ::Display* d = XOpenDisplay(display.c_str());
    if (!d) return {0, 0};
    XWindowAttributes a{};
    XGetWindowAttributes(d, std::stoul(window), &a);
    XCloseDisplay(d);
    return {a.width, a.height};
}

// The share of pixels that differ clearly between two pictures of the same size; 1 when the sizes differ.
double ChangedShare(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size()) return 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) >
                 60;
        }
    return static_cast<double>(n) / (a.width() * a.height());
}

} // namespace

// Maximised, closed, started again and made normal: the window has the size it had before.
TEST_F(Pilot, TheMainWindowComesBackFromAMaximisedStartAtItsSize) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_EQ(0, Close()) << Output();
    const std::string normal = IniValue(Ini(), "Hauptfenster");
    ASSERT_FALSE(Start().empty()) << Output();
    // The size the placement gave, once the frame has come.
    std::this_thread::sleep_for(1s);
    const auto size = ClientSize(x_.Name(), main_);
    Maximise(x_.Name(), main_, true);
    ASSERT_TRUE(Wait([&](State) { return Maximised(x_.Name(), main_); }, 30s));
    ASSERT_TRUE(Wait([&](State) { return ClientSize(x_.Name(), main_) != size; }, 30s));
    ASSERT_EQ(0, Close()) << Output();
    const std::string maximised = IniValue(Ini(), "Hauptfenster");
    EXPECT_EQ(normal.substr(normal.find(',', normal.find(',') + 1)),
              maximised.substr(maximised.find(',', maximised.find(',') + 1)).replace(1, 1, "1"))
        << "the maximised window's normal place changed";

    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_TRUE(Wait([&](State) { return Maximised(x_.Name(), main_); }, 30s)) << "not shown maximised";
    Maximise(x_.Name(), main_, false);
    ASSERT_TRUE(Wait([&](State) { return !Maximised(x_.Name(), main_); }, 30s));
    EXPECT_TRUE(Wait([&](State) { return ClientSize(x_.Name(), main_) == size; }, 30s))
        << "came back at " << ClientSize(x_.Name(), main_).first << " x " << ClientSize(x_.Name(), main_).second
        << " instead of " << size.first << " x " << size.second;
    ASSERT_EQ(0, Close()) << Output();
    EXPECT_EQ(normal, IniValue(Ini(), "Hauptfenster"));
}

TEST_F(Pilot, TheMainWindowKeepsItsPlaceFromStartToStart) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    // A window that grew or moved by its frame at a start shows at the next; four starts also put a
    // placement that was itself restored back again.
    std::string first;
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_FALSE(Start().empty()) << Output();
        ASSERT_EQ(0, Close()) << Output();
        const std::string placement = IniValue(Ini(), "Hauptfenster");
        ASSERT_FALSE(placement.empty());
        if (start == 1)
            first = placement;
        else
            ASSERT_EQ(first, placement);
    }
}

// Under a window manager the channel assignment opens centred over the main window: where the
// settings put that at the start (its first opening, the main window away from the screen's middle and
// tall enough to hold it), moved elsewhere, and near the screen's top, where only the screen's edge may
// hold it back.
TEST_F(Pilot, TheChannelAssignmentOpensCentredOverTheMainWindow) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld +
             "[Allgemein]\r\nHauptfenster=44,0,1, -1,-1, -1,-1, 0,60,860,760\r\n");
    ASSERT_FALSE(Start().empty()) << Output();
    enum Place { AtStart, Moved, AtTheTop };
    for (const Place place : {AtStart, Moved, AtTheTop}) {
        SCOPED_TRACE(place == AtStart ? "main window where the settings put it"
                     : place == Moved ? "main window moved"
                                      : "main window at the screen's top");
        if (place != AtStart) {
            x_.Xdo("windowsize --sync " + main_ + " 500 400");
            x_.Xdo("windowmove --sync " + main_ + " 300 " + (place == Moved ? "200" : "0"));
            ASSERT_TRUE(Wait([&](State) { return ScreenRect(x_.Name(), main_)[2] == 500; }, 30s));
            ASSERT_TRUE(Wait(
                [&](State) { return (ScreenRect(x_.Name(), main_)[1] > 100) == (place == Moved); }, 30s));
        }
        KeysTo(main_, "F7");
        const std::string dialog = Front("^Kanalzuordnung einstellen$");
        ASSERT_FALSE(dialog.empty()) << "the channel assignment did not open";
        const auto m = ScreenRect(x_.Name(), main_);
        auto placed = [&] {
            const auto d = ScreenRect(x_.Name(), dialog);
            return std::to_string(d[0]) + "," + std::to_string(d[1]) + " " + std::to_string(d[2]) + "x" +
                   std::to_string(d[3]) + " over the main window at " + std::to_string(m[0]) + "," +
                   std::to_string(m[1]) + " " + std::to_string(m[2]) + "x" + std::to_string(m[3]);
        };
        // Only at the screen's top would the centred dialog reach above the screen.
        ASSERT_EQ(place == AtTheTop, m[1] + m[3] / 2 - ScreenRect(x_.Name(), dialog)[3] / 2 < 30)
            << "not the place meant: " << placed();
        // Centred, across and up and down; a dialog that would reach above the screen stands below its
        // top with room for the title bar. The window manager may move it a moment after it maps.
        EXPECT_TRUE(Wait(
            [&](State) {
                const auto d = ScreenRect(x_.Name(), dialog);
                const int top = m[1] + m[3] / 2 - d[3] / 2;
                const bool across = std::abs((d[0] + d[2] / 2) - (m[0] + m[2] / 2)) <= 4;
                const bool down = top < 30 ? d[1] >= 0 && d[1] <= 30 : std::abs(d[1] - top) <= 4;
                return across && down;
            },
            10s))
            << placed();
        Keys("Escape");
        ASSERT_TRUE(WaitGone("^Kanalzuordnung einstellen$"));
    }
    EXPECT_EQ(0, Close()) << Output();
}

// Back from a full-screen flight, the window shows at once the picture a resize would draw: the back
// buffer has the view's size as soon as the window is back, and the picture is drawn at it.
void Pilot::BackFromFullScreen(bool wm) {
    if (wm) {
        ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    }
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["viewwidth"] > 0 && s["backwidth"] == s["viewwidth"]; }));
    const double width = Now()["viewwidth"], height = Now()["viewheight"];
    ASSERT_LT(width, 1024);
    const auto frame = ClientSize(x_.Name(), main_);
    // Simulation > Bildmodus während der Simulation > Vollbild in aktueller Auflösung (again when a busy
    // machine's menu missed a key).
    for (int attempt = 0; attempt < 3 && Now()["simfullscreen"] != 1; ++attempt) {
        KeysTo(main_, "Escape Escape alt+i b v");
        Wait([](State s) { return s["simfullscreen"] == 1; }, 10s);
    }
    ASSERT_EQ(1, Now()["simfullscreen"]) << "full screen could not be chosen";
    KeysTo(main_, "F4");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 1 && s["fullscreen"] == 1; })) << Output();
    ASSERT_TRUE(Wait([](State s) { return s["backwidth"] == 1024 && s["backheight"] == 768; }));
    KeysTo(main_, "Escape");
    ASSERT_TRUE(Wait([](State s) { return s["running"] == 0 && s["fullscreen"] == 0 && s["menubar"] == 1; }));
    auto windowed = [&](State s) {
        return s["viewwidth"] == width && s["viewheight"] == height && s["backwidth"] == width &&
               s["backheight"] == height && s["renderwidth"] == width;
    };
    EXPECT_TRUE(Wait(windowed)) << "view " << Now()["viewwidth"] << " x " << Now()["viewheight"]
                                << ", back buffer " << Now()["backwidth"] << " x " << Now()["backheight"];
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    // Nothing happens after the return: the picture is the one it drew (or failed to draw) then.
    std::this_thread::sleep_for(1s);
    const QImage back = x_.Grab(view);
    program_test::SavePicture(back, wm ? "fullscreen_back_wm.png" : "fullscreen_back.png");
    // The same window resized there and back draws its picture anew.
    const double resets = Now()["viewresets"];
    x_.Xdo("windowsize --sync " + main_ + " " + std::to_string(frame.first + 40) + " " +
           std::to_string(frame.second + 30));
    ASSERT_TRUE(Wait([&](State s) { return s["viewwidth"] != width && s["backwidth"] == s["viewwidth"]; }));
    x_.Xdo("windowsize --sync " + main_ + " " + std::to_string(frame.first) + " " + std::to_string(frame.second));
    ASSERT_TRUE(Wait([&](State s) { return windowed(s) && s["viewresets"] >= resets + 2; }));
    std::this_thread::sleep_for(1s);
    const QImage resized = x_.Grab(view);
    program_test::SavePicture(resized, wm ? "fullscreen_resized_wm.png" : "fullscreen_resized.png");
    EXPECT_LT(ChangedShare(back, resized), 0.02) << "back from full screen the window shows another picture";
    ASSERT_EQ(0, Close()) << Output();
}

TEST_F(Pilot, BackFromFullScreenTheWindowShowsTheWholePicture) {
    BackFromFullScreen(false);
}

TEST_F(Pilot, BackFromFullScreenUnderAWindowManagerTheWindowShowsTheWholePicture) {
    BackFromFullScreen(true);
}

// Under a window manager the window is framed after it shows, which may change the view's size: the
// device is made at the size the view keeps, so a start resets it no more than a start without one.
TEST_F(Pilot, UnderAWindowManagerTheStartMakesTheBackBufferOnce) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        ASSERT_FALSE(Start().empty()) << Output();
        ASSERT_TRUE(Wait([](State s) { return s["viewwidth"] > 0 && s["backwidth"] == s["viewwidth"]; }));
        // Once the window placement's watch is gone (it looks at the frame for 10 s, then goes), its late
        // looks are over; the state is the one after them.
        EXPECT_TRUE(WaitValue("placementwatch", 0, 15s)) << "the window placement still watches";
        Settled(ms(500));
        const State s = Now();
        EXPECT_EQ(0, s["viewresets"]) << "the start reset the device";
        EXPECT_EQ(s["viewwidth"], s["backwidth"]);
        EXPECT_EQ(s["viewheight"], s["backheight"]);
        ASSERT_EQ(0, Close()) << Output();
    }
}
