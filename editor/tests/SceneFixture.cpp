/*
 * Builds a test scene around the global model record. SetUp installs the fixture's services and
 * page hooks, clears the model and its snapshot, creates a CView3D with a 400 by 300 viewport, and
 * only then marks the model ready. TearDown drops the view and unhooks those globals again. The
 * Add builders write points, groups, pool values and colours straight into the global model's
 * arrays and return the new element's index. Build invalidates the snapshot before RefreshModel3D,
 * and SlotMesh reads the visual a build left in a slot.
 */
#include "SceneFixture.h"

#include <cstring>

void SceneFixture::SetUp() {
    SetServices(&services);
    SetPageHooks(&pages);
    ClearModel(model);
    ClearModel(modelSnapshot);
    theScene.Clear();
    view = std::make_unique<CView3D>(gfx_);
    services.view = view.get();
    theView3D = view.get();
    view->CreateScene();
    // ASSERT_EQ returns from SetUp on a non-zero result, so a failed device leaves the background,
    // the view flags and ModelReady unset.
    ASSERT_EQ(view->CreateDeviceAndViewport(400, 300), 0);
    view->SetBackground();
    sceneTarget.viewFlags = &viewFlags;
    ModelReady = 1;
}

void SceneFixture::TearDown() {
    view.reset();
    theView3D = nullptr;
    services.view = nullptr;
    sceneTarget.viewFlags = nullptr;
    sceneTarget.edgeTexture = nullptr;
    SetPageHooks(nullptr);
    SetServices(nullptr);
    ModelReady = 0;
}

int SceneFixture::AddPoint(float x, float y, float z) {
    // The point takes the next free slot, pointCount, which the caller must keep within the
    // array's size.
    ModelPoint& p = model.points[model.pointCount];
    // Zeroing first gives every field not set below a value of zero.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.x = p.localX = x;
    p.y = p.localY = y;
    p.z = p.localZ = z;
    p.reference = REF_NONE;
    p.marker = p.pickIndex = -1;
    // The post-increment returns the old count, which is the new point's index: the first point
    // returns 0 and leaves the count at 1.
    return model.pointCount++;
}

namespace {
ModelGroup& NewGroup(int type, int colour) {
    // groupCount is advanced here, so each Add builder returns groupCount - 1 as the new group's
    // index.
    ModelGroup& g = model.groups[model.groupCount++];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = type;
    g.colour = static_cast<std::uint8_t>(colour);
    return g;
}
PoolRef PoolList(std::initializer_list<int> values) {
    // The values are appended contiguously from the current pool count: with a count of 5, the
    // list {1, 2, 3} yields a ref at 5 and leaves the count at 8.
    PoolRef at = PoolRef::At(model.pool.count);
    for (int v : values)
        model.pool.data[model.pool.count++] = v;
    return at;
}
} // namespace

int SceneFixture::AddFace(std::initializer_list<int> corners, int colour) {
    ModelGroup& g = NewGroup(GROUP_FACE, colour);
    g.g.f.corners = PoolList(corners);
    // The count is narrowed to 8 bits, so a list longer than 255 corners would wrap.
    g.g.f.count = static_cast<std::uint8_t>(corners.size());
    g.g.f.secondColour = COLOUR_NONE;
    return model.groupCount - 1;
}

int SceneFixture::AddCylinder(int a, int b, float radius, int segments, int lid1, int lid2, int colour) {
    ModelGroup& g = NewGroup(GROUP_CYLINDER, colour);
    g.g.c.end1 = a;
    g.g.c.end2 = b;
    g.g.c.radius = g.g.c.radiusAsRead = radius;
    g.g.c.segments = static_cast<std::uint8_t>(segments);
    g.g.c.lid1 = static_cast<std::uint8_t>(lid1);
    g.g.c.lid2 = static_cast<std::uint8_t>(lid2);
    return model.groupCount - 1;
}

int SceneFixture::AddTube(std::initializer_list<int> points, float radius, int segments, int colour) {
    ModelGroup& g = NewGroup(GROUP_TUBE, colour);
    g.g.y.points = PoolList(points);
    g.g.y.count = static_cast<std::uint8_t>(points.size());
    g.g.y.radius = radius;
    g.g.y.segments = static_cast<std::uint8_t>(segments);
    g.g.y.lid1 = g.g.y.lid2 = COLOUR_NONE;
    return model.groupCount - 1;
}

int SceneFixture::AddThickFace(std::initializer_list<int> corners, float thickness, int colour) {
    ModelGroup& g = NewGroup(GROUP_THICK_FACE, colour);
    g.g.b.corners = PoolList(corners);
    g.g.b.count = static_cast<std::uint8_t>(corners.size());
    g.g.b.thickness = thickness;
    return model.groupCount - 1;
}

int SceneFixture::AddWheel(int centre, float rim, float radius, float width, int colour) {
    ModelGroup& g = NewGroup(GROUP_WHEEL, colour);
    // The wheel's block is ten pool values, all zero except the centre point in the fourth.
    g.g.w.block = PoolList({0, 0, 0, centre, 0, 0, 0, 0, 0, 0});
    g.g.w.rimRadius = rim;
    g.g.w.radius = radius;
    g.g.w.width = width;
    g.g.w.rimColour = 0;
    return model.groupCount - 1;
}

int SceneFixture::AddColour(int r, int g, int b, float alpha, float material) {
    ModelColour& c = model.colours[model.colourCount];
    c.r = static_cast<std::uint8_t>(r);
    c.g = static_cast<std::uint8_t>(g);
    c.b = static_cast<std::uint8_t>(b);
    c.alpha = alpha;
    c.material = material;
    // As with points, the old count is the new colour's index.
    return model.colourCount++;
}

void SceneFixture::ResetModel() {
    // The rotor frames and 3D objects are released while the model still records them, and the
    // record is cleared only afterwards.
    DetachRotorFrames(model);
    ReleaseModel3D(model);
    ClearModel(model);
}

void SceneFixture::Build() {
    // A point count of -1 matches no model's count, so the snapshot no longer agrees with the
    // model when RefreshModel3D runs.
    modelSnapshot.pointCount = -1;
    RefreshModel3D();
}

RmMesh* SceneFixture::SlotMesh(int slot) const {
    // slot is not checked against the size of the visuals array.
    return model.meshSet.visuals[slot];
}
