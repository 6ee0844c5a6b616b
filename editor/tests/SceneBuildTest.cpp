// The scene build on the CPU-side scene (no drawing): when it rebuilds, what it makes of each
// element, the moving-part frames, the rotor visuals, the pick index and the build's limits.
#include "SceneFixture.h"

#include <cmath>
#include <functional>

#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/RudderOps.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"

namespace {

class SceneBuildTest : public SceneFixture {
  protected:
    // A square of two triangles and a cylinder, one rotor.
    void BaseModel() {
        ResetModel();
        int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1), d = AddPoint(0, 0, 1);
        AddFace({a, b, c});
        AddFace({a, c, d});
        AddCylinder(a, d, 0.01f, 4);
        ModelRotor& r = model.rotors[0];
        r.inUse = 1;
        r.centre = b;
        r.radius = 0.5f;
        r.colour = 1;
        r.secondColour = 0;
        r.axes[0] = {-1, 0, 0};
        r.axes[1] = {0, 0, 1};
        r.axes[2] = {0, 1, 0};
    }
    int GroupsOfMesh(const RmMesh* mesh) const { return mesh ? mesh->GroupCount() : -1; }
};

bool Finite(const platform::D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.m[r][c])) return false;
    return true;
}

} // namespace

TEST_F(SceneBuildTest, RebuildsOnlyWhenWhatTheSceneShowsChanged) {
    struct Case {
        const char* what;
        std::function<void(SceneBuildTest&)> change;
        bool rebuild;
    } cases[] = {
        {"nothing", [](SceneBuildTest&) {}, false},
        {"rotor test speed", [](SceneBuildTest&) { model.rotors[0].testSpeed = 55; }, false},
        {"gear position", [](SceneBuildTest&) { model.gearPosition = 0.5f; }, false},
        {"colour material", [](SceneBuildTest&) { model.colours[1].material = 30; }, true},
        {"colour alpha", [](SceneBuildTest&) { model.colours[1].alpha = 0.5f; }, true},
        {"point moved", [](SceneBuildTest&) { model.points[2].y += 0.1f; }, true},
        {"group colour", [](SceneBuildTest&) { model.groups[0].colour = 0; }, true},
        {"control surface", [](SceneBuildTest&) { model.rudders[3].hinge1 = 1; }, true},
        {"rotor radius", [](SceneBuildTest&) { model.rotors[0].radius = 0.6f; }, true},
        {"display switch", [](SceneBuildTest& t) { t.viewFlags ^= VF_AXES; }, true},
        {"transparent colour", [](SceneBuildTest&) { model.transparentColour = 1; }, true},
        {"forced", [](SceneBuildTest&) { modelSnapshot.pointCount = -1; }, true},
    };
    for (const Case& c : cases) {
        BaseModel();
        Build();
        ASSERT_FALSE(SceneNeedsRebuild(model)) << c.what;
        void* before = model.meshSet.visuals[0];
        c.change(*this);
        EXPECT_EQ(SceneNeedsRebuild(model), c.rebuild) << c.what;
        RefreshModel3D();
        EXPECT_EQ(model.meshSet.visuals[0] != before, c.rebuild) << c.what;
    }
}

TEST_F(SceneBuildTest, MaterialsAreSharedByNearlyEqualPowers) {
    struct Case {
        const char* what;
        float first, second;
        bool shared;
    } cases[] = {{"5.0 and 5.1", 5.0f, 5.1f, true},
                 {"5.7 and 5.9", 5.7f, 5.9f, false},
                 {"7 and 7.19", 7, 7.19f, true}};
    for (const Case& c : cases) {
        ResetModel();
        model.colours[0].material = model.colours[1].material = -1; // the defaults would share with 50
        const int a = AddColour(10, 10, 10, 1, c.first), b = AddColour(20, 20, 20, 1, c.second);
        const int none = AddColour(30, 30, 30, 1, -1);
        int p = AddPoint(0, 0, 0), q = AddPoint(0, 1, 0), r = AddPoint(0, 1, 1);
        for (int colour : {a, b, none})
            AddFace({p, q, r}, colour);
        Build();
        const ModelColour* col = model.colours;
        ASSERT_GE(col[a].textureSlot, 0) << c.what;
        EXPECT_EQ(col[a].textureSlot == col[b].textureSlot, c.shared) << c.what;
        for (int k : {a, b})
            EXPECT_EQ(model.meshSet.materials[col[k].textureSlot]->power,
                      static_cast<float>(static_cast<int>(col[k].material)))
                << c.what;
        EXPECT_EQ(col[none].textureSlot, -1) << c.what;
    }
}

TEST_F(SceneBuildTest, InvisibleAndHiddenGroupsVanishAndTheirPointsShowMarkers) {
    const int clear = AddColour(0, 0, 255, 0.005f);
    int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1), d = AddPoint(0, 0, 1),
        e = AddPoint(0, 2, 2);
    const int shown = AddFace({a, b, c});
    const int gone = AddFace({a, d, e}, clear);
    viewFlags |= VF_POINTS;
    Build();
    EXPECT_EQ(model.groups[gone].GroupType, GROUP_FACE) << "types come back after the build";
    EXPECT_NE(view->pick.FindGroup(SlotMesh(), 0, 0), gone);
    bool goneHasEntry = false;
    for (int i = 0; i < view->pick.groupCount; ++i)
        goneHasEntry = goneHasEntry || view->pick.groups[i].modelGroup == gone;
    EXPECT_FALSE(goneHasEntry);
    // Every point keeps a marker: those of the vanished face and the shown face's corners alike.
    for (int p : {a, b, c, d, e})
        EXPECT_GE(model.points[p].pickIndex, 0) << p;
    EXPECT_EQ(FindPickedPoint(model, model.points[e].pickIndex + 1), e);
    // The optimisation view leaves out hidden groups likewise; their points keep their markers.
    model.colours[clear].alpha = 1;
    model.groups[shown].hidden = 1;
    viewFlags |= VF_OPTIMISED;
    Build();
    for (int p : {a, b, c})
        EXPECT_GE(model.points[p].pickIndex, 0) << p;
}

TEST_F(SceneBuildTest, MarkersAndFaceEdgesFollowTheDisplaySwitches) {
    int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1), d = AddPoint(0, 0, 1);
    AddPoint(1, 1, 1); // used by nothing: a marker too
    AddFace({a, b, c});
    AddFace({a, c, d});
    viewFlags = 0;
    Build();
    EXPECT_EQ(model.meshSet.pointMarkers, nullptr);
    EXPECT_EQ(model.meshSet.faceEdges, nullptr);
    viewFlags = VF_POINTS | VF_FACE_EDGES;
    Build();
    EXPECT_EQ(GroupsOfMesh(model.meshSet.pointMarkers), 10); // two groups for each of the five points
    EXPECT_EQ(GroupsOfMesh(model.meshSet.faceEdges), 5);     // the square's four sides and its diagonal
    pages.page = ModelPage::Face;
    pages.row = 0;
    Build();
    EXPECT_EQ(GroupsOfMesh(model.meshSet.faceEdges), 3); // the selected face shows no dashes
}

TEST_F(SceneBuildTest, ElementsHaveTheirVertexAndTriangleCounts) {
    int a = AddPoint(0, 0.5f, 0), b = AddPoint(0, 0.5f, 1), c = AddPoint(0, 1.5f, 0);
    int centre = AddPoint(0.2f, 1, 0.5f);
    struct Expect {
        const char* what;
        std::size_t vertices, triangles;
    };
    const int cyl = AddCylinder(a, b, 0.05f, 3, 1, 1);
    const int thick = AddThickFace({a, b, c}, 0.02f);
    const int wheel = AddWheel(centre, 0.03f, 0.06f, 0.02f);
    Build();
    std::vector<Expect> made;
    for (const MeshGroupInfo& info : theScene.groupInfo) {
        const platform::rm::RmMeshGroup* g = info.mesh->Group(info.groupId);
        ASSERT_NE(g, nullptr);
        made.push_back({"", g->vertices.size(), g->triangles.size() / 3});
    }
    const Expect expected[] = {{"cylinder side", 6, 6}, {"first lid", 3, 1}, {"second lid", 3, 1},
                               {"thick face", 9, 8},    {"tyre", 72, 120},   {"rim", 24, 20}};
    ASSERT_EQ(made.size(), std::size(expected));
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].vertices, expected[i].vertices) << expected[i].what;
        EXPECT_EQ(made[i].triangles, expected[i].triangles) << expected[i].what;
    }
    // The wheel hangs in a frame slot of its own; tyre and rim both pick the wheel.
    const WheelFrame& wf = theScene.wheelFrames[centre];
    ASSERT_GT(wf.slot, 0);
    EXPECT_EQ(wf.parentSlot, 0);
    RmMesh* wheelMesh = SlotMesh(wf.slot);
    EXPECT_EQ(view->pick.FindGroup(wheelMesh, 0, 119), wheel);
    EXPECT_EQ(view->pick.FindGroup(wheelMesh, 1, 19), wheel);
    EXPECT_EQ(view->pick.FindGroup(wheelMesh, 1, 20), -1);
    EXPECT_EQ(view->pick.FindGroup(SlotMesh(), 0, 2), cyl);
    (void)thick;
}

TEST_F(SceneBuildTest, PickMapsTrianglesOfABatchToTheirFacesAndFindsTheNearest) {
    int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1), d = AddPoint(0, 0, 1);
    int e = AddPoint(0, 0, -1);
    const int quad = AddFace({a, b, c, d}); // two triangles
    const int tri = AddFace({a, d, e});
    Build();
    EXPECT_EQ(view->pick.FindGroup(SlotMesh(), 0, 0), quad);
    EXPECT_EQ(view->pick.FindGroup(SlotMesh(), 0, 1), quad);
    EXPECT_EQ(view->pick.FindGroup(SlotMesh(), 0, 2), tri); // the batch's third triangle: second face
    // Through the view: a face in front of another is picked first.
    ResetModel();
    int p[8];
    for (int k = 0; k < 2; ++k) {
        const float x = k == 0 ? 0.0f : 0.3f; // model x: the nearer face is further from the camera's side
        p[4 * k] = AddPoint(x, -0.5f, -0.5f);
        p[4 * k + 1] = AddPoint(x, 0.5f, -0.5f);
        p[4 * k + 2] = AddPoint(x, 0.5f, 0.5f);
        p[4 * k + 3] = AddPoint(x, -0.5f, 0.5f);
    }
    const int back = AddFace({p[0], p[1], p[2], p[3]});
    const int front = AddFace({p[4], p[5], p[6], p[7]}, 0);
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Build();
    view->RenderScene();
    EXPECT_EQ(view->PickGroup(200, 150), front);
    EXPECT_EQ(view->PickGroup(2, 2), -1);
    (void)back;
}

TEST_F(SceneBuildTest, MovingPartFramesOneSlotPerReferenceAndOnlyForValidReferences) {
    int ref = AddPoint(0.1f, -0.3f, 0.1f);
    int g1 = AddPoint(0.1f, -0.4f, 0.2f), g2 = AddPoint(0.1f, -0.4f, 0.0f);
    model.points[g1].SpecialFunction = model.points[g2].SpecialFunction = SF_MAIN_GEAR_LOWEST;
    model.points[g1].reference = model.points[g2].reference = ref;
    // Broken references: "gear reference", "none" and past the points.
    for (int bad : {REF_GEAR, REF_NONE, 5000, -3}) {
        int p = AddPoint(0, 0, 0);
        model.points[p].SpecialFunction = SF_GEAR_PART;
        model.points[p].reference = bad;
    }
    // A rotor point whose rotor is not in use sets the rotor up on its reference point.
    int hub = AddPoint(0, 0.2f, 0), blade = AddPoint(0.3f, 0.2f, 0);
    model.points[blade].SpecialFunction = 0x4000; // rotor 0, shown at standstill
    model.points[blade].reference = hub;
    Build();
    const int slot = model.points[ref].frameSlot;
    EXPECT_GT(slot, 0);
    EXPECT_EQ(model.points[g1].frameSlot, slot);
    EXPECT_EQ(model.points[g2].frameSlot, slot);
    EXPECT_EQ(model.points[ref].reference, REF_GEAR);
    EXPECT_TRUE(model.rotors[0].inUse);
    EXPECT_EQ(model.rotors[0].centre, hub);
    ASSERT_NE(model.rotors[0].frame, nullptr);
    EXPECT_EQ(model.rotors[0].visualSets[0], model.meshSet.visuals[model.points[hub].frameSlot]);
    EXPECT_EQ(model.meshSet.nextFreeSlot, 3);
}

TEST_F(SceneBuildTest, FrameSlotsStopAtTheLastAndLimitsAreReportedOnce) {
    for (int k = 0; k < 100; ++k) {
        int r = AddPoint(0.01f * k, 0, 0), g = AddPoint(0.01f * k, -0.1f, 0);
        model.points[g].SpecialFunction = SF_GEAR_PART;
        model.points[g].reference = r;
    }
    Build();
    EXPECT_EQ(model.meshSet.nextFreeSlot, kFrameSlots);
    Build();
    EXPECT_EQ(std::count(services.messages.begin(), services.messages.end(), 62001), 1);
}

TEST_F(SceneBuildTest, TooManyVerticesStopAtTheLimit) {
    std::vector<int> pts;
    for (int k = 0; k < 15; ++k)
        pts.push_back(AddPoint(0, 0.1f * k, 0.05f * (k % 2)));
    for (int t = 0; t < 6; ++t) {
        const int g = AddTube({0}, 0.01f, 255);
        model.groups[g].g.y.points = PoolRef::At(model.pool.count);
        for (int p : pts)
            model.pool.data[model.pool.count++] = p;
        model.groups[g].g.y.count = 15;
    }
    Build();
    EXPECT_LE(static_cast<int>(theScene.vertices.size()), kMaxVertices);
    EXPECT_EQ(std::count(services.messages.begin(), services.messages.end(), 62001), 1);
}

TEST_F(SceneBuildTest, RotorVisualsSwitchAroundTestSpeedForty) {
    int hub = AddPoint(0, 0.3f, 0);
    ModelRotor& r = model.rotors[0];
    r.inUse = 1;
    r.centre = hub;
    r.radius = 0.5f;
    r.colour = 1;
    r.axes[0] = {-1, 0, 0};
    r.axes[1] = {0, 0, 1};
    r.axes[2] = {0, 1, 0};
    Build();
    ASSERT_NE(r.visualSets[0], nullptr);
    ASSERT_NE(r.visualSets[1], nullptr);
    EXPECT_EQ(r.visualSets[1]->GroupCount(), 4); // the main rotor's four shades
    EXPECT_TRUE(IsRotorStill(model, 0));
    rotorBladeAngle[0] = 0;
    r.testSpeed = 39;
    AnimateRotors(model, 0.1f);
    EXPECT_TRUE(IsRotorStill(model, 0));
    EXPECT_NEAR(rotorBladeAngle[0], 3.9f, 1e-4f);
    r.testSpeed = 41;
    AnimateRotors(model, 0.1f);
    EXPECT_FALSE(IsRotorStill(model, 0));
    r.testSpeed = 40;
    AnimateRotors(model, 0.1f);
    EXPECT_FALSE(IsRotorStill(model, 0)) << "exactly 40 keeps what is shown";
    r.testSpeed = 39;
    AnimateRotors(model, 0.1f);
    EXPECT_TRUE(IsRotorStill(model, 0));
    // A tail rotor gets the two-ring disc.
    model.rotors[1] = r;
    model.rotors[1].frame = nullptr;
    model.rotors[1].currentVisual = nullptr;
    model.rotors[1].visualSets[0] = model.rotors[1].visualSets[1] = model.rotors[1].visualSets[2] = nullptr;
    model.rotors[1].type = 1;
    Build();
    EXPECT_EQ(model.rotors[1].visualSets[1]->GroupCount(), 4); // shades 84, 63, 51, 38
}

TEST_F(SceneBuildTest, DegenerateOrientationsGiveNoNaN) {
    int hub = AddPoint(0, 0, 0);
    ModelRotor& r = model.rotors[0];
    r.inUse = 1;
    r.centre = hub;
    r.radius = 0.5f;
    r.colour = 1; // axes left zero
    model.viewBasis = Basis{};
    Build();
    r.testSpeed = 80;
    AnimateRotors(model, 0.05f);
    view->RenderScene();
    EXPECT_TRUE(Finite(r.frame->World()));
    EXPECT_TRUE(Finite(view->ModelFrame()->World()));
}

TEST_F(SceneBuildTest, MovingOnePointUpdatesItsVerticesWithoutARebuild) {
    int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1);
    AddFace({a, b, c});
    Build();
    void* before = model.meshSet.visuals[0];
    model.points[b].x = 0.25f;
    MovePointVisuals(b, model);
    EXPECT_EQ(model.meshSet.visuals[0], before);
    const platform::rm::RmMeshGroup* g = SlotMesh()->Group(0);
    bool found = false;
    for (const platform::rm::RmVertex& v : g->vertices)
        found = found || (std::fabs(v.position.x + 0.25f) < 1e-6f && std::fabs(v.position.y - 1) < 1e-6f);
    EXPECT_TRUE(found);
}

TEST_F(SceneBuildTest, TheOptimiserCapturesEveryTriangle) {
    int a = AddPoint(0, 0, 0), b = AddPoint(0, 1, 0), c = AddPoint(0, 1, 1), d = AddPoint(0, 0, 1);
    AddFace({a, b, c, d});
    std::vector<float> buffer(kMaxCapture * kCaptureValues);
    model.triangleBuffer = buffer.data();
    model.triangleCount = 0;
    Build();
    model.triangleBuffer = nullptr;
    EXPECT_EQ(model.triangleCount, 2);
    // The first triangle's face plane holds its points: normal along ±x, distance 0.
    EXPECT_NEAR(std::fabs(buffer[12]), 1.0f, 1e-5f);
    EXPECT_NEAR(buffer[15], 0.0f, 1e-5f);
}

// An object texture that only the back of a thick face shows stays through the build's compaction.
TEST_F(SceneBuildTest, ATextureOnlyABackShowsIsKept) {
    int a = AddPoint(0, 0.5f, 0), b = AddPoint(0, 0.5f, 1), c = AddPoint(0, 1.5f, 0);
    const int thick = AddThickFace({a, b, c}, 0.02f);
    model.textureCount = 2;
    for (int t = 0; t < 2; ++t) {
        model.textures[t].width = model.textures[t].height = 8;
        model.textures[t].inUse = 1;
    }
    model.groups[thick].g.b.frontTexture = 1;
    model.groups[thick].g.b.backTexture = 2;
    Build();
    EXPECT_EQ(model.textureCount, 2);
    EXPECT_EQ(model.groups[thick].g.b.backTexture, 2);
}

// The build drops the textures nothing uses and moves the others' files down; a face the build leaves
// out (its colour invisible) follows its texture like the others, to show it again when it comes back.
TEST_F(SceneBuildTest, UnusedTexturesGoAndFacesLeftOutKeepTheirs) {
    testing_support::TempDir dir;
    const int clear = AddColour(0, 0, 255, 0.005f);
    int a = AddPoint(0, 0.5f, 0), b = AddPoint(0, 0.5f, 1), c = AddPoint(0, 1.5f, 0);
    const int shown = AddFace({a, b, c}), gone = AddFace({c, b, a}, clear);
    model.textureCount = 4;
    for (int t = 0; t < 4; ++t) {
        dir.Write("TEX/TEX" + std::to_string(t) + ".BMP", "picture " + std::to_string(t));
        model.textures[t].width = model.textures[t].height = 8;
    }
    model.groups[shown].g.f.texture = 2; // textures 0 and 3 nothing shows
    model.groups[gone].g.f.texture = 3;
    Build();
    ASSERT_EQ(model.textureCount, 2);
    EXPECT_EQ(model.groups[shown].g.f.texture, 1);
    EXPECT_EQ(model.groups[gone].g.f.texture, 2);
    EXPECT_EQ(dir.Read("TEX/TEX0.BMP"), "picture 1");
    EXPECT_EQ(dir.Read("TEX/TEX1.BMP"), "picture 2");
    EXPECT_FALSE(platform::FileExists(TexFileName(2)));
    EXPECT_FALSE(platform::FileExists(TexFileName(3)));
    EXPECT_EQ(services.messages, std::vector<int>{});
}

// Faces of one colour in one batch: corner normals smoothed across a rounded edge (a face's own
// normal counts twice, the neighbour's once), kept apart across a sharp one; coplanar corners share
// their vertices; a two-colour face makes a ring of 2n triangles and an inner polygon of its second
// colour at its ratio.
TEST_F(SceneBuildTest, FaceNormalsSharedVerticesAndTwoColourRings) {
    // Two triangles bent 30 degrees about their common edge p1-p2 (along z).
    const int p0 = AddPoint(0, 1, 0.5f), p1 = AddPoint(0, 0, 0), p2 = AddPoint(0, 0, 1),
              p3 = AddPoint(0.5f, -0.8660254f, 0.5f);
    const int a = AddFace({p0, p1, p2}), b = AddFace({p3, p2, p1});
    // A square of two coplanar triangles in another colour.
    const int red = AddColour(255, 0, 0);
    const int q0 = AddPoint(1, 0, 0), q1 = AddPoint(1, 1, 0), q2 = AddPoint(1, 1, 1), q3 = AddPoint(1, 0, 1);
    AddFace({q0, q1, q2}, red);
    AddFace({q0, q2, q3}, red);
    // A square of a third colour with a second colour at half its size.
    const int blue = AddColour(0, 0, 255), green = AddColour(0, 255, 0);
    const int r0 = AddPoint(2, 0, 0), r1 = AddPoint(2, 1, 0), r2 = AddPoint(2, 1, 1), r3 = AddPoint(2, 0, 1);
    const int ring = AddFace({r0, r1, r2, r3}, blue);
    model.groups[ring].g.f.secondColour = static_cast<std::uint8_t>(green);
    model.groups[ring].g.f.ratio = 0.5f;
    ASSERT_EQ(GetEdgeRounding(model, a, b), 1);

    auto group = [](std::size_t info) -> const platform::rm::RmMeshGroup* {
        if (info >= theScene.groupInfo.size()) return nullptr;
        return theScene.groupInfo[info].mesh->Group(theScene.groupInfo[info].groupId);
    };
    // The model-space normals of a group's vertices at a point (the engine's x negated back).
    auto normalsAt = [&](const platform::rm::RmMeshGroup& g, int point) {
        const ModelPoint& p = model.points[point];
        std::vector<Vector3> out;
        for (const RmVertex& v : g.vertices)
            if (std::fabs(-v.position.x - p.x) < 1e-5f && std::fabs(v.position.y - p.y) < 1e-5f &&
                std::fabs(v.position.z - p.z) < 1e-5f)
                out.push_back({-v.normal.x, v.normal.y, v.normal.z});
        return out;
    };
    auto unit = [](Vector3 v) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vector3{v.x / l, v.y / l, v.z / l};
    };
    auto holds = [](const std::vector<Vector3>& normals, const Vector3& n) {
        for (const Vector3& m : normals)
            if (std::fabs(m.x - n.x) < 1e-4f && std::fabs(m.y - n.y) < 1e-4f && std::fabs(m.z - n.z) < 1e-4f)
                return true;
        return false;
    };

    Build();
    ASSERT_GE(theScene.groupInfo.size(), 4u);
    const platform::rm::RmMeshGroup* bent = group(0);
    ASSERT_NE(bent, nullptr);
    // The lone corners keep their face's normal; 30 degrees apart.
    ASSERT_EQ(normalsAt(*bent, p0).size(), 1u);
    ASSERT_EQ(normalsAt(*bent, p3).size(), 1u);
    const Vector3 nA = normalsAt(*bent, p0)[0], nB = normalsAt(*bent, p3)[0];
    EXPECT_NEAR(nA.x * nB.x + nA.y * nB.y + nA.z * nB.z, 0.8660254f, 1e-4f);
    const Vector3 smoothA = unit({2 * nA.x + nB.x, 2 * nA.y + nB.y, 2 * nA.z + nB.z});
    const Vector3 smoothB = unit({2 * nB.x + nA.x, 2 * nB.y + nA.y, 2 * nB.z + nA.z});
    for (int p : {p1, p2}) {
        const std::vector<Vector3> at = normalsAt(*bent, p);
        EXPECT_EQ(at.size(), 2u) << "point " << p;
        EXPECT_TRUE(holds(at, smoothA) && holds(at, smoothB)) << "rounded edge, point " << p;
    }
    EXPECT_EQ(bent->vertices.size(), 6u);
    EXPECT_EQ(bent->triangles.size(), 6u);

    // The square: four vertices for its two triangles, one normal.
    const platform::rm::RmMeshGroup* square = group(1);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->vertices.size(), 4u);
    EXPECT_EQ(square->triangles.size(), 6u);

    // The two-colour face: the ring (four outer, four inner vertices, eight triangles) and the
    // inner square in green, half the size about the middle.
    const platform::rm::RmMeshGroup* outer = group(2);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->vertices.size(), 8u);
    EXPECT_EQ(outer->triangles.size(), 24u);
    const platform::rm::RmMeshGroup* inner = group(3);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->vertices.size(), 4u);
    EXPECT_EQ(inner->faces.size(), 1u);
    for (const RmVertex& v : inner->vertices) {
        EXPECT_NEAR(-v.position.x, 2.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.position.y - 0.5f), 0.25f, 1e-5f);
        EXPECT_NEAR(std::fabs(v.position.z - 0.5f), 0.25f, 1e-5f);
    }
    const std::uint32_t greenArgb = 0xFF00FF00u, blueArgb = 0xFF0000FFu;
    EXPECT_EQ(inner->color & 0xFFFFFFu, greenArgb & 0xFFFFFFu);
    EXPECT_EQ(outer->color & 0xFFFFFFu, blueArgb & 0xFFFFFFu);

    // The edge judged sharp: each face keeps its own normal at the edge.
    ASSERT_TRUE(AppendRoundingPair(model, a, b, 15000));
    SetRoundingState(model, FindRoundingPair(model, a, b), 0);
    ASSERT_EQ(GetEdgeRounding(model, a, b), 0);
    modelSnapshot.pointCount = -1;
    Build();
    bent = group(0);
    ASSERT_NE(bent, nullptr);
    for (int p : {p1, p2}) {
        const std::vector<Vector3> at = normalsAt(*bent, p);
        EXPECT_TRUE(holds(at, nA) && holds(at, nB)) << "sharp edge, point " << p;
    }
}

namespace {

platform::rm::Vec3 CrossRm(const platform::rm::Vec3& a, const platform::rm::Vec3& b) {
    return platform::rm::Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float DotRm(const platform::rm::Vec3& a, const platform::rm::Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

// The surfaces' test at the slider's right end ("rechts", "gezogen", "+30°") moves each trailing
// edge the way the simulator moves it for the same stick: rudders and V-tails to the right, the
// elevators up (the model climbs), the left aileron down and the right one up (it rolls right),
// the flaps down.
TEST_F(SceneBuildTest, ControlSurfaceTestMovesTrailingEdgesAsTheSimulatorDoes) {
    struct Case {
        int kind;
        float h1[3], h2[3], te[3]; // model axes: +x left, +y up, +z forward
        int axis;                  // 0 x, 1 y
        float sign;                // of the trailing edge's move along that axis
    } cases[] = {
        {1, {0, 0.1f, -0.5f}, {0, 0.3f, -0.5f}, {0, 0.2f, -0.6f}, 0, -1},
        {2, {0, 0.1f, -0.5f}, {0, 0.3f, -0.5f}, {0, 0.2f, -0.6f}, 0, -1},
        {3, {0.1f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.3f, 0, -0.6f}, 1, 1},
        {4, {-0.1f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {-0.3f, 0, -0.6f}, 1, 1},
        {3, {0.1f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.3f, 0, 0.4f}, 1, -1}, // canard ahead of the origin
        {5, {0.6f, 0, -0.1f}, {1.0f, 0, -0.1f}, {0.8f, 0, -0.2f}, 1, -1},
        {6, {-0.6f, 0, -0.1f}, {-1.0f, 0, -0.1f}, {-0.8f, 0, -0.2f}, 1, 1},
        {7, {0.1f, 0, -0.1f}, {0.5f, 0, -0.1f}, {0.3f, 0, -0.2f}, 1, -1},
        {8, {-0.1f, 0, -0.1f}, {-0.5f, 0, -0.1f}, {-0.3f, 0, -0.2f}, 1, -1},
        {9, {0.05f, 0.05f, -0.5f}, {0.3f, 0.3f, -0.5f}, {0.2f, 0.2f, -0.6f}, 0, -1},
        {10, {-0.05f, 0.05f, -0.5f}, {-0.3f, 0.3f, -0.5f}, {-0.2f, 0.2f, -0.6f}, 0, -1},
        {11, {0.6f, 0, -0.1f}, {1.0f, 0, -0.1f}, {0.8f, 0, -0.2f}, 1, -1},
        {12, {-0.6f, 0, -0.1f}, {-1.0f, 0, -0.1f}, {-0.8f, 0, -0.2f}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetModel();
        const int a = AddPoint(c.h1[0], c.h1[1], c.h1[2]), b = AddPoint(c.h2[0], c.h2[1], c.h2[2]),
                  t = AddPoint(c.te[0], c.te[1], c.te[2]);
        AddFace({a, b, t});
        for (int p : {a, b, t})
            model.points[p].SpecialFunction = c.kind << 8;
        ModelRudder& r = model.rudders[c.kind - 1];
        r.hinge1 = a;
        r.hinge2 = b;
        r.trailing = t;
        ASSERT_TRUE(CheckRudder(model, c.kind - 1));
        Build();
        const int slot = model.points[r.hinge1].frameSlot;
        ASSERT_GT(slot, 0);
        platform::rm::RmFrame* frame = model.meshSet.frames[slot];
        ASSERT_NE(frame, nullptr);
        platform::rm::Vec3 dir0, up0, dir1, up1;
        frame->GetOrientation(sceneTarget.rootFrame, dir0, up0);
        // The slider's right end, as the control-surface page turns the surface.
        RudderTestValues v;
        SetRudderTestValue(v, c.kind, 100);
        float angle = 0;
        ASSERT_TRUE(RudderDeflection(model, c.kind - 1, v.yaw, v.pitch, v.roll, v.flap, 1.0f, &angle));
        Vector3 direction, up;
        RudderFrameOrientation(model, c.kind - 1, angle, &direction, &up);
        frame->SetOrientation(sceneTarget.rootFrame, D3D(direction), D3D(up));
        frame->GetOrientation(sceneTarget.rootFrame, dir1, up1);
        // The trailing edge relative to hinge point 1, carried from the neutral frame to the turned one.
        const ModelPoint &h = model.points[r.hinge1], &e = model.points[r.trailing];
        const platform::rm::Vec3 p(-(e.x - h.x), e.y - h.y, e.z - h.z);
        const platform::rm::Vec3 side0 = CrossRm(up0, dir0), side1 = CrossRm(up1, dir1);
        const float u = DotRm(p, dir0), w = DotRm(p, up0), s = DotRm(p, side0);
        const platform::rm::Vec3 q = dir1 * u + up1 * w + side1 * s;
        const float move[2] = {-(q.x - p.x), q.y - p.y};
        EXPECT_GT(move[c.axis] * c.sign, 0.02f) << "moved " << move[0] << ", " << move[1];
    }
}
