// What a pilot meets in the main window's menus and in the windows it opens, through the real program
// on an X server of the test's own with the fake box: the menu bar that keeps the keyboard gives it
// back to a flight, a parameter list stores what it shows, however the text came in, the scenery options'
// list has the keyboard, the calibration's progress opens centred and drawn, and the program can be left
// with the transmitter on.
#include "platform/base/tests/TempDir.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

// The helicopter on its skids with the collective down: nothing but the keys restarts it.
const std::vector<int> kCollectiveDown = {1500, 1500, 1500, 1000, 1500, 1500, 1500, 1500};
// The helicopter's four functions on channels 1 to 4, the transmitter calibrated, in the 3D world.
const char* const kHeli = "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
                          "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";

class Shell : public SimProgramFixture {
  protected:
    // Presses `key` and waits until one of `probes` changes; the flight must still run afterwards.
    void KeyWorks(const std::string& key, const std::vector<const char*>& probes) {
        SCOPED_TRACE(key);
        const State before = Now();
        Keys(key);
        EXPECT_TRUE(Wait(
            [&](State s) {
                for (const char* p : probes)
                    if (s[p] != before[p]) return true;
                return false;
            },
            30s))
            << "the key did not reach the flight";
        EXPECT_EQ(1, Now()["running"]) << "the flight ended";
    }
    double TitleHighlighted();
    // Delete, an arrow and Space do their work in the flight that runs.
    void SimulationKeysWork() {
        KeyWorks("Delete", {"restarts"});
        KeyWorks("Up", {"camx", "camz"});
        KeyWorks("space", {"circuits"});
    }
};

// A menu opened from the keyboard and closed with Escape leaves the menu bar holding the keyboard.
// Escape then only leaves the menu bar, and a flight started from there, by its key, the menu or a
// dialog, gets the simulation keys.
TEST_F(Shell, TheMenuBarThatKeepsTheKeyboardGivesItBackToAFlight) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(kHeli);
    Sticks(true, kCollectiveDown);
    ASSERT_FALSE(Start().empty()) << Output();

    {
        SCOPED_TRACE("F4 from the menu bar");
        KeysTo(main_, "alt+i Escape F4");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        SimulationKeysWork();
    }
    {
        SCOPED_TRACE("Escape in the menu bar during a flight");
        Keys("alt+i Escape Escape");
        EXPECT_FALSE(WaitValue("running", 0, 3s)) << "Escape in the menu bar ended the flight";
        ASSERT_EQ(1, Now()["running"]);
        SimulationKeysWork();
        Keys("Escape");
        ASSERT_TRUE(WaitValue("running", 0)) << "Escape does not end the flight";
    }
    {
        SCOPED_TRACE("the promenade from the menu");
        // "p" is the promenade's letter alone: it starts at once.
        KeysTo(main_, "alt+i p");
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        KeyWorks("Delete", {"restarts"});
        KeyWorks("space", {"circuits"});
        Keys("Escape");
        ASSERT_TRUE(WaitValue("running", 0));
    }
    {
        SCOPED_TRACE("the hover training from the menu");
        KeysTo(main_, "alt+i w");
        ASSERT_FALSE(Front("^Schwebeflugtraining$").empty());
        Keys("Return"); // "Training beginnen"
        ASSERT_TRUE(WaitValue("running", 1)) << Output();
        SimulationKeysWork();
        Keys("Escape");
        ASSERT_TRUE(WaitValue("running", 0));
        ASSERT_FALSE(Front("^Schwebeflugtraining$").empty()) << "the training did not go on";
        Keys("Escape");
        ASSERT_TRUE(WaitGone("^Schwebeflugtraining$"));
    }
    EXPECT_EQ(0, Close()) << Output();
}

// The share of the menu bar's marked title drawn in the highlight colour (0 when no title is marked).
double Shell::TitleHighlighted() {
    const State s = Now();
    const QImage shot = x_.Grab(main_);
    const QRect title(static_cast<int>(s["titlex"]), static_cast<int>(s["titley"]),
                      static_cast<int>(s["titlew"]), static_cast<int>(s["titleh"]));
    if (shot.isNull() || title.width() <= 0 || title.height() <= 0) return 0;
    const QColor want(static_cast<QRgb>(s["highlight"]));
    int lit = 0, all = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x, ++all) {
            if (!shot.rect().contains(x, y)) continue;
            const QColor c = shot.pixelColor(x, y);
            lit += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                       std::abs(c.blue() - want.blue()) <
                   60;
        }
    return all ? static_cast<double>(lit) / all : 0;
}

// During a flight, Alt alone or a menu closed with Escape gives the menu bar the keyboard: its title is
// shown highlighted, as desktop menu bars show it, until Escape gives the keys back to the flight. A click
// on the picture leaves the keyboard with the main window: Alt alone still reaches the menu bar.
TEST_F(Shell, TheMenuBarShowsTheTitleThatHasTheKeyboard) {
    WriteIni(kHeli);
    Sticks(true, kCollectiveDown);
    ASSERT_FALSE(Start().empty()) << Output();
    const std::string view = x_.WaitWindow("^TalverView$", 30s);
    ASSERT_FALSE(view.empty());
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    enum Way { kAlt, kMenuClosed, kClickThenAlt };
    for (const Way way : {kAlt, kMenuClosed, kClickThenAlt}) {
        SCOPED_TRACE(way == kAlt ? "alt" : way == kMenuClosed ? "alt+i Escape" : "a click on the picture, alt");
        if (way == kMenuClosed) {
            // Escape is sent once the menu is open: sent before, it would reach the bar instead.
            Keys("alt+i");
            ASSERT_TRUE(WaitValue("popup", 1, 20s)) << "the menu did not open";
            Keys("Escape");
        } else {
            // A left click does nothing in a flight but land on the picture's window.
            if (way == kClickThenAlt) {
                x_.Xdo("mousemove --sync --window " + view + " 40 40 click 1");
                Settled(ms(400));
            }
            Keys("alt");
        }
        ASSERT_TRUE(WaitValue("barkeys", 1, 20s)) << "the menu bar did not take the keyboard";
        double lit = 0;
        EXPECT_TRUE(Wait([&](State) { return (lit = TitleHighlighted()) > 0.3; }, 20s))
            << "the title with the keyboard is not shown: " << lit << " of it highlighted";
        EXPECT_EQ(1, Now()["running"]);
        Keys("Escape");
        ASSERT_TRUE(WaitValue("barkeys", 0, 20s));
        EXPECT_TRUE(Wait([&](State) { return (lit = TitleHighlighted()) < 0.05; }, 20s)) << lit;
        SimulationKeysWork();
    }
    Keys("Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
}

// A parameter list under the X selection: a value chosen by a double click and pasted with the middle
// button into another line is what OK stores, though that line was never left. OK is clicked, as a pilot
// does: Return would read the current line itself.
TEST_F(Shell, AValuePastedWithTheMiddleButtonIsWhatOkStores) {
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    // The sheet opens on "Sonstige", the lines of these slots.
    const int listed[] = {1, 2, 13, 11, 12, 17, 21, 24, 31};
    KeysTo(main_, "F6");
    const std::string sheet = Front("^Simulationsparameter$");
    ASSERT_FALSE(sheet.empty());
    ASSERT_TRUE(
        Wait([](State s) { return s["sheetpage"] == 2 && s["listlines"] == 9 && s["list8y"] > 0; }, 30s));
    const State before = Now();
    auto at = [&](int line) {
        return std::to_string(static_cast<int>(before["list" + std::to_string(line) + "x"])) + " " +
               std::to_string(static_cast<int>(before["list" + std::to_string(line) + "y"]));
    };
    // The frame-rate limit's figures (line 8) chosen, then pasted into the start of the waiting time's
    // line (7), before its own figures.
    const int from = 8, to = 7, slot = listed[to];
    x_.Xdo("mousemove " + at(from));
    std::this_thread::sleep_for(200ms);
    x_.Xdo("click --repeat 2 --delay 80 1");
    std::this_thread::sleep_for(500ms);
    const State s7 = Now();
    x_.Xdo("mousemove " + std::to_string(static_cast<int>(before["list7x"]) - 30) + " " +
           std::to_string(static_cast<int>(before["list7y"])));
    std::this_thread::sleep_for(200ms);
    x_.Xdo("click 2");
    const std::string key = "list" + std::to_string(to) + "shown";
    ASSERT_TRUE(Wait([&](State s) { return s[key] != s7[key]; }, 10s)) << "nothing was pasted";
    const double shown = Now()[key];
    const std::string s = std::to_string(slot);
    const double stored = std::min(std::max(shown, before["simmin" + s]), before["simmax" + s]);
    ASSERT_NE(before["sim" + s], stored) << "the paste gives the value the line had";
    ASSERT_TRUE(Wait([](State n) { return n["okx"] > 0; }, 10s)) << "no OK button";
    x_.Xdo("mousemove " + std::to_string(static_cast<int>(Now()["okx"])) + " " +
           std::to_string(static_cast<int>(Now()["oky"])));
    std::this_thread::sleep_for(200ms);
    x_.Xdo("click 1");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
    EXPECT_TRUE(Wait([&](State n) { return std::abs(n["sim" + s] - stored) < 1e-4; }, 10s))
        << "the list showed " << shown << ", OK stored " << Now()["sim" + s];
    EXPECT_EQ(before["sim" + std::to_string(listed[from])], Now()["sim" + std::to_string(listed[from])]);
    EXPECT_EQ(0, Close()) << Output();
}

// The scenery options open with the keyboard on the list that shows its first line selected, as the
// parameter sheets do: typed figures go there, not into the sky.
TEST_F(Shell, TheSceneryOptionsListHasTheKeyboard) {
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "shift+F3");
    ASSERT_FALSE(Front("^Szenerie ändern$").empty());
    EXPECT_TRUE(WaitValue("focus", 1155, 30s)) << "the keyboard is on " << Now()["focus"];
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Szenerie ändern$"));
    EXPECT_EQ(0, Close()) << Output();
}

// The neutral calibration's progress window opens centred over the main window, with its contents
// drawn before the first channel is measured.
TEST_F(Shell, TheCalibrationProgressOpensCentredAndDrawn) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    x_.Xdo("windowsize --sync " + main_ + " 500 400");
    x_.Xdo("windowmove --sync " + main_ + " 300 200");
    ASSERT_TRUE(Wait([&](State) { return ScreenRect(x_.Name(), main_)[2] == 500; }, 30s));
    KeysTo(main_, "alt+f n");
    ASSERT_FALSE(Front("^Nullstellung kalibrieren$").empty());
    Keys("Return");
    // Each channel of the steady fake box takes its full measuring time: the window stands a while.
    ASSERT_TRUE(Wait([](State s) { return s["calibfirstpaint"] >= 0; }, 120s)) << "no progress window drawn";
    EXPECT_EQ(0, Now()["calibfirstpaint"]) << "first drawn at channel " << Now()["calibfirstpaint"];
    const std::string progress = x_.WaitWindow("^Nullstellung kalibrieren$", 10s);
    ASSERT_FALSE(progress.empty());
    const auto m = ScreenRect(x_.Name(), main_);
    EXPECT_TRUE(Wait(
        [&](State) {
            const auto d = ScreenRect(x_.Name(), progress);
            return std::abs((d[0] + d[2] / 2) - (m[0] + m[2] / 2)) <= 4 &&
                   std::abs((d[1] + d[3] / 2) - (m[1] + m[3] / 2)) <= 4;
        },
        10s))
        << "at " << ScreenRect(x_.Name(), progress)[0] << "," << ScreenRect(x_.Name(), progress)[1]
        << " over the main window at " << m[0] << "," << m[1];
    ASSERT_FALSE(Front("^Ergebnis der Kalibrierung$", 180s).empty());
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Ergebnis der Kalibrierung$"));
    EXPECT_EQ(0, Close()) << Output();
}

// Leaving the program with the transmitter on: the request to switch it off comes once, and its OK
// lets the program end.
TEST_F(Shell, ExitWithTheTransmitterOnEndsAfterTheRequestsOk) {
    WriteIni(kHeli);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "alt+d b");
    ASSERT_FALSE(Front("^TALVER$").empty()) << "no request to switch the transmitter off";
    EXPECT_TRUE(Wait([&](State) { return ReadFile(dir_ / "texts").find("Fernsteuerung bitte abschalten") !=
                                         std::string::npos; },
                     20s));
    Keys("Return");
    const int code = WaitExitCode(pid_, 60);
    pid_ = -1;
    EXPECT_EQ(0, code) << "the program did not end: " << Output();
    EXPECT_NE(std::string::npos, ReadFile(home_ / "TALVER.INI").find("Hauptfenster=")) << "no settings saved";
}

} // namespace
