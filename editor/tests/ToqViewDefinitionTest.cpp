// Views defined on the multi-view bitmap of the calibrated example, through the real program on a
// desktop of its own: a view armed but not drawn, or drawn as a band without height, is no view
// that a save, the close or a reopen keeps; a project saved with such a view by an earlier version
// opens again; an undo while a view is armed leaves nothing that points into the old views.
// Before the journey's header, which brings Xlib and its macros (None).
#include "editor/tests/ToqViewsFixture.h"

namespace toq_journey {

// Steps A and B: a further side view armed and not drawn, or drawn as a horizontal band; saved,
// closed and opened again, the project comes back with its three views.
enum class Band { Armed, Flat };

class ToqViewBand : public ToqViews, public ::testing::WithParamInterface<Band> {};

TEST_P(ToqViewBand, IsNoViewAndTheSavedProjectOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_TRUE(Command(32781)); // weitere Seitenansicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }))
        << "no view definition";
    if (GetParam() == Band::Flat) {
        desk_->Drag(w_, bitmap.topLeft() + QPoint(60, 300), bitmap.topLeft() + QPoint(250, 300), 8, 60);
        EXPECT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 0; }))
            << "the band did not end the definition";
        Sleep(500); // a window would open at once
        ASSERT_TRUE(ReadState(state, s_));
        EXPECT_EQ(s_.Int("views"), 3) << "a band without height was kept as a view";
    }
    ASSERT_TRUE(Save(ProjectFile())) << "the save wrote nothing";
    const ReadBack saved = Read(ProjectFile());
    EXPECT_EQ(saved.refused, "") << "the saved project cannot be read";
    EXPECT_EQ(saved.views, 3);
    EXPECT_TRUE(
        WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 0 && st.Int("views") == 3; }))
        << "the save left the view being defined (edit mode " << s_.Int("editmode") << ", " << s_.Int("views")
        << " views)";
    ASSERT_NO_FATAL_FAILURE(Close("", false));
    ASSERT_NO_FATAL_FAILURE(Restart(kProject));
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    EXPECT_FALSE(Said("kann nicht gelesen werden"));
}

INSTANTIATE_TEST_SUITE_P(StepsAAndB, ToqViewBand, ::testing::Values(Band::Armed, Band::Flat),
                         [](const ::testing::TestParamInfo<Band>& i) {
                             return std::string(i.param == Band::Armed ? "ArmedNotDrawn" : "HorizontalBand");
                         });

// A project saved by an earlier version with a flat further side view and an armed further
// top/bottom view opens with its three views, and is saved readable again.
TEST_F(ToqViews, AProjectSavedWithAnArmedAndAFlatViewOpensAgain) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    fs::create_directories(Home() / "Fotogrammetrie");
    fs::copy_file(fs::path(TALVER_SOURCE_DIR) / "editor" / "tests" / "data" / "ArmedAndFlatView.mop",
                  Home() / "Fotogrammetrie" / "Alt.mop");
    ASSERT_EQ(Read(Home() / "Fotogrammetrie" / "Alt.mop").refused, "") << "the reader refuses the old file";
    std::ofstream(Home() / "TOQ.INI", std::ios::binary)
        << "[Allgemein]\r\nHauptfenster=44,0,1, 0,0, -1,-1, 0,0,1250,1000\r\n";
    ASSERT_NO_FATAL_FAILURE(StartOn("Fotogrammetrie\\Alt.mop"));
    ASSERT_TRUE(WaitState(
        state, s_, [](const State& st) { return st.Int("views") == 3 && st.viewWindows.size() == 3; }, 90))
        << "the project did not open with its three views; said: " << Bytes(texts).substr(0, 2000);
    EXPECT_FALSE(Said("kann nicht gelesen werden"));
    EXPECT_NE(s_.values["title"].find("Alt.mop"), std::string::npos) << s_.values["title"];
    ASSERT_TRUE(Save(Home() / "Fotogrammetrie" / "Alt.mop"));
    EXPECT_EQ(Read(Home() / "Fotogrammetrie" / "Alt.mop").refused, "");
    ASSERT_NO_FATAL_FAILURE(Close("", false));
}

// Undo while a further top/bottom view is armed reloads the views: the band drawn afterwards writes
// into no view of the old collection and opens no window.
TEST_F(ToqViews, UndoWhileAViewIsArmedLeavesNoViewBehind) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    ASSERT_TRUE(Command(32781)); // weitere Seitenansicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }));
    desk_->Drag(w_, bitmap.topLeft() + QPoint(50, 220), bitmap.topLeft() + QPoint(210, 340), 8, 60);
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) {
        return st.Int("views") == 4 && st.viewWindows.size() == 4 && st.Int("editmode") == 0;
    })) << "no further side view";
    ASSERT_TRUE(Command(32782)); // weitere Drauf-/Druntersicht
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 1; }));
    desk_->Key(w_, "ctrl+z");
    EXPECT_TRUE(WaitState(state, s_,
                          [](const State& st) {
                              return st.Int("views") == 3 && st.viewWindows.size() == 3 &&
                                     st.Int("editmode") == 0;
                          }))
        << "the undo left " << s_.Int("views") << " views, edit mode " << s_.Int("editmode");
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-undo.png");
    desk_->Drag(w_, bitmap.topLeft() + QPoint(60, 230), bitmap.topLeft() + QPoint(200, 330), 8, 60);
    Sleep(1500); // a window would open at once
    SavePicture(Grab(desk_->Dpy(), w_), "toq-views-band.png");
    ASSERT_FALSE(desk_->Ended()) << "the editor ended after the band: " << Bytes(tmp_.Path() / "program.log");
    ASSERT_TRUE(ReadState(state, s_));
    EXPECT_EQ(s_.Int("views"), 3);
    EXPECT_EQ(s_.viewWindows.size(), 3u);
    EXPECT_EQ(s_.Int("editmode"), 0);
    ASSERT_NO_FATAL_FAILURE(Close("n", false));
}

} // namespace toq_journey
