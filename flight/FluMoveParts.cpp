/*
 * Turns each control surface of the model to the pilot's deflection. The degree inputs become
 * radians, and a code in the hinge point's special bits picks the control or mix that drives the
 * surface. The surface's frame is then oriented about its stored hinge axes, with frame 0 passed
 * as the reference. Surfaces not in use are skipped, as are those whose hinge index lies outside
 * the point list or whose frame slot lies outside the frame list.
 */
#include "flight/FluMoveParts.h"

#include <algorithm>
#include <cmath>

#include "engine/DXFrame.h"
#include "engine/SimModel.h"

namespace {
constexpr float kDegToRad = 0.017453293f;

// Mixed surfaces (V-tail, flaperons) are bounded at 1.4 times the larger of their two throws.
float ClampMixed(float d, float a, float b) {
    const float limit = std::max(a, b) * 0.024434607f;
    return std::clamp(d, -limit, limit);
}
} // namespace

void FluMoveParts(SimModel& m, const ControlDeflections& c) {
    const float rudder = c.rudder * kDegToRad, elevator = c.elevator * kDegToRad;
    const float aileron = c.aileron * kDegToRad, flap = c.flap * kDegToRad;
    // The differential scales positive aileron only on code 5 surfaces and negative aileron only
    // on code 6 surfaces.
    const float aileronUp = aileron > 0 ? aileron * c.differential : aileron;
    const float aileronDown = aileron < 0 ? aileron * c.differential : aileron;
    const int pointCount = static_cast<int>(m.points.size());
    for (const SimRudder& r : m.rudders) {
        if (!r.inUse || r.hinge1 < 0 || r.hinge1 >= pointCount) continue;
        const SimPoint& hinge = m.points[r.hinge1];
        float d = 0;
        // Codes 3 and 4 choose the elevator sign by the side of z = 0 the hinge lies on. Unknown
        // codes leave the surface at 0.
        switch ((hinge.special & kRudderBits) >> 8) {
        case 1:
        case 2:
            d = -rudder;
            break;
        case 3:
            d = hinge.z >= 0 ? elevator : -elevator;
            break;
        case 4:
            d = hinge.z <= 0 ? elevator : -elevator;
            break;
        case 5:
            d = aileronUp;
            break;
        case 6:
            d = aileronDown;
            break;
        case 7:
            d = std::max(flap, 0.0f);
            break;
        case 8:
            d = -std::max(flap, 0.0f);
            break;
        case 9:
            // Example: maxRudder 20 and maxElevator 15 bound the mixed sum at 20 × 0.024434607 ≈
            // 0.489 rad.
            d = ClampMixed(-rudder - elevator, c.maxRudder, c.maxElevator);
            break;
        case 10:
            d = ClampMixed(elevator - rudder, c.maxRudder, c.maxElevator);
            break;
        case 11:
            d = ClampMixed(aileronUp + flap, c.maxFlap, c.maxAileron);
            break;
        case 12:
            d = ClampMixed(aileronDown - flap, c.maxFlap, c.maxAileron);
            break;
        default:
            break;
        }
        const int slot = hinge.frameSlot;
        // Slot 0 is the reference in every SetOrientation call, so it cannot be a surface's own
        // frame.
        if (slot <= 0 || slot >= static_cast<int>(m.frames.size()) || !m.frames[slot]) continue;
        // Hinge axis as direction; the normal swings towards the third axis by the deflection.
        const float cd = std::cos(d), sd = std::sin(d);
        const Vector3 up{cd * r.normal.x + sd * r.third.x, cd * r.normal.y + sd * r.third.y,
                         cd * r.normal.z + sd * r.third.z};
        m.frames[slot]->SetOrientation(m.frames[0], -r.axis.x, r.axis.y, r.axis.z, -up.x, up.y, up.z);
    }
}
