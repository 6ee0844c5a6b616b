// The shipped helicopter's set-up on the headless harness.
#include <gtest/gtest.h>

#include <cmath>

#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"

namespace {

// Hovers with the autopilot on collective and cyclic and the tail stick centred, and returns the
// yaw rate's RMS over `seconds` after the hover settled; `theta` gets the collective (degrees).
float HoverYawRateRms(const HelParams& p, float seconds, float frameTime, float* theta = nullptr) {
    Harness h(frameTime);
    h.sim.hel.p = p;
    TestAutopilot ap;
    h.services.pilot = [&](FunctionValues& fv) {
        ap.Fly(h.sim, fv);
        fv.value[0] = 0;
    };
    h.Start();
    ap.heading = ModelHeading(h.sim.model.attitude);
    ap.target = h.sim.model.position;
    ap.target.y = 1.5f;
    h.Run(4);
    double sum = 0, time = 0;
    h.Run(seconds, [&] {
        sum += h.sim.fs.yaw.rate * h.sim.fs.yaw.rate * h.sim.fs.dt;
        time += h.sim.fs.dt;
    });
    if (theta) *theta = h.sim.hel.s.theta;
    EXPECT_EQ(0, h.restarts());
    return time > 0 ? static_cast<float>(std::sqrt(sum / time)) : 1e9f;
}

} // namespace

TEST(ShippedHelicopter, HoversWithACalmTail) {
    HelParams p;
    ASSERT_TRUE(LoadShippedHelicopter(p));
    for (float frame : {0.01f, 0.02f, 0.04f})
        EXPECT_LT(HoverYawRateRms(p, 4, frame), 0.05f) << frame;
    // The figure the parameter file's notes give.
    float theta = 0;
    HoverYawRateRms(p, 1, 0.02f, &theta);
    EXPECT_NEAR(4.75f, theta, 0.25f);
    // A plain rate gyro at full gain, as shipped before, swings the tail.
    p.KREISELTYP = 0;
    p.KREISEL = 1;
    EXPECT_GT(HoverYawRateRms(p, 4, 0.04f), 0.2f);
}
