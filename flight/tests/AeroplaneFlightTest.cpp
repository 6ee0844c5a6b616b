// The aeroplane on the headless harness: the shipped parameters, a trainer body built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "flight/tests/Harness.h"

namespace {

struct PlaneFlight : Harness {
    PlaneFlight() {
        sim.model = MakeTrainerPlaneBody();
        sim.modelType = 1;
        EXPECT_TRUE(LoadShippedAeroplane(sim.flu.p));
        sim.startPlaces.clear();
        sim.startPlaces.push_back(StartPlace{0, Vector3{0, 0, 0}, 0});
        sim.sp.KAMERA_X = -20;
        sim.sp.KAMERA_Z = 0;
    }
};

} // namespace

TEST(Explore, HandsOff) {
    for (float thr : {0.0f, -0.5f, 0.6f}) {
        PlaneFlight f;
        f.sim.sp.STARTHOEHE = 60;
        f.sim.sp.V_START = 14;
        f.services.pilot = [&](FunctionValues& fv) {
            for (int i = 6; i <= 10; ++i)
                fv.assigned[i] = true;
            fv.value[9] = thr;
        };
        f.Start();
        for (int i = 0; i < 12; ++i) {
            f.Run(2.5f);
            const Basis& b = f.sim.model.attitude;
            std::printf("thr %.1f t=%.1f y=%.1f v=%.1f vy=%.1f X.y=%.2f Z.y=%.2f rates p%.2f r%.2f y%.2f restarts %d speed %.0f\n",
                        thr, f.sim.fs.simTime, f.sim.model.position.y, f.sim.fs.bodyVelocity.z,
                        f.sim.fs.worldVelocity.y, b.axis[0].y, b.axis[2].y, f.sim.fs.pitch.rate,
                        f.sim.fs.roll.rate, f.sim.fs.yaw.rate, f.sim.restarts, f.sim.flu.s.engines[0].speed);
        }
    }
}

TEST(Explore, Response) {
    for (int axis = 6; axis <= 9; ++axis) {
        PlaneFlight f;
        f.sim.sp.STARTHOEHE = 30;
        f.sim.sp.V_START = 15;
        f.services.pilot = [&](FunctionValues& fv) {
            for (int i = 6; i <= 10; ++i)
                fv.assigned[i] = true;
            fv.value[9] = 0;
            if (f.sim.fs.simTime > 1 && f.sim.fs.simTime < 1.5f) fv.value[axis] = axis == 9 ? -1 : 0.5f;
        };
        f.Start();
        for (int i = 0; i < 8; ++i) {
            f.Run(0.5f);
            const Basis& b = f.sim.model.attitude;
            std::printf("axis %d t=%.1f pos=(%.1f %.1f %.1f) v=%.1f vy=%.1f  X.y=%.2f Z.y=%.2f Z=(%.2f,%.2f) rates p%.2f r%.2f y%.2f restarts %d\n",
                        axis, f.sim.fs.simTime, f.sim.model.position.x, f.sim.model.position.y,
                        f.sim.model.position.z, f.sim.fs.bodyVelocity.z, f.sim.fs.worldVelocity.y, b.axis[0].y,
                        b.axis[2].y, b.axis[2].x, b.axis[2].z, f.sim.fs.pitch.rate, f.sim.fs.roll.rate,
                        f.sim.fs.yaw.rate, f.sim.restarts);
        }
    }
}
