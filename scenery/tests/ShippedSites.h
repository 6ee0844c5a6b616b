#pragma once
// The shipped panoramas' sites: where each was taken, in the 3D world's axes (x the engine's negated).
#include "geometry/Trans.h"

struct ShippedSite {
    const char* name;
    Vector3 at;
};
inline constexpr ShippedSite kFlugplatz{"Modellflugplatz", {0, 0, 0}};
inline constexpr ShippedSite kHelipad{"Am Helipad", {12, 0, -26.5f}};
