/*
 * Tests for the small controls and helpers: the sign of UpDownControl's deltaPos before and after
 * a range is set, Trackbar's default range, the nesting of WaitCursor guards, and
 * WindowPlacement's eleven-integer records plus their round trip through a real widget. The
 * placement test checks that workspace coordinates are offset by the primary screen's available
 * area, that maximising keeps the normal rectangle, and that empty or off-screen rectangles are
 * refused or moved.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/WindowPlacement.h"

#include "TestApp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

// Before SetRange the control counts in reverse, so stepUp emits -1, stepDown +1 and stepBy(3) -3;
// after SetRange(0, 100) stepUp emits +1.
TEST(UpDownControl, DefaultRangeIsReversed) {
    UpDownControl spin;
    QSignalSpy deltas(&spin, &UpDownControl::deltaPos);
    spin.stepUp();
    spin.stepDown();
    spin.stepBy(3);
    spin.SetRange(0, 100);
    spin.stepUp();
    ASSERT_EQ(deltas.count(), 4);
    EXPECT_EQ(deltas[0][0].toInt(), -1); // up: the handler subtracts -1, the value grows
    EXPECT_EQ(deltas[1][0].toInt(), 1);
    EXPECT_EQ(deltas[2][0].toInt(), -3);
    EXPECT_EQ(deltas[3][0].toInt(), 1);
}

TEST(Trackbar, DefaultRangeIsZeroToHundred) {
    Trackbar bar;
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
}

// The inner guard's two Restore calls and its end together remove only its own cursor, so the
// outer guard's wait cursor stays until the outer scope ends.
TEST(WaitCursor, ShowsWhileTheGuardLivesAndNests) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        WaitCursor outer;
        {
            WaitCursor inner;
            inner.Restore();
            inner.Restore(); // only once
            ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowPlacement, IntsRoundTripAndBadRecordsAreRefused) {
    // Order: length, flags, showCmd, min point, max point, then left, top, right, bottom; showCmd
    // 3 is Maximized.
    const std::int32_t good[11] = {44, 0, 3, -1, -1, -8, -8, 10, 20, 810, 620};
    const auto wp = WindowPlacement::FromInts(good);
    ASSERT_TRUE(wp);
    EXPECT_EQ(wp->showCmd, WindowPlacement::Maximized);
    EXPECT_EQ(wp->maxX, -8);
    EXPECT_EQ(wp->right, 810);
    const auto back = wp->ToInts();
    EXPECT_TRUE(std::equal(back.begin(), back.end(), std::begin(good)));

    // A length of 40 instead of 44, and a span of only ten values, are both refused.
    const std::int32_t badLength[11] = {40, 0, 1, -1, -1, -1, -1, 0, 0, 100, 100};
    EXPECT_FALSE(WindowPlacement::FromInts(badLength));
    EXPECT_FALSE(WindowPlacement::FromInts(std::span<const std::int32_t>(good, 10)));
}

TEST(WindowPlacement, AppliesToAWindowAndReadsBack) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    WindowPlacement wp;
    wp.left = 30; // workspace coordinates
    wp.top = 40;
    wp.right = wp.left + 300;
    wp.bottom = wp.top + 200;
    ASSERT_TRUE(SetWindowPlacement(&window, wp));
    window.show();
    // Left 30 and top 40 in workspace coordinates land 30 and 40 pixels from the available area's
    // top left corner.
    const QRect placed(screen.topLeft() + QPoint(30, 40), QSize(300, 200));
    // The frame settles once the loop has run.
    ui_test::RunLoopUntil([&] { return window.frameGeometry() == placed; });
    EXPECT_EQ(window.frameGeometry(), placed);
    WindowPlacement got = GetWindowPlacement(&window);
    EXPECT_EQ(got.ToInts(), wp.ToInts());

    // Maximising keeps the stored normal rectangle, so GetWindowPlacement reports showCmd 3 with
    // the earlier left and right.
    window.showMaximized();
    got = GetWindowPlacement(&window);
    EXPECT_EQ(got.showCmd, WindowPlacement::Maximized);
    EXPECT_EQ(got.left, wp.left); // the normal rectangle survives
    EXPECT_EQ(got.right, wp.right);

    WindowPlacement maximised = wp;
    maximised.showCmd = WindowPlacement::Maximized;
    QWidget second;
    ASSERT_TRUE(SetWindowPlacement(&second, maximised));
    second.show();
    EXPECT_TRUE(second.isMaximized());

    // Empty rectangles change nothing; one on no screen comes back onto the primary screen.
    WindowPlacement empty = wp;
    empty.right = empty.left;
    EXPECT_FALSE(SetWindowPlacement(&window, empty));
    WindowPlacement far = wp;
    // left becomes screen.right() plus 5000 and right lies 300 beyond it, a rectangle wholly to
    // the right of the primary screen.
    far.left = far.right = screen.right() + 5000;
    far.right += 300;
    QWidget third;
    ASSERT_TRUE(SetWindowPlacement(&third, far));
    third.show();
    EXPECT_TRUE(screen.intersects(third.frameGeometry()));
}
