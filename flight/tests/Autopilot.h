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

// A test pilot for the aeroplane: take-off from the runway, a right-hand circuit at constant height
// and a landing back on the runway. Waypoints are steered by bank angle, height and speed by pitch
// and throttle. Controls: 6 aileron (+ rolls right), 7 elevator (+ nose up), 8 rudder (+ yaws right),
// 9 throttle (-1 full, +1 idle).
struct PlaneAutopilot {
    enum Phase { Roll, Climb, Circuit, Approach, Flare, Rollout };
    Phase phase = Roll;
    Vector3 start{0, 0, 0}, runway{0, 0, 1}, right{1, 0, 0};
    Vector3 waypoints[4];
    int next = 0;
    float cruise = 25;           // m above the start
    float speed = 15;            // m/s in the circuit
    float approachSpeed = 12.5f; // m/s on the final approach
    float pitchTrim = 0, speedTrim = 0;
    float touchdownDistance = 60; // m along the runway from the start
    bool rolloutOnLine = false;   // after touch-down the rudder also steers back onto the centre line

    static float Clip(float v, float lo = -1, float hi = 1) { return std::max(lo, std::min(hi, v)); }
    static Vector3 Flat(const Vector3& v) { return simv::Normalize(Vector3{v.x, 0, v.z}); }

    void Begin(const Sim& s) {
        const Basis& b = s.model.attitude;
        start = s.model.position;
        runway = Flat(b.axis[2]);
        right = Scale(-1, Flat(b.axis[0]));
        auto at = [&](float along, float side) {
            return simv::Add(start, simv::Add(simv::Scale(along, runway), simv::Scale(side, right)));
        };
        waypoints[0] = at(200, 0);
        waypoints[1] = at(250, 120);
        waypoints[2] = at(-150, 120);
        waypoints[3] = at(-200, 0);
    }
    static Vector3 Scale(float k, const Vector3& v) { return simv::Scale(k, v); }

    // The bank wanted to head for `target`, from the horizontal angle to it.
    float BankToward(const Sim& s, const Vector3& target, float limit) const {
        const Basis& b = s.model.attitude;
        Vector3 d = Flat(simv::Sub(target, s.model.position));
        Vector3 fwd = Flat(b.axis[2]), rgt = Scale(-1, Flat(b.axis[0]));
        float err = std::atan2(simv::Dot(d, rgt), simv::Dot(d, fwd));
        return Clip(1.2f * err, -limit, limit);
    }
    float Along(const Sim& s) const { return simv::Dot(simv::Sub(s.model.position, start), runway); }

    void Fly(const Sim& s, FunctionValues& fv) {
        const float dt = s.fs.dt;
        const Basis& b = s.model.attitude;
        const Vector3& p = s.model.position;
        for (int i = 6; i <= 10; ++i)
            fv.assigned[i] = true;
        const float pitch = std::asin(Clip(b.axis[2].y)), bank = std::asin(Clip(b.axis[0].y));
        const float v = s.fs.bodyVelocity.z, height = p.y - start.y;
        const bool ground = s.fs.contactCode >= 0;
        float wantBank = 0, wantPitch = 0, throttle = 0;
        Vector3 track = simv::Add(start, Scale(1000, runway)); // what the nose points at
        switch (phase) {
        case Roll:
            throttle = 1;
            wantPitch = v > 11 ? 0.15f : 0.0f;
            if (height > 2) phase = Climb;
            break;
        case Climb:
            throttle = 1;
            wantPitch = 0.18f;
            wantBank = BankToward(s, track, 0.1f);
            if (height > cruise - 5) phase = Circuit;
            break;
        case Circuit: {
            const Vector3& w = waypoints[next];
            track = w;
            wantBank = BankToward(s, w, 0.45f);
            Vector3 d = simv::Sub(w, p);
            if (d.x * d.x + d.z * d.z < 30 * 30) {
                ++next;
                if (next == 4) phase = Approach;
            }
            wantPitch =
                Clip(0.04f * (cruise - height) - 0.08f * s.fs.worldVelocity.y, -0.2f, 0.25f) + pitchTrim;
            speedTrim = Clip(speedTrim + (speed - v) * dt * 0.05f, -0.5f, 0.8f);
            throttle = Clip(0.35f + speedTrim + 0.1f * (speed - v), 0, 1);
            pitchTrim = Clip(pitchTrim + (cruise - height) * dt * 0.002f, -0.1f, 0.1f);
            break;
        }
        case Approach: {
            // A straight glide to the touchdown point.
            Vector3 touch = simv::Add(start, Scale(touchdownDistance, runway));
            float toGo = simv::Dot(simv::Sub(touch, p), runway);
            float glide = std::max(0.0f, toGo) * 0.08f + 0.5f;
            track = simv::Add(touch, Scale(100, runway));
            wantBank = BankToward(
                s, simv::Add(simv::Sub(touch, Scale(std::max(toGo - 40, 0.0f), runway)), Scale(0, right)),
                0.3f);
            wantPitch = Clip(0.05f * (glide - height) - 0.08f * (s.fs.worldVelocity.y + 1.0f), -0.2f, 0.2f) +
                        pitchTrim;
            throttle = Clip(0.25f + 0.1f * (approachSpeed - v), 0, 1);
            if (height < 1.2f) phase = Flare;
            break;
        }
        case Flare:
            throttle = 0;
            wantPitch = 0.08f;
            wantBank = 0;
            if (ground) phase = Rollout;
            break;
        case Rollout:
            // A little power keeps the rudder in the propeller's wash while the model slows down.
            throttle = 0;
            wantPitch = 0;
            break;
        }
        fv.value[6] = Clip(2.5f * (wantBank - bank) + 0.25f * s.fs.roll.rate);
        fv.value[7] = ground && phase != Roll ? 0 : Clip(3.0f * (wantPitch - pitch) - 0.4f * s.fs.pitch.rate);
        if (phase == Roll && v < 11) fv.value[7] = 0;
        // Rudder: on the ground it holds the runway heading, in the air it damps the yaw.
        if (ground) {
            Vector3 fwd = Flat(b.axis[2]);
            float err = std::atan2(simv::Dot(runway, Scale(-1, Flat(b.axis[0]))), simv::Dot(runway, fwd));
            const bool keepLine = phase == Roll || (phase == Rollout && rolloutOnLine);
            float lateral = keepLine ? simv::Dot(simv::Sub(start, p), right) : 0.0f;
            fv.value[8] = Clip(3.0f * err + 0.1f * lateral - 0.5f * s.fs.yaw.rate);
        } else
            fv.value[8] = Clip(-0.3f * s.fs.bodyVelocity.x); // against the slip (x is left)
        fv.value[9] = 1 - 2 * throttle;
        fv.value[10] = 0;
    }
};
