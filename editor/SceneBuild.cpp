// The model scene build: when to rebuild, the build's order, materials, point markers, face edges
// and the shared records the part builders fill.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "editor/Scene3D.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTools.h"

using namespace platform::rm;

// The build's shared records live here across builds: the vertex, group-info and vertex-use lists,
// the over-limit flags, and the snapshot counts and view flags that SceneNeedsRebuild compares
// against.
SceneBuild theScene;
// The build writes into the root frame, edge texture, pick list and limit-report list held here,
// and reads the view-flag switches through its viewFlags pointer.
SceneTarget sceneTarget;

namespace {
PageHooks defaultHooks;
// Pages() dereferences this without a check, so it points at a default object until SetPageHooks
// replaces it, and SetPageHooks(nullptr) points it back at the default.
PageHooks* hooks = &defaultHooks;
SceneViews noViews;
// Like the page hooks, this never holds null: SetSceneViews(nullptr) restores the empty default.
SceneViews* sceneViews = &noViews;
void (*renderHook)() = nullptr;
void (*highlightResetHook)() = nullptr;
// These flags are used only while sceneTarget.viewFlags is unset.
int defaultViewFlags = 287;

int ViewFlagsNow() {
    return sceneTarget.viewFlags ? *sceneTarget.viewFlags : defaultViewFlags;
}

// The leading fields of a rotor record that the scene shows: centre to camber.
constexpr std::size_t kRotorFirst = offsetof(ModelRotor, centre);
// The rotor bytes compared and copied run from centre up to, but not including, axes. This relies
// on the member order of ModelRotor, and changes at or after axes never trigger a rebuild.
constexpr std::size_t kRotorEnd = offsetof(ModelRotor, axes);

// Compares raw bytes of n elements. A count of zero or below counts as equal, so an empty range
// never forces a rebuild.
template <class T> bool Same(const T* a, const T* b, int n) {
    return n <= 0 || std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(n)) == 0;
}
// Raw byte copy; a count of zero or below copies nothing.
template <class T> void CopyRange(T* to, const T* from, int n) {
    if (n > 0) std::memcpy(static_cast<void*>(to), from, sizeof(T) * static_cast<std::size_t>(n));
}

// Covers pointCount + 1 entries, capped at the array size. For example, pointCount 10 gives 11
// entries, and pointCount MAX_MODEL_P gives MAX_MODEL_P.
int PointRange(const ModelRecord& m) {
    return std::min(m.pointCount + 1, MAX_MODEL_P);
}

} // namespace

// An out-of-range slot is ignored. The type is 2 for modelType 1 and otherwise the slot number.
// The radius is 0.5 only for slot 0 of a modelType 0 model, else 0.11. For example, slot 1 on
// modelType 0 gives type 1, radius 0.11 and the swapped base axes below.
void PageHooks::SetRotorDefaults(ModelRecord& m, int slot, int point) {
    if (slot < 0 || slot >= MODEL_ROTORS) return;
    ModelRotor& r = m.rotors[slot];
    r.centre = point;
    r.inUse = 1;
    r.type = m.modelType == 1 ? 2 : slot;
    r.radius = r.radiusAsRead = slot == 0 && m.modelType == 0 ? 0.5f : 0.11f;
    r.baseAxes[0] = {-1, 0, 0};
    r.baseAxes[1] = {0, 0, 1};
    if (r.type == 1) {
        r.baseAxes[0] = {0, 0, 1};
        r.baseAxes[1] = {0, 1, 0};
    }
    // The third base axis is the cross product of the first two. The working axes then start equal
    // to the base axes.
    VecCross(&r.baseAxes[2], &r.baseAxes[0], &r.baseAxes[1]);
    for (int k = 0; k < 3; ++k)
        r.axes[k] = r.baseAxes[k];
}

PageHooks& Pages() {
    return *hooks;
}
void SetPageHooks(PageHooks* h) {
    // A null argument restores the default hooks rather than storing null.
    hooks = h ? h : &defaultHooks;
}
SceneViews& SceneViewSource() {
    return *sceneViews;
}
void SetSceneViews(SceneViews* v) {
    sceneViews = v ? v : &noViews;
}
void SetSceneRenderer(void (*render)()) {
    // May be null; RefreshModel3D checks it before calling.
    renderHook = render;
}
void SetSceneHighlightReset(void (*reset)()) {
    highlightResetHook = reset;
}

SceneBuild::SceneBuild() {
    // Clear sets firstUse to -1, so a new SceneBuild starts with every point's use chain empty.
    Clear();
}

// A full reset, unlike BuildModelMesh, which clears only vertices, group infos and some of the
// over flags. This one also empties vertexUse, firstUse and batchList and re-arms the limit
// message.
void SceneBuild::Clear() {
    vertices.clear();
    groupInfo.clear();
    vertexUse.clear();
    // -1 marks a point with no vertex use yet; AddVertexUse chains from here.
    std::fill(std::begin(firstUse), std::end(firstUse), -1);
    batchList.clear();
    overVertices = overUses = overInfos = overIndices = overSlots = overPick = overCapture = false;
    limitsReported = false;
}

// Only the flag is set and the name is unused. The single message comes later from
// ReportLimitsOnce.
void ReportLimit(bool& flag, const char*) {
    flag = true;
}

// Cheap checks come first (counts, transparent colour, view flags), then byte comparisons of the
// model arrays against modelSnapshot, then each rotor's centre-to-camber bytes. An empty snapshot
// always asks for a rebuild, so the first call builds.
bool SceneNeedsRebuild(const ModelRecord& m) {
    const ModelRecord& s = modelSnapshot;
    // The point count is compared with theScene.snapshotPointCount, which RefreshModel3D writes
    // together with the snapshot.
    if (s.pointCount <= 0 || m.pointCount != theScene.snapshotPointCount) return true;
    if (m.groupCount != theScene.snapshotGroupCount || m.transparentColour != theScene.snapshotTransparent ||
        ViewFlagsNow() != theScene.lastViewFlags)
        return true;
    // Groups and objects are compared only over the model's current counts. Colours, rudders and
    // the pool are compared over their full fixed sizes.
    if (!Same(m.points, s.points, PointRange(m)) || !Same(m.colours, s.colours, MODEL_COLOUR_SLOTS) ||
        !Same(m.groups, s.groups, m.groupCount) || !Same(m.rudders, s.rudders, MODEL_RUDDERS) ||
        !Same(m.pool.data, s.pool.data, MODEL_POOL_SIZE) || !Same(m.objects, s.objects, m.objectCount))
        return true;
    for (int r = 0; r < MODEL_ROTORS; ++r)
        if (std::memcmp(reinterpret_cast<const char*>(&m.rotors[r]) + kRotorFirst,
                        reinterpret_cast<const char*>(&s.rotors[r]) + kRotorFirst,
                        kRotorEnd - kRotorFirst) != 0)
            return true;
    return false;
}

// Nothing is built while the model is not ready or has not changed, but lastViewFlags is still
// updated. Otherwise the old scene is torn down, rebuilt, announced to the hooks and views, and
// the snapshot is refreshed.
void RefreshModel3D() {
    ModelRecord& m = model;
    const int flags = ViewFlagsNow();
    // A negative point count or ModelReady of 0 means there is no model to show.
    if (m.pointCount < 0 || ModelReady == 0) {
        theScene.lastViewFlags = flags;
        return;
    }
    if (!SceneNeedsRebuild(m)) {
        theScene.lastViewFlags = flags;
        return;
    }
    Services().WaitCursor(true);
    // The rotor frames are detached and the old visuals released before anything new is built, so
    // old and new meshes never coexist on the frames.
    DetachRotorFrames(m);
    ReleaseModel3D(m);
    theScene.lastViewFlags = flags; // the build reads the switches it is made for
    // The moving-part frames come before the mesh: BuildModelMesh attaches each slot's visual to
    // m.meshSet.frames[s], and ToFrameLocal reads them.
    BuildMovingPartFrames(m, 1.0f);
    BuildModelMesh(m);
    if (highlightResetHook) highlightResetHook();
    if (renderHook) renderHook();
    // Every change of the model comes through here, whichever page or window made it.
    SceneViewSource().ModelChanged();
    // This copy must mirror the comparisons in SceneNeedsRebuild range for range. Otherwise an
    // unchanged model would keep rebuilding, or a change would go unseen.
    ModelRecord& s = modelSnapshot;
    CopyRange(s.points, m.points, PointRange(m));
    CopyRange(s.colours, m.colours, MODEL_COLOUR_SLOTS);
    CopyRange(s.groups, m.groups, m.groupCount);
    CopyRange(s.rudders, m.rudders, MODEL_RUDDERS);
    CopyRange(s.pool.data, m.pool.data, MODEL_POOL_SIZE);
    CopyRange(s.objects, m.objects, m.objectCount);
    for (int r = 0; r < MODEL_ROTORS; ++r)
        std::memcpy(reinterpret_cast<char*>(&s.rotors[r]) + kRotorFirst,
                    reinterpret_cast<const char*>(&m.rotors[r]) + kRotorFirst, kRotorEnd - kRotorFirst);
    s.pointCount = m.pointCount;
    s.groupCount = m.groupCount;
    s.transparentColour = m.transparentColour;
    // SceneNeedsRebuild compares the counts and the transparent colour against these copies, not
    // against the snapshot's own fields.
    theScene.snapshotPointCount = m.pointCount;
    theScene.snapshotGroupCount = m.groupCount;
    theScene.snapshotTransparent = m.transparentColour;
    Services().WaitCursor(false);
    theScene.lastViewFlags = flags;
}

// ---- shared pieces ----

Vector3 PointPos(const ModelRecord& m, int point) {
    // An out-of-range point gives the origin instead of reading outside the array.
    if (point < 0 || point >= MAX_MODEL_P) return {0, 0, 0};
    const ModelPoint& p = m.points[point];
    return {p.x, p.y, p.z};
}

bool IsHelperVisual(const ModelRecord& m, const RmVisual* visual) {
    return visual == m.meshSet.viewOverlay || visual == m.meshSet.faceEdges || visual == m.meshSet.kosMesh;
}

// Only checks; the caller appends the vertices. For example, with 990 stored, count 20 and a limit
// of 1000, it returns false and sets overVertices.
bool ReserveVertices(int count) {
    if (static_cast<int>(theScene.vertices.size()) + count > kMaxVertices) {
        ReportLimit(theScene.overVertices, "vertices");
        return false;
    }
    return true;
}

// firstVertex is the current end of theScene.vertices, so the caller must call this before
// appending the group's vertices. It returns the new index, or -1 when the list is full.
int NewGroupInfo(RmMesh* mesh, int count) {
    MeshGroupInfo info;
    info.mesh = mesh;
    info.vertexCount = count;
    info.firstVertex = static_cast<int>(theScene.vertices.size());
    // Overlay builds (the face edges) get -2, which callers can tell apart from the -1 of a full
    // list.
    if (theScene.overlay) return -2; // the scratch record: nothing is kept
    if (static_cast<int>(theScene.groupInfo.size()) >= kMaxGroupInfos) {
        ReportLimit(theScene.overInfos, "groups");
        return -1;
    }
    theScene.groupInfo.push_back(info);
    return static_cast<int>(theScene.groupInfo.size()) - 1;
}

// Appends the use at the tail of the point's chain, so uses stay in the order they were added.
// Finding the tail walks the whole chain. Overlay builds and out-of-range points add nothing.
void AddVertexUse(VertexUse use, int point) {
    if (theScene.overlay || point < 0 || point >= MAX_MODEL_P) return;
    if (static_cast<int>(theScene.vertexUse.size()) >= kMaxVertexUses) {
        ReportLimit(theScene.overUses, "uses");
        return;
    }
    // The new record becomes the tail, so its link must end the chain.
    use.next = -1;
    const int index = static_cast<int>(theScene.vertexUse.size());
    theScene.vertexUse.push_back(use);
    int* link = &theScene.firstUse[point];
    while (*link >= 0)
        link = &theScene.vertexUse[*link].next;
    *link = index;
}

// Turns a vertex from root-frame space into the local space of the frame whose visual is this
// mesh, by applying the inverse of that frame's transform relative to the root.
void ToFrameLocal(RmVertex& v, RmMesh* mesh, ModelRecord& m) {
    int slot = -1;
    for (int s = 0; s < kFrameSlots; ++s)
        if (m.meshSet.visuals[s] == mesh) {
            slot = s;
            break;
        }
    // slot <= 0 covers both a mesh not found (-1) and slot 0, whose vertices stay unchanged, as
    // they do when either frame is missing.
    if (slot <= 0 || !m.meshSet.frames[slot] || !sceneTarget.rootFrame) return;
    platform::D3DXMATRIX rel = m.meshSet.frames[slot]->RelativeTo(sceneTarget.rootFrame), inv;
    // A matrix that cannot be inverted leaves the vertex unchanged.
    if (!platform::D3DXMatrixInverse(&inv, nullptr, &rel)) return;
    Vec3 pos, nrm;
    platform::D3DXVec3TransformCoord(&pos, &v.position, &inv);
    // Normals take the inverse without its translation.
    platform::D3DXVec3TransformNormal(&nrm, &v.normal, &inv);
    v.position = pos;
    v.normal = nrm;
}

void SetGroupColourMaterial(RmMesh* mesh, int groupId, int colour, ModelRecord& m) {
    if (!mesh || colour < 0 || colour >= MODEL_COLOUR_SLOTS) return;
    const ModelColour& c = m.colours[colour];
    // Alpha is clamped to 0..1 and truncated into the top byte of the ARGB colour. For example,
    // alpha 0.5 with r 255, g 0, b 0 gives 127 and 0x7FFF0000.
    const auto a = static_cast<std::uint32_t>(std::clamp(c.alpha, 0.0f, 1.0f) * 255.0f);
    mesh->SetGroupColor(groupId, a << 24 | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
    mesh->SetGroupQuality(groupId, kQualityGouraud);
    mesh->SetGroupMapping(groupId, 4);
    // textureSlot holds the material index that BuildMaterials assigned.
    const int mat = c.textureSlot;
    if (mat >= 0 && mat < MODEL_COLOUR_SLOTS && m.meshSet.materials[mat]) {
        RmMaterial* material = m.meshSet.materials[mat];
        // When group 0 has no material yet, it receives this material as well.
        if (groupId >= 0 && mesh->GroupCount() > 0 && !mesh->GetGroupMaterial(0))
            mesh->SetGroupMaterial(0, material);
        mesh->SetGroupMaterial(groupId, material);
    }
}

// Each record holds kCaptureValues floats. Indices 0–11 are three edge planes (normal and offset,
// four floats each), 12–15 the face plane, 17 the group, and 18–26 the three corners. Overlay
// builds and a missing buffer record nothing.
void CaptureSceneTriangle(ModelRecord& m, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                          int group) {
    if (!m.triangleBuffer || theScene.overlay) return;
    if (m.triangleCount >= kMaxCapture) {
        ReportLimit(theScene.overCapture, "capture");
        return;
    }
    float* rec = m.triangleBuffer + static_cast<std::size_t>(m.triangleCount) * kCaptureValues;
    Vector3 e[3], n, en, d1, d2;
    VecSub(&d1, &p1, &p0);
    VecSub(&d2, &p2, &p1);
    // The face normal comes from (p1 − p0) × (p2 − p1).
    VecCross(&n, &d1, &d2);
    VecNormalize(&n, &n);
    const Vector3* start[3] = {&p0, &p1, &p2};
    VecSub(&e[0], &p1, &p0);
    VecSub(&e[1], &p2, &p1);
    VecSub(&e[2], &p0, &p2);
    for (int k = 0; k < 3; ++k) {
        // Each edge plane's normal is the edge crossed with the face normal, and its offset is
        // that normal dotted with the edge's start corner.
        VecCross(&en, &e[k], &n);
        VecNormalize(&en, &en);
        rec[4 * k] = en.x;
        rec[4 * k + 1] = en.y;
        rec[4 * k + 2] = en.z;
        rec[4 * k + 3] = VecDot(&en, start[k]);
    }
    rec[12] = n.x;
    rec[13] = n.y;
    rec[14] = n.z;
    rec[15] = VecDot(&n, &p0);
    rec[17] = static_cast<float>(group);
    for (int k = 0; k < 3; ++k) {
        rec[18 + 3 * k] = start[k]->x;
        rec[19 + 3 * k] = start[k]->y;
        rec[20 + 3 * k] = start[k]->z;
    }
    ++m.triangleCount;
}

RmTexture* SourceTexture(const ModelRecord& m, int source) {
    // Sources 0 and below, or the no-texture view switch, give no texture.
    if (source <= 0 || (ViewFlagsNow() & VF_NO_TEXTURE)) return nullptr;
    if (HasMainTexture(source)) return m.bitmapTexture;
    // Other sources index textures from 1. For example, source 3 reads textures[2], and only while
    // it is within textureCount.
    if (source <= m.textureCount && m.textures[source - 1].texture) return m.textures[source - 1].texture;
    return nullptr;
}

void SourceSize(const ModelRecord& m, int source, float& width, float& height) {
    // An unknown source reports 1 × 1, and bitmap sides are at least 1.
    width = height = 1.0f;
    if (HasMainTexture(source)) {
        width = static_cast<float>(std::max(1, m.bitmapWidth));
        height = static_cast<float>(std::max(1, m.bitmapHeight));
    } else if (source >= 1 && source <= m.textureCount) {
        // Over the extent that spans the whole picture: an embedded texture's copy is padded beyond its size.
        width = static_cast<float>(DrawnTextureExtent(m.textures[source - 1], true));
        height = static_cast<float>(DrawnTextureExtent(m.textures[source - 1], false));
    }
}

// ---- the build ----

namespace {

bool Drawn(int type) {
    // Only these five group types produce geometry; Classify passes over all others.
    return type == GROUP_TUBE || type == GROUP_FACE || type == GROUP_THICK_FACE || type == GROUP_CYLINDER ||
           type == GROUP_WHEEL;
}

// The corners' texture coordinates from their projection into the view; `offset` is 0 for the
// front values and 2n for a thick face's back values.
void ProjectFaceTexture(ModelRecord& m, const ModelGroup& g, int source, int offset, int n) {
    // Works only for a main-texture source that has a view and for a face whose tu and tv blocks
    // are set.
    SceneViews& views = SceneViewSource();
    if (!HasMainTexture(source) || !views.ViewExists(source) || !g.g.f.tu.IsSet() || !g.g.f.tv.IsSet())
        return;
    // The highest pool index touched must fit the pool. For example, corners 100, tu 200, tv 210,
    // offset 8 and n 4 give max(100, 208, 218) + 4 = 222.
    const int last =
        std::max({g.g.f.corners.Index(), g.g.f.tu.Index() + offset, g.g.f.tv.Index() + offset}) + n;
    if (n <= 0 || last > MODEL_POOL_SIZE) return;
    for (int k = 0; k < n; ++k) {
        int u = 0, v = 0;
        // A corner that does not project keeps its previous u and v.
        if (!views.TexCoord(source, PointPos(m, m.pool.data[g.g.f.corners.Index() + k]), u, v)) continue;
        m.pool.data[g.g.f.tu.Index() + offset + k] = u;
        m.pool.data[g.g.f.tv.Index() + offset + k] = v;
        TrackTexelBounds(m, u, v);
    }
}

// A wheel textured from a view: its texture anchor (the centre's place in the bitmap) and radius
// (the projected wheel radius), both in 1/50 bitmap pixel, kept in its pool block.
void ProjectWheelTexture(ModelRecord& m, const ModelGroup& g) {
    const int src = g.g.w.texture;
    SceneViews& views = SceneViewSource();
    if (!HasMainTexture(src) || !views.ViewExists(src) || !g.g.w.block.IsSet() ||
        g.g.w.block.Index() + 10 > MODEL_POOL_SIZE)
        return;
    // The pool block must hold 10 ints: block[3] is the centre point and blocks 7–9 receive the
    // anchor and radius.
    int* block = m.pool.data + g.g.w.block.Index();
    const Vector3 centre = PointPos(m, block[3]);
    Vector3 top = centre;
    top.y += g.g.w.radius;
    float cx, cy, tx, ty;
    if (!views.ProjectPoint(src, centre, cx, cy) || !views.ProjectPoint(src, top, tx, ty)) return;
    // For example, cx 12.3 becomes 615 by rounding 615.0 + 0.5 down, and a top offset of (3, 4)
    // gives radius 5 × 50 = 250.
    block[7] = static_cast<int>(cx * 50 + 0.5f);
    block[8] = static_cast<int>(cy * 50 + 0.5f);
    block[9] = static_cast<int>(std::hypot(tx - cx, ty - cy) * 50 + 0.5f);
    const double r = block[9] + 100;
    // Twelve samples, 0.5236 rad apart, around a circle 100 units (2 pixels) wider than the wheel
    // feed TrackTexelBounds.
    for (double a = 0; a < 6.283185307; a += 0.5236)
        TrackTexelBounds(m, static_cast<int>(block[7] + std::sin(a) * r),
                         static_cast<int>(block[8] + std::cos(a) * r));
}

// For each drawn group: first its view-projected textures are filled in, then invisible groups, or
// hidden ones under the optimised switch, are moved into the skipped type range. Next the frame
// slot is chosen and face normals are seeded. Undrawn and skipped groups keep frame slot -1.
void Classify(ModelRecord& m, int flags) {
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        theScene.frameSlot[i] = -1;
        if (!Drawn(g.GroupType)) continue;
        // a. textures
        if (g.GroupType == GROUP_FACE) {
            ProjectFaceTexture(m, g, g.g.f.texture, 0, g.g.f.count);
        } else if (g.GroupType == GROUP_THICK_FACE) {
            const int n = g.g.b.count;
            if (HasMainTexture(g.g.b.frontTexture)) {
                ProjectFaceTexture(m, g, g.g.b.frontTexture, 0, n);
                ProjectFaceTexture(m, g, g.g.b.backTexture, 2 * n, n);
            }
        } else if (g.GroupType == GROUP_WHEEL) {
            ProjectWheelTexture(m, g);
        }
        // b. skipping
        const ModelColour& c = m.colours[g.colour];
        if (c.alpha < 0.01f || (GroupHiddenShown(m, i) && (flags & VF_OPTIMISED))) {
            // Wheels go to GROUP_SKIPPED_LAST and other types are shifted by GROUP_SKIPPED_FIRST.
            // Step 17 of BuildModelMesh undoes this by subtracting 9, so the two must agree.
            g.GroupType = g.GroupType == GROUP_WHEEL ? GROUP_SKIPPED_LAST : g.GroupType + GROUP_SKIPPED_FIRST;
            continue;
        }
        // c. frame slot
        int slot = 0;
        // The slot comes from the last point visited whose reference lies in 1..1999 and below
        // pointCount; that referenced point's frameSlot is used, clamped to a valid slot.
        ForEachGroupPoint(m, g, [&](int p) {
            if (p < 0 || p >= m.pointCount) return;
            int ref = m.points[p].reference;
            if (ref >= 1 && ref <= 1999 && ref < m.pointCount) slot = m.points[ref].frameSlot;
        });
        theScene.frameSlot[i] = std::clamp(slot, 0, kFrameSlots - 1);
        // d. face normals
        if (g.GroupType == GROUP_FACE) {
            Vector3 n = GetFaceNormalD3D(m, g);
            theScene.faceNormal[i] = n;
            // Every corner starts with the face normal and a count of 1.
            for (int k = 0; k < MAX_POLYECKEN; ++k) {
                theScene.cornerNormal[i][k] = n;
                theScene.cornerCount[i][k] = 1;
            }
        }
    }
}

// Each colour with a material value gets a material, shared with an earlier colour when their
// values lie within 0.2. For example, colour 2 with 7.9 truncates to 7, and an earlier 7.1 on slot
// 0 differs by 0.1, so colour 2 takes slot 0. A new material gets the next free slot and its power
// is the truncated value.
void BuildMaterials(ModelRecord& m) {
    int next = 0;
    for (int i = 0; i < MODEL_COLOUR_SLOTS; ++i) {
        ModelColour& c = m.colours[i];
        if (c.material < 0) continue;
        const int p = static_cast<int>(c.material);
        int shared = -1;
        for (int j = 0; j < i && shared < 0; ++j)
            if (m.colours[j].material >= 0 &&
                std::fabs(m.colours[j].material - static_cast<float>(p)) < 0.2f &&
                m.colours[j].textureSlot >= 0)
                shared = m.colours[j].textureSlot;
        if (shared >= 0) {
            c.textureSlot = shared;
            continue;
        }
        // Once every slot is used, later colours keep their existing textureSlot.
        if (next >= MODEL_COLOUR_SLOTS) continue;
        auto* mat = new RmMaterial(static_cast<float>(p));
        mat->SetSpecular(1, 1, 1);
        mat->SetPower(static_cast<float>(p));
        m.meshSet.materials[next] = mat;
        c.textureSlot = next++;
    }
}

void BuildElements(ModelRecord& m) {
    // Skipped groups have frame slot -1, but their shifted types never match the tests below, so
    // this index is not reached for them.
    auto meshOf = [&](int i) { return m.meshSet.visuals[theScene.frameSlot[i]]; };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        if (g.GroupType == GROUP_CYLINDER && g.g.c.end1 != g.g.c.end2 && meshOf(i))
            BuildCylinderMesh(g, m, meshOf(i));
    }
    for (int i = 0; i < m.groupCount; ++i)
        if (m.groups[i].GroupType == GROUP_TUBE && meshOf(i)) BuildTubeMesh(m.groups[i], m, meshOf(i));
    for (int i = 0; i < m.groupCount; ++i)
        if (m.groups[i].GroupType == GROUP_THICK_FACE && meshOf(i))
            BuildThickFaceMesh(m.groups[i], m, meshOf(i));
    // Wheel frames are cleared before the wheels are built, and wheels receive their frame slot
    // rather than a mesh.
    for (WheelFrame& w : theScene.wheelFrames)
        w = WheelFrame{};
    for (int i = 0; i < m.groupCount; ++i)
        if (m.groups[i].GroupType == GROUP_WHEEL) BuildWheelMesh(m.groups[i], m, theScene.frameSlot[i]);
}

void BuildPointMarkers(ModelRecord& m) {
    // Each point gets two groups built from the index lists, white and grey at alpha 0x7F.
    // pickIndex holds the group number that follows the previous point's second group (0 for point
    // 0).
    auto* mesh = new RmMesh;
    m.meshSet.pointMarkers = mesh;
    sceneTarget.markerSize = 0; // the 3D view places the new markers' vertices
    static const unsigned first[] = {0, 4, 3, 4, 1, 2, 0, 5, 1, 3, 2, 5};
    static const unsigned second[] = {0, 1, 4, 4, 2, 3, 5, 0, 3, 5, 2, 1};
    int next = 0;
    // Every point gets its marker: face corners must stay clickable (face definition, drags) and
    // visible in the view windows, and points of vanished or hidden groups keep theirs.
    for (int i = 0; i < m.pointCount; ++i) {
        int a = mesh->AddGroup(6, 4, 3, first);
        int b = mesh->AddGroup(6, 4, 3, second);
        mesh->SetGroupColor(a, 0x7FFFFFFFu);
        mesh->SetGroupColor(b, 0x7F7F7F7Fu);
        mesh->SetGroupQuality(a, kQualityGouraud);
        mesh->SetGroupQuality(b, kQualityGouraud);
        m.points[i].pickIndex = next;
        next = b + 1;
    }
    // rootFrame is non-null here because BuildModelMesh returns early without it.
    sceneTarget.rootFrame->AddVisual(mesh);
}

// The dashed edge texture: 16 x 16, checkerboard of 8 x 8 squares, grey 128 and white.
RmTexture* EdgeTexture() {
    // Built once and kept in sceneTarget. For example, pixel (9, 3) gives 1 + 0, which is odd, so
    // it is white 255; pixel (0, 0) is grey 128.
    if (!sceneTarget.edgeTexture) {
        platform::Image img;
        img.width = img.height = 16;
        img.bgra.resize(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                std::uint8_t v = ((x / 8) + (y / 8)) % 2 ? 255 : 128;
                std::uint8_t* p = img.Pixel(x, y);
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        sceneTarget.edgeTexture = platform::RefPtr<RmTexture>::Adopt(new RmTexture(std::move(img)));
    }
    return sceneTarget.edgeTexture;
}

void BuildFaceEdges(ModelRecord& m) {
    // On the face page, the selected face is left out of the edges.
    const int selected = Pages().ActivePage() == ModelPage::Face ? Pages().SelectedRow(ModelPage::Face) : -1;
    std::vector<std::pair<int, int>> edges;
    for (int i = 0; i < m.groupCount; ++i) {
        const ModelGroup& g = m.groups[i];
        if (g.GroupType != GROUP_FACE || i == selected) continue;
        const int n = g.g.f.count;
        const int* c = m.pool.data + g.g.f.corners.Index();
        // Faces with fewer than three corners, or with any of their first three corners repeated,
        // are skipped.
        if (n < 3 || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        for (int k = 0; k < n; ++k) {
            int a = c[k], b = c[(k + 1) % n];
            if (a == b) continue;
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    // Edges are stored as (lower, higher) point pairs, so sorting and removing duplicates draws an
    // edge shared by two faces only once.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto* mesh = new RmMesh;
    m.meshSet.faceEdges = mesh;
    RmTexture* tex = EdgeTexture();
    // Overlay mode keeps the cylinder builder from storing group infos, vertex uses or captured
    // triangles. It must be switched off again after the loop.
    theScene.overlay = true;
    for (const auto& [a, b] : edges) {
        ModelGroup edge{};
        edge.GroupType = GROUP_CYLINDER;
        edge.g.c.end1 = a;
        edge.g.c.end2 = b;
        edge.g.c.radius = 0.0009f;
        edge.g.c.segments = 4;
        edge.g.c.lid1 = edge.g.c.lid2 = COLOUR_NONE;
        const auto vertexMark = theScene.vertices.size();
        const int groupBefore = mesh->GroupCount();
        BuildCylinderMesh(edge, m, mesh);
        // The builder's vertices in theScene.vertices are dropped again, so the edges take no
        // space in the shared list.
        theScene.vertices.resize(vertexMark);
        for (int gi = groupBefore; gi < mesh->GroupCount(); ++gi) {
            mesh->SetGroupColor(gi, 0xFFFFFFFFu);
            mesh->SetGroupTexture(gi, tex);
        }
    }
    theScene.overlay = false;
    sceneTarget.rootFrame->AddVisual(mesh);
}

void ReportLimitsOnce() {
    const SceneBuild& s = theScene;
    const bool over = s.overVertices || s.overUses || s.overInfos || s.overIndices || s.overSlots ||
                      s.overPick || s.overCapture;
    // The message appears only when a build goes over a limit after one that did not. Because
    // limitsReported follows `over`, a build within limits re-arms it.
    if (over && !theScene.limitsReported) {
        std::string text = Services().LoadString(62001);
        // Used when the string table has no text 62001.
        if (text.empty())
            text =
                "Das Modell übersteigt die Grenzen der 3D-Ansicht.\r\nEs wird nicht vollständig angezeigt.";
        Services().Message(62001, text, ModelBox::MB_OK | ModelBox::MB_ICONEXCLAMATION);
        if (sceneTarget.limitReports) sceneTarget.limitReports->push_back(text);
    }
    theScene.limitsReported = over;
}

} // namespace

int BuildModelMesh(ModelRecord& m) {
    // Without a root frame nothing is built; the result is 0 either way.
    if (!sceneTarget.rootFrame) return 0;
    const int flags = ViewFlagsNow();
    theScene.vertices.clear();
    theScene.groupInfo.clear();
    // vertexUse, firstUse, overUses and overSlots are not reset here; only Clear resets them.
    theScene.overVertices = theScene.overInfos = theScene.overIndices = theScene.overPick =
        theScene.overCapture = false;
    // 1. preparation
    for (int o = 0; o < m.objectCount; ++o)
        Pages().ApplyObjectTransform(m, o);
    MarkObjectTexturesInUse(m); // what the groups use stays through the compaction below
    // lowestHeight starts at 1, so it never ends above 1.
    m.lowestHeight = 1.0f;
    for (int i = 0; i < m.pointCount; ++i)
        m.lowestHeight = std::min(m.lowestHeight, m.points[i].y);
    // The texel bounds start inverted, so the first tracked coordinate sets both ends.
    m.texMinU = m.texMinV = 10000;
    m.texMaxU = m.texMaxV = 0;
    // 2. classification
    Classify(m, flags);
    CompactObjectTextures(m, true);
    // 3 to 5. face normals, batches, vertices
    BuildFaceNormals(m);
    BuildFaceBatches(m);
    BuildBatchVertices(m);
    // 6, 7. materials and the bitmap's transparent colour
    BuildMaterials(m);
    if (m.bitmapTexture) {
        RmTexture* t = m.bitmapTexture;
        // An out-of-range transparent colour turns off decal transparency; otherwise that colour,
        // fully opaque, becomes the key.
        if (m.transparentColour < 0 || m.transparentColour >= MODEL_COLOUR_SLOTS) {
            t->SetDecalTransparency(false);
        } else {
            const ModelColour& c = m.colours[m.transparentColour];
            t->SetDecalTransparency(true);
            t->SetDecalTransparentColor(0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 |
                                        c.b);
        }
    }
    // 8, 9. face groups
    if (sceneTarget.pick) sceneTarget.pick->Clear();
    BuildBatchGroups(m);
    BuildInnerPolygons(m);
    // 10, 11. elements and rotors
    BuildElements(m);
    BuildRotorVisuals(m);
    // 12. limits: checked as the build writes; reported once
    m.nxt_vertices_indx = static_cast<int>(theScene.vertices.size());
    m.nxt_find_vertex_indx = static_cast<int>(theScene.vertexUse.size());
    m.nxt_group_info_indx = static_cast<int>(theScene.groupInfo.size());
    // 13. point markers
    if (flags & VF_POINTS) BuildPointMarkers(m);
    // 14. attaching
    for (int s = 0; s < kFrameSlots; ++s) {
        RmMesh* v = m.meshSet.visuals[s];
        if (!v || !m.meshSet.frames[s]) continue;
        bool rotorSet = false;
        for (const ModelRotor& r : m.rotors)
            for (const RmMesh* set : r.visualSets)
                rotorSet = rotorSet || (set && set == v);
        if (!rotorSet) m.meshSet.frames[s]->AddVisual(v);
    }
    // 15. face edges
    if (flags & VF_FACE_EDGES) BuildFaceEdges(m);
    // 16. the bitmap window shows the main-texture region
    SceneViewSource().InvalidateBitmapWindow();
    // 17. skipped groups get their types back
    for (int i = 0; i < m.groupCount; ++i)
        if (m.groups[i].GroupType >= GROUP_SKIPPED_FIRST && m.groups[i].GroupType <= GROUP_SKIPPED_LAST)
            m.groups[i].GroupType =
                m.groups[i].GroupType == GROUP_SKIPPED_LAST ? GROUP_WHEEL : m.groups[i].GroupType - 9;
    ReportLimitsOnce();
    return 0;
}

// ---- the retained-mode side of the model data's services ----

void SceneRmRelease(RmObject* o) {
    if (!o) return;
    // Releasing the last outside reference of a frame or of a visual on the model frame also takes
    // it out of the scene, which holds the other one.
    if (auto* f = dynamic_cast<RmFrame*>(o); f && f->Parent() && f->RefCount() == 2) {
        f->Parent()->DeleteChild(f);
    } else if (auto* v = dynamic_cast<RmVisual*>(o); v && sceneTarget.rootFrame && v->RefCount() == 2) {
        sceneTarget.rootFrame->DeleteVisual(v);
    }
    o->Release();
}

void SceneRmDeleteVisual(RmFrame* frame, RmVisual* visual) {
    if (frame && visual) frame->DeleteVisual(visual);
}

// The first frame is not used; the child is removed from whatever parent it has.
void SceneRmDeleteChildFrame(RmFrame*, RmFrame* child) {
    if (child && child->Parent()) child->Parent()->DeleteChild(child);
}

namespace {
bool Decal(RmTexture* t, bool transparent, std::uint32_t keyColour, RmTexture** texture) {
    *texture = t;
    if (!t) return false;
    t->SetDecalTransparency(transparent);
    t->SetDecalTransparentColor(keyColour);
    return true;
}
} // namespace

bool SceneRmLoadTexture(const std::string& path, bool transparent, std::uint32_t keyColour, RmTexture** texture) {
    return Decal(LoadTexture(path, nullptr, platform::kTextureLimit), transparent, keyColour, texture);
}

bool SceneRmDecodeTexture(std::string_view bytes, bool transparent, std::uint32_t keyColour, RmTexture** texture) {
    // Taken as LoadTexture takes the file: no larger than a texture's file may be.
    platform::Image image;
    // Bytes larger than a texture file may be, or bytes that do not decode, become an empty image,
    // giving a null texture and false.
    if (bytes.size() > platform::MaxImageFileBytes(platform::kTextureLimit) ||
        !platform::DecodeImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), image,
                               nullptr, platform::kTextureLimit))
        image = platform::Image{};
    return SceneRmTexture(std::move(image), transparent, keyColour, texture);
}

bool SceneRmTexture(platform::Image image, bool transparent, std::uint32_t keyColour, RmTexture** texture) {
    // An empty image creates no texture.
    return Decal(image.Empty() ? nullptr : new RmTexture(std::move(image)), transparent, keyColour, texture);
}
