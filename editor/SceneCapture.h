#pragma once
// The scene build as the optimiser's capture: a full build with the given view flags, each drawn
// triangle recorded (at most kMaxCaptureTriangles), on the user-interface thread.
#include <vector>

#include "modeldata/Optimizer.h"

class EditorCapture : public OptimizerCapture {
  public:
    bool Capture(ModelRecord& m, int viewFlags, std::vector<CaptureTriangle>& out) override;
};
