// Element geometry of the scene: cylinders, tubes and their lids, thick faces, wheels, face
// normals, and moving one point's visuals without a rebuild.
#include <algorithm>
#include <cmath>

#include "editor/Scene3D.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"

using namespace platform::rm;

namespace {

// Radians; a segment spans kRingTurn / n, so n = 12 gives steps of kRingTurn / 12.
constexpr float kRingTurn = 6.283185307f; // a full turn, as the stored rings were cut with it
// Compared on y with m.lowestHeight. A cylinder or tube that touches it is lifted by its radius so
// that it rests on the ground.
constexpr float kGroundTolerance = 0.007f; // an element this close to the lowest point rests on the ground

// Set by SetPointMarkerHook; while it is null, MovePointVisuals updates no point marker.
void (*pointMarkerHook)(int) = nullptr;

Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Mul(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    VecCross(&out, &a, &b);
    return out;
}
Vector3 Unit(const Vector3& v) {
    Vector3 out;
    VecNormalize(&out, &v);
    return out;
}
// The part of x perpendicular to a: a × (x × a).
Vector3 Perp(const Vector3& a, const Vector3& x) {
    // Expands to x(a·a) − a(a·x): for a unit a this is x without its part along a; otherwise it is
    // scaled by a's squared length.
    return Cross(a, Cross(x, a));
}

// Appends a vertex made from `point` (model axes in, retained-mode axes out) and its use record.
void EmitVertex(ModelRecord& m, RmMesh* mesh, int info, int offset, const Vector3& pos, const Vector3& normal,
                float tu, float tv, int point, int textureSource) {
    // Positions and normals go through D3D into retained-mode axes, then ToFrameLocal, before the
    // vertex is appended to theScene.vertices.
    RmVertex v;
    v.position = D3D(pos);
    v.normal = D3D(normal);
    v.tu = tu;
    v.tv = tv;
    ToFrameLocal(v, mesh, m);
    theScene.vertices.push_back(v);
    // The use record keeps the vertex's offset from its point, so MovePointVisuals can later place
    // it at the point's new position plus that offset.
    if (info >= 0) {
        VertexUse use;
        use.group = info;
        use.offset = offset;
        use.offsetVector = Sub(pos, PointPos(m, point));
        use.textureSource = textureSource;
        AddVertexUse(use, point);
    }
}

// Adds the group's faces and vertices (the last `count` of the vertex array) to the mesh.
int FinishGroup(ModelRecord& m, RmMesh* mesh, int info, int count, unsigned faces, unsigned perFace,
                const unsigned* data, int colour) {
    // The group's vertices are the last count in theScene.vertices, so the caller must emit
    // exactly count vertices after NewGroupInfo.
    const int first = static_cast<int>(theScene.vertices.size()) - count;
    int id = mesh->AddGroup(static_cast<unsigned>(count), faces, perFace, data);
    if (id < 0) return -1;
    SetGroupColourMaterial(mesh, id, colour, m);
    mesh->SetVertices(id, 0, static_cast<unsigned>(count), theScene.vertices.data() + first);
    // MovePointVisuals addresses the group through this id and skips a group whose id is below 0.
    if (info >= 0) theScene.groupInfo[info].groupId = id;
    return id;
}

void AddPick(RmMesh* mesh, int id, int firstFace, int lastFace, int group) {
    // No pick entry in the overlay, without a pick target, for group -1 or for a group that was
    // not created; a full pick table goes to ReportLimit.
    if (!sceneTarget.pick || group < 0 || theScene.overlay || id < 0) return;
    if (sceneTarget.pick->AddGroup({id, mesh, firstFace, lastFace, group}) < 0)
        ReportLimit(theScene.overPick, "pick entries");
}

void AddTexturePick(RmMesh* mesh, int id, RmTexture* texture) {
    if (!sceneTarget.pick || !texture || theScene.overlay || id < 0) return;
    if (sceneTarget.pick->AddTexture({id, mesh, texture}) < 0) ReportLimit(theScene.overPick, "pick entries");
}

void CaptureQuad(ModelRecord& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                 int group) {
    // Splits the quad a-b-c-d along the diagonal a-c.
    CaptureSceneTriangle(m, a, b, c, group);
    CaptureSceneTriangle(m, a, c, d, group);
}

bool NearGround(const ModelRecord& m, const Vector3& p) {
    // Strictly below the tolerance: with lowestHeight 0, y = 0.005 is near the ground and y =
    // 0.007 is not.
    return std::fabs(p.y - m.lowestHeight) < kGroundTolerance;
}

// A unit pair perpendicular to a (u from VecPerpendicular, v = a × u), each of length r.
void RingVectors(const Vector3& a, float r, Vector3& u, Vector3& v) {
    Vector3 perp;
    VecPerpendicular(&perp, &a);
    u = Unit(perp);
    // v is perpendicular to both a and u, but its length follows a's length, so both vectors are
    // then set to r.
    v = Cross(a, u);
    SetVectorLength(&u, &u, r);
    SetVectorLength(&v, &v, r);
}

} // namespace

void BuildCylinderBetween(const Vector3& p1, const Vector3& p2, float radius, int segments, RmMesh* mesh,
                          ModelRecord& m) {
    Vector3 a = Sub(p2, p1), u, v;
    // Ends closer than 1e-6 draw nothing.
    if (VecLength(&a) < 1e-6f) return;
    RingVectors(a, radius, u, v);
    float angle = 0;
    const Vector3 o{0, 0, 0};
    // The same ring vectors at both ends give no twist; group -1 adds no pick entry and no
    // captured triangles.
    BuildCylinderSide(p1, p2, a, u, v, u, v, angle, o, o, segments, mesh, 0, m, -1, -1, -1);
}

void SetPointMarkerHook(void (*hook)(int)) {
    pointMarkerHook = hook;
}

Vector3 GetFaceNormalModel(const ModelRecord& m, const ModelGroup& g) {
    // Only the first three corners count: the normal is (p1−p0)×(p2−p1), so a face whose corners
    // run the other way gets the opposite normal.
    const int* c = m.pool.data + g.g.f.corners.Index();
    Vector3 p0 = PointPos(m, c[0]), p1 = PointPos(m, c[1]), p2 = PointPos(m, c[2]);
    Vector3 n = Cross(Sub(p1, p0), Sub(p2, p1));
    return Unit(n);
}

// A face is seen and lit from its -n side (as the simulator draws it and as a thick face's front
// lies), so its drawn normal is -n, in retained-mode axes (x negated).
Vector3 GetFaceNormalD3D(const ModelRecord& m, const ModelGroup& g) {
    const Vector3 n = GetFaceNormalModel(m, g);
    // -n with x negated is (n.x, -n.y, -n.z).
    return {n.x, -n.y, -n.z};
}

void BuildCylinderSide(const Vector3& p1, const Vector3& p2, const Vector3& a, const Vector3& a1,
                       const Vector3& b1, const Vector3& a2, const Vector3& b2, float& angle,
                       const Vector3& o1, const Vector3& o2, int n, RmMesh* mesh, int colour, ModelRecord& m,
                       int group, int point1, int point2) {
    // 2n vertices: ring 1 at even offsets, ring 2 at odd.
    if (n < 1 || !ReserveVertices(2 * n)) return;
    const int info = NewGroupInfo(mesh, 2 * n);
    if (info == -1) return;
    const float step = kRingTurn / static_cast<float>(n);
    // Projects the ring vectors onto the plane across the axis, so the twist between the two end
    // rings is measured there.
    Vector3 a1p = Perp(a, a1), b1p = Perp(a, b1), a2p = Perp(a, a2), b2p = Perp(a, b2);
    float t = VecAngle(&a1p, &a2p);
    Vector3 test = Unit(Add(Mul(b2p, std::cos(t)), Mul(a2p, std::sin(t)))), b1u = Unit(b1p);
    // VecAngle gives no sign. When a2p and b2p, turned by t, do not line up with b1 (dot below
    // 0.99999), the twist runs the other way and t is negated.
    if (VecDot(&test, &b1u) < 0.99999f) t = -t;
    const float start = angle;
    // angle goes in as this segment's starting angle and comes out as its end, so the next tube
    // segment goes on with the same twist.
    angle = start + t;
    const float len = PointDistance(&p1, &p2);
    std::vector<Vector3> ring1(n), ring2(n);
    for (int k = 0; k < n; ++k) {
        const float th = start + static_cast<float>(k) * step;
        Vector3 r1 = Add(Mul(a1, std::sin(th)), Mul(b1, std::cos(th)));
        // Vertex k lies at th on ring 1 and at th + t on ring 2, so matching vertices line up
        // along the twisted side.
        Vector3 r2 = Add(Mul(a2, std::sin(th + t)), Mul(b2, std::cos(th + t)));
        ring1[k] = Add(Add(p1, r1), o1);
        ring2[k] = Add(Add(p2, r2), o2);
        EmitVertex(m, mesh, info, 2 * k, ring1[k], Unit(Perp(a, r1)), 0.03125f, 0.03125f, point1, 0);
        // tu stays 1/32; tv at the far ring grows by 75 for every unit of length.
        EmitVertex(m, mesh, info, 2 * k + 1, ring2[k], Unit(Perp(a, r2)), 0.03125f, 75.0f * len + 0.03125f,
                   point2, 0);
    }
    std::vector<unsigned> faces;
    for (int k = 0; k < n; ++k) {
        // Quad k joins ring 1's vertices k and k+1 (2k, 2k+2) with ring 2's k+1 and k (2k+3,
        // 2k+1). The modulo closes the ring: with n = 4, quad 3 is 6, 0, 1, 7.
        const unsigned q[4] = {static_cast<unsigned>(2 * k), static_cast<unsigned>((2 * k + 2) % (2 * n)),
                               static_cast<unsigned>((2 * k + 3) % (2 * n)),
                               static_cast<unsigned>(2 * k + 1)};
        faces.insert(faces.end(), q, q + 4);
        if (!theScene.overlay)
            CaptureQuad(m, ring1[k], ring1[(k + 1) % n], ring2[(k + 1) % n], ring2[k], group);
    }
    // One face of four indices per segment; the pick entry spans faces 0 to n−1.
    int id = FinishGroup(m, mesh, info, 2 * n, static_cast<unsigned>(n), 4, faces.data(), colour);
    AddPick(mesh, id, 0, n - 1, group);
}

void BuildCylinderCap(const Vector3& p, const Vector3& dIn, const Vector3& u, const Vector3& v, float angle,
                      const Vector3& o, int n, RmMesh* mesh, int colour, ModelRecord& m, int group,
                      int point) {
    // A lid needs at least three vertices.
    if (n < 3 || !ReserveVertices(n)) return;
    const int info = NewGroupInfo(mesh, n);
    if (info == -1) return;
    Vector3 d = Unit(dIn), uv = Unit(Cross(u, v));
    float step = kRingTurn / static_cast<float>(n);
    // When u×v points against the lid's outward direction d, the winding is reversed so the
    // polygon faces along d.
    if (VecDot(&uv, &d) < 0) step = -step;
    std::vector<unsigned> face(n);
    std::vector<Vector3> pts(n);
    for (int k = 0; k < n; ++k) {
        const float th = angle + static_cast<float>(k) * step;
        // Uses the side's sin/cos form with the same ring vectors, angle and offset, so the lid's
        // rim lies on the side's ring.
        pts[k] = Add(Add(p, Add(Mul(u, std::sin(th)), Mul(v, std::cos(th)))), o);
        EmitVertex(m, mesh, info, k, pts[k], d, 0.03125f, 0.03125f, point, 0);
        face[k] = static_cast<unsigned>(k);
    }
    // A fan from pts[0]: n−2 triangles.
    for (int k = 1; k + 1 < n && !theScene.overlay; ++k)
        CaptureSceneTriangle(m, pts[0], pts[k], pts[k + 1], group);
    int id = FinishGroup(m, mesh, info, n, 1, static_cast<unsigned>(n), face.data(), colour);
    AddPick(mesh, id, 0, 0, group);
}

void BuildCylinderMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh) {
    const CylinderData& c = g.g.c;
    const int group = GroupIndexOf(m, &g);
    Vector3 p1 = PointPos(m, c.end1), p2 = PointPos(m, c.end2);
    Vector3 a = Sub(p2, p1), u, v;
    RingVectors(a, c.radius, u, v);
    Vector3 o{0, 0, 0};
    // One end near the ground lifts the whole cylinder, both ends and both lids, by its radius.
    if (NearGround(m, p1) || NearGround(m, p2)) o = {0, c.radius, 0};
    float angle = 0;
    BuildCylinderSide(p1, p2, a, u, v, u, v, angle, o, o, c.segments, mesh, g.colour, m, group, c.end1,
                      c.end2);
    // COLOUR_NONE skips a lid. Both lids start at angle 0, where the untwisted side also starts.
    if (c.lid1 != COLOUR_NONE)
        BuildCylinderCap(p1, Mul(a, -1), u, v, 0, o, c.segments, mesh, c.lid1, m, group, c.end1);
    if (c.lid2 != COLOUR_NONE)
        BuildCylinderCap(p2, a, u, v, 0, o, c.segments, mesh, c.lid2, m, group, c.end2);
}

void BuildTubeMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh) {
    const TubeData& t = g.g.y;
    const int count = t.count;
    // Fewer than two points, or no point list, draws nothing.
    if (count < 2 || !t.points.IsSet()) return;
    const int group = GroupIndexOf(m, &g);
    const int* list = m.pool.data + t.points.Index();
    std::vector<Vector3> p(count);
    bool ground = false;
    for (int i = 0; i < count; ++i) {
        p[i] = PointPos(m, list[i]);
        // One point near the ground lifts the whole tube.
        ground = ground || NearGround(m, p[i]);
    }
    const Vector3 o = ground ? Vector3{0, t.radius, 0} : Vector3{0, 0, 0};
    Vector3 a = Sub(p[1], p[0]), u, v;
    RingVectors(a, t.radius, u, v);
    if (t.lid1 != COLOUR_NONE)
        BuildCylinderCap(p[0], Mul(a, -1), u, v, 0, o, t.segments, mesh, t.lid1, m, group, list[0]);
    float angle = 0;
    a = Unit(a);
    // For each inner point, j1 = a − b lies in the bend's plane and j2 = a × (a − b) across it. j1
    // is lengthened by 1/cos(bend/2) so the mitred joint ring meets both segments at the radius: a
    // 90° bend gives about 1.414 × radius.
    for (int i = 1; i < count - 1; ++i) {
        Vector3 b;
        UnitDirection(&b, &p[i], &p[i + 1]);
        Vector3 j1 = Sub(a, b), j2 = Cross(a, Sub(a, b));
        const float bend = VecAngle(&a, &b);
        // Almost straight: a − b is near zero, so the previous v gives the joint vectors instead.
        if (bend < 0.0001f) {
            j1 = Cross(v, a);
            j2 = v;
        }
        SetVectorLength(&j1, &j1, t.radius / std::cos(bend / 2));
        SetVectorLength(&j2, &j2, t.radius);
        BuildCylinderSide(p[i - 1], p[i], a, u, v, j1, j2, angle, o, o, t.segments, mesh, g.colour, m, group,
                          list[i - 1], list[i]);
        // This joint ring becomes the next segment's start ring; angle carries the twist along.
        a = b;
        u = j1;
        v = j2;
    }
    Vector3 eu, ev;
    // The last segment ends in a fresh ring square to its direction, and lid 2 uses the
    // accumulated angle, so its rim matches that ring.
    RingVectors(a, t.radius, eu, ev);
    BuildCylinderSide(p[count - 2], p[count - 1], a, u, v, eu, ev, angle, o, o, t.segments, mesh, g.colour, m,
                      group, list[count - 2], list[count - 1]);
    if (t.lid2 != COLOUR_NONE)
        BuildCylinderCap(p[count - 1], a, eu, ev, angle, o, t.segments, mesh, t.lid2, m, group,
                         list[count - 1]);
}

void BuildThickFaceMesh(ModelGroup& g, ModelRecord& m, RmMesh* mesh) {
    const ThickFaceData& b = g.g.b;
    const int n = b.count;
    // 3n vertices: per corner one top vertex and two bottom vertices, one with front texture
    // coordinates and one with back.
    if (n < 3 || !ReserveVertices(3 * n)) return;
    const int info = NewGroupInfo(mesh, 3 * n);
    if (info == -1) return;
    const int group = GroupIndexOf(m, &g);
    Vector3 nrm = GetFaceNormalModel(m, g), h;
    // h points along −n, so top lies on the front side. Thickness 0.2 puts top 0.1 in front of the
    // face and bottom 0.1 behind it.
    SetVectorLength(&h, &nrm, -b.thickness / 2);
    float fw, fh, bw, bh;
    SourceSize(m, b.frontTexture, fw, fh);
    SourceSize(m, b.backTexture, bw, bh);
    const int* corners = m.pool.data + b.corners.Index();
    // Pool integers from b.tu on: u at entry, v at entry + n; the back side's entries start at 2n.
    // Each is scaled by 0.02, shifted by 0.5 and divided by the source's size; without b.tu both
    // stay 0.
    auto coord = [&](int entry, float w, float hgt, float& tu, float& tv) {
        tu = tv = 0;
        if (!b.tu.IsSet()) return;
        tu = (m.pool.data[b.tu.Index() + entry] * 0.02f + 0.5f) / w;
        tv = (m.pool.data[b.tu.Index() + entry + n] * 0.02f + 0.5f) / hgt;
    };
    std::vector<Vector3> top(n), bottom(n);
    for (int i = 0; i < n; ++i) {
        Vector3 pi = PointPos(m, corners[i]);
        float tu = 0, tv = 0, bu = 0, bv = 0;
        if (b.frontTexture) coord(i, fw, fh, tu, tv);
        if (b.backTexture)
            coord(2 * n + i, bw, bh, bu, bv);
        else {
            // Without a back texture the back vertex repeats the front coordinates.
            bu = tu;
            bv = tv;
        }
        top[i] = Add(pi, h);
        bottom[i] = Sub(pi, h);
        EmitVertex(m, mesh, info, 3 * i, top[i], Mul(nrm, -1), tu, tv, corners[i], b.frontTexture);
        // Vertex 3i+1 shares bottom's position but carries the front texture source, which the
        // side faces use; 3i+2 is the back face's vertex.
        EmitVertex(m, mesh, info, 3 * i + 1, bottom[i], nrm, tu, tv, corners[i], b.frontTexture);
        EmitVertex(m, mesh, info, 3 * i + 2, bottom[i], nrm, bu, bv, corners[i], b.backTexture);
    }
    std::vector<unsigned> tri;
    auto add = [&](int x, int y, int z) {
        tri.push_back(static_cast<unsigned>(x % (3 * n)));
        tri.push_back(static_cast<unsigned>(y % (3 * n)));
        tri.push_back(static_cast<unsigned>(z % (3 * n)));
    };
    // The front fan runs from vertex 0 through the tops of corners k+1 and k+2. The back fan runs
    // from vertex 2 through the back vertices in reverse order (3k+8, 3k+5), so it faces the other
    // way.
    for (int k = 0; k <= n - 3; ++k) {
        add(0, 3 * k + 3, 3 * k + 6);
        add(2, 3 * k + 8, 3 * k + 5);
    }
    // Two triangles per edge between corner i and i+1, using bottoms 3i+1 and 3i+4 and tops 3i+3
    // and 3i; the modulo joins the last edge to corner 0. With the two fans: 2(n−2) + 2n = 4n−4
    // faces.
    for (int i = 0; i < n; ++i) {
        add(3 * i + 1, 3 * i + 4, 3 * i + 3);
        add(3 * i + 1, 3 * i + 3, 3 * i);
    }
    if (m.triangleBuffer) {
        for (int k = 1; k + 1 < n; ++k) {
            CaptureSceneTriangle(m, top[0], top[k], top[k + 1], group);
            // The back triangles are reversed, as in the mesh.
            CaptureSceneTriangle(m, bottom[0], bottom[k + 1], bottom[k], group);
        }
        for (int i = 0; i < n; ++i)
            CaptureQuad(m, bottom[i], bottom[(i + 1) % n], top[(i + 1) % n], top[i], group);
    }
    int id = FinishGroup(m, mesh, info, 3 * n, static_cast<unsigned>(4 * n - 4), 3, tri.data(), g.colour);
    if (id < 0) return;
    // The front texture is set on the whole group.
    if (RmTexture* tex = SourceTexture(m, b.frontTexture)) {
        mesh->SetGroupTexture(id, tex);
        AddTexturePick(mesh, id, tex);
    }
    AddPick(mesh, id, 0, 4 * n - 5, group);
}

void BuildWheelMesh(ModelGroup& g, ModelRecord& m, int parentSlot) {
    ModelMeshSet& ms = m.meshSet;
    if (parentSlot < 0 || !ms.frames[parentSlot]) return;
    // A wheel takes the next free frame slot, as a child of the parent's frame placed at the
    // centre point.
    if (ms.nextFreeSlot >= kFrameSlots) {
        ReportLimit(theScene.overSlots, "frame slots");
        return;
    }
    const WheelData& w = g.g.w;
    const int* block = m.pool.data + w.block.Index();
    const int centre = block[3];
    // block entry 3 is used as the centre point and must lie within pointCount; 96 vertices are
    // reserved for both groups (72 + 24).
    if (centre < 0 || centre >= m.pointCount || !ReserveVertices(96)) return;
    const int group = GroupIndexOf(m, &g);
    const int s = ms.nextFreeSlot++;
    auto* frame = new RmFrame(ms.frames[parentSlot]);
    const Vector3 c = PointPos(m, centre);
    frame->SetPosition(sceneTarget.rootFrame, D3D(c));
    auto* mesh = new RmMesh;
    ms.frames[s] = frame;
    ms.visuals[s] = mesh;
    // Keeps parent, slot and angle 0, so MovePointVisuals can place and orient this frame when the
    // centre moves.
    theScene.wheelFrames[centre] = WheelFrame{parentSlot, s, 0.0f};

    // Six levels across the tyre, centred on hw, with radii rim, middle, outer, outer, middle,
    // rim. Width 2 gives hw = 1 and x = 1.6, 2, 1.5, 0.5, 0, 0.4.
    const float rr = w.rimRadius, r = w.radius, hw = w.width / 2, ahw = std::fabs(hw), mid = (rr + r) / 2;
    const float levelX[6] = {hw + 0.6f * ahw, hw + ahw, hw + 0.5f * ahw,
                             hw - 0.5f * ahw, hw - ahw, hw - 0.6f * ahw};
    const float levelR[6] = {rr, mid, r, r, mid, rr};
    // Guards the division when the radius is 0.
    const float safeR = r != 0 ? r : 1.0f;
    // Each level's radius relative to the tyre radius; it scales the texture's anchor radius.
    const float levelScale[6] = {rr / safeR, mid / safeR, 1, 1, mid / safeR, rr / safeR};
    float texW, texH;
    SourceSize(m, w.texture, texW, texH);
    const bool textured = w.texture != 0;
    // block entries 7 to 9, scaled by 0.02, give the texture's centre and radius.
    const float anchorU = block[7] * 0.02f, anchorV = block[8] * 0.02f, anchorR = block[9] * 0.02f;

    int info = NewGroupInfo(mesh, 72);
    if (info == -1) return;
    for (int step = 0; step < 12; ++step) {
        // 12 steps 30° apart, starting half a step in; 6 vertices per step make 72.
        const float al = 0.26179938779166667f + static_cast<float>(step) * 0.5235987755833333f;
        const Vector3 sectionCentre{hw, mid * std::sin(al), mid * std::cos(al)};
        for (int k = 0; k < 6; ++k) {
            Vector3 rel{levelX[k], levelR[k] * std::sin(al), levelR[k] * std::cos(al)}, nrm;
            // Normals point from the section's centre, at the middle radius and the same angle,
            // out to each vertex.
            UnitDirection(&nrm, &sectionCentre, &rel);
            float tu = 0, tv = 0;
            if (textured) {
                const float R = anchorR * levelScale[k];
                tu = (std::sin(al) * R + anchorU + 0.5f) / texW;
                tv = (std::cos(al) * R + anchorV + 0.5f) / texH;
            }
            EmitVertex(m, mesh, info, step * 6 + k, Add(c, rel), nrm, tu, tv, centre, w.texture);
        }
    }
    std::vector<unsigned> tri;
    for (int step = 0; step < 12; ++step)
        for (int k = 0; k < 5; ++k) {
            const int b = step * 6;
            // Joins level k and k+1 of this step with the same levels of the next step (+6); the
            // modulo joins the last step to the first. 12 × 5 quads make 120 triangles.
            const unsigned q[6] = {
                static_cast<unsigned>((b + k) % 72),     static_cast<unsigned>((b + k + 1) % 72),
                static_cast<unsigned>((b + k + 7) % 72), static_cast<unsigned>((b + k) % 72),
                static_cast<unsigned>((b + k + 7) % 72), static_cast<unsigned>((b + k + 6) % 72)};
            tri.insert(tri.end(), q, q + 6);
        }
    RmTexture* tex = SourceTexture(m, w.texture);
    int id = FinishGroup(m, mesh, info, 72, 120, 3, tri.data(), g.colour);
    if (id >= 0 && tex) {
        mesh->SetGroupTexture(id, tex);
        AddTexturePick(mesh, id, tex);
    }
    AddPick(mesh, id, 0, 119, group);

    info = NewGroupInfo(mesh, 24);
    if (info == -1) return;
    // The rim discs: 12 angles from 0, even vertices on the outer side and odd on the inner, both
    // at rim radius with normals ±x.
    for (int step = 0; step < 12; ++step) {
        const float al = static_cast<float>(step) * 0.5235987755833333f;
        float tu = 0, tv = 0;
        if (textured) {
            const float R = anchorR * levelScale[0];
            tu = (std::sin(al) * R + anchorU + 0.5f) / texW;
            tv = (std::cos(al) * R + anchorV + 0.5f) / texH;
        }
        EmitVertex(m, mesh, info, 2 * step, Add(c, {hw + 0.6f * ahw, rr * std::sin(al), rr * std::cos(al)}),
                   {1, 0, 0}, tu, tv, centre, w.texture);
        EmitVertex(m, mesh, info, 2 * step + 1,
                   Add(c, {hw - 0.6f * ahw, rr * std::sin(al), rr * std::cos(al)}), {-1, 0, 0}, tu, tv,
                   centre, w.texture);
    }
    tri.clear();
    // Fans from vertices 0 and 1, ten triangles each; the odd side's order is reversed so it faces
    // −x.
    for (int k = 1; k <= 10; ++k) {
        const unsigned q[6] = {0, static_cast<unsigned>(2 * k),     static_cast<unsigned>(2 * k + 2),
                               1, static_cast<unsigned>(2 * k + 3), static_cast<unsigned>(2 * k + 1)};
        tri.insert(tri.end(), q, q + 6);
    }
    id = FinishGroup(m, mesh, info, 24, 20, 3, tri.data(), w.rimColour);
    if (id >= 0 && tex) {
        mesh->SetGroupTexture(id, tex);
        AddTexturePick(mesh, id, tex);
    }
    AddPick(mesh, id, 0, 19, group);
}

void MovePointVisuals(int p, ModelRecord& m) {
    // An index out of range, or no root frame, moves nothing.
    if (p < 0 || p >= m.pointCount || !sceneTarget.rootFrame) return;
    ModelMeshSet& ms = m.meshSet;
    const Vector3 pos = PointPos(m, p);
    // Only the first rotor in use centred on p is moved.
    for (ModelRotor& r : m.rotors)
        if (r.inUse && r.centre == p) {
            if (r.frame) r.frame->SetPosition(sceneTarget.rootFrame, D3D(pos));
            break;
        }
    const int slot = m.points[p].frameSlot;
    if (m.points[p].reference == REF_GEAR && slot > 0 && slot < kFrameSlots && ms.frames[slot])
        ms.frames[slot]->SetPosition(sceneTarget.rootFrame, D3D(pos));
    const WheelFrame& wf = theScene.wheelFrames[p];
    // Moves the wheel's frame and orients it against its parent using the stored angle; at angle 0
    // the vectors are (0,0,1) and (0,1,0).
    if (wf.parentSlot >= 0 && wf.slot > 0 && ms.frames[wf.slot] && ms.frames[wf.parentSlot]) {
        RmFrame* f = ms.frames[wf.slot];
        f->SetPosition(sceneTarget.rootFrame, D3D(pos));
        f->SetOrientation(ms.frames[wf.parentSlot],
                          Vec3(0, -std::sin(wf.angle), std::cos(wf.angle)),
                          Vec3(0, std::cos(wf.angle), std::sin(wf.angle)));
    }
    for (int k = 0; k < MODEL_RUDDERS; ++k) {
        ModelRudder& rd = m.rudders[k];
        // Only the first defined rudder hinged at p is handled, even when the point's frame is
        // missing; hinge1 alone moves the frame, and the axis and snapshot are updated.
        if (!rd.defined || (rd.hinge1 != p && rd.hinge2 != p)) continue;
        if (slot > 0 && slot < kFrameSlots && ms.frames[slot]) {
            if (rd.hinge1 == p) ms.frames[slot]->SetPosition(sceneTarget.rootFrame, D3D(pos));
            Pages().ComputeRudderAxis(m, k);
            modelSnapshot.rudders[k] = rd;
        }
        break;
    }
    // The marker is redrawn only while the points view flag is set.
    if (pointMarkerHook && sceneTarget.viewFlags && (*sceneTarget.viewFlags & VF_POINTS)) pointMarkerHook(p);
    // Walks p's list of vertex uses; for p at or above MAX_MODEL_P the list is empty.
    for (int u = p < MAX_MODEL_P ? theScene.firstUse[p] : -1; u >= 0; u = theScene.vertexUse[u].next) {
        const VertexUse& use = theScene.vertexUse[u];
        if (use.group < 0 || use.group >= static_cast<int>(theScene.groupInfo.size())) continue;
        const MeshGroupInfo& info = theScene.groupInfo[use.group];
        // The vertex's copy in theScene.vertices lies at the group's first vertex plus the use's
        // offset.
        const int at = info.firstVertex + use.offset;
        if (at < 0 || at >= static_cast<int>(theScene.vertices.size()) || !info.mesh || info.groupId < 0)
            continue;
        RmVertex& v = theScene.vertices[at];
        const Vector3 np = Add(pos, use.offsetVector);
        // Texture coordinates are recomputed only for a main texture whose view exists and maps
        // the point; otherwise they stay.
        if (HasMainTexture(use.textureSource) && SceneViewSource().ViewExists(use.textureSource)) {
            float tu, tv;
            if (SceneViewSource().TexCoordUV(use.textureSource, np, tu, tv)) {
                v.tu = tu;
                v.tv = tv;
            }
        }
        // The conversion runs on a copy, and only its position comes back, so the stored normal
        // stays as it was.
        RmVertex moved = v;
        moved.position = D3D(np);
        ToFrameLocal(moved, info.mesh, m);
        v.position = moved.position;
        // Only the moved vertex goes back to the mesh: the rest of the group is as it was built.
        info.mesh->SetVertices(info.groupId, static_cast<unsigned>(use.offset), 1, &v);
    }
}
