#pragma once
// Frame time of the simulation, the crash wait, and the history of refresh periods per frame.
#include "platform/base/Clock.h"

using platform::CStopwatch;

// Seconds since the previous call, limited to 0.001 .. 0.15; restart != 0 stores the time and gives 0.0001.
float GetFrameStep(int restart);
// Busy-waits more than s seconds (on the current clock), then restarts the frame step.
void WaitSeconds(float s);

extern CStopwatch FrameStopwatch;

class CSyncCycleBuffer {
  public:
    virtual ~CSyncCycleBuffer() = default;
    void Reset();
    void Push(int row, float time);
    float TimeSince(int row, float now) const;
    int CountWithin(int row, float window, float now) const;
    void ChooseCycles(int& cycles, float now, float turnRate);

    static constexpr int ROWS = 5, SLOTS = 20;
    int index[ROWS] = {};
    float times[ROWS][SLOTS] = {};
    float lastSwitch = -1000.0f;
};
extern CSyncCycleBuffer SyncCycles;
