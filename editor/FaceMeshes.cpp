// Faces without thickness: smoothed corner normals, batches of faces that share a mesh group,
// shared batch vertices, and the ring and inner polygon of two-colour faces.
#include <algorithm>
#include <cmath>

#include "editor/Scene3D.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModelQueries.h"

using namespace platform::rm;

namespace {

// Negative entries in batchList are markers: -1 closes a batch and -2 closes the whole list.
// Readers test g < 0 first, then tell the two apart.
constexpr int kBatchEnd = -1;
constexpr int kListEnd = -2;

// Per face of one build: its batch and the batch's first vertex.
int faceBatch[MAX_MODEL_G];
// Both arrays are indexed by group and written only by BuildBatchVertices, and only for faces in
// the batch list. BuildBatchGroups and BuildInnerPolygons read them, so they must run after it.
int batchFirstVertex[MAX_MODEL_G];

// A face needs at least three corners to give even one triangle. Shorter faces are skipped by
// every builder here.
bool IsDrawnFace(const ModelRecord& m, int g) {
    return m.groups[g].GroupType == GROUP_FACE && m.groups[g].g.f.count >= 3;
}
bool HasSecondColour(const ModelGroup& g) {
    return g.g.f.secondColour != COLOUR_NONE;
}
// Corner k's point index is read from the shared pool at the face's corner offset. k is not
// checked, so callers keep it below count.
int Corner(const ModelRecord& m, const ModelGroup& g, int k) {
    return m.pool.data[g.g.f.corners.Index() + k];
}
// Two faces match when their texture sources are equal, or when HasMainTexture holds for both,
// even if the two sources differ.
bool SameTexture(int a, int b) {
    return a == b || (HasMainTexture(a) && HasMainTexture(b));
}
// Returns null for a slot outside the frame table or an empty one, so faces without a mesh can be
// skipped.
RmMesh* MeshOfSlot(const ModelRecord& m, int slot) {
    if (slot < 0 || slot >= kFrameSlots || !m.meshSet.visuals[slot]) return nullptr;
    return m.meshSet.visuals[slot];
}
Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Mul(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

} // namespace

// Smooths corner normals across rounded edges. Each ordered pair of face corners on the same
// point, including a corner paired with itself, adds face h's normal to corner i of face g when
// GetEdgeRounding(g, h) is nonzero. cornerNormal and cornerCount are never reset here, so the sums
// build on what they held on entry.
void BuildFaceNormals(ModelRecord& m) {
    // Corner uses per point, so only corners on one point meet.
    std::vector<std::vector<std::pair<int, int>>> at(static_cast<std::size_t>(std::max(0, m.pointCount)));
    for (int g = 0; g < m.groupCount; ++g) {
        if (!IsDrawnFace(m, g)) continue;
        const ModelGroup& grp = m.groups[g];
        for (int k = 0; k < grp.g.f.count; ++k) {
            const int p = Corner(m, grp, k);
            // Corner points outside 0..pointCount-1 are ignored. The table is sized to zero if
            // pointCount is negative.
            if (p >= 0 && p < m.pointCount) at[p].emplace_back(g, k);
        }
    }
    for (const auto& uses : at)
        for (const auto& [g, i] : uses)
            for (const auto& [h, j] : uses) {
                (void)j;
                // j is not needed: only face h's normal is added, whichever of its corners touches
                // the point.
                if (GetEdgeRounding(m, g, h) == 0) continue;
                Vector3& n = theScene.cornerNormal[g][i];
                n = Add(n, theScene.faceNormal[h]);
                ++theScene.cornerCount[g][i];
            }
    // Only sums from more than one use are averaged and normalised. A corner counted once or not
    // at all keeps its value as it is.
    for (int g = 0; g < m.groupCount; ++g) {
        if (!IsDrawnFace(m, g)) continue;
        for (int k = 0; k < m.groups[g].g.f.count; ++k)
            if (theScene.cornerCount[g][k] > 1) {
                Vector3& n = theScene.cornerNormal[g][k];
                n = Mul(n, 1.0f / static_cast<float>(theScene.cornerCount[g][k]));
                VecNormalize(&n, &n);
            }
    }
}

// Groups drawn faces greedily into batches. Each face not yet taken starts a batch and pulls in
// every later untaken face with the same colour, frame slot and matching texture. Faces are
// compared only with the batch's first face. For faces A, B, C where C differs, the list is [A, B,
// -1, C, -2].
void BuildFaceBatches(ModelRecord& m) {
    std::vector<int>& list = theScene.batchList;
    list.clear();
    std::vector<char> taken(static_cast<std::size_t>(m.groupCount), 0);
    for (int g = 0; g < m.groupCount; ++g) {
        if (!IsDrawnFace(m, g) || taken[g]) continue;
        const ModelGroup& a = m.groups[g];
        taken[g] = 1;
        list.push_back(g);
        for (int h = g + 1; h < m.groupCount; ++h) {
            if (!IsDrawnFace(m, h) || taken[h]) continue;
            const ModelGroup& b = m.groups[h];
            if (a.colour == b.colour && theScene.frameSlot[g] == theScene.frameSlot[h] &&
                SameTexture(a.g.f.texture, b.g.f.texture)) {
                taken[h] = 1;
                list.push_back(h);
            }
        }
        list.push_back(kBatchEnd);
    }
    // The last batch marker is turned into the list end. With no drawn faces the list holds only
    // -2.
    if (list.empty())
        list.push_back(kListEnd);
    else
        list.back() = kListEnd;
}

// Fills the shared vertex array batch by batch, so each batch's vertices are contiguous from
// batchFirst. A corner reuses an earlier vertex of the same point, mesh and batch if the normal
// and texture coordinates nearly match. Otherwise a vertex is appended. Two-colour faces then
// append n inner vertices.
void BuildBatchVertices(ModelRecord& m) {
    int batch = 0;
    int batchFirst = static_cast<int>(theScene.vertices.size());
    // Walks the list up to kMaxGroupInfos entries. Every marker bumps the batch number and starts
    // the next batch at the current end of the vertex array.
    for (std::size_t at = 0; at < theScene.batchList.size() && at < static_cast<std::size_t>(kMaxGroupInfos);
         ++at) {
        const int g = theScene.batchList[at];
        if (g < 0) {
            ++batch;
            batchFirst = static_cast<int>(theScene.vertices.size());
            if (g == kListEnd) break;
            continue;
        }
        ModelGroup& grp = m.groups[g];
        const int n = grp.g.f.count;
        RmMesh* mesh = MeshOfSlot(m, theScene.frameSlot[g]);
        faceBatch[g] = batch;
        batchFirstVertex[g] = batchFirst;
        // -1 means the corner has no vertex, and BuildBatchGroups skips triangles that use one.
        // Slots 0..n-1 are outer corners; n..2n-1 are inner ones.
        for (int k = 0; k < 2 * MAX_POLYECKEN; ++k)
            theScene.vertexRef[g][k] = -1;
        if (!mesh) continue;
        // Fan from corner 0: a five-corner face captures (0,1,2), (0,2,3) and (0,3,4).
        if (m.triangleBuffer)
            for (int k = 1; k + 1 < n; ++k)
                CaptureSceneTriangle(m, PointPos(m, Corner(m, grp, 0)), PointPos(m, Corner(m, grp, k)),
                                     PointPos(m, Corner(m, grp, k + 1)), g);
        float w, h;
        SourceSize(m, grp.g.f.texture, w, h);
        // The batch's record: the one of this batch number and mesh, or a new one.
        auto batchInfo = [&]() {
            for (int i = static_cast<int>(theScene.groupInfo.size()) - 1; i >= 0; --i) {
                const MeshGroupInfo& info = theScene.groupInfo[i];
                if (info.mesh == mesh && info.groupId == batch && info.firstVertex == batchFirst) return i;
            }
            int i = NewGroupInfo(mesh, 0);
            if (i >= 0) {
                theScene.groupInfo[i].groupId = batch;
                theScene.groupInfo[i].firstVertex = batchFirst;
                theScene.groupInfo[i].textureSource = grp.g.f.texture;
            }
            return i;
        };
        for (int k = 0; k < n; ++k) {
            const int p = Corner(m, grp, k);
            if (p < 0 || p >= m.pointCount) continue;
            float tu = 0, tv = 0;
            if (grp.g.f.texture && grp.g.f.tu.IsSet()) {
                // A stored value of 100 becomes 100 * 0.02 + 0.5 = 2.5, then is divided by the
                // source width, for example 2.5 / 4 = 0.625.
                tu = (m.pool.data[grp.g.f.tu.Index() + k] * 0.02f + 0.5f) / w;
                tv = (m.pool.data[grp.g.f.tv.Index() + k] * 0.02f + 0.5f) / h;
            }
            const Vector3& nrm = theScene.cornerNormal[g][k];
            int found = -1;
            // Follows the linked list of uses of point p. Only uses whose record has this mesh,
            // batch number and batchFirst can be shared.
            for (int u = theScene.firstUse[p]; u >= 0 && found < 0; u = theScene.vertexUse[u].next) {
                const VertexUse& use = theScene.vertexUse[u];
                const MeshGroupInfo& info = theScene.groupInfo[use.group];
                if (info.mesh != mesh || info.groupId != batch || info.firstVertex != batchFirst) continue;
                const RmVertex& v = theScene.vertices[info.firstVertex + use.offset];
                const float dot = v.normal.x * nrm.x + v.normal.y * nrm.y + v.normal.z * nrm.z;
                // With unit normals, a dot above 0.9999 means the normals are less than about 0.8
                // degrees apart. Texture coordinates must also lie within 0.002.
                if (dot > 0.9999f && std::fabs(v.tu - tu) <= 0.002f && std::fabs(v.tv - tv) <= 0.002f)
                    found = use.offset;
            }
            if (found < 0) {
                // If a reserve or a record fails, the corner keeps vertexRef -1 and drops out of
                // the triangles.
                if (!ReserveVertices(1)) continue;
                const int info = batchInfo();
                if (info < 0) continue;
                RmVertex v;
                v.position = D3D(PointPos(m, p));
                v.normal = Vec3(nrm.x, nrm.y, nrm.z);
                v.tu = tu;
                v.tv = tv;
                ToFrameLocal(v, mesh, m);
                // Offsets are counted from batchFirst because the batch's mesh group is uploaded
                // starting there.
                found = static_cast<int>(theScene.vertices.size()) - batchFirst;
                theScene.vertices.push_back(v);
                VertexUse use;
                use.group = info;
                use.offset = found;
                use.textureSource = grp.g.f.texture;
                AddVertexUse(use, p);
            }
            theScene.vertexRef[g][k] = found;
        }
        if (!HasSecondColour(grp)) continue;
        // The ratio is clamped to 0..1 and the inner point is c + (pk - c) * r. With c at the
        // origin, pk = (2,0,0) and r = 0.5, the inner point is (1,0,0). Its normal blends from the
        // face normal toward the corner normal as r grows.
        const float r = std::clamp(grp.g.f.ratio, 0.0f, 1.0f);
        Vector3 c{0, 0, 0};
        for (int k = 0; k < n; ++k)
            c = Add(c, PointPos(m, Corner(m, grp, k)));
        c = Mul(c, 1.0f / static_cast<float>(n));
        for (int k = 0; k < n; ++k) {
            if (!ReserveVertices(1)) break;
            const int info = batchInfo();
            if (info < 0) break;
            const int p = Corner(m, grp, k);
            const Vector3 pk = PointPos(m, p);
            const Vector3 inner = Add(c, Mul(Sub(pk, c), r));
            Vector3 nrm = Add(Mul(theScene.faceNormal[g], 1 - r), Mul(theScene.cornerNormal[g][k], r));
            VecNormalize(&nrm, &nrm);
            RmVertex v;
            v.position = D3D(inner);
            v.normal = Vec3(nrm.x, nrm.y, nrm.z);
            ToFrameLocal(v, mesh, m);
            const int offset = static_cast<int>(theScene.vertices.size()) - batchFirst;
            theScene.vertices.push_back(v);
            VertexUse use;
            use.group = info;
            use.offset = offset;
            // This is the step from the corner to the inner point: (2,0,0) * (0.5 - 1) = (-1,0,0),
            // and pk plus that gives (1,0,0).
            use.offsetVector = Mul(Sub(pk, c), r - 1);
            use.textureSource = grp.g.f.texture;
            AddVertexUse(use, p);
            // Inner vertices are never looked up for sharing, so each two-colour face gets its
            // own.
            theScene.vertexRef[g][n + k] = offset;
        }
    }
}

// Second pass over the same batch list. Faces are collected until a marker, then turned into
// indices: a fan for plain faces, or a ring between outer and inner vertices for two-colour faces.
// Each batch becomes one mesh group holding its vertex range. The batch's records and pick entries
// then take the new group id.
void BuildBatchGroups(ModelRecord& m) {
    std::vector<unsigned> indices;
    std::vector<int> faces; // of the batch
    int firstPick = sceneTarget.pick ? sceneTarget.pick->groupCount : 0;
    for (std::size_t at = 0; at < theScene.batchList.size() && at < static_cast<std::size_t>(kMaxGroupInfos);
         ++at) {
        const int g = theScene.batchList[at];
        if (g >= 0) {
            faces.push_back(g);
            continue;
        }
        // A marker with no faces before it builds nothing.
        if (faces.empty()) {
            if (g == kListEnd) break;
            continue;
        }
        // A batch ends: its triangles, then its mesh group.
        const int first = faces.front();
        RmMesh* mesh = MeshOfSlot(m, theScene.frameSlot[first]);
        const int batchFirst = batchFirstVertex[first];
        // The vertices of this batch end where the next batch's begin.
        int end = static_cast<int>(theScene.vertices.size());
        for (const MeshGroupInfo& info : theScene.groupInfo)
            if (info.firstVertex > batchFirst && info.firstVertex < end) end = info.firstVertex;
        const int vertexCount = end - batchFirst;
        indices.clear();
        // firstPick is taken again for each batch, so the back-patching below touches only this
        // batch's pick entries.
        firstPick = sceneTarget.pick ? sceneTarget.pick->groupCount : 0;
        for (int f : faces) {
            const ModelGroup& grp = m.groups[f];
            const int n = grp.g.f.count;
            const int* ref = theScene.vertexRef[f];
            const int triangles = static_cast<int>(indices.size() / 3);
            const bool two = HasSecondColour(grp);
            // A plain face needs n - 2 triangles and a two-colour ring needs 2n. For n = 4 that is
            // 6 or 24 indices.
            const std::size_t need = static_cast<std::size_t>(two ? 2 * n : n - 2) * 3;
            // Once the limit is reached, the rest of the batch's faces are dropped. The group is
            // still built from the faces already added.
            if (indices.size() + need > static_cast<std::size_t>(kMaxFaceIndices)) {
                ReportLimit(theScene.overIndices, "face indices");
                break;
            }
            auto tri = [&](int a, int b, int c) {
                if (a < 0 || b < 0 || c < 0) return;
                indices.push_back(static_cast<unsigned>(a));
                indices.push_back(static_cast<unsigned>(b));
                indices.push_back(static_cast<unsigned>(c));
            };
            if (!two) {
                for (int k = 2; k < n; ++k)
                    tri(ref[0], ref[k - 1], ref[k]);
            } else {
                // Each edge from corner i-1 to corner j gives two triangles between the outer and
                // inner rings. i runs to n so that j wraps to 0: for n = 3, i = 3 gives (2,0,3)
                // and (2,3,5).
                for (int i = 1; i <= n; ++i) {
                    const int j = i % n;
                    tri(ref[i - 1], ref[j], ref[n + j]);
                    tri(ref[i - 1], ref[n + j], ref[n + i - 1]);
                }
            }
            const int last = static_cast<int>(indices.size() / 3) - 1;
            // The pick entry covers triangles first..last with group id -1 until the mesh group
            // exists. A face that added no triangles gets no entry.
            if (sceneTarget.pick && last >= triangles &&
                sceneTarget.pick->AddGroup({-1, mesh, triangles, last, GroupIndexOf(m, &grp)}) < 0)
                ReportLimit(theScene.overPick, "pick entries");
        }
        const int triangleCount = static_cast<int>(indices.size() / 3);
        if (mesh && triangleCount > 0 && vertexCount > 0) {
            const int id = mesh->AddGroup(static_cast<unsigned>(vertexCount),
                                          static_cast<unsigned>(triangleCount), 3, indices.data());
            if (id >= 0) {
                SetGroupColourMaterial(mesh, id, m.groups[first].colour, m);
                mesh->SetVertices(id, 0, static_cast<unsigned>(vertexCount),
                                  theScene.vertices.data() + batchFirst);
                const int source = m.groups[first].g.f.texture;
                if (RmTexture* tex = SourceTexture(m, source)) {
                    mesh->SetGroupTexture(id, tex);
                    if (sceneTarget.pick && sceneTarget.pick->AddTexture({id, mesh, tex}) < 0)
                        ReportLimit(theScene.overPick, "pick entries");
                }
                // Records still carry the batch number as groupId. Here they get the mesh group id
                // and the batch's vertex count.
                for (MeshGroupInfo& info : theScene.groupInfo)
                    if (info.mesh == mesh && info.groupId == faceBatch[first] &&
                        info.firstVertex == batchFirst) {
                        info.groupId = id;
                        info.vertexCount = vertexCount;
                    }
                // Walks back from the newest pick entry, filling in the id while entries still
                // hold -1 and belong to this batch.
                if (sceneTarget.pick)
                    for (int e = sceneTarget.pick->groupCount - 1;
                         e >= firstPick && sceneTarget.pick->groups[e].groupId == -1; --e)
                        sceneTarget.pick->groups[e].groupId = id;
            }
        }
        faces.clear();
        if (g == kListEnd) break;
    }
}

// Gives each two-colour face a second mesh group: one n-sided polygon in the second colour, built
// from copies of the inner vertices that BuildBatchVertices appended. A face with any inner vertex
// missing is skipped. Each copied vertex gets its own use record, so later point moves can reach
// it.
void BuildInnerPolygons(ModelRecord& m) {
    for (int g = 0; g < m.groupCount; ++g) {
        if (!IsDrawnFace(m, g) || !HasSecondColour(m.groups[g])) continue;
        const ModelGroup& grp = m.groups[g];
        const int n = grp.g.f.count;
        RmMesh* mesh = MeshOfSlot(m, theScene.frameSlot[g]);
        // Room for all n vertices is reserved before checking that every inner vertex exists.
        if (!mesh || !ReserveVertices(n)) continue;
        bool complete = true;
        for (int k = 0; k < n; ++k)
            complete = complete && theScene.vertexRef[g][n + k] >= 0;
        if (!complete) continue;
        const int info = NewGroupInfo(mesh, n);
        if (info < 0) continue;
        const int first = static_cast<int>(theScene.vertices.size());
        std::vector<unsigned> face(n);
        for (int k = 0; k < n; ++k) {
            const int p = Corner(m, grp, k);
            // Copies the inner vertex from its batch: the batch start plus the stored offset.
            RmVertex v = theScene.vertices[batchFirstVertex[g] + theScene.vertexRef[g][n + k]];
            theScene.vertices.push_back(v);
            // The centroid is the mean of all corner positions. It is the same for every k.
            const Vector3 c = [&] {
                Vector3 s{0, 0, 0};
                for (int j = 0; j < n; ++j)
                    s = Add(s, PointPos(m, Corner(m, grp, j)));
                return Mul(s, 1.0f / static_cast<float>(n));
            }();
            VertexUse use;
            use.group = info;
            use.offset = k;
            // Same corner-to-inner-point step that the ring's inner vertices store, so both copies
            // follow a point move alike.
            use.offsetVector = Mul(Sub(PointPos(m, p), c), std::clamp(grp.g.f.ratio, 0.0f, 1.0f) - 1);
            use.textureSource = grp.g.f.texture;
            AddVertexUse(use, p);
            face[k] = static_cast<unsigned>(k);
        }
        // One face of n indices, 0..n-1, over the n vertices just appended from first.
        const int id = mesh->AddGroup(static_cast<unsigned>(n), 1, static_cast<unsigned>(n), face.data());
        if (id < 0) continue;
        SetGroupColourMaterial(mesh, id, grp.g.f.secondColour, m);
        mesh->SetVertices(id, 0, static_cast<unsigned>(n), theScene.vertices.data() + first);
        theScene.groupInfo[info].groupId = id;
        // The polygon's pick entry names face g directly, with a 0..0 triangle range.
        if (sceneTarget.pick && sceneTarget.pick->AddGroup({id, mesh, 0, 0, g}) < 0)
            ReportLimit(theScene.overPick, "pick entries");
    }
}
