/*
 * Builds the engine meshes of a read model from its groups, and gives the same data in the form
 * CountSimMesh reads. BuildModelMesh first gives every group a frame slot, then BuildFaces
 * computes smoothed corner normals, gathers plain faces into batches of equal colour, slot and
 * texture source, and makes one mesh group per batch with vertices shared between faces, followed
 * by the inner polygons of two-colour faces. Thick faces, cylinders, tubes, wheels (each wheel in
 * a frame slot of its own), rotor visuals and the smoke buffers follow. Every vertex goes into the
 * model's vertex pool through a group info and is linked to its model point. Last, each non-rotor
 * mesh is attached to its frame and the built vertex pool is kept in restPool.
 */
#include "engine/ModelMesh.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelGeometry.h"
#include "engine/ModelParams.h"
#include "engine/RotorDiscs.h"
#include "engine/VecOps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

using namespace eng;
using namespace platform;

namespace {

Vector3 Pos(const SimPoint& p) { return {p.x, p.y, p.z}; }

// Scratch for one plain face: its normal in engine form and, per corner, a sum of the normals of
// smooth neighbouring faces with the number summed, later turned into the averaged corner normal.
struct FaceWork {
    Vector3 normal{};
    Vector3 cornerNormal[SIM_MAX_POLYECKEN];
    int cornerCount[SIM_MAX_POLYECKEN];
};

// Texture sources are 1-based, since ReadTex stores the file's number plus one, and 0 means
// untextured; source 2 reads textures[1]. Width and height fall back to 1, so a caller that
// divides by them gets no division by zero when there is no texture or no padded size.
GfxTexture* TextureOf(const SimModel& m, int source, float& w, float& h) {
    w = h = 1;
    if (source <= 0 || source > m.textureCount) return nullptr;
    const SimTexture& t = m.textures[source - 1];
    w = t.paddedWidth > 0 ? static_cast<float>(t.paddedWidth) : 1.0f;
    h = t.paddedHeight > 0 ? static_cast<float>(t.paddedHeight) : 1.0f;
    return t.texture;
}

// The coordinates sit in the pool as float bits at list + stored; the texel offset is added before
// dividing by the padded size. For example, 127.5 with an offset of 0.5 on a 256-wide texture
// gives (127.5 + 0.5) / 256 = 0.5. TextureOf is called here only for w and h.
void CornerUV(const SimModel& m, int uList, int vList, int stored, int source, float& u, float& v) {
    float w, h;
    TextureOf(m, source, w, h);
    if (source <= 0 || uList < 0 || vList < 0) {
        u = v = 0;
        return;
    }
    u = (std::bit_cast<float>(m.pool[uList + stored]) + m.texelOffset) / w;
    v = (std::bit_cast<float>(m.pool[vList + stored]) + m.texelOffset) / h;
}

// A model point's frame slot, through its reference when it moves with a part.
int GroupSlot(const SimModel& m, const SimGroup& g) {
    // Every point of the group whose reference passes the range checks overwrites slot, so the
    // last such point decides; a group with no such point stays in slot 0.
    int slot = 0;
    auto take = [&](int p) {
        if (p < 0 || p >= m.pointCount) return;
        int r = m.points[p].ref;
        if (r > 0 && r < 3000 && r < m.pointCount) slot = m.points[r].frameSlot;
    };
    switch (g.type) {
    case kGroupFace:
    case kGroupThickFace:
    case kGroupTube:
        for (int k = 0; k < g.count; ++k) take(m.pool[g.list + k]);
        break;
    case kGroupCylinder:
        take(g.p1);
        take(g.p2);
        break;
    case kGroupWheel:
        take(m.pool[g.list + 3]);
        break;
    // Other group types get -1, for which MeshOfSlot returns null.
    default:
        return -1;
    }
    return slot;
}

// The mesh of a slot is created on first use and reused after that; a slot outside the table, such
// as the -1 from GroupSlot, gives null.
CDXMesh* MeshOfSlot(SimModel& m, int slot) {
    if (slot < 0 || slot >= SIM_FRAME_SLOTS) return nullptr;
    if (!m.meshes[slot]) Renderer.CreateMesh(&m.meshes[slot]);
    return m.meshes[slot];
}

// Face normals, then smoothing over the faces that share a point (a point-to-faces index and an index of
// the rounding pairs keep this linear in the number of shared corners).
void SmoothCornerNormals(const SimModel& m, std::vector<FaceWork>& work) {
    // For each point, the plain faces that use it. Because all corners of one face are entered one
    // after another, the back() test below keeps a face from being listed twice for a point it
    // names twice.
    std::vector<std::vector<int>> facesOfPoint(m.pointCount);
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        if (gr.type != kGroupFace) continue;
        FaceWork& fw = work[g];
        fw.normal = FaceNormalEngine(g, m);
        for (int k = 0; k < gr.count; ++k) {
            fw.cornerNormal[k] = fw.normal;
            fw.cornerCount[k] = 1;
            std::vector<int>& list = facesOfPoint[m.pool[gr.list + k]];
            if (list.empty() || list.back() != g) list.push_back(g);
        }
    }
    // Built once, so each EdgeIsSmooth call below is a hash lookup instead of a scan of the
    // rounding table.
    const RoundingPairIndex pairs(m);
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        if (gr.type != kGroupFace) continue;
        FaceWork& fw = work[g];
        for (int k = 0; k < gr.count; ++k)
            for (int h : facesOfPoint[m.pool[gr.list + k]])
                // The own normal is already in (count 1): counted once, so faces that are smooth with
                // each other get equal corner normals and share their vertices.
                if (h != g && EdgeIsSmooth(g, h, m, pairs)) {
                    fw.cornerNormal[k] = fw.cornerNormal[k] + work[h].normal;
                    ++fw.cornerCount[k];
                }
        // Averaging, then rescaling to unit length: a corner with two smooth neighbours sums three
        // unit normals and divides by 3. A corner with no smooth neighbour keeps the face normal
        // unchanged.
        for (int k = 0; k < gr.count; ++k)
            if (fw.cornerCount[k] > 1)
                fw.cornerNormal[k] = Normalized((1.0f / fw.cornerCount[k]) * fw.cornerNormal[k]);
    }
}

// The not yet batched faces from g on with g's colour, frame slot and texture source.
std::vector<int> CollectBatch(const SimModel& m, const std::vector<int>& slots, std::vector<char>& batched, int g) {
    // Each face taken is marked in batched, so BuildFaces never starts a batch from it again. Face
    // g is unbatched when BuildFaces calls this and matches itself, so it is always taken first
    // and the batch is never empty.
    const SimGroup& first = m.groups[g];
    std::vector<int> batch;
    for (int h = g; h < m.groupCount; ++h) {
        const SimGroup& gr = m.groups[h];
        if (gr.type != kGroupFace || batched[h]) continue;
        if (gr.colour != first.colour || slots[h] != slots[g] || gr.texSource != first.texSource) continue;
        batched[h] = 1;
        batch.push_back(h);
    }
    return batch;
}

// The corner normal of each of a batch's vertices, before a moving part's frame turns it;
// the inner ring of a two-colour face lies off its points and is never shared.
struct SharedVertices {
    // Indexed by vertex index within the group info. Only vertices added by CornerVertex are
    // marked shareable.
    std::vector<Vector3> normal;
    std::vector<char> shareable;
};

// A vertex of the batch at point p with the same normal and texture position, or -1.
int FindSharedVertex(const SimModel& m, int gi, int p, const Vector3& nEngine, float u, float v,
                     const SharedVertices& shared) {
    // Walks the point's chain of vertex links and considers only links into this group info. A
    // match needs nearly equal normals (a dot product above 0.9999 is under about 0.8 degrees
    // apart) and texture coordinates within 0.002.
    for (int l = m.points[p].firstLink; l >= 0; l = m.links[l].next) {
        const VertexLink& link = m.links[l];
        if (link.groupInfo != gi || link.vertex < 0 || link.vertex >= static_cast<int>(shared.shareable.size()) ||
            !shared.shareable[link.vertex])
            continue;
        const MeshVertex& mv = m.vertexPool[m.groupInfos[gi].firstVertex + link.vertex];
        if (Dot(shared.normal[link.vertex], nEngine) > 0.9999f && std::fabs(mv.u - u) <= 0.002f &&
            std::fabs(mv.v - v) <= 0.002f)
            return link.vertex;
    }
    return -1;
}

// The vertex of corner k of face h, shared with an earlier one where it can be; -1 when it does not fit.
int CornerVertex(SimModel& m, int gi, int h, int k, const std::vector<FaceWork>& work, SharedVertices& shared) {
    const SimGroup& gr = m.groups[h];
    const int p = m.pool[gr.list + k];
    float u, v;
    CornerUV(m, gr.uList, gr.vList, k, gr.texSource, u, v);
    const Vector3 nEngine = work[h].cornerNormal[k];
    int found = FindSharedVertex(m, gi, p, nEngine, u, v, shared);
    if (found >= 0) return found;
    // the corner normal is in engine form; AppendLinkedVertex takes model form
    Vector3 nModel{-nEngine.x, nEngine.y, nEngine.z};
    found = AppendLinkedVertex(m, gi, Pos(m.points[p]), nModel, u, v, p);
    if (found < 0) return -1;
    shared.normal.resize(found + 1);
    // When an inner ring was appended since the last corner, the resize fills its indices with 0,
    // so those vertices are never matched.
    shared.shareable.resize(found + 1, 0);
    shared.normal[found] = nEngine;
    shared.shareable[found] = 1;
    return found;
}

// The inner ring of two-colour face h: its corners drawn towards the centre by the face's share.
bool AppendInnerRing(SimModel& m, int gi, int h, const std::vector<FaceWork>& work) {
    const SimGroup& gr = m.groups[h];
    const int n = gr.count;
    Vector3 centre{0, 0, 0};
    for (int k = 0; k < n; ++k) centre = centre + Pos(m.points[m.pool[gr.list + k]]);
    // The centre is the mean of the corners; n is at least 3 from the reader.
    centre = (1.0f / n) * centre;
    const float s = gr.share;
    for (int k = 0; k < n; ++k) {
        const int p = m.pool[gr.list + k];
        Vector3 c = Pos(m.points[p]);
        // share 1 puts the inner corner on the corner itself and share 0 on the centre; with share
        // 0.5 a corner at (2,0,0) around a centre at the origin gives (1,0,0). The normal is
        // blended from face normal to corner normal by the same share, and the ring has no texture
        // coordinates.
        Vector3 ci = centre + s * (c - centre);
        Vector3 ne = Normalized((1 - s) * work[h].normal + s * work[h].cornerNormal[k]);
        if (AppendLinkedVertex(m, gi, ci, {-ne.x, ne.y, ne.z}, 0, 0, p) < 0) return false;
    }
    return true;
}

// The vertices and polygons of a batch; a two-colour face becomes a ring of quads around its
// inner polygon, whose first vertex goes to inner.
bool AppendBatchPolygons(SimModel& m, int gi, const std::vector<int>& batch, const std::vector<FaceWork>& work,
                         std::vector<int>& inner, std::vector<int>& faces, int& faceCount, int& failed) {
    // Reused for each face; sized for the largest polygon the reader accepts.
    std::vector<int> corner(SIM_MAX_POLYECKEN);
    SharedVertices shared;
    for (int h : batch) {
        const SimGroup& gr = m.groups[h];
        const int n = gr.count;
        for (int k = 0; k < n; ++k) {
            corner[k] = CornerVertex(m, gi, h, k, work, shared);
            // The comma expression records the face that did not fit and returns false.
            if (corner[k] < 0) return failed = h, false;
        }
        if (gr.secondColour >= 0) {
            // The ring starts at the next vertex index of this group info. The outer face becomes
            // n quads, each joining corners k and k+1 to inner vertices k+1 and k; a quad face
            // gives four quads, that is 4 × 5 = 20 face entries. The inner polygon itself is drawn
            // later by BuildInnerPolygons.
            inner[h] = m.groupInfos[gi].vertexCount;
            if (!AppendInnerRing(m, gi, h, work)) return failed = h, false;
            for (int k = 0; k < n; ++k) {
                int k2 = (k + 1) % n;
                faces.insert(faces.end(), {4, corner[k], corner[k2], inner[h] + k2, inner[h] + k});
                ++faceCount;
            }
        } else {
            faces.push_back(n);
            for (int k = 0; k < n; ++k) faces.push_back(corner[k]);
            ++faceCount;
        }
    }
    return true;
}

// One flag per triangle, the face's hidden flag.
std::vector<std::uint8_t> TriangleHiddenFlags(const SimModel& m, const std::vector<int>& batch,
                                              const std::vector<int>& faces) {
    std::vector<std::uint8_t> flags;
    int triangles = 0;
    // Each polygon of c corners takes 1 + c entries and counts as c - 2 triangles; a quad takes 5
    // entries and counts 2.
    for (std::size_t p = 0; p < faces.size(); p += 1 + faces[p]) triangles += faces[p] - 2;
    flags.reserve(triangles);
    std::size_t p = 0;
    for (int h : batch) {
        const SimGroup& gr = m.groups[h];
        // Walks the polygons in the order AppendBatchPolygons wrote them: a two-colour face wrote
        // count quads, any other face one polygon.
        int polys = gr.secondColour >= 0 ? gr.count : 1;
        for (int q = 0; q < polys; ++q) {
            for (int t = 0; t < faces[p] - 2; ++t) flags.push_back(gr.hidden ? 1 : 0);
            p += 1 + faces[p];
        }
    }
    return flags;
}

// One mesh group per batch of faces with equal colour, frame slot and texture source.
bool BuildBatch(SimModel& m, const std::vector<int>& slots, const std::vector<FaceWork>& work,
                const std::vector<int>& batch, std::vector<int>& inner, int& failed) {
    const SimGroup& first = m.groups[batch.front()];
    CDXMesh* mesh = MeshOfSlot(m, slots[batch.front()]);
    if (!mesh) return false;
    // A batch keeps one texture source, so the whole group info takes the first face's.
    int gi = NewGroupInfo(m, mesh, first.texSource);
    if (gi < 0) return false;
    std::vector<int> faces;
    int faceCount = 0;
    if (!AppendBatchPolygons(m, gi, batch, work, inner, faces, faceCount, failed)) return false;
    std::vector<std::uint8_t> flags = TriangleHiddenFlags(m, batch, faces);
    GroupInfo& info = m.groupInfos[gi];
    int index = -1;
    // The face list is count-prefixed, as built above, and carries one hidden flag per triangle;
    // index receives the engine group's number.
    if (!mesh->AddGroup(info.vertexCount, faceCount, 0, faces.data(), static_cast<int>(faces.size()), &index,
                        flags.data()))
        return false;
    info.group = index;
    SetGroupMaterialFromColour(mesh, index, first.colour, m);
    // The group's vertices are the pool range of this group info, starting at its first vertex.
    mesh->SetGroupVertices(index, 0, info.vertexCount, &m.vertexPool[info.firstVertex]);
    float w, h;
    mesh->SetGroupTexture(index, TextureOf(m, first.texSource, w, h), 4);
    return true;
}

// The inner polygons of two-colour faces, in their second colour.
bool BuildInnerPolygons(SimModel& m, const std::vector<int>& slots, const std::vector<FaceWork>& work,
                        const std::vector<int>& inner, int& failed) {
    // Runs after all batches, so inner[h] already holds where the batch placed face h's ring. Each
    // two-colour face gets a group info of its own with a fresh ring at the same positions and one
    // polygon over vertices 0 to n-1, untextured, in the second colour.
    for (int h = 0; h < m.groupCount; ++h) {
        const SimGroup& gr = m.groups[h];
        if (gr.type != kGroupFace || gr.secondColour < 0) continue;
        CDXMesh* mesh = MeshOfSlot(m, slots[h]);
        int gi = NewGroupInfo(m, mesh, 0);
        // inner[h] stays -1 when no batch placed a ring for this face.
        if (gi < 0 || inner[h] < 0) return failed = h, false;
        if (!AppendInnerRing(m, gi, h, work)) return failed = h, false;
        std::vector<int> faces{gr.count};
        for (int k = 0; k < gr.count; ++k) faces.push_back(k);
        if (!AddInfoGroup(m, gi, faces, 1, gr.hidden, gr.secondColour, nullptr)) return false;
    }
    return true;
}

bool BuildFaces(SimModel& m, const std::vector<int>& slots, std::vector<FaceWork>& work, int& failed) {
    // The normals must come first: CornerVertex and AppendInnerRing both read work.
    SmoothCornerNormals(m, work);
    std::vector<char> batched(m.groupCount, 0);
    std::vector<int> inner(m.groupCount, -1); // first inner vertex of two-colour faces
    for (int g = 0; g < m.groupCount; ++g) {
        if (m.groups[g].type != kGroupFace || batched[g]) continue;
        if (!BuildBatch(m, slots, work, CollectBatch(m, slots, batched, g), inner, failed)) return false;
    }
    return BuildInnerPolygons(m, slots, work, inner, failed);
}

// Three vertices per corner k: 3k lies half the thickness behind the face with the normal
// reversed, 3k+1 half in front with the front coordinates, and 3k+2 at the same front position
// with the back coordinates. For a triangle the faces are [3: 0,3,6], [3: 8,5,2] and three side
// quads such as [4: 1,4,3,0], giving n + 2 = 5 polygons.
bool BuildThickFace(SimModel& m, int g, CDXMesh* mesh) {
    const SimGroup& gr = m.groups[g];
    const int n = gr.count;
    int gi = NewGroupInfo(m, mesh, gr.texSource);
    if (gi < 0) return false;
    Vector3 nrm = FaceNormal(g, m);
    const float t = gr.thickness;
    for (int k = 0; k < n; ++k) {
        const int p = m.pool[gr.list + k];
        Vector3 c = Pos(m.points[p]);
        float u, v, ub, vb;
        CornerUV(m, gr.uList, gr.vList, k, gr.texSource, u, v);
        // Back coordinates exist only when TEX lines for the back were read; otherwise the front
        // ones are reused.
        if (gr.backTexSource > 0 && gr.uBack >= 0) CornerUV(m, gr.uBack, gr.vBack, k, gr.backTexSource, ub, vb);
        else ub = u, vb = v;
        if (AppendLinkedVertex(m, gi, c - (t / 2) * nrm, -1.0f * nrm, u, v, p) < 0) return false;
        if (AppendLinkedVertex(m, gi, c + (t / 2) * nrm, nrm, u, v, p) < 0) return false;
        if (AppendLinkedVertex(m, gi, c + (t / 2) * nrm, nrm, ub, vb, p) < 0) return false;
    }
    std::vector<int> faces{n};
    for (int k = 0; k < n; ++k) faces.push_back(3 * k);
    faces.push_back(n);
    for (int k = n - 1; k >= 0; --k) faces.push_back(3 * k + 2);
    for (int k = 0; k < n; ++k) {
        int k2 = (k + 1) % n;
        faces.insert(faces.end(), {4, 3 * k + 1, 3 * k2 + 1, 3 * k2, 3 * k});
    }
    float w, h;
    return AddInfoGroup(m, gi, faces, n + 2, gr.hidden, gr.colour, TextureOf(m, gr.texSource, w, h));
}

void BuildSmokeBuffers() {
    Device* dev = Renderer.Device();
    if (!dev) return;
    // The old buffers are dropped first, so a failed creation leaves none, and SmokeReady is set
    // only after both buffers were created.
    SmokeIndexBuffer = nullptr;
    SmokeVertexBuffer = nullptr;
    if (FAILED(dev->CreateIndexBuffer(1260 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                      SmokeIndexBuffer.Put())))
        return;
    std::vector<std::uint16_t> idx;
    idx.reserve(1260);
    // Each block of 12 vertices forms three quads, each as two triangles (0,1,2 and 0,2,3 and
    // likewise); 70 blocks give 70 × 18 = 1260 16-bit indices over 70 × 12 = 840 vertices.
    const int pattern[18] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (int p = 0; p < 70; ++p)
        for (int k : pattern) idx.push_back(static_cast<std::uint16_t>(k + 12 * p));
    BYTE* data = nullptr;
    if (SUCCEEDED(SmokeIndexBuffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, idx.data(), idx.size() * 2);
        SmokeIndexBuffer->Unlock();
    }
    // 24 bytes per vertex: a position of 12, a diffuse colour of 4 and one pair of texture
    // coordinates of 8.
    if (FAILED(dev->CreateVertexBuffer(840 * 24, D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                       D3DPOOL_MANAGED, SmokeVertexBuffer.Put())))
        return;
    if (ModelHooks().smokePuffsReset) ModelHooks().smokePuffsReset();
    SmokeReady = 1;
}

// Compares the mesh with each of the four meshes of every rotor slot; rotor receives the first
// match.
bool IsRotorMesh(const SimModel& m, const CDXMesh* mesh, int* rotor) {
    for (int r = 0; r < SIM_MAX_ROTORS; ++r) {
        const SimRotor& ro = m.rotors[r];
        if (mesh && (mesh == ro.meshA || mesh == ro.meshB || mesh == ro.meshC || mesh == ro.meshD)) {
            *rotor = r;
            return true;
        }
    }
    return false;
}

} // namespace

int BuildModelMesh(SimModel& m, int* failedGroup) {
    int failed = -1;
    // The destructor runs on every return, so failedGroup always gets the group named last, -1
    // after success.
    struct Report { // the group that did not fit, for the reader's line number
        int* out;
        int& failed;
        ~Report() {
            if (out) *out = failed;
        }
    } report{failedGroup, failed};
    std::vector<int> slots(m.groupCount, 0);
    // All slots are known before any mesh exists, because batching compares them.
    for (int g = 0; g < m.groupCount; ++g) slots[g] = GroupSlot(m, m.groups[g]);
    // Building starts from empty pools, and each point's link chain is emptied, since
    // FindSharedVertex walks those chains.
    m.nxt_find_vertex_indx = m.nxt_group_info_indx = m.nxt_vertices_indx = 0;
    for (int i = 0; i < SIM_POINT_ROOM; ++i) m.points[i].firstLink = -1;
    std::vector<FaceWork> work(m.groupCount);
    if (!BuildFaces(m, slots, work, failed)) return 1;
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        // Set before each group, so a failed build names it.
        failed = g;
        if (gr.type == kGroupThickFace) {
            if (!BuildThickFace(m, g, MeshOfSlot(m, slots[g]))) return 1;
        } else if (gr.type == kGroupCylinder && gr.p1 != gr.p2) {
            if (!BuildCylinder(g, MeshOfSlot(m, slots[g]), m)) return 1;
        } else if (gr.type == kGroupTube) {
            if (!BuildTube(g, MeshOfSlot(m, slots[g]), m)) return 1;
        }
    }
    // Only wheels built below get a mesh slot.
    for (WheelLink& w : m.wheelLinks) w.meshSlot = -1;
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        if (gr.type != kGroupWheel) continue;
        failed = g;
        m.gearFlag = 1;
        // Each wheel takes the next free frame slot for a mesh of its own, placed at the wheel's
        // centre point.
        if (m.nextFreeFrame >= SIM_FRAME_SLOTS) return 1; // no frame slot left for the wheel
        const int s = m.nextFreeFrame;
        const int centre = m.pool[gr.list + 3];
        const SimPoint& c = m.points[centre];
        int parentSlot = slots[g] >= 0 ? slots[g] : 0;
        Renderer.CreateFrame(m.frames[parentSlot], &m.frames[s]);
        // The x coordinate is negated as for engine-form positions; the position is given relative
        // to frame 0.
        if (m.frames[s]) m.frames[s]->SetPosition(m.frames[0], -c.x, c.y, c.z);
        Renderer.CreateMesh(&m.meshes[s]);
        // The wheel link table is indexed by the centre point.
        if (centre >= 0 && centre < SIM_MAX_MODEL_P) {
            WheelLink& w = m.wheelLinks[centre];
            w.meshSlot = s;
            w.frameSlot = s;
            w.turnAngle = 0;
            w.tyreRadius = gr.radius;
        }
        ++m.nextFreeFrame;
        if (!m.meshes[s] || !BuildWheel(g, m.meshes[s], m)) return 1;
    }
    failed = -1; // what follows belongs to no group
    for (int r = 0; r < SIM_MAX_ROTORS; ++r)
        if (m.rotors[r].inUse != 0 && !BuildRotorVisuals(m, r)) return 1;
    ModelBuildParams bp = ModelParams().Get();
    // Smoke buffers are built only when smoke is switched on and its density is above a tiny
    // threshold.
    if (bp.smokeSwitch && bp.smokeDensity > 0.0001f) BuildSmokeBuffers();
    for (int s = 0; s < SIM_FRAME_SLOTS; ++s) {
        CDXMesh* mesh = m.meshes[s];
        if (!mesh) continue;
        int rotor;
        if (IsRotorMesh(m, mesh, &rotor)) {
            // Rotor meshes are not attached to a frame here, and all of them except meshB draw
            // their groups one by one.
            if (mesh != m.rotors[rotor].meshB) mesh->SetDrawGroupsSeparately(1);
            continue;
        }
        if (m.frames[s]) m.frames[s]->AddMesh(mesh);
    }
    if (m.frames[0]) {
        m.frames[0]->MergeFlaggedMeshGroups(&m);
        m.frames[0]->BuildSilhouetteBuffers();
    }
    CreateRotorDiscTextures(m);
    // Keeps the vertex pool as it stands after the build.
    m.restPool = m.vertexPool;
    failed = -1;
    return 0;
}

SimMeshInput SimMeshInputOf(const SimModel& m) {
    SimMeshInput in;
    in.points.resize(m.pointCount);
    for (int i = 0; i < m.pointCount; ++i) {
        const SimPoint& p = m.points[i];
        SimMeshPoint& q = in.points[i];
        q.x = p.x, q.y = p.y, q.z = p.z;
        const int r = p.ref;
        // The frame slot through the point's reference, with the same checks as GroupSlot, or -1
        // when none.
        q.frame = r > 0 && r < 3000 && r < m.pointCount ? m.points[r].frameSlot : -1;
    }
    in.groups.resize(m.groupCount);
    for (int g = 0; g < m.groupCount; ++g) {
        const SimGroup& gr = m.groups[g];
        SimMeshGroup& q = in.groups[g];
        q.type = gr.type;
        // Clamped so the copies below stay within the fixed corner arrays.
        q.count = std::clamp(gr.count, 0, SIM_MAX_POLYECKEN);
        q.colour = gr.colour;
        q.secondColour = gr.secondColour;
        q.share = gr.share;
        q.texSource = gr.texSource;
        q.steps = gr.steps;
        q.lid1 = gr.lid1;
        q.lid2 = gr.lid2;
        switch (gr.type) {
        case kGroupFace:
        case kGroupThickFace:
        case kGroupTube:
            for (int k = 0; k < q.count; ++k)
                q.points[k] = m.pool[gr.list + k];
            // Only plain faces carry texture coordinates here, and only when both lists exist.
            if (gr.type == kGroupFace && gr.uList >= 0 && gr.vList >= 0)
                for (int k = 0; k < q.count; ++k) {
                    q.u[k] = std::bit_cast<float>(m.pool[gr.uList + k]);
                    q.v[k] = std::bit_cast<float>(m.pool[gr.vList + k]);
                }
            break;
        case kGroupCylinder:
            q.points[0] = gr.p1;
            q.points[1] = gr.p2;
            break;
        case kGroupWheel:
            q.points[0] = m.pool[gr.list + 3];
            break;
        default:
            break;
        }
    }
    for (int t = 0; t < m.textureCount; ++t)
        in.textureSizes.push_back({m.textures[t].paddedWidth, m.textures[t].paddedHeight});
    for (int i = 0; i < m.roundingCount; ++i) {
        const RoundingPair& r = m.roundingPairs[i];
        in.rounding.push_back({r.first, r.second, IsPairRounded(r)});
    }
    in.crease = m.crease;
    in.edef = m.EDEF;
    in.texelOffset = m.texelOffset;
    return in;
}
