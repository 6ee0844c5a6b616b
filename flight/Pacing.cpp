/*
 * Works out how long each visual frame lasts and when it is shown. SetupPacing reads the display's
 * abilities and the settings once per reset, and PaceFrame runs once per frame. PaceFrame first
 * sleeps up to the minimum frame time. With V-Sync it then keeps waiting until the frame has
 * lasted the chosen number of refresh periods, and polls the raster before presenting. Full-screen
 * mode renders and then presents. Window mode presents the frame rendered last time and then
 * renders the next one, keeping one frame pending. FrameStopwatch is restarted right before each
 * presentation, and SyncCycles gathers the measured period counts and chooses the next cycle
 * count.
 */
#include "flight/Pacing.h"

#include "flight/FrameTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Busy loops nap this long per round: precise enough for a raster line of a few lines, and a
// clock in a test advances with it.
constexpr double SPIN_NAP = 0.00005;

// True when fps lies within 0.6 of the rate divided by 1 to 4. For example, at 60 Hz an fps of 30
// matches 60/2, while 45 matches none of 60, 30, 20 or 15.
bool NearMultiple(float fps, float rate) {
    for (int d = 1; d <= 4; ++d)
        if (std::fabs(fps - rate / static_cast<float>(d)) <= 0.6f) return true;
    return false;
}

// Gives the angle in radians. A vector of near-zero length yields 0, and the clamp keeps rounding
// from pushing the cosine outside acos's domain.
float AngleBetween(const PacingVec& a, const PacingVec& b) {
    const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const float lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    if (la <= 1e-7f || lb <= 1e-7f) return 0.0f;
    const float c = std::clamp((a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb), -1.0f, 1.0f);
    return std::acos(c);
}

// The raster line, the vertical blank counting as display height + 1; -1 when unreadable.
int RasterLine(DisplaySync& display, int height) {
    platform::D3DRASTER_STATUS s;
    if (!display.GetRasterStatus(&s)) return -1;
    // Mapping the blank to height + 1 places it below every visible line, so "line <= bottom"
    // tests end during the blank.
    return s.InVBlank ? height + 1 : static_cast<int>(s.ScanLine);
}

// Polls while `keepWaiting(line)` holds, at most about two refresh periods (a view partly off
// the screen never reaches its bottom line).
template <typename Pred> void PollRaster(DisplaySync& display, const PacingState& st, Pred keepWaiting) {
    platform::Clock& clock = platform::CurrentClock();
    const double start = clock.Seconds();
    const double limit = 2.0 * st.refreshPeriod;
    for (;;) {
        const int line = RasterLine(display, st.displayHeight);
        if (line < 0 || !keepWaiting(line)) return;
        if (clock.Seconds() - start > limit) return;
        clock.Sleep(SPIN_NAP);
    }
}

// Sleeps the coarse part up to the minimum frame time; returns the frame's elapsed time, at most 0.1 s.
float WaitMinFrameTime(const PacingState& st) {
    float e = static_cast<float>(FrameStopwatch.Elapsed());
    if (e < st.minFrameTime) {
        // The remainder is truncated to whole milliseconds, so the coarse sleep stays short of the
        // target. For example, 16.7 ms minimum with 5 ms elapsed sleeps 11 ms.
        const int ms = static_cast<int>((st.minFrameTime - e) * 1000.0f);
        if (ms > 0) platform::CurrentClock().Sleep(ms * 0.001);
        e = static_cast<float>(FrameStopwatch.Elapsed());
    }
    // The cap keeps a long stall from counting as many refresh periods in the V-Sync loops.
    return std::min(e, 0.1f);
}

void Choose(PacingState& st, const PacingFrame& frame) {
    const float divisor = frame.stepsTimesDt > 0.0f ? frame.stepsTimesDt : 1.0f;
    // The camera's turn in this frame divided by the frame's simulated time gives a turn rate in
    // radians per second.
    const float turnRate = AngleBetween(frame.cameraDir, st.lastCameraDir) / divisor;
    SyncCycles.ChooseCycles(st.syncCycles, frame.simTime, turnRate);
    // Stored so that the next frame measures its turn against this direction.
    st.lastCameraDir = frame.cameraDir;
}

} // namespace

void SetupPacing(PacingState& st, DisplaySync& display, PacingSettings settings) {
    // Without a readable scan line, V-Sync is forced off and its menu item disabled.
    if (!display.CanReadScanLine()) {
        if (settings.vsync) *settings.vsync = 0;
        if (settings.vsyncMenuEnabled) *settings.vsyncMenuEnabled = false;
    } else if (settings.vsyncMenuEnabled) {
        *settings.vsyncMenuEnabled = true;
    }
    st.displayHeight = static_cast<int>(display.DisplayHeight());
    // The clamp keeps refreshPeriod between 1 ms and 20 ms.
    st.refreshRate = std::clamp(static_cast<int>(display.RefreshRate()), 50, 1000);
    st.refreshPeriod = 1.0f / static_cast<float>(st.refreshRate);
    st.syncCycles = 0;
    SyncCycles.Reset();

    const float fps = settings.maxFps;
    const bool vsync = settings.vsync && *settings.vsync;
    st.minFrameTime = fps > 0.0f ? 1.0f / fps : 0.0f;
    // With V-Sync and a frame rate near a whole divisor of the refresh rate, the sleep ends at 70%
    // of the frame so that the raster wait decides the frame's end. For example, at 60 fps the
    // sleep lasts 11.7 ms instead of 16.7 ms.
    if (vsync && fps > 0.0f && NearMultiple(fps, static_cast<float>(st.refreshRate)))
        st.minFrameTime = 0.7f / fps;
    st.drawingOff = std::fabs(fps - 372.6f) <= 0.0001f;

    FrameStopwatch.Start();
    st.framePending = 0;
}

void PaceFrame(PacingState& st, const PacingFrame& frame, DisplaySync& display, FrameSink& sink) {
    platform::Clock& clock = platform::CurrentClock();
    if (frame.fullScreen) {
        if (!st.drawingOff) sink.RenderFrame();
        const float e = WaitMinFrameTime(st);
        if (frame.vsync) {
            platform::CStopwatch local;
            bool first = true;
            for (;;) {
                // y is the frame's elapsed time in refresh periods, counting the part already
                // spent before this loop.
                const float y = (static_cast<float>(local.Elapsed()) + e) / st.refreshPeriod;
                // Only the first measurement of each frame is recorded, and none in the first 0.4
                // s of simulation.
                if (first && frame.simTime > 0.4f) SyncCycles.Push(static_cast<int>(y), frame.simTime);
                first = false;
                // With two cycles at 60 Hz, the loop waits until 2.1 periods, about 35 ms, have
                // passed.
                if (st.syncCycles == 0 || y >= static_cast<float>(st.syncCycles) + 0.1f) break;
                clock.Sleep(SPIN_NAP);
            }
            Choose(st, frame);
            // Presentation is held back until the raster is past 85% of the view's bottom line.
            const float mark = 0.85f * static_cast<float>(frame.viewBottom);
            PollRaster(display, st, [&](int line) { return static_cast<float>(line) <= mark; });
            PollRaster(display, st, [&](int line) { return static_cast<float>(line) < mark; });
        }
        // Restarting before Present makes the next frame's time count from this presentation.
        FrameStopwatch.Start();
        sink.Present();
        return;
    }

    const float e = WaitMinFrameTime(st);
    if (frame.vsync) {
        platform::CStopwatch local;
        bool first = true;
        for (;;) {
            PollRaster(display, st, [&](int line) { return line <= frame.viewBottom; });
            PollRaster(display, st,
                       [&](int line) { return line < frame.viewBottom && line < st.displayHeight; });
            const float y = (static_cast<float>(local.Elapsed()) + e) / st.refreshPeriod;
            // Window mode records y minus half a period, starts recording after 0.3 s, and lets
            // the loop end at 0.7 past the cycle count.
            if (first && frame.simTime > 0.3f) SyncCycles.Push(static_cast<int>(y - 0.5f), frame.simTime);
            first = false;
            if (st.syncCycles == 0 || y >= static_cast<float>(st.syncCycles) + 0.7f) break;
            clock.Sleep(SPIN_NAP);
        }
        Choose(st, frame);
    }
    FrameStopwatch.Start();
    // Nothing is pending on the first frame after SetupPacing, so that frame presents nothing.
    if (st.framePending) sink.Present();
    if (!st.drawingOff) sink.RenderFrame();
    st.framePending = 1;
}
