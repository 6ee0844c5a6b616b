// Engine object, frames, meshes and their pure helpers, on the null device.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/MeshLogic.h"
#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Installs a 640 by 480 null device in the global Renderer for one test and copies that device's
// caps into Renderer.caps; the destructor detaches it again, so each test that needs a device
// makes one on the stack and no later test finds this device still set.
struct NullDeviceScope {
    RefPtr<DeviceBase> device = RefPtr<DeviceBase>::Adopt(CreateNullDevice(640, 480));
    NullDeviceScope() {
        Renderer.SetDevice(device);
        D3DCAPS8 caps;
        device->GetDeviceCaps(&caps);
        Renderer.caps = caps;
    }
    ~NullDeviceScope() {
        Renderer.SetDevice(nullptr);
    }
};

// Degrees to radians: the tests state their angles in degrees and convert with this.
constexpr float kDeg = 0.017453292f;

} // namespace

// The field of view given to SetFov is taken over the longer side of the view, and the shorter
// side's angle follows from the tangent scaled by the aspect ratio. At 1280 by 720 and 90 degrees,
// the vertical angle is 2·atan(tan 45° · 720/1280) = 2·atan(0.5625), about 58.7 degrees, and the
// horizontal angle stays 90; a square view gives the same angle both ways.
TEST(ViewMaths, FieldOfViewFollowsTheLongerSide) {
    struct Case {
        int w, h;
        float fovDeg, vertical, horizontal;
    } cases[] = {
        {1280, 720, 90, 2 * std::atan(std::tan(45 * kDeg) * 720.f / 1280.f) / kDeg, 90},
        {720, 1280, 90, 90, 2 * std::atan(std::tan(45 * kDeg) * 720.f / 1280.f) / kDeg},
        {500, 500, 60, 60, 60},
    };
    for (const Case& c : cases) {
        // RenderViewRect is global, so each case sets the size before SetFov reads it.
        RenderViewRect.width = c.w, RenderViewRect.height = c.h;
        Renderer.SetFov(c.fovDeg * kDeg);
        EXPECT_NEAR(Renderer.GetFov(), c.fovDeg, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(Renderer.GetVerticalFov(), c.vertical, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(Renderer.GetHorizontalFov(), c.horizontal, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(Renderer.verticalFov / kDeg, c.vertical, 1e-3);
    }
}

// A view of zero height must not divide by zero: SetFov keeps the aspect from the last valid size
// (1280/720) and the vertical angle stays finite.
TEST(ViewMaths, ZeroHeightViewKeepsTheLastAspect) {
    RenderViewRect.width = 1280, RenderViewRect.height = 720;
    Renderer.SetFov(1.0f);
    const float aspect = Renderer.aspect;
    RenderViewRect.height = 0;
    Renderer.SetFov(1.0f);
    EXPECT_FLOAT_EQ(Renderer.aspect, aspect);
    EXPECT_TRUE(std::isfinite(Renderer.verticalFov));
    EXPECT_FLOAT_EQ(ViewAspect(0, 0, 0), 1.0f);
}

TEST(ViewMaths, ViewWindowClampsElevationAndOrdersAzimuth) {
    AngularBounds w{};
    // Looking straight up, the window's upper elevation is held at π/2 and the lower one lies 0.5
    // below it.
    ComputeViewWindow({0, 1, 0}, 1.5f, 1.0f, &w); // straight up
    EXPECT_FLOAT_EQ(w.v[5], kPi / 2);
    EXPECT_NEAR(w.v[4], kPi / 2 - 0.5f, 1e-5);
    // Looking along azimuth 0 (mirrored x): the window wraps past 0, so its ends come out swapped.
    ComputeViewWindow({-1, 0, 0}, 1.0f, 1.0f, &w);
    // The window spans 0.5 on each side of azimuth 0, so its ends come out as 0.5 and 2π − 0.5,
    // with v[0] smaller than v[1].
    EXPECT_LT(w.v[0], w.v[1]);
    EXPECT_NEAR(w.v[0], 0.5f, 1e-5);
    EXPECT_NEAR(w.v[1], kTwoPi - 0.5f, 1e-5);
}

// At pitch ±90 the view direction is parallel to world up. The up vector must still come out unit
// length, perpendicular to the direction, and never pointing down.
TEST(ViewMaths, CameraUpIsDefinedAtStraightUp) {
    for (float pitch : {-90.0f, -30.0f, 0.0f, 45.0f, 90.0f}) {
        Vector3 d, u;
        CameraDirectionAndUp(30.0f, pitch, &d, &u);
        float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        EXPECT_NEAR(len, 1.0f, 1e-5) << pitch;
        EXPECT_NEAR(d.x * u.x + d.y * u.y + d.z * u.z, 0.0f, 1e-5) << pitch;
        EXPECT_GE(u.y, -1e-6) << pitch;
    }
}

TEST(ViewMaths, AmbientPackingClampsEachChannel) {
    EXPECT_EQ(PackAmbient(1.5f, 0.5f, -0.2f), 0x00FF7F00u);
    EXPECT_EQ(PackAmbient(1.0f, 1.0f, 1.0f), 0x00FFFFFFu);
    EXPECT_EQ(PackAmbient(2.0f, 0, 0), 0x00FF0000u); // not 0xFE from the low 8 bits of 510
}

// ChooseFog picks from the raster caps. With W fog, start and end stay in metres. With only Z fog,
// they become depth fractions: (100 − 0.2) · 0.0010002 for a start of 100. Mode 3 selects EXP2.
// With vertex fog only, the vertex mode is linear and range fog is used, and with no caps fog is
// off and flagged as unsupported.
TEST(ViewMaths, FogFollowsTheDeviceCaps) {
    const DWORD table = D3DPRASTERCAPS_FOGTABLE, w = D3DPRASTERCAPS_WFOG, z = D3DPRASTERCAPS_ZFOG;
    FogSetting f = ChooseFog(table | w | z, 1, 100, 600);
    EXPECT_EQ(f.tableMode, D3DFOG_LINEAR);
    EXPECT_FLOAT_EQ(f.deviceStart, 100); // W fog: metres
    f = ChooseFog(table | z, 1, 100, 600);
    EXPECT_NEAR(f.deviceStart, (100 - 0.2f) * 0.0010002f, 1e-7); // Z fog: depth fractions
    EXPECT_NEAR(f.deviceEnd, (600 - 0.2f) * 0.0010002f, 1e-7);
    // The inputs are metres, not the converted values from the last call, so calling again after a
    // device reset gives the same fractions.
    FogSetting again = ChooseFog(table | z, 1, 100, 600); // the stored metres give the same after a reset
    EXPECT_EQ(again.deviceStart, f.deviceStart);
    EXPECT_EQ(ChooseFog(table | z, 3, 100, 600).tableMode, D3DFOG_EXP2);
    f = ChooseFog(D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGRANGE, 2, 1, 2);
    EXPECT_EQ(f.vertexMode, D3DFOG_LINEAR); // vertex fog is linear whatever the mode
    EXPECT_TRUE(f.rangeFog);
    f = ChooseFog(0, 2, 1, 2);
    EXPECT_EQ(f.mode, 0);
    EXPECT_TRUE(f.noSupport);
}

TEST(Frames, PositionRelativeToParentAndAncestors) {
    CDXFrame *root, *child, *grandchild;
    Renderer.CreateFrame(nullptr, &root);
    Renderer.CreateFrame(root, &child);
    Renderer.CreateFrame(child, &grandchild);
    root->SetPosition(nullptr, 1, 0, 0);
    child->SetPosition(root, 0, 2, 0);
    // Without a reference frame the position is read as world coordinates, and each ancestor's
    // offset is subtracted: (10,10,10) minus root (1,0,0) minus child (0,2,0) gives the local
    // (9,8,10).
    grandchild->SetPosition(nullptr, 10, 10, 10); // subtracts both ancestors
    EXPECT_FLOAT_EQ(grandchild->position.x, 9);
    EXPECT_FLOAT_EQ(grandchild->position.y, 8);
    Vector3 p;
    grandchild->GetPosition(nullptr, &p);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 10);
    grandchild->GetPosition(root, &p);
    EXPECT_FLOAT_EQ(p.y, 10); // own + child's
    // Orientation only relative to the parent.
    grandchild->SetOrientation(root, 1, 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(grandchild->direction.z, 1);
    grandchild->SetOrientation(child, 1, 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(grandchild->direction.x, 1);
    // World matrix: a point at the grandchild's origin lands at its world position.
    root->ComputeWorldMatrix();
    child->ComputeWorldMatrix();
    grandchild->ComputeWorldMatrix();
    EXPECT_FLOAT_EQ(grandchild->WorldMatrix()._41, 10);
    EXPECT_FLOAT_EQ(grandchild->WorldMatrix()._42, 10);
    // Each frame is detached from its parent before its own reference is released; LiveFrames then
    // checks that no frame outlived the test.
    child->DeleteChild(grandchild);
    grandchild->Release();
    root->DeleteChild(child);
    child->Release();
    root->Release();
    EXPECT_EQ(CDXFrame::LiveFrames(), 0);
}

// TriangulateFaces takes a face count and a fixed corner count, where 0 means each face's corners
// are preceded by its count. It returns the number of triangles, fanned from each face's first
// corner. Two quads give (0,1,2),(0,2,3) and (4,5,6),(4,6,7), which is 4 triangles.
TEST(MeshLogic, FanTriangulation) {
    std::vector<std::uint16_t> out;
    const int fixed[] = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(TriangulateFaces(2, 4, fixed, out), 4);
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    out.clear();
    // A triangle followed by a pentagon gives 1 + 3 triangles, and the pentagon's fan starts at
    // its corner 3.
    const int prefixed[] = {3, 0, 1, 2, 5, 3, 4, 5, 6, 7};
    EXPECT_EQ(TriangulateFaces(2, 0, prefixed, out), 1 + 3);
    EXPECT_EQ(out.back(), 7);
    EXPECT_EQ(out[3], 3); // fans start at the face's first corner
    out.clear();
    // A list shorter than its count, or a face of fewer than 3 corners, returns -1 and writes
    // nothing.
    const int shortList[] = {4, 0, 1, 2};
    EXPECT_EQ(TriangulateFaces(1, 0, shortList, out), -1);
    const int tooFew[] = {2, 0, 1};
    EXPECT_EQ(TriangulateFaces(1, 0, tooFew, out), -1);
    EXPECT_TRUE(out.empty());
}

// Two groups merge only with the same texture, kind and vertex format. Colour and alpha may differ
// by less than about 0.0075, and the power by 1.5 but not 2.5. Differing triangle flags block a
// merge only when the flagged argument is set.
TEST(MeshLogic, MergeDecisionTable) {
    int texA = 0, texB = 0;
    GroupMergeKey base;
    base.vertexFormat = 274;
    base.r = 0.5f, base.g = 0.5f, base.b = 0.5f, base.a = 1.0f, base.power = 10;
    struct Case {
        const char* what;
        GroupMergeKey other;
        bool flagged;
        bool merge;
    };
    auto with = [&](auto change) {
        GroupMergeKey k = base;
        change(k);
        return k;
    };
    const Case cases[] = {
        {"same", base, false, true},
        {"colour 0.0074 apart", with([](auto& k) { k.r += 0.0074f; }), false, true},
        {"colour 0.0076 apart", with([](auto& k) { k.g += 0.0076f; }), false, false},
        {"alpha 0.0076 apart", with([](auto& k) { k.a -= 0.0076f; }), false, false},
        {"power 10 vs 11.5", with([](auto& k) { k.power = 11.5f; }), false, true},
        {"power 10 vs 12.5", with([](auto& k) { k.power = 12.5f; }), false, false},
        {"other texture", with([&](auto& k) { k.texture = &texA; }), false, false},
        {"other kind", with([](auto& k) { k.kind = 2; }), false, false},
        {"other format", with([](auto& k) { k.vertexFormat = 2; }), false, false},
        {"flags differ, flagged", with([](auto& k) { k.hasTriangleFlags = true; }), true, false},
        {"flags differ, plain", with([](auto& k) { k.hasTriangleFlags = true; }), false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupsMergeable(base, c.other, c.flagged), c.merge) << c.what;
    GroupMergeKey t1 = base, t2 = base;
    t1.texture = t2.texture = &texB;
    t2.anisotropy = 4;
    EXPECT_FALSE(GroupsMergeable(t1, t2, false)); // textured: anisotropy counts
}

// Hits exactly on an edge count, and t is the distance along the ray (5). A ray parallel to the
// plane, or one pointing away from the triangle, misses; a ray reaching the back face still hits.
TEST(MeshLogic, RayTriangleEdgesAndParallel) {
    const Vector3 a{0, 0, 5}, b{1, 0, 5}, c{0, 1, 5};
    float t;
    EXPECT_TRUE(IntersectTriangle({0, 0.5f, 0}, {0, 0, 1}, a, b, c, &t)); // on edge a-c (u = 0)
    EXPECT_FLOAT_EQ(t, 5);
    EXPECT_TRUE(IntersectTriangle({0.5f, 0.5f, 0}, {0, 0, 1}, a, b, c, &t)); // on edge b-c (u + v = det)
    EXPECT_FALSE(IntersectTriangle({0.1f, 0.1f, 0}, {1, 0, 0}, a, b, c, &t)); // parallel
    EXPECT_FALSE(IntersectTriangle({0.1f, 0.1f, 10}, {0, 0, 1}, a, b, c, &t)); // behind
    EXPECT_TRUE(IntersectTriangle({0.1f, 0.1f, 10}, {0, 0, -1}, a, b, c, &t)); // back face counts
}

// The blades stay fully visible up to speed 40 and fade to √(1/3) at 80. The disc is half shown at
// 105 and full from 130 on. The second argument set hides the blades even at 10.
TEST(MeshLogic, RotorVisibilityOverSpeed) {
    struct Case {
        float speed, disc, blade;
    } cases[] = {{0, 0, 1}, {40, 0, 1}, {80, 0, std::sqrt(1.0f / 3)}, {105, 0.5f, 0}, {130, 1, 0}, {500, 1, 0}};
    for (const Case& c : cases) {
        RotorVisibility v = RotorVisibilityForSpeed(c.speed, false);
        EXPECT_NEAR(v.disc, c.disc, 1e-5) << c.speed;
        EXPECT_NEAR(v.blade, c.blade, 1e-5) << c.speed;
    }
    EXPECT_EQ(RotorVisibilityForSpeed(10, true).blade, 0.0f);
}

namespace {
// A unit square from x0 to x0+1 in x and 0 to 1 in y, at depth z, with its normal along −z and
// texture coordinates zero; 8 floats per vertex, as format 274 expects.
std::vector<float> Quad(float x0, float z) {
    // 4 vertices of format 274: position, normal, uv
    std::vector<float> v;
    const float p[4][2] = {{x0, 0}, {x0, 1}, {x0 + 1, 1}, {x0 + 1, 0}};
    for (auto& q : p) v.insert(v.end(), {q[0], q[1], z, 0, 0, -1, 0, 0});
    return v;
}
} // namespace

// Two same-coloured quads, the second with every triangle flagged, merge into one group of 8
// vertices and 4 triangles that keeps the first group's wrap.
TEST(Meshes, MergeKeepsFirstWrapAndSilhouetteFollowsMovedVertices) {
    NullDeviceScope scope;
    CDXMesh* mesh;
    Renderer.CreateMesh(&mesh);
    const int quad[] = {0, 1, 2, 3};
    const std::uint8_t flags0[] = {0, 0}, flags1[] = {1, 1};
    int g0, g1;
    ASSERT_TRUE(mesh->AddGroup(4, 1, 4, quad, 4, &g0, flags0));
    ASSERT_TRUE(mesh->AddGroup(4, 1, 4, quad, 4, &g1, flags1));
    auto v0 = Quad(0, 5), v1 = Quad(2, 5);
    mesh->SetGroupVertices(g0, 0, 4, v0.data());
    mesh->SetGroupVertices(g1, 0, 4, v1.data());
    mesh->SetGroupColor(g0, 1, 0, 0, 1);
    mesh->SetGroupColor(g1, 1, 0, 0, 1);
    mesh->SetGroupWrap(g0, 1);
    mesh->SetGroupWrap(g1, 0);
    mesh->MergeFlaggedGroups(nullptr);
    ASSERT_EQ(mesh->GroupCount(), 1);
    EXPECT_EQ(mesh->Group(0)->wrap, 1);
    EXPECT_EQ(mesh->Group(0)->vertexCount, 8u);
    EXPECT_EQ(mesh->Group(0)->triangleCount, 4u);
    mesh->BuildSilhouetteBuffers();
    EXPECT_EQ(mesh->SilhouetteTriangles(), 2); // the flagged (hidden) quad stays out
    // Diffuse alpha 0: the specular colour's floor.
    mesh->SetGroupColor(0, 1, 1, 1, 0);
    mesh->SetGroupShininess(0, 5);
    EXPECT_FLOAT_EQ(mesh->Group(0)->material.Specular.r, 1.2f);
    // Moving the flagged quad's vertices leaves the silhouette as it was; moving the other moves it.
    auto before = mesh->SilhouettePositions();
    auto moved = Quad(7, 9);
    mesh->SetGroupVertices(0, 4, 4, moved.data());
    EXPECT_EQ(mesh->SilhouettePositions(), before);
    mesh->SetGroupVertices(0, 0, 4, moved.data());
    EXPECT_NE(mesh->SilhouettePositions(), before);
    mesh->Release();
    EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
    EXPECT_EQ(CDXMesh::LiveGroups(), 0);
}

TEST(Meshes, RotorKindMeshesHaveNoMergedSilhouette) {
    NullDeviceScope scope;
    CDXMesh* mesh;
    Renderer.CreateMesh(&mesh);
    // Kind 1 is the kind for which BuildSilhouetteBuffers yields no triangles.
    mesh->SetKind(1);
    const int tri[] = {0, 1, 2};
    const std::uint8_t flags[] = {0};
    int g;
    ASSERT_TRUE(mesh->AddGroup(3, 1, 3, tri, 3, &g, flags));
    auto v = Quad(0, 1);
    mesh->SetGroupVertices(g, 0, 3, v.data());
    mesh->BuildSilhouetteBuffers();
    EXPECT_EQ(mesh->SilhouetteTriangles(), 0);
    EXPECT_FALSE(mesh->AddGroup(2, 1, 3, tri, 3, &g, nullptr)); // index beyond the vertex count
    mesh->Release();
}

// The camera sits at the origin looking along +z. The far quad lies at depth 10; the near one lies
// at z 1 in a child placed at z 3, so at depth 4. Both are centred on the view's middle pixel.
TEST(Frames, PickFindsTheNearestDepth) {
    NullDeviceScope scope;
    RenderViewRect = {0, 0, 640, 480, 640, 480};
    Renderer.SetFov(1.2f);
    Renderer.SetCameraPosition(0, 0, 0);
    Renderer.SetCameraOrientation(0, 0, 1, 0, 1, 0);
    Renderer.UpdateView();
    Renderer.SetProjection(0);
    CDXFrame *root, *child;
    Renderer.CreateFrame(nullptr, &root);
    Renderer.CreateFrame(root, &child);
    child->SetPosition(root, 0, 0, 3);
    CDXMesh *far, *near;
    Renderer.CreateMesh(&far);
    Renderer.CreateMesh(&near);
    const int quad[] = {0, 1, 2, 3};
    int g;
    far->AddGroup(4, 1, 4, quad, 4, &g, nullptr);
    auto vf = Quad(-0.5f, 10);
    far->SetGroupVertices(g, 0, 4, vf.data());
    near->AddGroup(4, 1, 4, quad, 4, &g, nullptr);
    std::vector<float> vn = Quad(-0.5f, 1); // 1 in front of the child frame: depth 4
    // Shifting y by −0.5 centres the near quad on the view axis, as x already is.
    for (int k = 0; k < 4; ++k) vn[8 * k + 1] -= 0.5f;
    near->SetGroupVertices(g, 0, 4, vn.data());
    root->AddMesh(far);
    child->AddMesh(near);
    // Pick lowers the value it is given to the nearest hit, so it starts high and stays 1e8 when
    // nothing is under the pixel.
    float nearest = 1e8f;
    root->Pick(nearest, 320, 240);
    EXPECT_NEAR(nearest, 4.0f, 1e-4);
    float none = 1e8f;
    root->Pick(none, 5, 5); // a corner of the view misses both
    EXPECT_EQ(none, 1e8f);
    root->DeleteMesh(far);
    child->DeleteMesh(near);
    far->Release();
    near->Release();
    root->DeleteChild(child);
    child->Release();
    root->Release();
}

// Even with DeviceReady set, a frame without a device draws nothing and returns 0. DeviceReady is
// global, so it is cleared again for the following tests.
TEST(Engine, FrameWithoutDeviceDrawsNothing) {
    Renderer.SetDevice(nullptr);
    DeviceReady = 1;
    EXPECT_EQ(Renderer.RenderFrame(1), 0);
    DeviceReady = 0;
}
