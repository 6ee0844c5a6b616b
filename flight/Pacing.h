#pragma once
// Frame pacing: a frame-rate limit by sleeping, and with V-Sync a whole number of display refresh
// periods per frame counted on the raster position. Written against small interfaces so that the
// render view drives it and tests run it on fakes.
#include "flight/DisplaySync.h"
#include "platform/base/Clock.h"

// The render view's side of a visual frame.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void RenderFrame() = 0; // draws the frame without presenting it
    virtual void Present() = 0;
};

struct PacingVec {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Pacing values kept with the flight state.
struct PacingState {
    int syncCycles = 0; // refresh periods a frame is made to last; 0 = no raster wait
    float refreshPeriod = 0.02f;
    int refreshRate = 50;      // 50 .. 1000
    int displayHeight = 0;     // lines
    float minFrameTime = 0.0f; // s
    PacingVec lastCameraDir;
    int framePending = 0;    // window mode: a rendered frame waits for presentation
    bool drawingOff = false; // MAX_FPS 372.6 switches drawing off
};

struct PacingSettings {
    int* vsync = nullptr;             // the V-Sync setting; switched off when the scan line cannot be read
    float maxFps = 60.0f;             // MAX_FPS
    bool* vsyncMenuEnabled = nullptr; // optional: the V-Sync menu item's enabled state
};

// The pacing part of the simulation reset.
void SetupPacing(PacingState& state, DisplaySync& display, PacingSettings settings);

// One visual frame's pacing, presentation and (window) rendering.
struct PacingFrame {
    bool fullScreen = false; // Vollbild on and the simulation running
    bool vsync = false;
    float simTime = 0.0f;      // simulation time (s)
    PacingVec cameraDir;       // from the pilot view
    float stepsTimesDt = 1.0f; // n x sub-step dt, the divisor of the turn rate
    int viewBottom = 0;        // bottom of the drawing area in screen lines
};
// Times and sleeps on platform::CurrentClock().
void PaceFrame(PacingState& state, const PacingFrame& frame, DisplaySync& display, FrameSink& sink);
