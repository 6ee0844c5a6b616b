/*
 * Exercises the retained-mode scene classes end to end: frame hierarchies and their transforms
 * relative to any frame, orientation on degenerate input, reference counting between frames,
 * meshes, materials and visuals, mesh groups and the mesh builder, texture colour keys, and
 * device-side texture creation and drawing. Every object is made with new and given up with
 * Release, so the reference counts checked along the way show which object holds which. Passing
 * nullptr as the reference frame gives world terms, as the checks against World() confirm.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/NullDevice.h"
#include "platform/rm/Rm.h"

using namespace platform;
using namespace platform::rm;

namespace {

// Compares component by component, so each axis reports its own failure within the tolerance.
void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
// True only when no component is NaN or infinite.
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TEST(RmFrame, PositionAndOrientationRelativeToAnyFrame) {
    RmFrame* scene = new RmFrame;
    RmFrame* a = new RmFrame(scene);
    RmFrame* b = new RmFrame(scene);
    // The null reference frame means world coordinates, so a sits at (1,2,3) in the world.
    a->SetPosition(nullptr, Vec3(1, 2, 3));
    // a turned so that its z is the world's x: left-handed x = y × z gives -z.
    a->SetOrientation(nullptr, Vec3(1, 0, 0), Vec3(0, 1, 0));
    b->SetPosition(a, Vec3(0, 0, 2)); // two along a's z
    // a's z axis points along world x, so two units along it from (1,2,3) give (1,2,3) + 2·(1,0,0)
    // = (3,2,3).
    ExpectNear(b->GetPosition(nullptr), Vec3(3, 2, 3));
    ExpectNear(b->GetPosition(a), Vec3(0, 0, 2));
    Vec3 dir, up;
    a->GetOrientation(nullptr, dir, up);
    ExpectNear(dir, Vec3(1, 0, 0));
    ExpectNear(up, Vec3(0, 1, 0));
    D3DXMATRIX w = a->World();
    ExpectNear(Vec3(w._11, w._12, w._13), Vec3(0, 0, -1));
    // Orientation given relative to b (unturned) is the same in world terms.
    RmFrame* c = new RmFrame(a);
    // c is a child of a, but its orientation is read against b, whose axes are the world's, so the
    // world direction comes out as given.
    c->SetOrientation(b, Vec3(0, 0, 1), Vec3(0, 1, 0));
    c->GetOrientation(nullptr, dir, up);
    ExpectNear(dir, Vec3(0, 0, 1));
    c->GetOrientation(a, dir, up);
    // In a's terms the world +z is measured against a's axes x = (0,0,-1), y = (0,1,0), z =
    // (1,0,0), which gives (-1,0,0).
    ExpectNear(dir, Vec3(-1, 0, 0));
    // Each object made above is released exactly once.
    c->Release();
    b->Release();
    a->Release();
    scene->Release();
}

// Only the basis is checked: every row finite, the x row of unit length and y at right angles to
// z, whatever fallback the frame picks.
TEST(RmFrame, DegenerateOrientationGivesNoNaN) {
    struct Case {
        const char* what;
        Vec3 dir, up;
    } cases[] = {
        {"zero dir", {0, 0, 0}, {0, 1, 0}},         {"up parallel to dir", {0, 1, 0}, {0, 2, 0}},
        {"up antiparallel", {0, 0, 1}, {0, 0, -1}}, {"zero up", {1, 0, 0}, {0, 0, 0}},
        {"both zero", {0, 0, 0}, {0, 0, 0}},        {"tiny dir", {1e-30f, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // A fresh frame per case, so no case starts from another's orientation.
        RmFrame* f = new RmFrame;
        f->SetOrientation(nullptr, c.dir, c.up);
        D3DXMATRIX w = f->World();
        Vec3 x(w._11, w._12, w._13), y(w._21, w._22, w._23), z(w._31, w._32, w._33);
        EXPECT_TRUE(Finite(x) && Finite(y) && Finite(z)) << c.what;
        EXPECT_NEAR(D3DXVec3Length(&x), 1.0f, 1e-4f) << c.what;
        EXPECT_NEAR(D3DXVec3Dot(&y, &z), 0.0f, 1e-4f) << c.what;
        f->Release();
    }
}

TEST(RmFrame, ChildrenAndVisualsHoldReferences) {
    RmFrame* root = new RmFrame;
    RmFrame* child = new RmFrame(root);
    RmMesh* mesh = new RmMesh;
    child->AddVisual(mesh);
    // Two references: the one from new and the one the child's visual list holds; the child
    // likewise counts its creator and root.
    EXPECT_EQ(mesh->RefCount(), 2u);
    EXPECT_EQ(child->RefCount(), 2u);
    child->SetPosition(nullptr, Vec3(1, 0, 0));
    RmFrame* other = new RmFrame;
    other->SetPosition(nullptr, Vec3(5, 0, 0));
    // other keeps child alive once root lets it go, and since other has no turn, keeping the world
    // place at x = 1 means the child now sits 4 units left of other.
    other->AddChild(child); // keeps its world place
    ExpectNear(child->GetPosition(nullptr), Vec3(1, 0, 0));
    // Moving a frame removes it from its old parent's children.
    EXPECT_TRUE(root->Children().empty());
    EXPECT_TRUE(child->DeleteVisual(mesh));
    EXPECT_EQ(mesh->RefCount(), 1u);
    // The mesh is no longer listed, so a second delete finds nothing and leaves the count alone.
    EXPECT_FALSE(child->DeleteVisual(mesh));
    mesh->Release();
    child->Release();
    other->Release();
    root->Release();
}

TEST(RmMesh, GroupsKeepFacesAsAddedAndRefuseBadData) {
    RmMesh* mesh = new RmMesh;
    // A pentagon as one face, then two triangles given with counts.
    const unsigned pentagon[] = {0, 1, 2, 3, 4};
    // Returns the new group's index; a fixed count of 5 vertices per face takes the five indices
    // as one face.
    EXPECT_EQ(mesh->AddGroup(5, 1, 5, pentagon), 0);
    const unsigned mixed[] = {3, 0, 1, 2, 3, 2, 1, 3, 0};
    EXPECT_EQ(mesh->AddGroup(4, 2, 0, mixed), 1);
    const RmMeshGroup* g = mesh->Group(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->faces.size(), 1u);
    // A fan over a pentagon gives 5 − 2 = 3 triangles of three indices each, 9 in all.
    EXPECT_EQ(g->triangles.size(), 9u); // a fan of three
    const unsigned outOfRange[] = {0, 1, 7};
    // Index 7 lies past the group's 3 vertices, so the group is refused with -1.
    EXPECT_EQ(mesh->AddGroup(3, 1, 3, outOfRange), -1);
    const unsigned line[] = {0, 1};
    // A two-vertex face can make no triangle and is refused as well.
    EXPECT_EQ(mesh->AddGroup(2, 1, 2, line), -1);
    // Refused groups take no index, so only the first two count.
    EXPECT_EQ(mesh->GroupCount(), 2);
    RmVertex v[2];
    v[0].position = Vec3(1, 2, 3);
    // Vertices 2 and 3 of group 1, which has 4; starting at 3 would reach vertex 4, which does not
    // exist.
    EXPECT_TRUE(mesh->SetVertices(1, 2, 2, v));
    EXPECT_FALSE(mesh->SetVertices(1, 3, 2, v)); // past the end
    RmVertex back;
    EXPECT_TRUE(mesh->GetVertices(1, 2, 1, &back));
    ExpectNear(back.position, Vec3(1, 2, 3));
    RmMaterial* mat = new RmMaterial(20);
    mesh->SetGroupMaterial(0, mat);
    // The group holds its own reference to the material and gives it up when the mesh is
    // destroyed.
    EXPECT_EQ(mat->RefCount(), 2u);
    mesh->Release();
    EXPECT_EQ(mat->RefCount(), 1u);
    mat->Release();
}

TEST(RmMeshBuilder, MakesOneGroupPerFaceColourWithNormals) {
    RmMeshBuilder* b = new RmMeshBuilder;
    b->AddVertex(Vec3(0, 0, 0));
    b->AddVertex(Vec3(0, 1, 0));
    b->AddVertex(Vec3(1, 1, 0));
    b->AddVertex(Vec3(1, 0, 0));
    // Each face is its vertex count followed by its indices; the second face is the first
    // reversed, and the final 0 ends the list.
    const unsigned faces[] = {4, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0};
    b->AddFaces(faces);
    b->GenerateNormals(0.2f);
    // Red is set for every face and stored as 0xFFFF0000; face 1 is then given its own colour, so
    // the two colours give two groups.
    b->SetColorRGB(1, 0, 0);
    b->GetFace(1)->SetColor(0x8000FF00u);
    RmMesh* mesh = b->CreateMesh();
    ASSERT_EQ(mesh->GroupCount(), 2);
    EXPECT_EQ(mesh->GetGroupColor(0), 0xFFFF0000u);
    EXPECT_EQ(mesh->GetGroupColor(1), 0x8000FF00u);
    // Clockwise seen from -z in a left-handed frame: the front faces -z.
    ExpectNear(mesh->Group(0)->vertices[0].normal, Vec3(0, 0, -1));
    // Reversing the winding flips the generated normal.
    ExpectNear(mesh->Group(1)->vertices[0].normal, Vec3(0, 0, 1));
    mesh->Release();
    b->Release();
}

TEST(RmTexture, ColourKeyIsExactAndFollowsTheSwitch) {
    Image img;
    img.width = 2;
    img.height = 1;
    // Bytes are blue, green, red, alpha: pixel 0 is 0xFFFF0000 and pixel 1 differs only by a red
    // of 254.
    img.bgra = {0, 0, 255, 255, 0, 0, 254, 255}; // pure red, then almost red
    RmTexture* t = new RmTexture(img);
    unsigned v0 = t->Version();
    t->SetDecalTransparentColor(0xFFFF0000u);
    t->SetDecalTransparency(true);
    // Changing the colour key settings changes the version.
    EXPECT_NE(t->Version(), v0);
    Image texels = t->Texels();
    EXPECT_EQ(texels.Pixel(0, 0)[3], 0);
    // The near-miss red keeps full alpha, so the key matches only exact colours.
    EXPECT_EQ(texels.Pixel(1, 0)[3], 255);
    t->SetDecalTransparency(false);
    // Turning the switch off gives back the opaque texel.
    EXPECT_EQ(t->Texels().Pixel(0, 0)[3], 255);
    t->Release();
}

// A texture larger than the device takes (8192 on the null device) is shrunk to fit when it is made, not
// left unmade with its faces shown untextured.
TEST(RmDevice, TextureLargerThanTheDeviceTakesIsShrunk) {
    Image img;
    img.width = 8200;
    img.height = 3;
    // Every byte 200, so size alone decides the outcome.
    img.bgra.assign(static_cast<std::size_t>(img.width) * img.height * 4, 200);
    RmTexture* t = new RmTexture(img);
    DeviceBase* gfx = CreateNullDevice(64, 64);
    RmDevice* dev = new RmDevice(gfx, 64, 64);
    // Creates the device copy of t on first use.
    Texture* tex = dev->DeviceTexture(t);
    ASSERT_NE(tex, nullptr);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Width, 8192u);
    // The height is scaled by the same factor as the width: 3 × 8192 / 8200 ≈ 2.997, which comes
    // out as 2.
    EXPECT_EQ(d.Height, 2u);
    dev->Release();
    gfx->Release();
    t->Release();
}

TEST(RmViewport, NullBackendAnswersWithoutDrawing) {
    // With no graphics backend the device still walks the scene and counts the groups it would
    // draw.
    RmDevice* none = new RmDevice(nullptr, 200, 100);
    RmFrame* scene = new RmFrame;
    RmFrame* camera = new RmFrame(scene);
    RmMesh* mesh = new RmMesh;
    const unsigned tri[] = {0, 1, 2};
    mesh->AddGroup(3, 1, 3, tri);
    mesh->AddGroup(3, 1, 3, tri);
    // The half-transparent group is drawn and counted like the opaque one.
    mesh->SetGroupColor(1, 0x80FFFFFFu);
    scene->AddVisual(mesh);
    RmViewport* vp = new RmViewport(none, camera, 0, 0, 200, 100);
    EXPECT_TRUE(vp->Render(scene)); // nothing is drawn, the groups are counted
    EXPECT_EQ(none->DrawnGroups(), 2);
    // A graphics null device records the draws.
    DeviceBase* gfx = CreateNullDevice(200, 100);
    RmDevice* dev = new RmDevice(gfx, 200, 100);
    RmViewport* vp2 = new RmViewport(dev, camera, 0, 0, 200, 100);
    EXPECT_TRUE(vp2->Render(scene));
    EXPECT_EQ(dev->DrawnGroups(), 2);
    vp2->Release();
    dev->Release();
    gfx->Release();
    vp->Release();
    none->Release();
    mesh->Release();
    camera->Release();
    scene->Release();
}
