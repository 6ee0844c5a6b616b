#pragma once
// A small PD autopilot for the tests: collective holds height, cyclic holds position through a
// desired tilt, the tail holds heading. Wrong signs anywhere in the model make it diverge.
#include <algorithm>
#include <cmath>

#include "flight/Sim.h"

struct TestAutopilot {
    Vector3 target{0, 1.5f, 10};
    float heading = 0;
    float iy = 0, ix = 0, iz = 0;
    float maxTilt = 0.3f; // radians of wanted tilt

    static float Clip(float v, float lo = -1, float hi = 1) { return std::max(lo, std::min(hi, v)); }

    void Fly(const Sim& s, FunctionValues& fv) {
        const float dt = s.fs.dt;
        const Basis& b = s.model.attitude;
        const Vector3& p = s.model.position;
        const Vector3& v = s.fs.worldVelocity;
        for (int i = 0; i < 4; ++i)
            fv.assigned[i] = true;
        float ey = target.y - p.y;
        iy = Clip(iy + ey * dt * 0.3f, -0.5f, 0.5f);
        fv.value[3] = Clip(-0.2f + iy + 0.4f * ey - 0.3f * v.y);

        float ex = target.x - p.x, ez = target.z - p.z;
        ix += ex * dt * 0.3f;
        iz += ez * dt * 0.3f;
        Vector3 acc{0.8f * ex - 1.2f * v.x + ix, 0, 0.8f * ez - 1.2f * v.z + iz};
        Vector3 fwd = simv::Normalize(Vector3{b.axis[2].x, 0, b.axis[2].z});
        Vector3 left = simv::Normalize(Vector3{b.axis[0].x, 0, b.axis[0].z});
        float noseDown = -std::asin(Clip(b.axis[2].y));
        float rollRight = std::asin(Clip(b.axis[0].y));
        float wantNoseDown = Clip(simv::Dot(acc, fwd) / 9.81f, -maxTilt, maxTilt);
        float wantRollRight = Clip(-simv::Dot(acc, left) / 9.81f, -maxTilt, maxTilt);
        fv.value[1] = Clip(1.5f * (wantNoseDown - noseDown));
        fv.value[2] = Clip(1.5f * (wantRollRight - rollRight));

        float eh = heading - ModelHeading(b);
        while (eh > 3.14159265f)
            eh -= 6.2831853f;
        while (eh < -3.14159265f)
            eh += 6.2831853f;
        fv.value[0] = Clip(0.5f * eh);
    }
};
