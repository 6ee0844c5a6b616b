#pragma once
// Device-free pieces of the mesh code: face triangulation, the group merge decision,
// ray/triangle intersection and the radial extremes of rotor geometry.
#include "engine/VecOps.h"

#include <cstdint>
#include <span>
#include <vector>

// Fan triangulation of a face list. cornersPerFace >= 3: every face has that many indices;
// below 3: each face is its corner count followed by that many indices. Appends the triangle
// indices to `out` and returns the triangle count, or -1 for a malformed list (a count below 3,
// a face running past the data, an index outside 0..65535).
int TriangulateFaces(int faceCount, int cornersPerFace, std::span<const int> faceData, std::vector<std::uint16_t>& out);

// What the merge compares of a group.
struct GroupMergeKey {
    int vertexFormat = 0;
    int kind = 0;
    const void* texture = nullptr;
    int anisotropy = 0;
    bool hasTriangleFlags = false;
    float r = 0, g = 0, b = 0, a = 1;
    float power = 0;
};

// True when group c may be absorbed into group t. `flagged` adds the triangle-flag test.
bool GroupsMergeable(const GroupMergeKey& t, const GroupMergeKey& c, bool flagged);

// Both faces count; a hit only in front of the origin (t > 0). Grazing an edge counts.
bool IntersectTriangle(const Vector3& origin, const Vector3& dir, const Vector3& a, const Vector3& b,
                       const Vector3& c, float* t, float* u = nullptr, float* v = nullptr);

// Outer: the largest r = sqrt(x^2 + y^2) above the current outer radius, with its z. Inner: among the
// points with 0.3 < r / outer < 0.7 and |outer z - z| / outer > 0.0275, the largest r above the
// current inner radius. Radii and heights are in/out.
void FindRadialExtremesOf(std::span<const Vector3> positions, float& outerRadius, float& outerZ, float& innerRadius,
                          float& innerZ);

// Rotor speed -> visibility factors of the blurred disc and the blades.
struct RotorVisibility {
    float disc = 0;
    float blade = 0;
};
RotorVisibility RotorVisibilityForSpeed(float speed, bool struckHelicopterRotor);
