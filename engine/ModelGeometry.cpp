/*
 * Builds a model's mesh geometry from its points and groups: vertices for moving parts go into
 * their frame's local coordinates, and each vertex is linked to a model point so that moving the
 * point moves it. It also works out face normals, decides whether the edge between two faces is
 * smooth, and builds cylinders, bent tubes, wheels and hub discs as polygons. A built part always
 * follows the same order: NewGroupInfo starts a group info at the current end of m.vertexPool,
 * AppendLinkedVertex adds that group's vertices, AddPolygonFacing collects its faces, and
 * AddInfoGroup hands them to the mesh. The vertex pool, group infos and link table are shared by
 * all of them.
 */
#include "engine/ModelGeometry.h"

#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/VecOps.h"
#include "modeldata/ModText.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace eng;

namespace {
Vector3 Pos(const SimPoint& p) { return {p.x, p.y, p.z}; }
// Linear search for the frame slot whose mesh is `mesh`; -1 when the model holds no such mesh.
// Slot 0 is the root frame that other frames are measured against.
int SlotOf(const CDXMesh* mesh, const SimModel& m) {
    for (int s = 0; s < SIM_FRAME_SLOTS; ++s)
        if (m.meshes[s] == mesh) return s;
    return -1;
}
} // namespace

void SetGroupMaterialFromColour(CDXMesh* mesh, int group, int colour, const SimModel& m) {
    // A colour index outside the table falls back to slot 0. Components are divided by
    // colourScale, or by 63 when that is not positive, so r = 63 gives 1.0 and r = 31 about 0.49.
    if (colour < 0 || colour >= SIM_COLOUR_SLOTS) colour = 0;
    const SimColour& c = m.colours[colour];
    const float s = m.colourScale > 0 ? m.colourScale : 63.0f;
    mesh->SetGroupColor(group, c.r / s, c.g / s, c.b / s, c.alpha);
    if (c.material >= 0) mesh->SetGroupShininess(group, c.material);
}

void VertexToFrameLocal(MeshVertex& v, const CDXMesh* mesh, const SimModel& m) {
    int s = SlotOf(mesh, m);
    // Vertices of slot 0, of an unknown mesh or of a slot without a frame stay in model space.
    if (s <= 0 || !m.frames[s]) return;
    const CDXFrame* f = m.frames[s];
    Vector3 fp;
    f->GetPosition(m.frames[0], &fp);
    // The position, taken relative to the frame's origin as seen from the root frame, is projected
    // onto right, up and direction. Normals are only projected, never shifted. VertexModelPos
    // undoes this.
    Vector3 right = Cross(f->up, f->direction);
    Vector3 p{v.x - fp.x, v.y - fp.y, v.z - fp.z}, n{v.nx, v.ny, v.nz};
    v.x = Dot(p, right), v.y = Dot(p, f->up), v.z = Dot(p, f->direction);
    v.nx = Dot(n, right), v.ny = Dot(n, f->up), v.nz = Dot(n, f->direction);
}

int AddVertexLink(int gi, int vertex, const Vector3& offset, int point, SimModel& m) {
    // Fails before taking a slot, so a full link table or a bad point leaves nxt_find_vertex_indx
    // unchanged.
    if (m.nxt_find_vertex_indx >= SIM_MAX_LINKS || point < 0 || point >= SIM_POINT_ROOM) return -1;
    int index = m.nxt_find_vertex_indx++;
    VertexLink& l = m.links[index];
    l = VertexLink{gi, vertex, offset.x, offset.y, offset.z, -1};
    SimPoint& p = m.points[point];
    if (p.firstLink < 0) {
        p.firstLink = index;
    } else {
        // New links go to the tail of the point's list, so SetPointPosition visits them in the
        // order they were added.
        int k = p.firstLink;
        while (m.links[k].next >= 0) k = m.links[k].next;
        m.links[k].next = index;
    }
    return index;
}

namespace {
void PlaceLinkedVertex(SimModel& m, const VertexLink& l, const Vector3& p, MeshVertex* second) {
    const GroupInfo& gi = m.groupInfos[l.groupInfo];
    int at = gi.firstVertex + l.vertex;
    if (at < 0 || at >= SIM_MAX_VERTICES) return;
    // The offset was stored unmirrored, so x is negated after adding it. A point moved from x = 2
    // to 3 with offset 0.5 puts the vertex at x = -3.5.
    MeshVertex t{-(p.x + l.ox), p.y + l.oy, p.z + l.oz, 0, 0, 0, 0, 0};
    VertexToFrameLocal(t, gi.mesh, m);
    MeshVertex& v = m.vertexPool[at];
    // When `second` is given, the same vertex is copied to the same index there.
    v.x = t.x, v.y = t.y, v.z = t.z; // normals and texture coordinates stay
    if (second) second[at] = v;
}
} // namespace

// Re-places every vertex linked to the point and uploads its group's vertex range at once, once
// per link, so a group linked several times is sent several times.
void SetPointPosition(int point, SimModel& m) {
    const SimPoint& p = m.points[point];
    for (int k = p.firstLink; k >= 0; k = m.links[k].next) {
        const VertexLink& l = m.links[k];
        PlaceLinkedVertex(m, l, Pos(p), nullptr);
        const GroupInfo& gi = m.groupInfos[l.groupInfo];
        if (gi.mesh) gi.mesh->SetGroupVertices(gi.group, gi.firstUpload, gi.vertexCount, &m.vertexPool[gi.firstVertex]);
    }
}

// Places the linked vertices at `position` without uploading them. Each group info is recorded at
// most once in `touched` through its touched flag, which is not cleared here. Groups that arrive
// after the list is full are not recorded.
void SetPointPositionBatch(int point, const Vector3& position, TouchedGroups& touched, SimModel& m,
                           MeshVertex* second) {
    const SimPoint& p = m.points[point];
    for (int k = p.firstLink; k >= 0; k = m.links[k].next) {
        const VertexLink& l = m.links[k];
        PlaceLinkedVertex(m, l, position, second);
        GroupInfo& gi = m.groupInfos[l.groupInfo];
        if (!gi.touched && touched.count < SIM_MAX_GROUP_INFOS) {
            gi.touched = 1;
            touched.groupInfo[touched.count++] = l.groupInfo;
        }
    }
}

// Uses the group's first three points from the pool: the normalised cross of (c1 - c0) and (c2 -
// c1).
Vector3 FaceNormal(int g, const SimModel& m) {
    const SimGroup& gr = m.groups[g];
    const int* k = &m.pool[gr.list];
    Vector3 c0 = Pos(m.points[k[0]]), c1 = Pos(m.points[k[1]]), c2 = Pos(m.points[k[2]]);
    return Normalized(Cross(c1 - c0, c2 - c1));
}

// Negating y and z gives the normal the same three points produce after the x mirror that mesh
// vertices get, because mirroring one axis reverses a cross product.
Vector3 FaceNormalEngine(int g, const SimModel& m) {
    Vector3 n = FaceNormal(g, m);
    return {n.x, -n.y, -n.z};
}

void SetRoundingPair(int pair, SimModel& m, int state) {
    RoundingPair& p = m.roundingPairs[pair];
    // Any nonzero state counts as rounded. Only the order of first and second changes, never the
    // members, so the pair's PairKey and its RoundingPairIndex entry stay valid.
    if ((IsPairRounded(p) ? 1 : 0) != (state ? 1 : 0)) std::swap(p.first, p.second);
}

namespace {
// Independent of order: (7, 3) and (3, 7) both give 3 << 32 | 7. Negative indices are cast to
// uint32 and stay distinct.
std::uint64_t PairKey(int g, int h) {
    const auto a = static_cast<std::uint32_t>(std::min(g, h)), b = static_cast<std::uint32_t>(std::max(g, h));
    return std::uint64_t{a} << 32 | b;
}
} // namespace

RoundingPairIndex::RoundingPairIndex(const SimModel& m) {
    first_.reserve(static_cast<std::size_t>(std::max(m.roundingCount, 0)));
    // try_emplace keeps the first pair for a repeated face pair, so Find returns the lowest index
    // among duplicates.
    for (int i = 0; i < m.roundingCount; ++i)
        first_.try_emplace(PairKey(m.roundingPairs[i].first, m.roundingPairs[i].second), i);
}

int RoundingPairIndex::Find(int g, int h) const {
    const auto it = first_.find(PairKey(g, h));
    return it == first_.end() ? -1 : it->second;
}

// An explicit rounding pair decides the edge first. Otherwise faces whose normals' dot falls below
// m.crease give 0: with crease 0.8, faces 45 degrees apart (dot about 0.707) are sharp. All
// remaining edges get m.EDEF.
int EdgeIsSmooth(int g, int h, const SimModel& m, const RoundingPairIndex& pairs) {
    int pair = pairs.Find(g, h);
    if (pair >= 0) return IsPairRounded(m.roundingPairs[pair]) ? 1 : 0;
    if (Dot(FaceNormal(g, m), FaceNormal(h, m)) < m.crease) return 0;
    return m.EDEF;
}

void ReadTenFloats(float* out, const char*& c, bool& error) {
    // The first nine values may end at a comma or a space, the tenth also at a semicolon or a line
    // end. Every call shares one error flag and advances `c`.
    for (int i = 0; i < 9; ++i) out[i] = ParseFloat(c, ", ", error);
    out[9] = ParseFloat(c, "; \r\n", error);
}

int NewGroupInfo(SimModel& m, CDXMesh* mesh, int texSource) {
    // -1 when the table is full. The new info starts at the pool's current end with no vertices,
    // and its group stays -1 until AddInfoGroup makes it.
    if (m.nxt_group_info_indx >= SIM_MAX_GROUP_INFOS) return -1;
    int i = m.nxt_group_info_indx++;
    m.groupInfos[i] = GroupInfo{mesh, -1, 0, 0, m.nxt_vertices_indx, 0, texSource};
    return i;
}

int AppendLinkedVertex(SimModel& m, int gi, const Vector3& pos, const Vector3& normal, float u, float v, int point) {
    if (gi < 0 || m.nxt_vertices_indx >= SIM_MAX_VERTICES) return -1;
    GroupInfo& info = m.groupInfos[gi];
    // Vertices can only be added to the group info begun last. Interleaving two group infos makes
    // the second one fail here.
    if (info.firstVertex + info.vertexCount != m.nxt_vertices_indx) return -1; // a group's vertices are contiguous
    // Position and normal are mirrored in x, and then made frame-local for moving parts.
    MeshVertex mv{-pos.x, pos.y, pos.z, -normal.x, normal.y, normal.z, u, v};
    VertexToFrameLocal(mv, info.mesh, m);
    m.vertexPool[m.nxt_vertices_indx++] = mv;
    int index = info.vertexCount++;
    if (point >= 0) {
        // The link keeps the unmirrored model-space offset from the point; PlaceLinkedVertex
        // relies on this.
        Vector3 offset = pos - Pos(m.points[point]);
        if (AddVertexLink(gi, index, offset, point, m) < 0) return -1;
    }
    // Returns the vertex's index within its group, which is what face lists use.
    return index;
}

bool AddInfoGroup(SimModel& m, int gi, const std::vector<int>& faces, int faceCount, int hidden, int colour,
                  GfxTexture* texture) {
    GroupInfo& info = m.groupInfos[gi];
    std::vector<int> data = faces;
    int triangles = 0;
    // `faces` holds a vertex count followed by that many indices, repeated. A quad and a pentagon
    // give 2 + 3 = 5 triangles, and each triangle gets one hidden flag.
    for (std::size_t p = 0; p < data.size();) {
        triangles += data[p] - 2;
        p += 1 + data[p];
    }
    std::vector<std::uint8_t> flags(std::max(triangles, 0), static_cast<std::uint8_t>(hidden ? 1 : 0));
    int index = -1;
    // When the mesh refuses the group, false is returned and info.group stays -1.
    if (!info.mesh->AddGroup(info.vertexCount, faceCount, 0, data.data(), static_cast<int>(data.size()), &index,
                             flags.data()))
        return false;
    info.group = index;
    SetGroupMaterialFromColour(info.mesh, index, colour, m);
    info.mesh->SetGroupVertices(index, 0, info.vertexCount, &m.vertexPool[info.firstVertex]);
    info.mesh->SetGroupTexture(index, texture, 4);
    return true;
}

namespace {

// Model-space position of a group-info vertex: frame-local coordinates taken back to model space.
Vector3 VertexModelPos(const SimModel& m, int gi, int v) {
    const MeshVertex& mv = m.vertexPool[m.groupInfos[gi].firstVertex + v];
    Vector3 p{mv.x, mv.y, mv.z};
    int s = SlotOf(m.groupInfos[gi].mesh, m);
    if (s > 0 && m.frames[s]) {
        const CDXFrame* f = m.frames[s];
        Vector3 fp;
        f->GetPosition(m.frames[0], &fp);
        // Rebuilds the model position from the frame's origin and axes, the inverse of
        // VertexToFrameLocal.
        p = fp + mv.x * Cross(f->up, f->direction) + mv.y * f->up + mv.z * f->direction;
    }
    // Removes the x mirror that AppendLinkedVertex applied.
    return {-p.x, p.y, p.z};
}

// Appends polygon `ring` so that it is seen from the side `outward` points to.
void AddPolygonFacing(const SimModel& m, int gi, std::vector<int> ring, const Vector3& outward, std::vector<int>& faces) {
    if (ring.size() >= 3) {
        Vector3 a = VertexModelPos(m, gi, ring[0]), b = VertexModelPos(m, gi, ring[1]);
        Vector3 c = VertexModelPos(m, gi, ring[2]);
        Vector3 n = Cross(b - a, c - b);
        // When the first three vertices already wind towards `outward`, every vertex after the
        // first is reversed: {0,1,2,3} becomes {0,3,2,1}. Rings with fewer than three vertices are
        // appended as given.
        if (Dot(n, outward) > 0) std::reverse(ring.begin() + 1, ring.end());
    }
    faces.push_back(static_cast<int>(ring.size()));
    faces.insert(faces.end(), ring.begin(), ring.end());
}

// Picks u perpendicular to the axis and v = u x axis, both unit length.
void RingBasis(const Vector3& axis, Vector3& u, Vector3& v) {
    Vector3 d = Normalized(axis);
    Vector3 p;
    VecPerpendicular(&p, &d);
    u = Normalized(p);
    v = Normalized(Cross(u, d));
}

// One cross-section of a cylinder or tube: its centre, its in-plane directions, and the model
// point its vertices are linked to.
struct Ring {
    Vector3 centre;
    Vector3 u, v; // unit, in the ring plane
    int point;
    Vector3 stretchDir{0, 0, 0}; // a ring in a bisecting plane is an ellipse: longer along the bend
    float stretch = 1.0f;
};

// Builds one side as its own group info. For each of `steps` angles it appends an A vertex then a
// B vertex, so vertex 2i lies on A and 2i+1 on B.
bool BuildSide(SimModel& m, CDXMesh* mesh, const Ring& A, const Ring& B, float r, int steps, int colour, int hidden,
               const Vector3& lift) {
    int gi = NewGroupInfo(m, mesh, 0);
    if (gi < 0) return false;
    const float len = Length(B.centre - A.centre);
    Vector3 d = Normalized(B.centre - A.centre);
    for (int i = 0; i < steps; ++i) {
        float a = 6.2831855f * i / steps;
        const Ring* rings[2] = {&A, &B};
        for (int e = 0; e < 2; ++e) {
            const Ring& R = *rings[e];
            Vector3 radial = std::cos(a) * R.u + std::sin(a) * R.v;
            // Scales only the radial component along stretchDir: with stretch 2, a radial equal to
            // stretchDir reaches twice as far, while one perpendicular to it is unchanged.
            Vector3 reach = radial + ((R.stretch - 1.0f) * Dot(radial, R.stretchDir)) * R.stretchDir;
            Vector3 pos = R.centre + lift + r * reach;
            // The normal is the radial with its part along the segment removed, so the side shades
            // as a smooth tube.
            Vector3 n = Normalized(radial - Dot(radial, d) * d);
            // Texture v runs from 0 at A to 75 times the segment length at B; u is always 0.
            if (AppendLinkedVertex(m, gi, pos, n, 0, e == 0 ? 0 : 75.0f * len, R.point) < 0) return false;
        }
    }
    std::vector<int> faces;
    for (int i = 0; i < steps; ++i) {
        int j = (i + 1) % steps;
        // Faces are turned to point away from A's centre, lifted the same way the vertices are.
        Vector3 out = VertexModelPos(m, gi, 2 * i) - (A.centre + lift);
        AddPolygonFacing(m, gi, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1}, out, faces);
    }
    return AddInfoGroup(m, gi, faces, steps, hidden, colour, nullptr);
}

// A flat polygon of n vertices around the point plus centreOffset. u and v arrive already scaled
// by the radius, and the face is turned towards `axis`.
bool BuildLidAt(SimModel& m, CDXMesh* mesh, const Vector3& axis, const Vector3& u, const Vector3& v,
                const Vector3& centreOffset, int point, int n, int colour, int hidden) {
    int gi = NewGroupInfo(m, mesh, 0);
    if (gi < 0) return false;
    Vector3 c = Pos(m.points[point]) + centreOffset;
    Vector3 unitAxis = Normalized(axis);
    std::vector<int> ring;
    for (int i = 0; i < n; ++i) {
        float a = 6.2831855f / n * i;
        int k = AppendLinkedVertex(m, gi, c + std::cos(a) * u + std::sin(a) * v, unitAxis, 0, 0, point);
        if (k < 0) return false;
        ring.push_back(k);
    }
    std::vector<int> faces;
    AddPolygonFacing(m, gi, ring, unitAxis, faces);
    return AddInfoGroup(m, gi, faces, 1, hidden, colour, nullptr);
}

// Within 0.01 of the model's lowest y.
bool NearGround(const SimModel& m, int point) { return std::fabs(m.points[point].y - m.lowestY) < 0.01f; }

} // namespace

bool BuildCylinder(int g, CDXMesh* mesh, SimModel& m) {
    const SimGroup& gr = m.groups[g];
    const SimPoint &a = m.points[gr.p1], &b = m.points[gr.p2];
    // gearFlag is cleared when the two ends sit in different moving frames.
    if (a.frameSlot > 0 && b.frameSlot > 0 && a.frameSlot != b.frameSlot) m.gearFlag = 0;
    Vector3 d = Pos(b) - Pos(a);
    Vector3 u, v;
    RingBasis(d, u, v);
    const float r = gr.radius;
    // When either end is near the ground, the whole cylinder, lids included, is raised by its
    // radius.
    Vector3 lift = (NearGround(m, gr.p1) || NearGround(m, gr.p2)) ? Vector3{0, r, 0} : Vector3{0, 0, 0};
    Ring A{Pos(a), u, v, gr.p1}, B{Pos(b), u, v, gr.p2};
    const int steps = std::clamp(gr.steps, 3, 15);
    if (!BuildSide(m, mesh, A, B, r, steps, gr.colour, gr.hidden, lift)) return false;
    // A lid value other than -1 is the lid's colour. The first lid faces away from p2 and the
    // second away from p1.
    if (gr.lid1 != -1 && !BuildLidAt(m, mesh, -1.0f * d, r * u, r * v, lift, gr.p1, steps, gr.lid1, gr.hidden))
        return false;
    if (gr.lid2 != -1 && !BuildLidAt(m, mesh, d, r * u, r * v, lift, gr.p2, steps, gr.lid2, gr.hidden)) return false;
    return true;
}

// Needs at least two points in the list, since it reads list[1] and list[n - 2].
bool BuildTube(int g, CDXMesh* mesh, SimModel& m) {
    const SimGroup& gr = m.groups[g];
    const int n = gr.count;
    const int* list = &m.pool[gr.list];
    const SimPoint &p0 = m.points[list[0]], &p1 = m.points[list[1]];
    if (p0.frameSlot > 0 && p1.frameSlot > 0 && p0.frameSlot != p1.frameSlot) m.gearFlag = 0;
    const float r = gr.radius;
    bool ground = false;
    for (int k = 1; k < n; ++k) ground = ground || NearGround(m, list[k]);
    Vector3 lift = ground ? Vector3{0, r, 0} : Vector3{0, 0, 0};
    const int steps = std::clamp(gr.steps, 3, 15);
    // Rings in the planes bisecting neighbouring segments; each ring's reference vector is the previous
    // one projected into its plane, so consecutive rings line up and no quad twists.
    std::vector<Ring> rings(n);
    Vector3 u, v;
    for (int k = 0; k < n; ++k) {
        Vector3 here = Pos(m.points[list[k]]);
        Vector3 dIn = k > 0 ? Normalized(here - Pos(m.points[list[k - 1]])) : Vector3{0, 0, 0};
        Vector3 dOut = k + 1 < n ? Normalized(Pos(m.points[list[k + 1]]) - here) : Vector3{0, 0, 0};
        // The ring plane bisects the bend. At the two ends only one direction exists, and when dIn
        // and dOut cancel (a U-turn) the outgoing direction is used.
        Vector3 normal = Normalized(dIn + dOut);
        if (Length(normal) < 0.5f) normal = Length(dOut) > 0.5f ? dOut : dIn;
        if (k == 0) {
            RingBasis(normal, u, v);
        } else {
            Vector3 projected = u - Dot(u, normal) * normal;
            if (Length(projected) < 1e-4f) RingBasis(normal, u, v);
            else u = Normalized(projected);
        }
        v = Normalized(Cross(u, normal));
        rings[k] = Ring{here, u, v, list[k]};
        if (k > 0 && k + 1 < n && Length(dIn + dOut) > 0.5f) {
            // For a 90 degree bend, dIn (1,0,0) and dOut (0,1,0) give a normal of (0.707,0.707,0)
            // and cosHalf 0.707, so the ring is stretched 1.414 times along (-0.707,0.707,0). The
            // 0.2 floor caps the stretch at 5.
            const float cosHalf = std::max(Dot(dOut, normal), 0.2f);
            rings[k].stretchDir = Normalized(dOut - cosHalf * normal);
            rings[k].stretch = 1.0f / cosHalf;
        }
    }
    for (int k = 0; k + 1 < n; ++k) {
        // Repeated consecutive points get no side, but their rings still count.
        if (list[k] == list[k + 1]) continue;
        if (!BuildSide(m, mesh, rings[k], rings[k + 1], r, steps, gr.colour, gr.hidden, lift)) return false;
    }
    if (gr.lid1 != -1) {
        // Each end lid faces outward along its end segment and uses that end ring's basis, so it
        // meets the side's vertices.
        Vector3 axis = Pos(m.points[list[0]]) - Pos(m.points[list[1]]);
        if (!BuildLidAt(m, mesh, axis, r * rings[0].u, r * rings[0].v, lift, list[0], steps, gr.lid1, gr.hidden))
            return false;
    }
    if (gr.lid2 != -1) {
        Vector3 axis = Pos(m.points[list[n - 1]]) - Pos(m.points[list[n - 2]]);
        if (!BuildLidAt(m, mesh, axis, r * rings[n - 1].u, r * rings[n - 1].v, lift, list[n - 1], steps, gr.lid2,
                        gr.hidden))
            return false;
    }
    return true;
}

bool BuildWheel(int g, CDXMesh* mesh, SimModel& m) {
    const SimGroup& gr = m.groups[g];
    const int* block = &m.pool[gr.list];
    const int centre = block[3];
    const Vector3 C = Pos(m.points[centre]);
    const float R = gr.radius, r = gr.rimRadius, W = gr.width, w = W / 2, a = std::fabs(w), mid = (r + R) / 2;
    // block[3] is the centre point, block[7] and block[8] the texture centre, and block[9] the
    // texture radius, each scaled by 0.02, so 50 gives 1.0.
    const float cu = block[7] * 0.02f, cv = block[8] * 0.02f, tr = block[9] * 0.02f;
    GfxTexture* tex = nullptr;
    float tw = 1, th = 1;
    // Texturing only applies when texSource is from 1 to textureCount; otherwise every texture
    // coordinate is 0.
    if (gr.texSource > 0 && gr.texSource <= m.textureCount) {
        const SimTexture& t = m.textures[gr.texSource - 1];
        tex = t.texture;
        // TEXMAX may give a size of 0 or less: such a texture is addressed as 1 texel wide, as on faces.
        if (t.paddedWidth > 0) tw = static_cast<float>(t.paddedWidth);
        if (t.paddedHeight > 0) th = static_cast<float>(t.paddedHeight);
    }
    // The texture radius scales with the vertex radius so that it equals tr at the tread R: with
    // tr 1 and R 0.3, a rim at r 0.15 maps to 0.5.
    auto texRadius = [&](float radius) { return R > 0 ? tr * radius / R : 0.0f; };
    auto texCoord = [&](float angle, float radius, float& u, float& v) {
        if (!tex) {
            u = v = 0;
            return;
        }
        float t = texRadius(radius);
        u = (std::sin(angle) * t + cu + m.texelOffset) / tw;
        v = (std::cos(angle) * t + cv + m.texelOffset) / th;
    };
    // Tyre
    int gi = NewGroupInfo(m, mesh, gr.texSource);
    if (gi < 0) return false;
    // A six-point cross-section from rim r through mid to tread R and back, wider at mid. The axle
    // runs along x.
    const float profile[6][2] = {{w + 0.6f * a, r}, {w + a, mid}, {w + 0.5f * a, R},
                                 {w - 0.5f * a, R}, {w - a, mid}, {w - 0.6f * a, r}};
    for (int i = 0; i < 12; ++i) {
        float ang = (15.0f + 30.0f * i) * 0.017453292f;
        for (int j = 0; j < 6; ++j) {
            float x = profile[j][0], rad = profile[j][1];
            // The tyre sits beside the centre point, its middle at w along the axle.
            Vector3 pos = C + Vector3{x, std::sin(ang) * rad, std::cos(ang) * rad};
            Vector3 pc = C + Vector3{w, std::sin(ang) * mid, std::cos(ang) * mid};
            float u, v;
            texCoord(ang, rad, u, v);
            if (AppendLinkedVertex(m, gi, pos, Normalized(pos - pc), u, v, centre) < 0) return false;
        }
    }
    std::vector<int> faces;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 5; ++j) {
            // There are 12 x 6 = 72 vertices; %72 closes the last spoke onto the first. The
            // profile is open between j = 5 and j = 0 because the rim closes it, giving 60 quads.
            int q0 = 6 * i + j, q1 = 6 * i + j + 1, q2 = (6 * (i + 1) + j + 1) % 72, q3 = (6 * (i + 1) + j) % 72;
            Vector3 centreOfQuad = 0.25f * (VertexModelPos(m, gi, q0) + VertexModelPos(m, gi, q1) +
                                            VertexModelPos(m, gi, q2) + VertexModelPos(m, gi, q3));
            float ang = (15.0f + 30.0f * (i + 0.5f)) * 0.017453292f;
            Vector3 pc = C + Vector3{w, std::sin(ang) * mid, std::cos(ang) * mid};
            // Each quad faces away from the profile's middle at radius mid, halfway between its
            // two spokes.
            AddPolygonFacing(m, gi, {q0, q1, q2, q3}, centreOfQuad - pc, faces);
        }
    if (!AddInfoGroup(m, gi, faces, 60, gr.hidden, gr.colour, tex)) return false;
    // Rim
    gi = NewGroupInfo(m, mesh, gr.texSource);
    if (gi < 0) return false;
    for (int i = 0; i < 12; ++i) {
        float ang = 30.0f * i * 0.017453292f;
        for (int side = 0; side < 2; ++side) {
            float x = side == 0 ? w + 0.6f * a : w - 0.6f * a;
            Vector3 pos = C + Vector3{x, std::sin(ang) * r, std::cos(ang) * r};
            float u, v;
            texCoord(ang, r, u, v);
            // Side 0 is the opening at the larger x whichever way the width points.
            const float outward = side == 0 ? 1.0f : -1.0f;
            if (AppendLinkedVertex(m, gi, pos, Vector3{outward, 0, 0}, u, v, centre) < 0) return false;
        }
    }
    faces.clear();
    std::vector<int> outer, inner;
    // Side 0 vertices have even indices; the inner disc takes the odd ones backwards, 23, 21, ...
    // 1, so each disc is one 12-sided face.
    for (int i = 0; i < 12; ++i) outer.push_back(2 * i), inner.push_back(23 - 2 * i);
    AddPolygonFacing(m, gi, outer, {1, 0, 0}, faces);
    AddPolygonFacing(m, gi, inner, {-1, 0, 0}, faces);
    // The rim uses rimColour, while the tyre uses the group colour.
    return AddInfoGroup(m, gi, faces, 2, gr.hidden, gr.rimColour, tex);
}

// A two-sided disc 0.0048 thick around z = h: a front fan facing -z and a copy 0.0048 further
// along z facing +z. The copy's triangles are wound the other way.
void BuildHubDisc(CDXMesh* mesh, float radius, float h, float step, float t, float r, float g, float b, float a,
                  float power) {
    std::vector<MeshVertex> verts;
    int n = 0;
    verts.push_back({0, 0, h - 0.0024f, 0, 0, -1, t + 0.5f, t + 0.5f});
    // The angle stops just short of a full turn, so a step of one twelfth of a turn gives n = 12
    // with no copy of angle 0. Whatever the step, n is capped at 1000.
    for (float ang = 0; ang < 6.2830853f && n < 1000; ang += step, ++n)
        verts.push_back({std::sin(ang) * radius, std::cos(ang) * radius, h - 0.0024f, 0, 0, -1,
                         t + (std::sin(ang) + 1) / 2, t + (std::cos(ang) + 1) / 2});
    const int half = n + 1;
    for (int i = 0; i < half; ++i) {
        MeshVertex v = verts[i];
        v.z += 0.0048f;
        v.nz = 1;
        verts.push_back(v);
    }
    std::vector<int> faces;
    for (int j = 1; j <= n; ++j) faces.insert(faces.end(), {3, 0, j, j % n + 1});
    for (int j = 1; j <= n; ++j) faces.insert(faces.end(), {3, half, half + j % n + 1, half + j});
    int group = -1;
    if (!mesh->AddGroup(static_cast<unsigned>(verts.size()), 2 * n, 0, faces.data(), static_cast<int>(faces.size()),
                        &group, nullptr))
        return;
    mesh->SetGroupVertices(group, 0, static_cast<unsigned>(verts.size()), verts.data());
    mesh->SetDrawGroupsSeparately(1);
    mesh->SetGroupColor(group, r, g, b, a);
    mesh->SetGroupShininess(group, power);
    mesh->SetGroupKind(group, 1);
    // Adds the edge band with the same step, so its n matches the disc's. It spans both faces with
    // half-thickness 0.0024 and is 3.5 times as shiny.
    BuildHubRing(mesh, nullptr, radius, h, 0.0024f, step, t, r, g, b, a, 3.5f * power);
}

// A band of n vertices at 0.99 of the radius at z = h - b and another n at z = h + b. Normals tilt
// outward, and the second row's normal z is flipped.
void BuildHubRing(CDXMesh* mesh, MeshVertex* out, float radius, float h, float b, float step, float t, float r,
                  float g, float bl, float a, float power) {
    std::vector<MeshVertex> verts;
    int n = 0;
    // n is counted exactly as in BuildHubDisc, so an `out` buffer must have room for 2n vertices.
    for (float ang = 0; ang < 6.2830853f && n < 1000; ang += step) ++n;
    verts.resize(2 * n);
    for (int j = 0; j < n; ++j) {
        float ang = j * step, s = std::sin(ang), c = std::cos(ang);
        Vector3 nl = Normalized(Vector3{5 * s, 5 * c, -1.4f});
        verts[j] = {0.99f * radius * s, 0.99f * radius * c, h - b, nl.x, nl.y, nl.z, t + 0.45f * s + 0.5f,
                    t + 0.45f * c + 0.5f};
        verts[n + j] = verts[j];
        verts[n + j].z = h + b;
        verts[n + j].nz = -nl.z;
    }
    std::vector<int> faces;
    for (int j = 0; j < n; ++j) {
        int j2 = (j + 1) % n;
        // Each segment becomes two triangles between the two rows; j2 wraps the last segment back
        // to the first.
        faces.insert(faces.end(), {3, j, n + j, n + j2, 3, j, n + j2, j2});
    }
    int group = -1;
    if (!mesh->AddGroup(2 * n, 2 * n, 0, faces.data(), static_cast<int>(faces.size()), &group, nullptr)) return;
    mesh->SetGroupVertices(group, 0, 2 * n, verts.data());
    if (out)
        for (int i = 0; i < 2 * n; ++i) out[i] = verts[i];
    mesh->SetDrawGroupsSeparately(1);
    mesh->SetGroupColor(group, r, g, bl, a);
    mesh->SetGroupShininess(group, power);
    mesh->SetGroupKind(group, 2);
}
