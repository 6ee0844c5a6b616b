// A parameter list of the simulation parameters through the real program: lines dragged with the mouse
// keep their place, and its menu and a drag change only the line they land in.
#include "simulator/tests/PilotFixture.h"
#include "simulator/tests/SimIniTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using namespace sim_test;
using namespace sim_ini;

TEST_F(Pilot, AParameterListKeepsItsLinesWhenLinesAreDraggedWithTheMouse) {
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(FocusOn(1121));
    ASSERT_TRUE(Wait([](State s) { return s["edit3endx"] > 0; }, 10s));
    State s = Now();
    const double lines = s["editlines"];
    ASSERT_GE(lines, 4);
    auto at = [&](const char* x, const char* y) {
        return std::to_string(static_cast<int>(s[x])) + " " + std::to_string(static_cast<int>(s[y]));
    };
    // The mouse selects from the end of line 1 up to the start of line 0 ...
    x_.Xdo("mousemove " + at("edit1endx", "edit1starty"));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    x_.Xdo("mousemove " + at("edit0startx", "edit0starty"));
    std::this_thread::sleep_for(200ms);
    x_.Xdo("mouseup 1");
    std::this_thread::sleep_for(500ms);
    // ... and drags the two lines to the end of line 3.
    x_.Xdo("mousemove " + at("edit0figurex", "edit0starty"));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    for (int step = 1; step <= 5; ++step) {
        const int x = static_cast<int>(s["edit0figurex"] + (s["edit3endx"] - s["edit0figurex"]) * step / 5);
        const int y = static_cast<int>(s["edit0starty"] + (s["edit3starty"] - s["edit0starty"]) * step / 5);
        x_.Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
        std::this_thread::sleep_for(150ms);
    }
    x_.Xdo("mouseup 1");
    // The drop is undone at once: every line stays where it was.
    ASSERT_TRUE(Wait([](State n) { return n["edit0startx"] > 0; }, 10s));
    EXPECT_FALSE(Wait([&](State n) { return n["editlines"] != lines; }, 3s))
        << "lines " << Now()["editlines"] << " instead of " << lines;
    Keys("Escape");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));
    EXPECT_EQ(0, Close()) << Output();
}

// A parameter list under a window manager: the list the sheet opens with takes the keys at once, its
// context menu cuts and pastes in the line clicked (a right click alone chooses the line too), and a
// value dragged onto another line is copied there, its own line kept. Every parameter of the page is checked
// after OK.
TEST_F(Pilot, AParameterListsMenuAndDragChangeOnlyTheLineTheyLandIn) {
    ASSERT_TRUE(StartWindowManager()) << "openbox did not start";
    WriteIni(std::string(kHeli) + kWorld);
    ASSERT_FALSE(Start().empty()) << Output();
    // The sheet opens on "Sonstige", the lines of these slots.
    const int listed[] = {1, 2, 13, 11, 12, 17, 21, 24, 31};
    KeysTo(main_, "F6");
    ASSERT_FALSE(Front("^Simulationsparameter$").empty());
    ASSERT_TRUE(
        Wait([](State s) { return s["sheetpage"] == 2 && s["listlines"] == 9 && s["list8y"] > 0; }, 30s));
    EXPECT_TRUE(WaitValue("focus", 1121, 30s)) << "the list that shows a selection does not have the keys";
    // The window manager may still be placing the sheet: its lines must stand still before a click.
    State before = Now();
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(500ms);
        const State now = Now();
        const bool still = now["list0x"] == before["list0x"] && now["list0y"] == before["list0y"] &&
                           now["list8y"] == before["list8y"];
        before = now;
        if (still) break;
    }
    auto clamp = [&](int slot, double v) {
        return std::min(std::max(v, before["simmin" + std::to_string(slot)]),
                        before["simmax" + std::to_string(slot)]);
    };
    auto was = [&](int slot) { return before["sim" + std::to_string(slot)]; };
    auto at = [&](int line) {
        return std::to_string(static_cast<int>(before["list" + std::to_string(line) + "x"])) + " " +
               std::to_string(static_cast<int>(before["list" + std::to_string(line) + "y"]));
    };
    auto click = [&](int line, int button) {
        x_.Xdo("mousemove " + at(line));
        std::this_thread::sleep_for(200ms);
        x_.Xdo("click " + std::to_string(button));
        std::this_thread::sleep_for(500ms);
    };
    auto menu = [&](const std::string& item) {
        ASSERT_TRUE(Wait([&](State s) { return s["menu" + item + "x"] > 0; }, 10s))
            << "no " << item << " item";
        const State s = Now();
        x_.Xdo("mousemove " + std::to_string(static_cast<int>(s["menu" + item + "x"])) + " " +
               std::to_string(static_cast<int>(s["menu" + item + "y"])));
        std::this_thread::sleep_for(200ms);
        x_.Xdo("click 1");
        ASSERT_TRUE(Wait([&](State n) { return n["menu" + item + "x"] < 0; }, 10s));
    };

    // A digit typed at once replaces the selected first line.
    const int typed = was(1) == 2 ? 3 : 2;
    Keys(std::to_string(typed));
    // Cut on the waiting time (line 7), paste on the frame-rate limit (line 8).
    click(7, 1);
    click(7, 3);
    menu("cut");
    click(8, 1);
    click(8, 3);
    menu("paste");
    // The back-light's value (line 5) dragged onto the promenade's line (6).
    click(5, 1);
    x_.Xdo("mousemove " + at(5));
    x_.Xdo("mousedown 1");
    std::this_thread::sleep_for(200ms);
    const double x5 = before["list5x"], y5 = before["list5y"], x6 = before["list6x"], y6 = before["list6y"];
    for (int step = 1; step <= 5; ++step) {
        x_.Xdo("mousemove " + std::to_string(static_cast<int>(x5 + (x6 - x5) * step / 5)) + " " +
               std::to_string(static_cast<int>(y5 + (y6 - y5) * step / 5)));
        std::this_thread::sleep_for(150ms);
    }
    x_.Xdo("mouseup 1");
    std::this_thread::sleep_for(500ms);
    // A right click alone on the tail rotor's failure line (4): the paste goes there.
    click(4, 3);
    menu("paste");
    Keys("Return");
    ASSERT_TRUE(WaitGone("^Simulationsparameter$"));

    std::map<int, double> expected;
    for (int slot : listed)
        expected[slot] = was(slot);
    expected[1] = clamp(1, typed);
    expected[24] = before["simmin24"];
    expected[31] = clamp(31, was(24));
    expected[12] = clamp(12, was(24));
    // The values are committed once the sheet's command goes on: the state file may show them a moment later.
    auto committed = [&](State n) {
        for (int slot : listed)
            if (slot != 21 && std::abs(expected[slot] - n["sim" + std::to_string(slot)]) > 1e-4) return false;
        return true;
    };
    Wait(committed, 10s);
    const State after = Now();
    for (int slot : listed)
        if (slot != 21) {
            EXPECT_NEAR(expected[slot], after["sim" + std::to_string(slot)], 1e-4) << "slot " << slot;
        }
    // The drop landed in the promenade's line: its value grew by the dropped figures.
    EXPECT_GT(after["sim21"], std::min(was(21), before["simmax21"] - 1e-3))
        << "nothing landed in the promenade";
    EXPECT_EQ(0, Close()) << Output();
}
