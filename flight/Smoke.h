#pragma once
// Smoke trail: 70 puffs that drift, sink, slow down, grow and fade, drawn as three crossed quads.
#include <cstdint>

#include "geometry/SimVec.h"

constexpr int SMOKE_PUFFS = 70;

struct SmokePuff {
    float r = 0.9f, g = 0.9f, b = 0.9f;
    float intensity = 0;
    Vector3 position{0, 0, 0};
    Vector3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
    float su = 0, sv = 0, sw = 0, fu = 0, fv = 0, fw = 0, size = 1, grownSize = 0, growthRate = 0;
};

struct SmokeVertex {
    float x, y, z;
    std::uint32_t colour;
    float tu, tv;
};

struct SmokeTrail {
    bool on = false;
    float density = 0;
    SmokePuff puffs[SMOKE_PUFFS];
    Vector3 velocity[SMOKE_PUFFS] = {};
    SmokeVertex staging[SMOKE_PUFFS * 12] = {};

    void Reset();
    // What the mesh build sets once it created the smoke buffers: grey idle puffs and the
    // texture coordinates of every quad.
    void PrepareForMesh();
    // One visual frame: dt is the sub-step length; floor the ground height (minus grass height).
    void Update(float dt, float n, const Vector3& wind, float floor, const Vector3& cameraEngine);
};
