#include "flight/Attitude.h"

#include "geometry/Angles.h"

#include <cmath>

using namespace simv;

void AxisInit(AxisState& axis, float inertia) {
    axis.inertia = inertia;
    axis.accel = 0;
    axis.rate = 0;
    axis.angleStep = 0;
}

float AxisAcceleration(const AxisState& a, float h) {
    // Within what a sub-step carries the moment turns the inertia as it is. A damper or spring too stiff
    // for the sub-step on a light axis would swing it up further every sub-step: its motion is faster than
    // the step resolves, and the axis then turns as though the inertia were what keeps it stable (twice
    // h D + h^2 K). Slopes that are not numbers count as none.
    float d = a.damping > 0 ? a.damping : 0.0f;
    float k = a.stiffness > 0 ? a.stiffness : 0.0f;
    if (!std::isfinite(d)) d = 0;
    if (!std::isfinite(k)) k = 0;
    return a.moment / std::fmax(a.inertia, 0.6f * h * d + 0.3f * h * h * k);
}

void AxisStepEuler(AxisState& a, float h) {
    a.prevAccel = a.accel;
    a.prevRate = a.rate;
    a.accel = AxisAcceleration(a, h);
    a.rate += a.accel * h;
    a.angleStep = a.rate * h;
}

void AxisStepTrapezoid(AxisState& a, float h) {
    a.prevAccel = a.accel;
    a.prevRate = a.rate;
    a.accel = AxisAcceleration(a, 2 * h); // over the whole sub-step
    a.rate += (a.accel + a.prevAccel) * h;
    a.angleStep = (a.rate + a.prevRate) * h;
}

void RotateBasis(float yawStep, float pitchStep, float rollStep, Basis& att) {
    Vector3 w = V(pitchStep, yawStep, rollStep);
    float d = Length(w);
    if (!(d >= 1e-7f)) return;
    Vector3 u = Scale(1.0f / d, w);
    Vector3 e1;
    if (std::fabs(u.x) > 1e-7f)
        e1 = V(u.y, -u.x, 0);
    else if (std::fabs(u.y) > 1e-7f)
        e1 = V(0, u.z, -u.y);
    else
        e1 = V(-u.z, 0, u.x);
    e1 = Normalize(e1);
    Vector3 e2 = Cross(u, e1);
    Basis f{{ToWorld(e1, att), ToWorld(e2, att), ToWorld(u, att)}};
    float c = std::cos(d), s = std::sin(d);
    Vector3 out[3];
    for (int i = 0; i < 3; ++i) {
        Vector3 p = ToBody(att.axis[i], f);
        Vector3 q = V(p.x * c + p.y * s, p.y * c - p.x * s, p.z);
        out[i] = Normalize(ToWorld(q, f));
    }
    for (int i = 0; i < 3; ++i)
        att.axis[i] = out[i];
}

void HoldTowardStart(const Vector3& axis, const Vector3& start, Vector3& pos) {
    float den = axis.x * axis.x + axis.z * axis.z;
    if (den < 1e-12f) return; // axis vertical: no horizontal direction to move along
    float k = 0.2f * ((start.x - pos.x) * axis.x + (start.z - pos.z) * axis.z) / den;
    pos.x += k * axis.x;
    pos.z += k * axis.z;
}

float AxisHeading(const Basis& b) {
    const Vector3& x = b.axis[0];
    if (std::fabs(x.x) < 0.0001f) return 0;
    if (x.x > 0.0001f) return std::atan(x.z / x.x) + 1.5707963f;
    return 4.712389f - std::atan(-x.z / x.x);
}

float ModelHeading(const Basis& b) {
    float h = std::atan2(b.axis[2].z, b.axis[2].x) + 1.5707963f;
    if (h < 0) h += 6.2831853f;
    return h;
}

int DataLineHeading(const Basis& basis, bool panorama) {
    double degrees = ModelHeading(basis) * static_cast<double>(kDegPerRad);
    if (panorama) degrees -= 90;
    const long whole = std::lround(degrees);
    return static_cast<int>(((whole % 360) + 360) % 360);
}
