/*
 * Moves each live smoke puff through one frame and stages its three crossed quads, twelve vertices
 * per puff, with a colour whose alpha fades with intensity and with how edge-on each quad faces
 * the camera. Reset silences every puff and vertex colour. Update never writes the texture
 * coordinates, so these come only from PrepareForMesh.
 */
#include "flight/Smoke.h"

#include <cmath>

#include "platform/base/Rand.h"

using namespace simv;

void SmokeTrail::Reset() {
    for (SmokePuff& p : puffs)
        p.intensity = 0;
    for (SmokeVertex& v : staging)
        v.colour = 0;
}

void SmokeTrail::PrepareForMesh() {
    static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (SmokePuff& p : puffs) {
        p.r = p.g = p.b = 0.9f;
        p.intensity = 0;
    }
    // The four corner coordinates repeat for all twelve vertices of each puff.
    for (int i = 0; i < SMOKE_PUFFS * 12; ++i) {
        staging[i].tu = uv[i % 4][0];
        staging[i].tv = uv[i % 4][1];
    }
}

namespace {
std::uint32_t Byte(float v) {
    // This also maps NaN and negative values to 0.
    if (!(v > 0)) return 0;
    return v >= 255 ? 255u : static_cast<std::uint32_t>(v);
}
} // namespace

void SmokeTrail::Update(float dt, float n, const Vector3& wind, float floor, const Vector3& cam) {
    for (int i = 0; i < SMOKE_PUFFS; ++i) {
        SmokePuff& p = puffs[i];
        // A puff whose intensity reaches 0 below writes alpha 0 one last time, so the puffs
        // skipped here stay invisible.
        if (!(p.intensity > 0.0001f)) continue;
        Vector3& vel = velocity[i];
        p.position = Add(p.position, Scale(dt, vel));
        // Faster puffs are carried further by the wind.
        p.position = Add(p.position, Scale(Length(vel) * 0.4f * dt, wind));
        if (p.position.y < floor) {
            p.position.y = floor;
            // On the floor the puff bounces up with at most 0.3 of its downward speed.
            vel.y *= -0.3f * platform::Rand() / 32767.0f;
        }
        // Drag is applied per frame: with n = 4 and dt = 0.005 the factor is 0.9998.
        vel = Scale(1 - 0.01f * std::ceil(n) * dt, vel);
        p.grownSize += 160 * dt * p.growthRate;
        float r = p.size > 1e-9f ? p.grownSize / p.size : 1.0f;
        p.size *= r;
        p.su *= r;
        p.sv *= r;
        p.sw *= 0.8f * r + 0.2f;
        // Intensity fades: 1 at dt 0.01 becomes 0.9.
        p.intensity -= (7 * p.intensity + 3) * dt;
        if (p.intensity < 0) p.intensity = 0;

        Vector3 c = V(-p.position.x, p.position.y, p.position.z);
        Vector3 U = Scale(p.su, p.u), Vv = Scale(p.sv, p.v), W = Scale(p.sw, p.w);
        Vector3 c1 = Add(c, Scale(p.fw, W)), c2 = Add(c, Scale(p.fu, U)), c3 = Add(c, Scale(p.fv, Vv));
        // These are three quads: in the u–v plane offset along w, in the v–w plane, and in the u–w
        // plane. Their normals are w, u and v, as listed in `normals`.
        Vector3 q[12] = {Sub(Add(c1, U), Vv), Add(Add(c1, U), Vv), Add(Sub(c1, U), Vv), Sub(Sub(c1, U), Vv),
                         Sub(Sub(c2, Vv), W), Sub(Add(c2, Vv), W), Add(Add(c2, Vv), W), Add(Sub(c2, Vv), W),
                         Add(Add(c3, U), W),  Sub(Add(c3, U), W),  Sub(Sub(c3, U), W),  Add(Sub(c3, U), W)};
        Vector3 e = Normalize(Sub(c, cam));
        const Vector3* normals[3] = {&p.w, &p.u, &p.v};
        std::uint32_t rgb = (Byte(255 * p.r) << 16) | (Byte(255 * p.g) << 8) | Byte(255 * p.b);
        for (int k = 0; k < 3; ++k) {
            std::uint32_t alpha =
                Byte(255 * std::sqrt(std::fabs(Dot(e, *normals[k]))) * p.intensity * density);
            for (int j = 0; j < 4; ++j) {
                SmokeVertex& sv = staging[i * 12 + k * 4 + j];
                sv.x = q[k * 4 + j].x;
                sv.y = q[k * 4 + j].y;
                sv.z = q[k * 4 + j].z;
                sv.colour = (alpha << 24) | rgb;
            }
        }
    }
}
