/*
 * Exercises PickRay and RmViewport on a small scene made of a root frame, a camera frame at z = -5
 * and a model frame holding one mesh. The tests add square or polygon groups and check that hits
 * come back nearest first with their frame, visual, group, face and interpolated texture
 * coordinates. They also check that moving a frame moves its mesh for picking, and that Transform,
 * InverseTransform and Pick agree through screen pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/rm/Rm.h"

using namespace platform;
using namespace platform::rm;

namespace {

// A square of side 2 at z, as one 4-corner face, tu/tv running 0..1 across x and y.
int AddSquare(RmMesh* mesh, float z) {
    const unsigned quad[] = {0, 1, 2, 3};
    int g = mesh->AddGroup(4, 1, 4, quad);
    RmVertex v[4];
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
        v[k].position = Vec3(xy[k][0], xy[k][1], z);
        v[k].normal = Vec3(0, 0, -1);
        // tu = (x+1)/2 and tv = (y+1)/2, so the point (0.5, -0.5) reads tu 0.75, tv 0.25.
        v[k].tu = (xy[k][0] + 1) / 2;
        v[k].tv = (xy[k][1] + 1) / 2;
    }
    mesh->SetVertices(g, 0, 4, v);
    return g;
}

struct Scene {
    RmFrame* root = new RmFrame;
    RmFrame* camera = new RmFrame(root);
    RmFrame* model = new RmFrame(root);
    RmMesh* mesh = new RmMesh;
    Scene() {
        // The camera sits 5 units back along -z, facing the squares at z = 0 and beyond.
        camera->SetPosition(nullptr, Vec3(0, 0, -5));
        model->AddVisual(mesh);
    }
    ~Scene() {
        mesh->Release();
        model->Release();
        camera->Release();
        root->Release();
    }
};

} // namespace

TEST(RmPick, AllHitsNearestFirstWithFaceAndTextureCoordinates) {
    Scene s;
    int far = AddSquare(s.mesh, 2);
    int near = AddSquare(s.mesh, 0);
    // The ray hits the z = 0 square at distance 5 and the z = 2 square at distance 7.
    auto hits = PickRay(s.root, Vec3(0.5f, -0.5f, -5), Vec3(0, 0, 1));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].group, near);
    EXPECT_EQ(hits[1].group, far);
    EXPECT_NEAR(hits[0].distance, 5.0f, 1e-4f);
    EXPECT_EQ(hits[0].face, 0);
    EXPECT_EQ(hits[0].visual, s.mesh);
    EXPECT_EQ(hits[0].frame, s.model);
    EXPECT_NEAR(hits[0].tu, 0.75f, 1e-4f);
    EXPECT_NEAR(hits[0].tv, 0.25f, 1e-4f);
    // Missing everything.
    EXPECT_TRUE(PickRay(s.root, Vec3(3, 0, -5), Vec3(0, 0, 1)).empty());
}

TEST(RmPick, NGonIsOneFaceAndFramesMoveTheirMeshes) {
    Scene s;
    // A triangle first, then a hexagon: a hit in the hexagon's last fan triangle is face 1.
    const unsigned data[] = {3, 0, 1, 2, 6, 3, 4, 5, 6, 7, 8, 0};
    int g = s.mesh->AddGroup(9, 2, 0, data);
    RmVertex v[9];
    v[0].position = Vec3(10, 10, 0);
    v[1].position = Vec3(10, 11, 0);
    v[2].position = Vec3(11, 10, 0);
    for (int k = 0; k < 6; ++k) {
        float a = k * 3.14159265f / 3;
        v[3 + k].position = Vec3(std::cos(a), std::sin(a), 0);
    }
    s.mesh->SetVertices(g, 0, 9, v);
    // Only the hexagon lies under this ray; the triangle near (10, 10) is far away.
    auto hits = PickRay(s.root, Vec3(0.6f, -0.3f, -1), Vec3(0, 0, 1));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].face, 1);
    // Move the model frame: the same world ray now misses, a shifted one hits.
    s.model->SetPosition(nullptr, Vec3(5, 0, 0));
    // PickFrame's inverse world matrix shifts the ray by -5 in x, so only the shifted ray lands on
    // the hexagon.
    EXPECT_TRUE(PickRay(s.root, Vec3(0.6f, -0.3f, -1), Vec3(0, 0, 1)).empty());
    hits = PickRay(s.root, Vec3(5.6f, -0.3f, -1), Vec3(0, 0, 1));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].position.x, 5.6f, 1e-4f);
}

TEST(RmViewport, TransformAndInverseTransformAgreeAndPickThroughPixels) {
    Scene s;
    AddSquare(s.mesh, 0);
    // With no graphics device, Render would draw nothing, but Transform and Pick need only the
    // camera and viewport size.
    RmDevice* dev = new RmDevice(nullptr, 200, 100);
    RmViewport* vp = new RmViewport(dev, s.camera, 0, 0, 200, 100);
    vp->SetFront(1);
    vp->SetBack(20);
    // A horizontal field of 1.0 at aspect 2 shows about ±2.73 units across at the origin's
    // distance of 5.
    vp->SetField(1.0f);
    // The world origin sits in the middle of the viewport.
    D3DXVECTOR4 c = vp->Transform(Vec3(0, 0, 0));
    EXPECT_NEAR(c.x / c.w, 100.0f, 1e-3f);
    EXPECT_NEAR(c.y / c.w, 50.0f, 1e-3f);
    // +y is up on the screen, +x to the right.
    D3DXVECTOR4 r = vp->Transform(Vec3(0.5f, 0.5f, 0));
    EXPECT_GT(r.x / r.w, 100.0f);
    EXPECT_LT(r.y / r.w, 50.0f);
    Vec3 back = vp->InverseTransform(r);
    EXPECT_NEAR(back.x, 0.5f, 1e-3f);
    EXPECT_NEAR(back.y, 0.5f, 1e-3f);
    EXPECT_NEAR(back.z, 0.0f, 1e-3f);
    auto hits = vp->Pick(s.root, r.x / r.w, r.y / r.w);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].position.x, 0.5f, 1e-3f);
    EXPECT_NEAR(hits[0].tu, 0.75f, 1e-3f);
    // Pixel (2, 2) unprojects to about x = -2.68 at z = 0, well outside the square.
    EXPECT_TRUE(vp->Pick(s.root, 2, 2).empty());
    vp->Release();
    dev->Release();
}
