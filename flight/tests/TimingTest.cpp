#include "flight/FrameTiming.h"
#include "flight/Pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class FakeClockTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::SetCurrentClock(&clock); }
    void TearDown() override { platform::SetCurrentClock(nullptr); }
    platform::FakeClock clock;
};

using FrameStep = FakeClockTest;

TEST_F(FrameStep, RestartsAndClampsToItsRange) {
    EXPECT_FLOAT_EQ(GetFrameStep(1), 0.0001f);
    EXPECT_FLOAT_EQ(GetFrameStep(0), 0.001f); // at once: the floor, not 0
    clock.Advance(0.02);
    EXPECT_NEAR(GetFrameStep(0), 0.02f, 1e-6f);
    clock.Advance(3.0); // a stall counts as 0.15 s
    EXPECT_FLOAT_EQ(GetFrameStep(0), 0.15f);

    clock.Advance(0.05);
    WaitSeconds(0.2f); // the wait itself is no frame time
    EXPECT_GT(clock.Seconds(), 1000.0 + 3.07 + 0.2);
    EXPECT_FLOAT_EQ(GetFrameStep(0), 0.001f);
}

TEST(SyncCycleBuffer, PushCountAndQuietRows) {
    CSyncCycleBuffer b;
    b.Reset();
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(b.CountWithin(r, 4.0f, 10.0f), 0);
        EXPECT_GT(b.TimeSince(r, 10.0f), 15.0f);
    }
    b.Push(9, 5.0f); // above 4: row 4
    EXPECT_FLOAT_EQ(b.TimeSince(4, 6.0f), 1.0f);
    for (int i = 0; i < 25; ++i) // more than the 20 slots: the ring wraps
        b.Push(1, 7.0f + 0.1f * i);
    EXPECT_EQ(b.CountWithin(1, 100.0f, 10.0f), 20);
    EXPECT_EQ(b.CountWithin(1, 0.55f, 9.5f), 5); // stops at the first older entry
}

// Frames whose lengths in refresh periods are given, one every 20 ms of simulation time.
int RunFrames(CSyncCycleBuffer& b, int cycles, float& now, const std::vector<int>& rows,
              float turnRate = 0.0f) {
    for (int row : rows) {
        now += 0.02f;
        b.Push(row, now);
        b.ChooseCycles(cycles, now, turnRate);
    }
    return cycles;
}

TEST(SyncCycleBuffer, ChoosesCyclesUpQuicklyAndDownAfterQuietRows) {
    CSyncCycleBuffer b;
    b.Reset();
    float now = 1.0f;
    // Two frames of 4 periods within 4 s are enough to go to 4 at once.
    EXPECT_EQ(RunFrames(b, 0, now, {4}), 0);
    EXPECT_EQ(RunFrames(b, 0, now, {4}), 4);

    b.Reset();
    now = 1.0f;
    // Rows 2 to 4 add up: row 2 needs four frames of 2 or more periods.
    EXPECT_EQ(RunFrames(b, 0, now, {3, 2, 2}), 0);
    EXPECT_EQ(RunFrames(b, 0, now, {2}), 2);
    EXPECT_FLOAT_EQ(b.lastSwitch, now);

    // Going down waits for quiet rows (15 s without such frames) and a still camera.
    int cycles = 2;
    now += 16.0f;
    EXPECT_EQ(RunFrames(b, cycles, now, {1}, 0.5f), 2); // the camera turns: no change
    EXPECT_EQ(RunFrames(b, cycles, now, {1}), 1);       // rows 2 to 4 quiet, row 1 not
    now += 16.0f;
    EXPECT_EQ(RunFrames(b, 1, now, {0}), 0);
}

// A display whose raster runs with the fake clock; with `stuck` it never leaves one line.
class FakeDisplay : public DisplaySync {
  public:
    explicit FakeDisplay(platform::FakeClock& c) : clock(c) {}
    platform::UINT RefreshRate() override { return static_cast<platform::UINT>(rate); }
    platform::UINT DisplayHeight() override { return static_cast<platform::UINT>(height); }
    bool CanReadScanLine() override { return scanLine; }
    bool GetRasterStatus(platform::D3DRASTER_STATUS* s) override {
        ++polls;
        if (!scanLine) return false;
        const double period = 1.0 / (rate ? rate : 60);
        const double phase = std::fmod(clock.Seconds(), period) / period;
        const int lines = height + 45; // 45 lines of vertical blank
        const int line = stuck >= 0 ? stuck : static_cast<int>(phase * lines);
        s->InVBlank = line >= height;
        s->ScanLine = s->InVBlank ? 0 : static_cast<platform::UINT>(line);
        return true;
    }
    platform::FakeClock& clock;
    int rate = 60, height = 1080, stuck = -1;
    bool scanLine = true;
    long polls = 0;
};

struct FakeSink : FrameSink {
    void RenderFrame() override { log.push_back('R'); }
    void Present() override { log.push_back('P'); }
    std::string log;
};

using PacingTest = FakeClockTest;

TEST_F(PacingTest, SetUpClampsTheRateAndChoosesTheMinimumFrameTime) {
    FakeDisplay d(clock);
    struct Case {
        int rate;
        bool scanLine;
        float maxFps;
        int vsyncAfter;
        int rateAfter;
        float minFrame;
        bool drawingOff;
    };
    const Case cases[] = {
        {0, true, 60.0f, 1, 50, 1.0f / 60.0f, false},      // rate 0 counts as 50 Hz
        {5000, true, 60.0f, 1, 1000, 1.0f / 60.0f, false}, // and above 1000 as 1000
        {100, true, 50.0f, 1, 100, 0.014f, false},         // half the refresh rate: 0.7 / MAX_FPS
        {100, true, 33.5f, 1, 100, 0.7f / 33.5f, false},   // within 0.6 of a third
        {100, true, 45.0f, 1, 100, 1.0f / 45.0f, false},
        {100, false, 50.0f, 0, 100, 0.02f, false},      // no scan line: V-Sync off
        {60, true, 372.6f, 1, 60, 1.0f / 372.6f, true}, // drawing switched off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        d.rate = c.rate;
        d.scanLine = c.scanLine;
        int vsync = 1;
        bool menu = true;
        PacingState st;
        st.syncCycles = 3;
        st.framePending = 1;
        SetupPacing(st, d, {&vsync, c.maxFps, &menu});
        EXPECT_EQ(vsync, c.vsyncAfter);
        EXPECT_EQ(menu, c.scanLine);
        EXPECT_EQ(st.refreshRate, c.rateAfter);
        EXPECT_FLOAT_EQ(st.refreshPeriod, 1.0f / c.rateAfter);
        EXPECT_NEAR(st.minFrameTime, c.minFrame, 1e-6f);
        EXPECT_EQ(st.drawingOff, c.drawingOff);
        EXPECT_EQ(st.syncCycles, 0);
        EXPECT_EQ(st.framePending, 0);
    }
}

TEST_F(PacingTest, WindowShowsEachFrameOneFrameLate) {
    FakeDisplay d(clock);
    FakeSink sink;
    PacingState st;
    int vsync = 1;
    SetupPacing(st, d, {&vsync, 60.0f, nullptr});
    PacingFrame f;
    f.vsync = true;
    f.viewBottom = 700;
    f.simTime = 1.0f;
    PaceFrame(st, f, d, sink);
    EXPECT_EQ(sink.log, "R"); // rendered, nothing presented yet
    PaceFrame(st, f, d, sink);
    EXPECT_EQ(sink.log, "RPR");
    EXPECT_EQ(st.framePending, 1);
}

TEST_F(PacingTest, FullScreenSleepsToTheMinimumFrameTimeThenPresents) {
    FakeDisplay d(clock);
    FakeSink sink;
    PacingState st;
    int vsync = 0;
    SetupPacing(st, d, {&vsync, 50.0f, nullptr});
    PacingFrame f;
    f.fullScreen = true;
    const double start = clock.Seconds();
    PaceFrame(st, f, d, sink);
    EXPECT_EQ(sink.log, "RP");
    EXPECT_NEAR(clock.Seconds() - start, 0.02, 0.0011);
}

TEST_F(PacingTest, RasterPollsGiveUpOnAViewPartlyOffScreen) {
    FakeDisplay d(clock);
    FakeSink sink;
    PacingState st;
    int vsync = 1;
    SetupPacing(st, d, {&vsync, 1000.0f, nullptr});
    d.stuck = 200; // the line never reaches the view's bottom
    for (bool full : {false, true}) {
        PacingFrame f;
        f.fullScreen = full;
        f.vsync = true;
        f.viewBottom = 5000;
        f.simTime = 1.0f;
        const double start = clock.Seconds();
        PaceFrame(st, f, d, sink);
        // Each poll ends after about two refresh periods.
        EXPECT_LT(clock.Seconds() - start, 5.0 / 60.0) << full;
    }
}

TEST_F(PacingTest, VSyncHoldsAFrameForTheChosenCycles) {
    FakeDisplay d(clock);
    FakeSink sink;
    PacingState st;
    int vsync = 1;
    SetupPacing(st, d, {&vsync, 1000.0f, nullptr});
    st.syncCycles = 2;
    SyncCycles.lastSwitch = 1.0f; // no switch back down for now
    PacingFrame f;
    f.fullScreen = true;
    f.vsync = true;
    f.viewBottom = 1079;
    f.simTime = 1.0f;
    FrameStopwatch.Start();
    const double start = clock.Seconds();
    PaceFrame(st, f, d, sink);
    // At least 2.1 refresh periods, at most that plus the two raster waits.
    EXPECT_GE(clock.Seconds() - start, 2.1 / 60.0 - 1e-4);
    EXPECT_LT(clock.Seconds() - start, 2.1 / 60.0 + 2.0 / 60.0 + 1e-3);
}

} // namespace
