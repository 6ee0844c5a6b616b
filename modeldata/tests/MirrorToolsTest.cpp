#include <chrono>
#include <cstring>
#include <filesystem>

#include "ModelOpsSupport.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "platform/base/Paths.h"

namespace {

bool IsMirrorOf(const ModelPoint& a, const ModelPoint& b) {
    return PointsAreMirrored({a.x, a.y, a.z}, b);
}

int TexturedFace(ModelRecord& m, std::vector<int> corners, int source) {
    int f = AddFace(m, corners);
    std::vector<int> u, v;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        u.push_back(100 + int(k));
        v.push_back(200 + int(k));
    }
    SetFaceTexture(m, f, source, u, v);
    return f;
}

class MirrorTest : public ModelOpsTest {};

// A half model: a textured face, a thick face, a cylinder, a tube, a wheel, an aileron point
// with its hinge reference, a rounding pair, and a face lying on the plane.
TEST_F(MirrorTest, CompletingAHalfModelAddsEachMirrorImageOnce) {
    ModelRecord& m = model;
    int a = AddPoint(m, 0.1f, 0, 0), b = AddPoint(m, 0.3f, 0, 0), c = AddPoint(m, 0.3f, 0, 0.2f);
    int d = AddPoint(m, 0.1f, 0, 0.2f), e = AddPoint(m, 0.2f, 0.1f, 0.1f);
    int onPlane = AddPoint(m, 0, 0.1f, 0);
    int hinge = AddPoint(m, 0.5f, 0, 0, 1280, REF_NONE);
    m.points[hinge].reference = hinge;
    int aileron = AddPoint(m, 0.6f, 0, -0.05f, 1280, hinge);
    int f1 = TexturedFace(m, {a, b, c, d}, 1);
    int f2 = AddFace(m, {b, aileron, c});
    AddFace(m, {onPlane, AddPoint(m, 0, 0.2f, 0), AddPoint(m, 0, 0.2f, 0.1f)}); // on the plane
    AddFace(m, {a, e, d}, 1, GROUP_THICK_FACE);
    AddCylinder(m, a, e);
    AddTube(m, {a, b, e});
    int wheelCentre = AddPoint(m, 0.25f, -0.1f, 0);
    AddWheel(m, wheelCentre);
    AppendRoundingPair(m, f2, f1, MODEL_MAX_EDGES); // rounded (second < first)
    const int points = m.pointCount, groups = m.groupCount;
    app_.undo.Reset();
    const std::string before = ProjectImage();

    EXPECT_EQ(CompleteMirror(app_), 6); // all but the face in the plane
    EXPECT_EQ(m.groupCount, groups + 6);
    // Points: a..e, the aileron pair and the wheel centre each get one image; points on the plane none.
    EXPECT_EQ(m.pointCount, points + 8);
    for (int p = points; p < m.pointCount; ++p) {
        int originals = 0;
        for (int q = 0; q < points; ++q)
            originals += IsMirrorOf(m.points[q], m.points[p]) ? 1 : 0;
        EXPECT_EQ(originals, 1) << "point " << p;
    }
    // The aileron became a left aileron hanging on the mirrored hinge.
    int mirroredAileron = -1, mirroredHinge = -1;
    for (int p = points; p < m.pointCount; ++p) {
        if (IsMirrorOf(m.points[aileron], m.points[p])) mirroredAileron = p;
        if (IsMirrorOf(m.points[hinge], m.points[p])) mirroredHinge = p;
    }
    ASSERT_GE(mirroredAileron, 0);
    ASSERT_GE(mirroredHinge, 0);
    EXPECT_EQ(m.points[mirroredAileron].SpecialFunction, 1536);
    EXPECT_EQ(m.points[mirroredAileron].reference, mirroredHinge);
    EXPECT_EQ(m.points[mirroredHinge].reference, mirroredHinge);
    // The mirrored face runs the other way round, its texture values reversed with it.
    int g1 = FindMirrorGroup(m, f1);
    ASSERT_GE(g1, groups);
    const ModelGroup& mf = m.groups[g1];
    for (int k = 0; k < 4; ++k) {
        const int src = m.pool.data[m.groups[f1].g.f.corners.Index() + k];
        const int dst = m.pool.data[mf.g.f.corners.Index() + 3 - k];
        EXPECT_TRUE(IsMirrorOf(m.points[src], m.points[dst]));
        EXPECT_EQ(m.pool.data[mf.g.f.tu.Index() + 3 - k], m.pool.data[m.groups[f1].g.f.tu.Index() + k]);
        EXPECT_EQ(m.pool.data[mf.g.f.tv.Index() + 3 - k], m.pool.data[m.groups[f1].g.f.tv.Index() + k]);
    }
    // The rounding pair has its mirror pair with the same state.
    int mirrorPair = FindRoundingPair(m, FindMirrorGroup(m, f1), FindMirrorGroup(m, f2));
    ASSERT_GE(mirrorPair, 0);
    EXPECT_EQ(GetRoundingState(m, mirrorPair), 1);
    // The wheel's image sits on the mirrored centre with the width negated.
    const ModelGroup& w = m.groups[m.groupCount - 1];
    ASSERT_EQ(w.GroupType, GROUP_WHEEL);
    EXPECT_FLOAT_EQ(w.g.w.width, -0.015f);
    EXPECT_FLOAT_EQ(m.points[m.pool.data[w.g.w.block.Index() + 3]].x, -0.25f);

    // A second completion finds every image and adds nothing.
    const int afterPoints = m.pointCount, afterGroups = m.groupCount;
    EXPECT_EQ(CompleteMirror(app_), 0);
    EXPECT_EQ(m.pointCount, afterPoints);
    EXPECT_EQ(m.groupCount, afterGroups);

    ASSERT_TRUE(app_.undo.Undo());
    ExpectUndoRestores(before);
}

// References that run in a circle (a damaged or hand-edited model): the mirror of each point is
// added once, the chain ends, and the mirrored references form the same circle.
TEST_F(MirrorTest, AReferenceCycleEndsAndIsMirroredAsACycle) {
    ModelRecord& m = model;
    int p0 = AddPoint(m, 0.1f, 0, 0, 1280), p1 = AddPoint(m, 0.2f, 0, 0, 1280),
        p2 = AddPoint(m, 0.3f, 0, 0, 1280);
    m.points[p0].reference = p1;
    m.points[p1].reference = p2;
    m.points[p2].reference = p0;
    // A long chain too: 1500 points each referring to the next.
    int first = m.pointCount;
    for (int i = 0; i < 900; ++i)
        AddPoint(m, 0.5f + i * 0.001f, 0.1f, 0, 1792);
    for (int i = first; i < m.pointCount - 1; ++i)
        m.points[i].reference = i + 1;
    m.points[m.pointCount - 1].reference = first; // and closed as well

    const int old = m.pointCount;
    int q0 = FindOrAddMirrorPoint(m, p0);
    ASSERT_GE(q0, old);
    EXPECT_EQ(m.pointCount, old + 3);
    int q1 = m.points[q0].reference, q2 = m.points[q1].reference;
    EXPECT_TRUE(IsMirrorOf(m.points[p1], m.points[q1]));
    EXPECT_TRUE(IsMirrorOf(m.points[p2], m.points[q2]));
    EXPECT_EQ(m.points[q2].reference, q0);
    EXPECT_EQ(m.points[q0].SpecialFunction, 1536);

    int r = FindOrAddMirrorPoint(m, first);
    ASSERT_GE(r, 0);
    EXPECT_EQ(m.pointCount, old + 3 + 900);
    EXPECT_EQ(m.points[r].SpecialFunction, 2048);
    EXPECT_EQ(FindOrAddMirrorPoint(m, first), r); // found, nothing added
}

TEST_F(MirrorTest, AFullPointTableStopsAfterTheFirstAddedCorner) {
    ModelRecord& m = model;
    while (m.pointCount < MAX_MODEL_P - 5)
        AddPoint(m, 0, float(m.pointCount) * 0.001f, 1.0f);
    int f = AddFace(m, {AddPoint(m, 0.1f, 0, 0), AddPoint(m, 0.2f, 0, 0), AddPoint(m, 0.2f, 0.1f, 0),
                        AddPoint(m, 0.1f, 0.1f, 0)});
    ASSERT_EQ(m.pointCount, MAX_MODEL_P - 1);
    EXPECT_FALSE(MirrorGroup(m, f));
    EXPECT_EQ(m.pointCount, MAX_MODEL_P);
    EXPECT_EQ(MessagesWithId(61447), 1);
}

TEST_F(MirrorTest, AFailingF5LeavesNoTraceAndASuccessfulOneIsOneStep) {
    ModelRecord& m = model;
    while (m.pointCount < MAX_MODEL_P - 5)
        AddPoint(m, 0, float(m.pointCount) * 0.001f, 1.0f);
    int f = AddFace(m, {AddPoint(m, 0.1f, 0, 0), AddPoint(m, 0.2f, 0, 0), AddPoint(m, 0.2f, 0.1f, 0)});
    int cyl = AddCylinder(m, AddPoint(m, 0.1f, 0.5f, 0), 0);
    app_.undo.Reset();
    const std::string before = ProjectImage();
    // The face needs three new points, only one is free after the cylinder's.
    MirrorDuplicateResult r = MirrorDuplicate(app_, -1, f, cyl);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    EXPECT_EQ(app_.undo.current, 0);

    r = MirrorDuplicate(app_, -1, -1, cyl);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.cylinder, m.groupCount - 1);
    EXPECT_EQ(r.descriptionId, 61439);
    EXPECT_EQ(app_.undo.current, 1);
    ExpectUndoRestores(before);
}

TEST_F(MirrorTest, CanMirrorGroupFollowsTheSidesAndExistingImages) {
    ModelRecord& m = model;
    int a = AddPoint(m, 0.1f, 0, 0), b = AddPoint(m, 0.2f, 0, 0), c = AddPoint(m, 0, 0.1f, 0);
    int ma = AddPoint(m, -0.1f, 0, 0), mb = AddPoint(m, -0.2f, 0, 0);
    int tiny = AddPoint(m, 0.00005f, 0.3f, 0), tiny2 = AddPoint(m, -0.00005f, 0.4f, 0);
    struct Case {
        int group;
        bool can;
    };
    std::vector<Case> cases = {
        {AddCylinder(m, a, b), false},        // its image follows
        {AddCylinder(m, mb, ma), false},      // the image (ends in the other order)
        {AddCylinder(m, a, c), true},         // one end on the plane, the other on one side
        {AddCylinder(m, tiny, tiny2), false}, // both on the plane
        {AddTube(m, {a, c, tiny}), true},     {AddFace(m, {a, ma, c}), false}, // spans the plane
    };
    for (const Case& k : cases)
        EXPECT_EQ(CanMirrorGroup(m, k.group), k.can) << "group " << k.group;
}

TEST_F(MirrorTest, CompletionMirrorsGearLegsAndRotorsAndSaysWhenTheRotorsAreFull) {
    ModelRecord& m = model;
    // A propeller on the right wing: its centre and a blade point carry rotor 0's code.
    int centre = AddPoint(m, 0.3f, 0, 0.1f, 0xC000);
    m.points[centre].reference = centre;
    int blade = AddPoint(m, 0.4f, 0, 0.1f, 0xC000, centre);
    int tip = AddPoint(m, 0.35f, 0.05f, 0.1f);
    AddFace(m, {centre, blade, tip});
    m.rotors[0].inUse = 1;
    m.rotors[0].centre = centre;
    m.rotors[0].type = 2;
    m.rotors[0].radius = 0.1f;
    m.rotors[0].colour = 1;
    // Two gear pivots, the right one retracting inwards.
    int right = AddPoint(m, 0.2f, -0.1f, 0, 0, REF_GEAR), left = AddPoint(m, -0.2f, -0.1f, 0, 0, REF_GEAR);
    m.gears[0] = ModelGear{0.1f, 0.2f, -1.5f, 0.3f, right, 2};
    m.gears[1] = ModelGear{0, 0, 0, 0, left, 0};
    const int old = m.pointCount;
    CompleteMirror(app_);
    EXPECT_EQ(m.gears[1].retractFunction, 2);
    EXPECT_FLOAT_EQ(m.gears[1].rotX, 0.1f);
    EXPECT_FLOAT_EQ(m.gears[1].rotY, -0.2f);
    EXPECT_FLOAT_EQ(m.gears[1].rotZ, 1.5f);
    EXPECT_FLOAT_EQ(m.gears[1].twist, -0.3f);
    ASSERT_TRUE(m.rotors[1].inUse);
    EXPECT_EQ(m.rotors[1].type, 2);
    EXPECT_FLOAT_EQ(m.points[m.rotors[1].centre].x, -0.3f);
    for (int p = old; p < m.pointCount; ++p) {
        if (m.points[p].SpecialFunction & 0xC000) {
            EXPECT_EQ(m.points[p].SpecialFunction, 0xD000) << p;
        }
    }
    EXPECT_EQ(MessagesWithId(61365), 0);

    // With all four rotor slots taken the new rotor points are reported, never given slot -1.
    ClearModel(m);
    centre = AddPoint(m, 0.3f, 0, 0.1f, 0xC000);
    m.points[centre].reference = centre;
    AddFace(m, {centre, AddPoint(m, 0.4f, 0, 0.1f), AddPoint(m, 0.35f, 0.05f, 0.1f)});
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        m.rotors[r].inUse = 1;
        m.rotors[r].centre = centre;
    }
    ModelRotor rotors[MODEL_ROTORS];
    std::memcpy(static_cast<void*>(rotors), m.rotors, sizeof rotors);
    CompleteMirror(app_);
    EXPECT_EQ(MessagesWithId(61365), 1);
    EXPECT_EQ(std::memcmp(rotors, m.rotors, sizeof rotors), 0) << "no rotor is overwritten";
    for (int p = 0; p < m.pointCount; ++p)
        EXPECT_EQ(m.points[p].SpecialFunction & 0x3000, 0) << p;
}

class CleanUpTest : public ModelOpsTest {};

TEST_F(CleanUpTest, UnusedColoursGoExceptColoursZeroAndOne) {
    ModelRecord& m = model;
    for (int c = 2; c < 7; ++c) {
        m.colours[c] = m.colours[1];
        m.colours[c].r = static_cast<std::uint8_t>(c);
    }
    m.colourCount = 7;
    int a = AddPoint(m, 0, 0, 0), b = AddPoint(m, 1, 0, 0), c = AddPoint(m, 0, 1, 0);
    AddFace(m, {a, b, c}, 3);
    int cyl = AddCylinder(m, a, b, 1);
    m.groups[cyl].g.c.lid1 = 5;
    m.groups[cyl].g.c.lid2 = COLOUR_NONE;
    app_.undo.Reset();
    const std::string before = ProjectImage();
    EXPECT_EQ(DeleteUnusedColours(app_), 3); // 2, 4 and 6
    ASSERT_EQ(m.colourCount, 4);
    EXPECT_EQ(m.colours[2].r, 3);
    EXPECT_EQ(m.colours[3].r, 5);
    EXPECT_EQ(m.groups[0].colour, 2);
    EXPECT_EQ(m.groups[cyl].g.c.lid1, 3);
    EXPECT_EQ(m.groups[cyl].g.c.lid2, COLOUR_NONE);
    EXPECT_EQ(MessagesWithId(61468), 1);
    ExpectUndoRestores(before);
    EXPECT_EQ(DeleteUnusedColours(app_), 3);
    EXPECT_EQ(DeleteUnusedColours(app_), 0);
    EXPECT_EQ(MessagesWithId(61466), 1);
}

TEST_F(CleanUpTest, UnusedPointsGoInTwoPassesWithEveryIndexRenumbered) {
    ModelRecord& m = model;
    AddPoint(m, 9, 9, 9); // nothing uses it
    int a = AddPoint(m, 0, 0, 0), b = AddPoint(m, 1, 0, 0), c = AddPoint(m, 0, 1, 0);
    int onlyByUnused = AddPoint(m, 5, 5, 5);
    int unusedGearPart = AddPoint(m, 4, 4, 4, SF_GEAR_PART, onlyByUnused); // refers, but nothing uses it
    (void)unusedGearPart;
    int smoke = AddPoint(m, 0, 0, -1);
    m.smokePoint = smoke;
    int hingeA = AddPoint(m, 0.5f, 0, 0), hingeB = AddPoint(m, 0.6f, 0, 0),
        trailing = AddPoint(m, 0.55f, 0, -0.1f);
    m.rudders[4] = ModelRudder{1, hingeA, hingeB, trailing, {}, {}, {}};
    int gearPivot = AddPoint(m, 0.2f, -0.1f, 0, 0, REF_GEAR);
    m.gears[0].point = gearPivot;
    m.gears[0].retractFunction = 0;
    AddFace(m, {a, b, c});
    AddWheel(m, AddPoint(m, 0.3f, -0.2f, 0));
    app_.undo.Reset();
    const std::string before = ProjectImage();

    // lone, the gear part (unused) and, in the second pass, its reference; also the gear pivot,
    // which nothing but its leg uses.
    EXPECT_EQ(DeleteUnusedPoints(app_), 4);
    EXPECT_EQ(MessagesWithId(61472), 1);
    EXPECT_EQ(m.pointCount, 8);
    EXPECT_EQ(m.smokePoint, 3);
    EXPECT_EQ(m.rudders[4].hinge1, 4);
    EXPECT_EQ(m.rudders[4].trailing, 6);
    EXPECT_EQ(GroupCorner(m, m.groups[0], 0), 0);
    EXPECT_EQ(m.pool.data[m.groups[1].g.w.block.Index() + 3], 7);
    // The leg on the deleted pivot is freed, never moved onto another point.
    EXPECT_EQ(m.gears[0].retractFunction, -1);
    EXPECT_TRUE(UnusedPoints(m).empty());
    ExpectUndoRestores(before);
}

TEST_F(CleanUpTest, TextureCompactionKeepsBackSidesAndFileTimes) {
    ModelRecord& m = model;
    platform::CreateFolder("TEX");
    for (int t = 0; t < 4; ++t) {
        WriteText("TEX/TEX" + std::to_string(t) + ".BMP", MakeBmp(4, 4, static_cast<unsigned char>(t * 40)));
        m.textures[t].inUse = 1;
        m.textures[t].width = m.textures[t].height = 4;
    }
    m.textureCount = 4;
    int a = AddPoint(m, 0, 0, 0), b = AddPoint(m, 1, 0, 0), c = AddPoint(m, 0, 1, 0);
    // Texture 0 unused; texture 1 on a wheel; 2 on the front and 3 only on the back of a thick face.
    int thick = AddFace(m, {a, b, c}, 1, GROUP_THICK_FACE);
    SetFaceTexture(m, thick, 3, {1, 2, 3}, {4, 5, 6});
    m.groups[thick].g.b.backTexture = 4;
    m.pool.count += 6; // the back values
    int w = AddWheel(m, a);
    m.groups[w].g.w.texture = 2;
    const std::int64_t stamp = 1500000000;
    for (int t = 0; t < 4; ++t) {
        ASSERT_TRUE(platform::SetFileTimeSeconds(TexFileName(t), stamp + t));
        m.textureTimes[t] = stamp + t;
    }
    const std::string back = ReadText("TEX/TEX3.BMP");

    EXPECT_EQ(DeleteUnusedTextures(m, false), 1);
    ASSERT_EQ(m.textureCount, 3);
    EXPECT_EQ(m.groups[thick].g.b.frontTexture, 2);
    EXPECT_EQ(m.groups[thick].g.b.backTexture, 3);
    EXPECT_EQ(m.groups[w].g.w.texture, 1);
    EXPECT_EQ(ReadText("TEX/TEX2.BMP"), back);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "TEX/TEX3.BMP"));
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(m.textureTimes[t], stamp + t + 1);
        EXPECT_EQ(platform::FileTimeSeconds(TexFileName(t)).value_or(0), m.textureTimes[t]) << "TEX" << t;
    }
    EXPECT_EQ(m.textureTimes[3], 0);
}

} // namespace
