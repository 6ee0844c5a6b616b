#pragma once
// A ground surface as the flight uses it: a skid on its strut and a point of the airframe pressed into it,
// landing, sliding and held, at the speeds of a landing and of a crash. Every force the contact gives
// must be a number: a value that is not ends the run.
#include <cmath>

#include "flight/Contact.h"

namespace fuzzsupport {

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline void PressInto(const GroundSurface& surface, bool panorama) {
    static const float speeds[] = {0, 0.02f, 0.5f, 5, 40};
    static const float depths[] = {-0.0005f, -0.02f, -0.3f};
    for (float speed : speeds)
        for (float depth : depths) {
            SimBody body;
            SimBodyPoint strut, skid, nose;
            strut.model = {0.1f, -0.12f, 0.15f};
            strut.reference = 3000;
            skid.model = {0.13f, -0.3f, 0.18f};
            skid.special = 32 | 31;
            skid.reference = 0;
            nose.model = {0, -0.05f, 0.45f};
            nose.reference = 3001;
            body.points = {strut, skid, nose};
            body.position = {0, 0.3f, 0};
            for (SimBodyPoint& p : body.points)
                p.world = p.sweepStart = simv::Add(p.model, body.position);
            ContactSlot slots[CONTACT_SLOTS];
            int code = -1;
            AddContactSlot(1, body.points[1], {0, 1, 0}, depth, &surface, slots, code);
            AddContactSlot(2, body.points[2], {0, 1, 0}, depth, &surface, slots, code);
            code = 1;
            ContactParams params;
            params.MASSE = 5;
            params.panorama = panorama;
            params.DeriveFriction();
            // Sliding first; slow enough, the next sub-steps hold the points at their anchors.
            for (int step = 0; step < 3; ++step) {
                ContactInputs in{
                    {speed, -speed / 4, speed}, 0.5f, 0.2f, 0.1f, 0, 1.0f, 100.0f, 0.002f, true, false};
                Vector3 force{0, 0, 0}, moment{0, 0, 0};
                ContactResponse(body, slots, code, params, in, force, moment);
                if (!Finite(force) || !Finite(moment)) __builtin_trap();
                for (const SimBodyPoint& p : body.points)
                    if (!Finite(p.model) || !Finite(p.world)) __builtin_trap();
                for (ContactSlot& s : slots)
                    s.processed = false;
            }
        }
}

} // namespace fuzzsupport
