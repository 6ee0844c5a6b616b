/*
 * Builds and animates the windsock. The sock is a chain of five 0.38 m segments hanging from a
 * pivot 4 m up, with a ring of eight vertices around each chain point. BuildWindIndicator commits
 * seven groups to WorldModel's windsock mesh with their faces and colours and leaves the sock
 * vertices at zero, then calls AnimateWindIndicator once. Each later call records a wind sample,
 * bends every segment by a delayed, damped speed, and re-uploads the outside, inside, white-band
 * and shadow vertices. The shared Windsock state carries the group indices, chain points and
 * histories between the calls.
 */
#include "scenery/Windsock.h"

#include "engine/DX.h"
#include "engine/DXMesh.h"
#include "engine/SimModel.h"
#include "flight/ParamTable.h"
#include "scenery/MeshParts.h"
#include "scenery/SceneryValues.h"

#include <cmath>

WindsockState Windsock;

namespace {
float GrassHeight() {
    return LimitedSlotNumber(SimParamTable[SimSlot::GRASHOEHE]);
}
float MeanWind() {
    return LimitedSlotNumber(SimParamTable[SimSlot::V_WIND]);
}
// Every entry point returns at once when the Windsack setting is off or the mesh was never
// created.
bool Active() {
    return Windsack && WorldModel && WorldModel->windsockMesh;
}

Vector3 Scaled(const Vector3& v, float len) {
    Vector3 out;
    VecSetLength(&out, &v, len);
    return out;
}

// The shadow of a frame point on the plane 0.01 m above the grass, along the sun.
MeshVertex Shadow(const MeshVertex& v) {
    const Vector3 d = SunDirection;
    // A |d.y| of 0.05 or less is replaced by 0.05, which bounds the shadow's reach under a low
    // sun.
    const float dy = std::fabs(d.y) > 0.05f ? d.y : 0.05f;
    // Example: with a point 4 m up, grass 0.2 m high and d.y = 0.7, s = (0.21 - 4) / 0.7 ≈ -5.41.
    // The point lands at y = 0.21, and x and z move by 5.41 times d.x and -d.z.
    const float s = (GrassHeight() + 0.01f - v.y) / dy;
    return MeshVertex{v.x - d.x * s, v.y + dy * s, v.z + d.z * s, 0, 1, 0, 0, 0};
}

void RingFaces(GroupData& g, int firstRing, int lastRing, bool inside, int base) {
    for (int r = firstRing; r < lastRing; ++r)
        for (int m = 0; m < 8; ++m) {
            // Vertex m of ring r has index 8r + m, and a band joins ring r to ring r + 1 with
            // four-vertex faces; base shifts the indices for a group whose vertices start at a
            // later ring.
            const int a = 8 * r + m, b = 8 * r + (m + 1) % 8, c = 8 * (r + 1) + (m + 1) % 8,
                      d = 8 * (r + 1) + m;
            if (!inside)
                g.Face({a - base, b - base, c - base, d - base});
            else
                g.Face({d - base, c - base, b - base, a - base});
        }
}
} // namespace

void BuildWindIndicator(float speed, float direction, const Vector3& position) {
    if (!Active()) return;
    WindsockState& s = Windsock;
    // Both histories restart from the given sample.
    s.speed.Init(speed, 0.025f);
    s.direction.Init(direction, 0.025f);
    s.pivot = {0, 4.0f, 0};
    s.position = position;
    CDXMesh* mesh = WorldModel->windsockMesh;
    // make sizes a group's vertex list, adds faces for every other band from firstBand on, and
    // commits the group; its vertices stay zero until AnimateWindIndicator uploads them.
    auto make = [&](int vertices, int firstBand, int lastBand, bool inside, int base, bool alternate) {
        GroupData g;
        g.vertices.resize(vertices, MeshVertex{});
        for (int r = firstBand; r < lastBand; ++r)
            if (!alternate || (r % 2) == (firstBand % 2)) RingFaces(g, r, r + 1, inside, base);
        return g.Commit(mesh);
    };
    // Red bands 0-1, 2-3, 4-5 over rings 0..5; white bands 1-2, 3-4 over rings 1..4 (uploaded from ring 1).
    s.groups[0] = make(48, 0, 5, false, 0, true);
    // Example: firstBand 1 with alternate picks bands 1 and 3, whose rings 1 to 4 make 32
    // vertices; base 8 makes ring 1 start at index 0.
    s.groups[1] = make(32, 1, 4, false, 8, true);
    // Groups 2 and 3 repeat groups 0 and 1 with reversed faces and darker colours for the inside
    // of the sock.
    s.groups[2] = make(48, 0, 5, true, 0, true);
    s.groups[3] = make(32, 1, 4, true, 8, true);
    const float colours[4][4] = {{1, 0, 0, 1}, {1, 1, 1, 1}, {0.9f, 0, 0, 1}, {0.85f, 0.85f, 0.85f, 1}};
    for (int k = 0; k < 4; ++k)
        mesh->SetGroupColor(s.groups[k], colours[k][0], colours[k][1], colours[k][2], colours[k][3]);
    // Pole: three quads around a thin triangle.
    GroupData pole, poleShadow;
    const float G = GrassHeight();
    // Three vertex pairs at 120-degree steps with radius 0.04 m, running from grass height G to G
    // + 4.14; pair i is bottom 2i and top 2i + 1.
    for (int i = 0; i < 3; ++i) {
        const float a = i * 2.0943951f;
        pole.Add(0.04f * std::sin(a), G, 0.04f * std::cos(a), std::sin(a), 0, std::cos(a), 0, 0);
        pole.Add(0.04f * std::sin(a), G + 4.14f, 0.04f * std::cos(a), std::sin(a), 0, std::cos(a), 0, 0);
    }
    // The pole's shadow is projected once, with the sun of this build; only the sock's shadow is
    // projected again while animating.
    for (const MeshVertex& v : pole.vertices)
        poleShadow.Add(Shadow(v));
    for (GroupData* g : {&pole, &poleShadow}) {
        g->Face({0, 2, 3, 1});
        g->Face({2, 4, 5, 3});
        g->Face({4, 0, 1, 5});
    }
    s.groups[4] = pole.Commit(mesh);
    mesh->SetGroupColor(s.groups[4], 0.4f, 0.4f, 0.4f, 1);
    GroupData sockShadow;
    sockShadow.vertices.resize(48, MeshVertex{});
    // The sock shadow takes bands 0 to 4 with outside winding; its 48 vertices are filled on each
    // animation step.
    RingFaces(sockShadow, 0, 5, false, 0);
    s.groups[5] = sockShadow.Commit(mesh);
    mesh->SetGroupColor(s.groups[5], 0, 0, 0, 0.3f);
    s.groups[6] = poleShadow.Commit(mesh);
    mesh->SetGroupColor(s.groups[6], 0, 0, 0, 0.3f);
    // The first shape uses this build's own speed and direction.
    AnimateWindIndicator(speed, direction, 0.01f);
}

void AnimateWindIndicator(float v, float w, float dt) {
    if (!Active()) return;
    WindsockState& st = Windsock;
    const float mean = MeanWind();
    // The difference from the mean wind is multiplied by five, floored at zero and scaled by 0.05.
    // With a mean of 5 m/s, a sample of 6 gives 0.5 and a sample of 3 gives 0.
    const float u = std::max(0.0f, (v - mean) * 5 + mean) * 0.05f;
    st.speed.Add(u, dt);
    st.direction.Add(w, dt);
    // D is the delay per segment, and it shrinks as the mean wind grows: a mean of 5 gives 0.4/6 +
    // 0.02 ≈ 0.087.
    const float D = 0.4f / (mean + 1) + 0.02f;
    float s[6], wd[6];
    s[0] = u, wd[0] = w;
    for (int k = 1; k <= 5; ++k) {
        // Segment k reads the histories at -k·D, so a gust reaches the tip later; dividing by 1 +
        // 0.1k also makes the tip respond less.
        s[k] = st.speed.ValueAgo(-k * D) / (0.1f * k + 1);
        wd[k] = st.direction.ValueAgo(-k * D);
    }
    Vector3 d[5], A[5], B[5];
    st.chain[0] = st.pivot;
    for (int i = 0; i < 5; ++i) {
        // b is the segment's pitch: the rest angle in calm air, shrinking toward 0 (level) as the
        // speed rises. For segment 0 at speed 0.5, exp(-2.5) ≈ 0.08 keeps about 8% of the rest
        // angle.
        const float b = st.rest[i] * std::exp(-5 * s[i] / (0.2f * i + 1));
        // Each segment points 0.38 m along heading wd, with x negated.
        d[i] = {0.38f * -std::sin(wd[i]) * std::cos(b), 0.38f * std::sin(b),
                0.38f * std::cos(wd[i]) * std::cos(b)};
        st.chain[i + 1] = {st.chain[i].x + d[i].x, st.chain[i].y + d[i].y, st.chain[i].z + d[i].z};
        const float r = 0.28f - 0.028f * i;
        // f flattens the ring vertically: 0.5 in calm air, approaching 1 (round) as the next
        // segment's speed grows.
        const float f = 1 - 0.5f * std::exp(-7 * s[i + 1 <= 5 ? i + 1 : 5]);
        // A is level and perpendicular to the segment, with half-width r; B is perpendicular to
        // both, in the segment's vertical plane, with length f·r.
        A[i] = Scaled({d[i].z, 0, -d[i].x}, r);
        B[i] = Scaled({d[i].x * d[i].y, -(d[i].x * d[i].x + d[i].z * d[i].z), d[i].y * d[i].z}, f * r);
    }
    MeshVertex outside[48], inside[48], shadow[48];
    for (int j = 0; j < 6; ++j) {
        Vector3 X, Y;
        if (j == 0) {
            // The mouth ring always hangs vertically with radius 0.28; its width axis is the first
            // segment crossed with the downward axis.
            X = {0, -0.28f, 0};
            Vector3 c{d[0].y * 0 - d[0].z * -0.28f, d[0].z * 0 - d[0].x * 0, d[0].x * -0.28f - d[0].y * 0};
            Y = Scaled(c, 0.28f);
        } else {
            X = B[j - 1];
            Y = A[j - 1];
        }
        Vector3 ux, uy;
        VecNormalize(&ux, &X);
        VecNormalize(&uy, &Y);
        // The recorded extents are twice each axis length, that is the ring's full height and
        // width.
        st.ringHeight[j] = 2 * std::sqrt(X.x * X.x + X.y * X.y + X.z * X.z);
        st.ringWidth[j] = 2 * std::sqrt(Y.x * Y.x + Y.y * Y.y + Y.z * Y.z);
        // Eight vertices at 45-degree steps lie on the ellipse spanned by X and Y, with normals
        // built from the unit axes.
        for (int m = 0; m < 8; ++m) {
            const float c = m * 0.78539816f, cc = std::cos(c), sc = std::sin(c);
            const Vector3& P = st.chain[j];
            MeshVertex& o = outside[8 * j + m];
            o = MeshVertex{P.x + cc * X.x + sc * Y.x,
                           P.y + cc * X.y + sc * Y.y,
                           P.z + cc * X.z + sc * Y.z,
                           cc * ux.x + sc * uy.x,
                           cc * ux.y + sc * uy.y,
                           cc * ux.z + sc * uy.z,
                           0,
                           0};
            // The inside vertices share the outside positions and flip their normals.
            inside[8 * j + m] = MeshVertex{o.x, o.y, o.z, -o.nx, -o.ny, -o.nz, 0, 0};
            shadow[8 * j + m] = Shadow(o);
        }
    }
    CDXMesh* mesh = WorldModel->windsockMesh;
    mesh->SetGroupVertices(st.groups[0], 0, 48, outside);
    mesh->SetGroupVertices(st.groups[5], 0, 48, shadow);
    mesh->SetGroupVertices(st.groups[2], 0, 48, inside);
    // The white groups take rings 1 to 4 by starting 8 vertices in, which matches their base of 8.
    mesh->SetGroupVertices(st.groups[3], 0, 32, inside + 8);
    mesh->SetGroupVertices(st.groups[1], 0, 32, outside + 8);
}
