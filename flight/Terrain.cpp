/*
 * Describes the ground: flat at grass height within radius 70, and beyond it analytic hills,
 * sampled by rings of 40 sectors out to radius 630. Each ring-sector cell is split into two
 * triangle planes, stored in index order. SetTerrainParameters has to run before
 * BuildTerrainPlanes; until planes are built, TerrainHeight stays at grass height.
 * ContactClearance finds the ground face under a point, or else the default surface and the
 * terrain, and returns the clearance above it.
 */
#include "flight/Terrain.h"

#include <cmath>

using namespace simv;

TerrainSettings Terrain;
TerrainPlane TerrainPlanes[MAX_TERRAIN_PLANE];
const GroundFace* GroundFaceList = nullptr;
// Grass: gentle bumps, full friction, a stiff surface with a softer first 5 cm.
GroundSurface DefaultGroundSurface{
    {0.5f, 0.001f, 0.5f, 0.001f, 0.0f, 1.0f, 20000.0f, 80000.0f, 0.05f, 100.0f, 0, 0, 1.0f}};

namespace {
// The number of planes in use; 0 keeps TerrainHeight flat.
int builtPlanes = 0;
} // namespace

void SetTerrainParameters(float grassHeight, float hillAmplitude, float p1, float p2) {
    Terrain.grassHeight = grassHeight;
    Terrain.hillAmplitude = hillAmplitude;
    Terrain.p1 = p1;
    Terrain.p2 = p2;
    Terrain.flatRadius = 70;
    Terrain.flatRadiusSq = 4900;
    Terrain.sectorAngle = 0.15707963f;
    Terrain.sectors = 40;
    Terrain.rings = hillAmplitude >= 0.0001f ? 10 : 1;
    // With hills, 10 rings are each (630−70)/10 = 56 wide; without hills, one ring is 560 wide.
    // The 40 sectors cover a full turn.
    Terrain.ringWidth = (630 - Terrain.flatRadius) / Terrain.rings;
}

float TerrainHillHeight(float a, float b) {
    float r = std::sqrt(a * a + b * b);
    // This also catches a NaN radius, which then lies on grass.
    if (!(r > Terrain.flatRadius)) return Terrain.grassHeight;
    float rho = r - Terrain.flatRadius;
    float phi = std::atan2(b, a);
    float P1 = Terrain.p1 * 0.031415927f, P2 = Terrain.p2 * 0.031415927f;
    float U = 2 * phi + P2, Vv = U + kPi;
    float s1 = std::sin(0.85f * phi + P1);
    float s4 = std::sin(0.0025f * rho * (0.5f * std::cos(phi + P2) + 0.6f));
    float G = 5 * s1 * s1 * s4 * s4 * s4 * s4;
    float cv = std::cos(Vv);
    float K = 0.72f * cv * cv * std::sin(0.003f * rho) * std::sin(Vv);
    float c8 = std::cos(0.8f * phi + P1);
    float L = 0.54f * c8 * c8 * std::sin(0.009f * rho) * std::sin(U);
    float S = (K + L) * std::sin(0.011f * rho) + G +
              0.4f * (std::cos(0.004f * rho) - 1) * std::sin(phi + P1 + kPi) + 0.001f * rho;
    return Terrain.grassHeight + 0.5f * Terrain.hillAmplitude * S;
}

int BuildTerrainPlanes() {
    builtPlanes = 0;
    if (Terrain.rings < 1) return 0;
    int index = 0;
    for (int i = 0; i < Terrain.rings; ++i) {
        float d = Terrain.flatRadius + i * Terrain.ringWidth, d2 = d + Terrain.ringWidth;
        for (int j = 0; j < Terrain.sectors; ++j) {
            float t = j * Terrain.sectorAngle, t2 = t + Terrain.sectorAngle;
            auto corner = [](float r, float th) {
                float a = r * std::sin(th), b = r * std::cos(th);
                return V(a, TerrainHillHeight(a, b), b); // (a, height, b)
            };
            // A and C lie on the inner radius, and B and D on the outer one. The diagonal B–C
            // splits the cell.
            Vector3 A = corner(d, t), B = corner(d2, t), C = corner(d, t2), D = corner(d2, t2);
            auto store = [&](const Vector3& P, const Vector3& Q1, const Vector3& Q2) {
                if (index >= MAX_TERRAIN_PLANE) return;
                // n = normalised (Q1 - P) x (Q2 - P), in (a, h, b) components.
                Vector3 n = Normalize(Cross(Sub(Q1, P), Sub(Q2, P)));
                // Cross in (a, h, b) order: the height component is n.y.
                float nh = n.y;
                // A near-vertical face is kept from dividing by zero.
                if (std::fabs(nh) < 1e-6f) nh = 1e-6f;
                // The plane n·X = n·P is stored solved for the height: h = h0 − a·ka − b·kb.
                TerrainPlanes[index++] = TerrainPlane{Dot(n, P) / nh, n.x / nh, n.z / nh};
            };
            // The inner triangle gets the even index and the outer one the odd index, as
            // TerrainHeight's idx expects.
            store(A, C, B);
            store(D, C, B);
        }
    }
    builtPlanes = index;
    return index;
}

float TerrainHeight(float a, float b) {
    const TerrainSettings& T = Terrain;
    float r2 = a * a + b * b;
    if (T.hillAmplitude < 0.0001f || !(r2 > T.flatRadiusSq) || builtPlanes == 0) return T.grassHeight;
    float r = std::sqrt(r2);
    // Beyond the last ring no plane was built: use the outermost ring (clamped before the cast,
    // which a far-flung model would overflow).
    float ringAt = (r - T.flatRadius + 0.0001f) / T.ringWidth;
    int ring = ringAt < T.rings ? static_cast<int>(ringAt) : T.rings - 1;
    // atan2(a, b) matches corner's a = r·sin th and b = r·cos th.
    float th = std::atan2(a, b);
    if (th < 0) th += 2 * kPi;
    // For example, th = π gives about 19.99, which is sector 19.
    int sector = static_cast<int>((T.sectors * th - 0.0001f) * 0.15915494f);
    if (sector < 0) sector = 0;
    if (sector >= T.sectors) sector = T.sectors - 1;
    float boundary = LinearMap(sector * T.sectorAngle, (sector + 1) * T.sectorAngle, (ring + 1) * T.ringWidth,
                               ring * T.ringWidth, th);
    // Points beyond the B–C diagonal of the cell use the outer triangle.
    int tri = (r - T.flatRadius > boundary) ? 1 : 0;
    int idx = 2 * (ring * T.sectors + sector) + tri;
    if (idx < 0 || idx >= builtPlanes) return T.grassHeight;
    const TerrainPlane& p = TerrainPlanes[idx];
    return p.h0 - a * p.ka - b * p.kb;
}

void TerrainNormal(Vector3& out, float a, float b) {
    if (a * a + b * b < Terrain.flatRadiusSq) {
        out = V(0, 1, 0);
        return;
    }
    // Height differences over one unit on each axis give a normal proportional to (−slope a, 1,
    // −slope b).
    out = Normalize(V(-0.5f * (TerrainHeight(a + 0.5f, b) - TerrainHeight(a - 0.5f, b)), 0.5f,
                      -0.5f * (TerrainHeight(a, b + 0.5f) - TerrainHeight(a, b - 0.5f))));
}

float ContactClearance(const Vector3& w, int special, const GroundSurface*& surface,
                       const GroundFace*& last) {
    const float x = w.x, y = w.y, z = w.z;
    // Face bounds are stored for mirrored x, so x is tested against −x2 and −x0. The terrain is
    // likewise read at −x.
    auto holds = [&](const GroundFace* f) { return -f->x2 < x && x < -f->x0 && f->z0 < z && z < f->z2; };
    const GroundFace* face = nullptr;
    // The face found last time is tried first, since a contact point mostly stays over the same
    // face.
    if (last && holds(last))
        face = last;
    else
        for (const GroundFace* f = GroundFaceList; f; f = f->next)
            if (holds(f)) {
                face = f;
                break;
            }
    if (face) last = face;
    surface = face ? &face->surface : &DefaultGroundSurface;
    // Without bit 32 of special there are no bumps. Over a face the ground is at height zero.
    if ((special & 32) == 0) return face ? y - 0.005f : y - TerrainHeight(-x, z) - 0.005f;
    const float* f = surface->s;
    float xs = f[2] * x, zs = f[2] * z;
    float bump = std::cos(6 * std::cos(0.12f * zs + 0.32f * xs) * std::sin(0.3f * zs + 0.5f * xs)) *
                     std::sin(7 * std::sin(0.6f * xs - 0.4f * zs) * std::cos(0.2f * xs - 0.6f * zs)) * f[3] +
                 std::sin(5.3f * f[0] * x) * std::cos(5.5f * f[0] * z) * f[1];
    // The ground dips by 0.0045 in alternating rings around the origin.
    if (std::sin(std::sqrt(xs * xs + zs * zs)) > 0) bump -= 0.0045f;
    // Large bumps are halved.
    if (std::fabs(bump) > 0.015f) bump *= 0.5f;
    if (!face) bump -= TerrainHeight(-x, z);
    return bump + y - 0.005f;
}
