/*
 * Device-free mesh helpers: fan triangulation into 16-bit indices, a tolerance test for merging
 * two material groups, a two-sided ray/triangle test, the radial extremes of rotor points and
 * rotor visibility by speed. Each function stands alone and shares no state.
 */
#include "engine/MeshLogic.h"

#include <algorithm>
#include <cmath>

using namespace eng;

int TriangulateFaces(int faceCount, int cornersPerFace, std::span<const int> faceData, std::vector<std::uint16_t>& out) {
    std::size_t pos = 0;
    int triangles = 0;
    const std::size_t start = out.size();
    // On any malformed face, everything appended by this call is removed, so `out` keeps only what
    // it held before.
    auto fail = [&] {
        out.resize(start);
        return -1;
    };
    for (int f = 0; f < faceCount; ++f) {
        int n = cornersPerFace;
        if (cornersPerFace < 3) {
            if (pos >= faceData.size()) return fail();
            n = faceData[pos++];
        }
        // The size difference is used instead of pos + n, so a large n cannot overflow past the
        // data.
        if (n < 3 || faceData.size() - pos < static_cast<std::size_t>(n)) return fail();
        for (int k = 0; k < n; ++k)
            if (faceData[pos + k] < 0 || faceData[pos + k] > 65535) return fail();
        // Fans from the first corner: a face 0,1,2,3 gives triangles (0,1,2) and (0,2,3).
        for (int k = 1; k + 1 < n; ++k) {
            out.push_back(static_cast<std::uint16_t>(faceData[pos]));
            out.push_back(static_cast<std::uint16_t>(faceData[pos + k]));
            out.push_back(static_cast<std::uint16_t>(faceData[pos + k + 1]));
            ++triangles;
        }
        pos += n;
    }
    return triangles;
}

bool GroupsMergeable(const GroupMergeKey& t, const GroupMergeKey& c, bool flagged) {
    if (t.vertexFormat != c.vertexFormat || t.kind != c.kind) return false;
    if (t.texture != c.texture) return false;
    // Anisotropy only matters when a texture is shared.
    if (t.texture && t.anisotropy != c.anisotropy) return false;
    if (flagged && t.hasTriangleFlags != c.hasTriangleFlags) return false;
    const float limit = 0.0075f;
    if (std::fabs(t.r - c.r) >= limit || std::fabs(t.g - c.g) >= limit || std::fabs(t.b - c.b) >= limit ||
        std::fabs(t.a - c.a) >= limit)
        return false;
    // Relative power difference; powers 10 and 12 give 2 / 11 ≈ 0.18, so they merge.
    float ratio = std::fabs(t.power - c.power) / ((t.power + c.power + 0.0001f) * 0.5f);
    return ratio < 0.2f;
}

bool IntersectTriangle(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                       const Vector3& c, float* tOut, float* uOut, float* vOut) {
    Vector3 e1 = b - a, e2 = c - a;
    Vector3 p = Cross(dir, e2);
    float det = Dot(e1, p);
    Vector3 s;
    // Flipping s and det makes both faces hit alike.
    if (det > 0) {
        s = origin - a;
    } else {
        s = a - origin;
        det = -det;
    }
    if (det < 0.0001f) return false;
    float u = Dot(s, p);
    // u and v stay scaled by det until a hit is certain, so only hits pay for the divisions.
    if (u < 0 || u > det) return false;
    Vector3 q = Cross(s, e1);
    float v = Dot(dir, q);
    if (v < 0 || u + v > det) return false;
    float t = Dot(e2, q) / det;
    // Written as !(t > 0) so a NaN distance is rejected too.
    if (!(t > 0)) return false;
    if (tOut) *tOut = t;
    if (uOut) *uOut = u / det;
    if (vOut) *vOut = v / det;
    return true;
}

void FindRadialExtremesOf(std::span<const Vector3> positions, float& outerRadius, float& outerZ, float& innerRadius,
                          float& innerZ) {
    for (const Vector3& p : positions) {
        float r = std::sqrt(p.x * p.x + p.y * p.y);
        if (r > outerRadius) {
            outerRadius = r;
            outerZ = p.z;
        }
    }
    // Without an outer radius, the ratio below would divide by zero.
    if (outerRadius <= 0.0001f) return;
    for (const Vector3& p : positions) {
        float r = std::sqrt(p.x * p.x + p.y * p.y);
        float rel = r / outerRadius;
        if (rel > 0.3f && rel < 0.7f && std::fabs(outerZ - p.z) / outerRadius > 0.0275f && r > innerRadius) {
            innerRadius = r;
            innerZ = p.z;
        }
    }
}

RotorVisibility RotorVisibilityForSpeed(float s, bool struckHelicopterRotor) {
    RotorVisibility v;
    // The disc fades in from 80 to 130; the blades fade out from 40 to 100, and at 70 they show
    // sqrt(0.5) ≈ 0.71.
    v.disc = std::clamp((s - 80.0f) * 0.02f, 0.0f, 1.0f);
    v.blade = std::sqrt(std::clamp(1.0f - (s - 40.0f) * 0.016666668f, 0.0f, 1.0f));
    if (struckHelicopterRotor) v.blade = 0;
    return v;
}
