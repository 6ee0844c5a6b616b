// A model built from an empty project by clicks in the 3D view: points placed, a face defined by
// clicking its corner markers, mirrored, undone and redone; control-surface hinges clicked in the 3D
// view and in a view window; faces clicked clockwise and counter-clockwise, exported and flown.
#include "editor/tests/ToqJourney.h"

namespace toq_journey {

TEST_F(ToqJourney, BuildsAMirroredFaceByClicksAndKeepsMarkersRowsAndPartners) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    ASSERT_NO_FATAL_FAILURE(PlaceFourPointsByClicks());
    ASSERT_NO_FATAL_FAILURE(DefineAFaceByClicks());
    ASSERT_NO_FATAL_FAILURE(MirrorUndoAndRedo());
    ASSERT_NO_FATAL_FAILURE(ColourUndoAndRedo());
    ASSERT_NO_FATAL_FAILURE(InsertBesideAMirroredPoint());
    ASSERT_NO_FATAL_FAILURE(ExportAndReadInTheSimulator());
    ASSERT_NO_FATAL_FAILURE(DragACornerWithItsEdges());
}

// A control surface's hinge defined by clicks in the 3D view: on the shipped trainer the right
// aileron's row is chosen, the define button clears its hinge, and its two hinge points are clicked.
TEST_F(ToqJourney, AControlSurfaceHingeIsDefinedByClickingItsPointsInThe3DView) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet("FLUGZEUG\\TRAINER.MOD"));
    Desktop& desk = *desk_;
    State& s = s_;
    const int aileronRight = 1536;
    auto record = [&](const State& st, std::array<int, 5>& out) {
        return RudderRecord(st, aileronRight, out);
    };
    auto screenPoint = [&](const State& st, int point, QPoint& at) {
        auto [b, e] = st.lists.equal_range("screenpoint");
        for (auto it = b; it != e; ++it) {
            std::istringstream words(it->second);
            int i, x, y;
            words >> i >> x >> y;
            if (i == point) {
                at = QPoint(x, y);
                return true;
            }
        }
        return false;
    };
    std::array<int, 5> shipped{};
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return record(st, shipped); }));
    ASSERT_EQ(1, shipped[4]) << "the shipped right aileron has no hinge";
    // The wheel over the aileron zooms in until its hinge points stand well apart from its
    // trailing-edge point, with both hinge points still on the screen.
    auto apart = [&](const State& st, QPoint& middle) {
        QPoint h1, h2, t;
        if (!screenPoint(st, shipped[1], h1) || !screenPoint(st, shipped[2], h2) ||
            !screenPoint(st, shipped[3], t))
            return -1.0;
        middle = (h1 + h2) / 2;
        const QPoint d = h2 - t;
        return std::sqrt(double(d.x() * d.x() + d.y() * d.y()));
    };
    const int screenWidth = DisplayWidth(desk.Dpy(), DefaultScreen(desk.Dpy()));
    const int screenHeight = DisplayHeight(desk.Dpy(), DefaultScreen(desk.Dpy()));
    auto bothShown = [&](const State& st) {
        QPoint h1, h2;
        auto shown = [&](QPoint p) {
            return p.x() >= 0 && p.y() >= 0 && p.x() < screenWidth && p.y() < screenHeight;
        };
        return screenPoint(st, shipped[1], h1) && screenPoint(st, shipped[2], h2) && shown(h1) && shown(h2);
    };
    QPoint middle;
    double gap = 0;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return (gap = apart(st, middle)) >= 0; }));
    // The zoom's step grows with the wheel's speed, so the wheel turns as a user turns it: bursts of
    // notches a few tens of milliseconds apart. A burst that zooms past the aileron, its hinge points
    // off the screen, is answered by a burst the other way, smaller and slower, so the view settles.
    auto ready = [&](const State& st) {
        QPoint m;
        return apart(st, m) >= 40 && bothShown(st);
    };
    std::string bursts;
    int notches = 5, delayMs = 30, lastButton = 5;
    QPoint spot = middle;
    for (int burst = 0; burst < 30 && !ready(s); ++burst) {
        const int button = bothShown(s) ? 5 : 4;
        if (button != lastButton) {
            notches = std::max(2, notches / 2);
            delayMs = std::min(2 * delayMs, 240);
        }
        lastButton = button;
        // Over the hinge while it shows; else where it last showed, which is still over the view.
        if (button == 5) spot = middle;
        desk.Xdo("mousemove " + std::to_string(spot.x()) + " " + std::to_string(spot.y()) +
                 " click --repeat " + std::to_string(notches) + " --delay " + std::to_string(delayMs) + " " +
                 std::to_string(button));
        // Until the program has taken every notch: those still queued would change what it shows. A
        // state that stays the same says nothing of that, as a busy program writes none while it
        // works through the notches.
        ASSERT_TRUE(SyncInput()) << "the program did not take the wheel's notches; bursts:" << bursts;
        ASSERT_TRUE(WaitState(state, s, [](const State&) { return true; }));
        gap = apart(s, middle);
        bursts += " " + std::string(button == 5 ? "in" : "out") + ":" + std::to_string(int(gap)) +
                  (bothShown(s) ? "" : "(off)");
    }
    ASSERT_GE(gap, 40) << "the wheel did not zoom in to the aileron; bursts:" << bursts;
    ASSERT_TRUE(bothShown(s)) << "the hinge points are off the screen; bursts:" << bursts;
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return st.Find("definebutton", "", at) && at.x() > 0 && st.values.count("hinges") &&
               st.values.at("hinges").find(".") != std::string::npos;
    })) << "the row's hinge is not shown";
    desk.ClickScreen(at);
    std::array<int, 5> now{};
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) {
        return st.Int("ruddermode") == 12 && record(st, now) && now[1] == -1 && now[2] == -1;
    })) << "the define button started no definition";
    // The second hinge point first: the check puts the point farther from the middle first.
    QPoint first, second;
    ASSERT_TRUE(screenPoint(s, shipped[2], first) && screenPoint(s, shipped[1], second));
    SavePicture(Grab(desk.Dpy(), w_), "toq-journey-hinge-defining.png");
    desk.ClickScreen(first);
    const bool one = WaitState(
        state, s, [&](const State& st) { return record(st, now) && now[1] >= 0; }, 30);
    // A loaded machine may lose the second click while it still works on the first: as a user would,
    // it is given again while the definition still waits for its second point.
    bool defined = false;
    // The point is looked up again each time: the view may have moved since the first click.
    for (int attempt = 0; attempt < 3 && !defined; ++attempt) {
        WaitState(
            state, s, [&](const State& st) { return screenPoint(st, shipped[1], second); }, 5);
        desk.ClickScreen(second);
        defined = WaitState(
            state, s,
            [&](const State& st) { return record(st, now) && now[4] == 1 && st.Int("ruddermode") == 0; }, 20);
        if (!defined && !(s.Int("ruddermode") == 12 && now[2] == -1)) break;
    }
    SavePicture(Grab(desk.Dpy(), w_), "toq-journey-hinge-defined.png");
    EXPECT_TRUE(one) << "the first click set no hinge point";
    ASSERT_TRUE(defined) << "the clicks left the hinge undefined: " << now[1] << " " << now[2] << ", mode "
                         << s.Int("ruddermode") << ", edit '" << s.values["hinges"] << "', clicked at "
                         << second.x() << "," << second.y();
    EXPECT_EQ(shipped[1], now[1]);
    EXPECT_EQ(shipped[2], now[2]);
    EXPECT_EQ(" ." + std::to_string(shipped[1]) + " ." + std::to_string(shipped[2]), s.values["hinges"]);
}

// The same definition by clicks in a view window: on the calibrated example three points are
// placed in the front view and given the right aileron's function on the point page; the define
// button is pressed and two of them are clicked in the view window.
TEST_F(ToqJourney, AControlSurfaceHingeIsDefinedByClickingItsPointsInAViewWindow) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartTheCalibratedExample());
    Desktop& desk = *desk_;
    const Window w = w_;
    desk.Xdo("windowmove --sync " + std::to_string(w) + " 0 0 windowsize --sync " + std::to_string(w) +
             " 1250 1000");
    State s;
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.viewWindows.size() == 3; }))
        << "the calibrated project did not open its three view windows";
    const Window sheet = desk.WaitWindow("^Modelldaten$");
    ASSERT_NE(sheet, 0u);
    // The sheet above the view windows, which the example lays side by side along the bottom.
    desk.Xdo("windowmove --sync " + std::to_string(sheet) + " 660 30");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return !st.viewWindows.empty(); }));
    std::vector<QPoint> spots;
    ASSERT_NO_FATAL_FAILURE(PlaceThreeAileronPoints(s, spots));
    // The control-surface page: the right aileron's row, the define button, two clicks.
    ASSERT_NO_FATAL_FAILURE(ChooseTheRightAileron(s));
    QPoint at;
    ASSERT_TRUE(WaitState(state, s, [&](const State& st) { return st.Find("definebutton", "1", at); }));
    desk.ClickScreen(at);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("ruddermode") == 12; }))
        << "the define button started no definition";
    // The trailing edge is the first point (all three lie at z = 0); the hinge is the other two.
    desk.Click(w, spots[1]);
    Sleep(500);
    desk.Click(w, spots[2]);
    std::array<int, 5> now{};
    const bool defined = WaitState(state, s, [&](const State& st) {
        return RudderRecord(st, kAileronRight, now) && now[4] == 1 && st.Int("ruddermode") == 0;
    });
    SavePicture(Grab(desk.Dpy(), w), "toq-journey-hinge-view.png");
    ASSERT_TRUE(defined) << "the clicks left the hinge undefined: " << now[1] << " " << now[2] << ", mode "
                         << s.Int("ruddermode") << ", edit '" << s.values["hinges"] << "'";
    EXPECT_EQ(0, now[3]);
    EXPECT_EQ((std::set<int>{1, 2}), (std::set<int>{now[1], now[2]}));
}

// A face clicked clockwise on the screen faces the viewer: lit from the front and not drawn from
// behind; clicked counter-clockwise the other way round; the simulator shows the exported clockwise
// face from the same side as the editor.
TEST_F(ToqJourney, FacesClickedClockwiseFaceTheViewer) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    ASSERT_NO_FATAL_FAILURE(PlaceFourPointsByClicks());
    State& s = s_;
    QImage shot;

    ASSERT_NO_FATAL_FAILURE(DefineFace({0, 1, 2, 3}, 1));
    const double front = MiddleOnceIt(true, &shot);
    SavePicture(shot, "toq-journey-clockwise-front.png");
    EXPECT_GT(front, 110) << "the clockwise face is not lit from the front";
    // The viewer's side in model terms: screen right x screen up, from the clicked points.
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.points.size() == 4; }));
    const Vector3 right{float(s.points[1][0] - s.points[0][0]), float(s.points[1][1] - s.points[0][1]), 0};
    const Vector3 up{float(s.points[0][0] - s.points[3][0]), float(s.points[0][1] - s.points[3][1]), 0};
    const Vector3 viewer{right.y * up.z - right.z * up.y, right.z * up.x - right.x * up.z,
                         right.x * up.y - right.y * up.x};
    const fs::path exported = desk_->Home() / "HELI" / "SIDES.MOD";
    ASSERT_NO_FATAL_FAILURE(ExportTo(exported));
    EXPECT_GT(SimVisibleToward(exported, viewer), 0) << "the simulator shows the clockwise face from behind";
    TurnHalfRound();
    const double behind = MiddleOnceIt(false, &shot);
    SavePicture(shot, "toq-journey-clockwise-behind.png");
    EXPECT_LT(std::abs(behind - 77), 8) << "the clockwise face is drawn from behind";

    // Undo the face; the same corners counter-clockwise.
    FrontView();
    desk_->Key(w_, "ctrl+z");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("groups") == 0; }));
    ASSERT_NO_FATAL_FAILURE(DefineFace({0, 3, 2, 1}, 1));
    const double ccwFront = MiddleOnceIt(false, &shot);
    SavePicture(shot, "toq-journey-counterclockwise-front.png");
    EXPECT_LT(std::abs(ccwFront - 77), 8) << "the counter-clockwise face is drawn from the front";
    TurnHalfRound();
    const double ccwBehind = MiddleOnceIt(true, &shot);
    SavePicture(shot, "toq-journey-counterclockwise-behind.png");
    EXPECT_GT(ccwBehind, 110) << "the counter-clockwise face is not lit from behind";
}

// The right button in the 3D view does what the left does until it goes up: held and moved it turns
// the view, or moves the point it went down on; only where it goes up does the view's menu open, and
// nothing on the menu runs unless clicked.
TEST_F(ToqJourney, ARightDragTurnsTheViewOrMovesAPointAndItsMenuOpensWhereTheButtonGoesUp) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartBesideTheSheet());
    Desktop& desk = *desk_;
    State& s = s_;
    const QPoint origin = ScreenRect(desk.Dpy(), w_).topLeft();
    auto moveTo = [&](QPoint p) {
        return "mousemove --window " + std::to_string(w_) + " " + std::to_string(p.x()) + " " +
               std::to_string(p.y());
    };
    // A right drag from `from` by `by` in eight steps after holding the button `holdMs` (the point
    // drag waits 250 ms before it moves); the button stays down.
    auto rightDrag = [&](QPoint from, QPoint by, int holdMs) {
        desk.Xdo(moveTo(from) + " mousedown 3");
        Sleep(holdMs);
        for (int k = 1; k <= 8; ++k) {
            desk.Xdo(moveTo(from + by * k / 8));
            Sleep(80);
        }
    };
    // Lets the button go at `end` (window coordinates): the menu opens there, centred under the
    // pointer, the edit ended; Escape closes it.
    auto releaseOpensTheMenu = [&](QPoint end, int points) {
        desk.Xdo("mouseup 3");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") > 0; }))
            << "letting the right button go opened no menu";
        EXPECT_EQ(s.Int("editmode"), 0) << "the button's edit did not end";
        EXPECT_EQ(s.Int("points"), points) << "a menu item ran without a click";
        std::istringstream first(s.lists.find("menuitem")->second);
        QPoint item;
        first >> item.rx() >> item.ry();
        const QPoint at = origin + end;
        EXPECT_LE(std::abs(item.x() - at.x()), 4) << "the menu is not centred on the pointer";
        EXPECT_GT(item.y(), at.y());
        EXPECT_LT(item.y(), at.y() + 40) << "the menu did not open where the button went up";
        desk.Xdo("key Escape");
        ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.lists.count("menuitem") == 0; }));
        EXPECT_EQ(s.Int("points"), points);
    };

    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.values.count("viewbasis") > 0; }));
    const std::string basis = s.values["viewbasis"];
    rightDrag(centre, QPoint(80, 48), 100);
    EXPECT_TRUE(WaitState(
        state, s,
        [&](const State& st) { return st.Int("editmode") == 8 && st.values.at("viewbasis") != basis; }))
        << "the right drag did not turn the view: edit mode " << s.Int("editmode");
    EXPECT_EQ(s.lists.count("menuitem"), 0u) << "the menu opened while the button was held";
    ASSERT_NO_FATAL_FAILURE(releaseOpensTheMenu(centre + QPoint(80, 48), 0));

    // A point placed by F2 and a click, then dragged with the right button.
    const QPoint at = centre + QPoint(-60, -40);
    desk.Key(w_, "F2");
    ASSERT_TRUE(WaitState(state, s, [](const State& st) { return st.Int("editmode") == 7; }));
    desk.Click(w_, at);
    ASSERT_TRUE(WaitState(state, s, [](const State& st) {
        return st.Int("points") == 1 && st.Int("editmode") == 0 && st.points.size() == 1;
    }));
    const std::array<long, 3> placed = s.points[0];
    Sleep(500);
    rightDrag(at, QPoint(48, 32), 400);
    EXPECT_TRUE(WaitState(state, s,
                          [&](const State& st) {
                              return st.Int("editmode") == 14 && st.points.size() == 1 &&
                                     st.points[0] != placed;
                          }))
        << "the right drag did not move the point: edit mode " << s.Int("editmode");
    EXPECT_EQ(s.lists.count("menuitem"), 0u) << "the menu opened while the button was held";
    ASSERT_NO_FATAL_FAILURE(releaseOpensTheMenu(at + QPoint(48, 32), 1));
}

// The 3D view's scroll bars: zoomed in with the wheel, the bars show the visible part of the view
// (page and position out of 2000), and their arrows and page areas pan the view.

} // namespace toq_journey
