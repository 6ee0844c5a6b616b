// The arrow keys of a view window while a face is being defined, through the real program on the
// calibrated example: the new face lets go of the point held before, so the keys move no point.
// Before the journey's header, which brings Xlib and its macros (None).
#include "editor/tests/ToqViewsFixture.h"

namespace toq_journey {

TEST_F(ToqViews, ANewFaceLetsGoOfTheHeldPointAndTheArrowKeysMoveNone) {
    if (!ToolsThere()) GTEST_SKIP() << "xdotool or openbox is not installed";
    ASSERT_NO_FATAL_FAILURE(StartOn(kProject));
    QRect bitmap;
    ASSERT_NO_FATAL_FAILURE(WaitForTheExample(bitmap));
    // Three points placed by clicks in the front view's window, which keeps the keyboard; the last one
    // placed stays selected and held.
    std::array<int, 7> front{};
    ASSERT_NO_FATAL_FAILURE(FrontViewWindowOnTop(s_, front));
    const QPoint middle(front[1] + front[3] / 2, front[2] + front[4] / 2);
    for (int n = 1; n <= 3; ++n) {
        desk_->Key(w_, "F2");
        ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.Int("editmode") == 7; }))
            << "no point insertion";
        desk_->Click(w_, middle + QPoint(40 * (n - 2), n == 2 ? 30 : 0));
        ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
            return st.Int("points") == n && st.Int("editmode") == 0 && st.points.size() == std::size_t(n);
        })) << "the click placed no point";
    }
    EXPECT_EQ(s_.values["selectedpoint"], "2 1");
    // The arrow key moves the held point by a millimetre.
    const auto placed = s_.points;
    desk_->Key(w_, "Right");
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) {
        return st.points.size() == 3 && st.points != placed;
    })) << "the arrow key did not reach the view window";
    const auto nudged = s_.points;

    const int groups = s_.Int("groups");
    ASSERT_TRUE(Command(32824)); // Neue Fläche rechtsdrehend definieren
    ASSERT_TRUE(WaitState(state, s_, [&](const State& st) { return st.Int("groups") == groups + 1; }))
        << "no face definition";
    EXPECT_EQ(s_.values["selectedpoint"], "-1 0") << "the point is still selected";
    desk_->Key(w_, "Right Down");
    ASSERT_TRUE(SyncInput()) << "the program took no input";
    ASSERT_TRUE(WaitState(state, s_, [](const State& st) { return st.points.size() == 3; }));
    EXPECT_EQ(s_.points, nudged) << "an arrow key moved a point during the face definition";
    ASSERT_NO_FATAL_FAILURE(Close("n"));
}

} // namespace toq_journey
