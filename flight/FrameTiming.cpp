/*
 * Measures the frame step from one clock and keeps a 20-slot ring of times for each row.
 * ChooseCycles reads these rings to raise the cycle count when higher rows were pushed often in
 * the last 4 s. It lowers the count when the higher rows stay quiet for 15 s while the turn rate
 * is small.
 */
#include "flight/FrameTiming.h"

#include "transmitter/Transmitter.h"

#include <algorithm>

CStopwatch FrameStopwatch;
CSyncCycleBuffer SyncCycles;

namespace {
double lastFrameTime = 0.0;
}

float GetFrameStep(int restart) {
    const double now = platform::CurrentClock().Seconds();
    if (restart) {
        lastFrameTime = now;
        return 0.0001f;
    }
    double dt = now - lastFrameTime;
    lastFrameTime = now;
    dt = std::min(dt, 0.15);
    return static_cast<float>(std::max(dt, 0.001));
}

void WaitSeconds(float s) {
    InterfaceWait(s);
    // Restarting the frame step afterwards keeps the wait from showing up as one long frame step.
    GetFrameStep(1);
}

void CSyncCycleBuffer::Reset() {
    for (int r = 0; r < ROWS; ++r) {
        index[r] = 0;
        for (int i = 0; i < SLOTS; ++i)
            times[r][i] = -1000.0f;
    }
    lastSwitch = -1000.0f;
}

void CSyncCycleBuffer::Push(int row, float time) {
    row = std::clamp(row, 0, ROWS - 1);
    // index always points at the newest slot, so it advances before the write.
    index[row] = index[row] == SLOTS - 1 ? 0 : index[row] + 1;
    times[row][index[row]] = time;
}

float CSyncCycleBuffer::TimeSince(int row, float now) const {
    row = std::clamp(row, 0, ROWS - 1);
    return now - times[row][index[row]];
}

int CSyncCycleBuffer::CountWithin(int row, float window, float now) const {
    row = std::clamp(row, 0, ROWS - 1);
    int count = 0;
    int i = index[row];
    while (count < SLOTS && now - times[row][i] < window) {
        ++count;
        i = i == 0 ? SLOTS - 1 : i - 1;
    }
    return count;
}

void CSyncCycleBuffer::ChooseCycles(int& cycles, float now, float turnRate) {
    if (cycles < 4) {
        int sum = 0;
        for (int r = 4; r > cycles; --r) {
            sum += CountWithin(r, 4.0f, now);
            // Counts accumulate from row 4 downward, against thresholds of 2 for row 4, 3 for row
            // 3, 4 for row 2 and 9 for row 1.
            if (sum >= static_cast<int>(9.0f / static_cast<float>(r))) {
                cycles = r;
                lastSwitch = now;
                return;
            }
        }
    }
    if (cycles >= 1 && std::abs(turnRate) < 0.032f &&
        now - lastSwitch > 6.0f / static_cast<float>(cycles + 1)) {
        auto quiet = [&](int row) { return TimeSince(row, now) > 15.0f; };
        // Once row 4 is quiet, cycles becomes the highest of rows 1 to 3 pushed within 15 s, or 0
        // if none was. lastSwitch is not updated on this path.
        if (quiet(1) && quiet(2) && quiet(3) && quiet(4))
            cycles = 0;
        else if (quiet(2) && quiet(3) && quiet(4))
            cycles = 1;
        else if (quiet(3) && quiet(4))
            cycles = 2;
        else if (quiet(4))
            cycles = 3;
    }
}
