// The calibrated photogrammetry example as a model builder uses it: a point typed on the point page
// shows at its new place in the view windows at once, and the undo step's name follows a language
// switch made after it.
#include "editor/tests/ToqJourney.h"

namespace toq_journey {

namespace {

// The client area of the view window `v` (a state's viewwindow line) in a grab of the main window.
QImage ViewPicture(const QImage& main, const std::array<int, 7>& v) {
    return main.copy(QRect(v[1], v[2], v[3], v[4]));
}

} // namespace

TEST_F(ToqJourney, TypedCoordinatesShowInTheViewWindowsAndUndoSpeaksTheNewLanguage) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    const fs::path commands = tmp_.Path() / "commands";
    fs::create_directories(tmp_.Path() / "home");
    std::ofstream(tmp_.Path() / "home" / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nSprache=deutsch\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1250,1000\r\n";
    ASSERT_NO_FATAL_FAILURE(Start({TOQ_E2E_EXE, "Fotogrammetrie\\Hubschrauber kalibriert.mop"},
                                  {"TOQ_E2E_STATE=" + state.string(), "TALVER_E2E_COMMANDS=" + commands.string()}));
    Desktop& desk = *desk_;
    const Window w = w_;
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("views") == 3 && st.viewWindows.size() == 3 && st.values.count("texturewindow");
    })) << "the calibrated project did not open its three view windows";

    // A point placed by a click in the front view's window.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s, front));
    const QPoint inView(front[1] + front[3] / 2 + 20, front[2] + front[4] / 2);
    desk.Key(w, "F2");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
    desk.Click(w, inView);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("points") == 1 && st.Int("editmode") == 0;
    })) << "the click placed no point";
    const auto placed = s.points[0];

    // The point page, away from the view windows.
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    desk.Xdo("windowmove --sync " + std::to_string(sheet) + " 0 560");
    QPoint at;
    // The tab where it is once the move has been taken, clicked until the page shows.
    bool page = false;
    for (int attempt = 0; attempt < 10 && !page; ++attempt) {
        ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Punkt", at) && at.y() > 560; }))
            << "the sheet did not move";
        desk.ClickScreen(at);
        page = WaitState(state, s, [](const State& st) { return st.values.count("pointcoords") > 0; }, 5);
    }
    ASSERT_TRUE(page) << "the point page did not come up";
    for (const auto& v : s.viewWindows)
        if (v[0] == 2) front = v;
    int cx = 0, cy = 0;
    std::istringstream(s.values["pointcoords"]) >> cx >> cy;
    desk.ClickScreen(QPoint(cx, cy));
    Sleep(500);
    desk.Xdo("key ctrl+a");
    Sleep(300);
    const QImage before = ViewPicture(Grab(desk.Dpy(), w), front);
    desk.Xdo("type --delay 40 '450 -41 36'");
    desk.Xdo("key Return");
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return !st.points.empty() && st.points[0] != placed; }))
        << "the typed coordinates moved no point";
    // Drawn at its new place without anything else happening in the window.
    bool redrawn = false;
    QImage after;
    for (int attempt = 0; attempt < 50 && !redrawn; ++attempt) {
        Sleep(200);
        after = ViewPicture(Grab(desk.Dpy(), w), front);
        redrawn = after != before;
    }
    SavePicture(before, "toq-typed-before.png");
    SavePicture(after, "toq-typed-after.png");
    EXPECT_TRUE(redrawn) << "the front view still draws the point where it was";

    // English: the Edit menu names the step in English.
    ASSERT_TRUE(RunCommand(commands, 32896));
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("tab", "Point", at); }))
        << "no switch to English";
    desk.Key(w, "alt+e");
    bool shown = WaitState(state, s, [&](const State& st) { return st.Find("menuitem", "Undo", at); });
    ASSERT_TRUE(shown) << "the Edit menu did not open";
    std::string undo;
    auto [b, e] = s.lists.equal_range("menuitem");
    for (auto it = b; it != e; ++it)
        if (it->second.find("Undo") != std::string::npos) undo = it->second;
    EXPECT_NE(undo.find("Undo: Insert point"), std::string::npos) << undo;
    desk.Key(w, "Escape");
}

} // namespace toq_journey
