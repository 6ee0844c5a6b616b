/*
 * Tests point editing through the app: inserting and duplicating, the usage text that blocks a
 * deletion, deletion with renumbering of references, rudders, gears, smoke and face corners,
 * questions about object reference points, moves that carry along dependent, object and mirror
 * points, merged spins, special function rules, and parsing of the reference field. Most tests
 * compare ProjectImage before and after and check app_.undo.current, which establishes both that a
 * refused edit changes nothing and that each accepted edit records exactly the steps expected.
 */
#include "modeldata/PointOps.h"
#include "ModelOpsSupport.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ObjectOps.h"

namespace {

class PointOpsTest : public ModelOpsTest {};

TEST_F(PointOpsTest, InsertAndDuplicateRefuseAFullTable) {
    int p = AddPoint(model, 0.1f, 0.2f, 0.3f, 1280, 0);
    // A new point has no reference and no marker. Its undo step comes later, from the click that
    // places it.
    EXPECT_EQ(InsertPoint(app_, {1, 2, 3}), 1);
    EXPECT_EQ(model.points[1].reference, REF_NONE);
    EXPECT_EQ(model.points[1].marker, -1);
    EXPECT_EQ(app_.undo.current, 0); // the placing click records the step
    bool off = false;
    // With -1 the copy is mirrored, so x 0.1 becomes -0.1, and it keeps the special function. Each
    // duplicate records its own step, giving 2 below.
    int copy = DuplicatePoint(app_, p, -1, &off);
    EXPECT_FLOAT_EQ(model.points[copy].x, -0.1f);
    EXPECT_EQ(model.points[copy].SpecialFunction, 1280);
    EXPECT_FALSE(off);
    int plain = DuplicatePoint(app_, p, 1, &off);
    EXPECT_TRUE(off) << "a plain copy with a mirror partner switches mirror moves off";
    EXPECT_EQ(model.points[plain].x, 0.1f);
    EXPECT_EQ(app_.undo.current, 2);
    // Filling the table up to MAX_MODEL_P makes both insert and duplicate return -1, each showing
    // message 61310 once.
    while (model.pointCount < MAX_MODEL_P)
        AddPoint(model, 0, 0, 0);
    EXPECT_EQ(InsertPoint(app_, {0, 0, 0}), -1);
    EXPECT_EQ(DuplicatePoint(app_, 0, 1, &off), -1);
    EXPECT_EQ(MessagesWithId(61310), 2);
}

TEST_F(PointOpsTest, TheUsageTextNamesTheFirstUser) {
    ModelRecord& m = model;
    for (int i = 0; i < 8; ++i)
        AddPoint(m, float(i), 0, 0);
    // The groups are cylinder 0, faces 1 and 2, and wheel 3. Faces are named by their count among
    // faces, F0 and F1, not by group index.
    AddCylinder(m, 6, 7);
    AddFace(m, {0, 1, 2});
    AddFace(m, {2, 3, 4});
    AddWheel(m, 5);
    m.points[4].SpecialFunction = 0x4000;
    m.points[4].reference = 4;
    m.rotors[0].inUse = 1;
    m.rotors[0].centre = 7;
    const std::string head = "Der Punkt kann nicht gelöscht werden,  \r\nda er von ";
    const std::string tail = " verwendet wird.  \r\n";
    struct Case {
        int point;
        std::string user;
    } cases[] = {{0, "der Fläche F0"},
                 {3, "der Fläche F1"},
                 {5, "dem Rad R0"},
                 {6, "dem Zylinder Z0"},
                 {4, "der Fläche F1"}};
    // Point 4 is used by face F1 and also refers to itself; the face is named first.
    for (const Case& c : cases)
        EXPECT_EQ(GetPointUsageText(m, c.point), head + c.user + tail) << c.point;
    // The new point is index 8 and refers to itself, so its own reference is what reports it as
    // used.
    AddPoint(m, 9, 9, 9, 0x4000, 8);
    EXPECT_EQ(GetPointUsageText(m, 8), head + "dem Punkt .8 als Bezugspunkt" + tail);
    // With the cylinder marked deleted and swapped to group 3, point 7's only user left is rotor
    // 0's centre.
    m.groups[0].GroupType = GROUP_DELETED; // the cylinder gone: the rotor holds point 7
    m.groupCount = 4;
    std::swap(m.groups[0], m.groups[3]);
    EXPECT_EQ(GetPointUsageText(m, 7), head + "dem Rotor T0 als Mittelpunkt" + tail);
    // An index past the point count gives an empty text.
    EXPECT_EQ(GetPointUsageText(m, 1 + 99), "");
}

TEST_F(PointOpsTest, DeletionRenumbersReferencesAndClearsStaleOnes) {
    ModelRecord& m = model;
    for (int i = 0; i < 8; ++i)
        AddPoint(m, float(i) * 0.1f, 0, 0);
    m.points[6].SpecialFunction = 256;
    m.points[6].reference = 7;
    m.points[7].SpecialFunction = 64;
    m.points[7].reference = 6;
    // After point 2 is deleted, rudder 0 loses its hinges and keeps its trailing point as 4.
    // Rudder 1's hinge moves from 3 to 2 and its trailing point is cleared.
    m.rudders[0] = ModelRudder{1, 2, 4, 5, {}, {}, {}};
    m.rudders[1] = ModelRudder{1, 3, 4, 2, {}, {}, {}};
    // Gear 0 stands on point 2 and gear 1 on point 6. The deletion frees gear 0, moves gear 1 into
    // its slot with point 5, and clears slot 1.
    m.gears[0] = ModelGear{0, 0, 0, 0, 2, 1};
    m.gears[1] = ModelGear{0.5f, 0, 0, 0, 6, 2};
    m.smokePoint = 2;
    AddFace(m, {3, 4, 5});
    app_.undo.Reset();
    const std::string before = ProjectImage();
    // The returned 2 is the index to select next, the deleted point's old position. Face {3,4,5}
    // becomes {2,3,4}, and the pair 6↔7 becomes 5↔6.
    EXPECT_EQ(DeletePointChecked(app_, 2, false), 2);
    EXPECT_EQ(m.pointCount, 7);
    EXPECT_EQ(m.points[5].reference, 6);
    EXPECT_EQ(m.points[6].reference, 5);
    EXPECT_EQ(m.rudders[0].hinge1, -1); // a hinge point gone clears both
    EXPECT_EQ(m.rudders[0].hinge2, -1);
    EXPECT_EQ(m.rudders[0].trailing, 4);
    EXPECT_EQ(m.rudders[1].hinge1, 2);
    EXPECT_EQ(m.rudders[1].trailing, -1);
    EXPECT_EQ(m.smokePoint, -1);
    // The leg on the deleted point is freed, the other moves up and follows its point.
    EXPECT_EQ(m.gears[0].point, 5);
    EXPECT_EQ(m.gears[0].retractFunction, 2);
    EXPECT_EQ(m.gears[1].retractFunction, -1);
    EXPECT_EQ(GroupCorner(m, m.groups[0], 0), 2);
    EXPECT_EQ(app_.undo.current, 1);
    ExpectUndoRestores(before);
    // The last point selects the new last one.
    EXPECT_EQ(DeletePointChecked(app_, m.pointCount - 1, false), -1); // used as a reference
    m.points[6].reference = REF_NONE;
    EXPECT_EQ(DeletePointChecked(app_, 7, false), 6);
}

TEST_F(PointOpsTest, AnObjectsReferencePointIsAskedAboutAndNoChangesNothing) {
    ModelRecord& m = model;
    AddPoint(m, 0, 0, 0);
    int ref = AddPoint(m, 1, 0, 0);
    AddPoint(m, 1.5f, 0, 0);
    AddPoint(m, 2, 0, 0);
    m.objects[0] = ModelObject{};
    m.objects[0].reference = ref;
    m.objects[0].scale = {1, 1, 1};
    m.objects[0].firstPoint = 2;
    m.objects[0].pointCount = 2;
    m.objectCount = 1;
    app_.undo.Reset();
    const std::string before = ProjectImage();
    // No to the question about the object's reference point leaves everything unchanged. Yes
    // removes the object record and shifts the old point 3 down to index 2.
    services_.answers = {ModelBox::IDNO};
    EXPECT_EQ(DeletePointChecked(app_, ref, false), -1);
    EXPECT_EQ(MessagesWithId(61308), 1);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    EXPECT_EQ(app_.undo.current, 0);
    services_.answers = {ModelBox::IDYES};
    EXPECT_EQ(DeletePointChecked(app_, ref, false), 1);
    EXPECT_EQ(m.objectCount, 0); // fixed: the record went, the points stay
    EXPECT_EQ(m.pointCount, 3);
    EXPECT_FLOAT_EQ(m.points[2].x, 2.0f);
}

TEST_F(PointOpsTest, AMoveCarriesDependentsObjectsAndTheMirrorPartner) {
    ModelRecord& m = model;
    int p = AddPoint(m, 0.1f, 0, 0);
    int dep = AddPoint(m, 0.2f, 0, 0, 256, p);
    int partner = AddPoint(m, -0.1f, 0, 0);
    int partnerDep = AddPoint(m, -0.2f, 0, 0, 512, partner);
    int obj = AddPoint(m, 0.5f, 0.5f, 0);
    m.objects[0] = ModelObject{};
    m.objects[0].reference = p;
    m.objects[0].scale = {1, 1, 1};
    m.objects[0].firstPoint = obj;
    m.objects[0].pointCount = 1;
    m.objectCount = 1;
    // The delta snaps to millimetres, so p moves from 0.1 to 0.11. The dependent point and the
    // object point follow by the same offset, and the object's local x becomes 0.51 - 0.11 = 0.4.
    // The partner and its dependent move mirrored in x, five points in all.
    std::vector<int> moved = MovePoint(m, {0.0104f, 0.02f, 0}, p, partner, true);
    EXPECT_FLOAT_EQ(m.points[p].x, 0.11f); // snapped to millimetres
    EXPECT_FLOAT_EQ(m.points[dep].x, 0.21f);
    EXPECT_FLOAT_EQ(m.points[obj].y, 0.52f);
    EXPECT_NEAR(m.points[obj].localX, 0.4f, 1e-6f); // local to the reference point
    EXPECT_FLOAT_EQ(m.points[partner].x, -0.11f);
    EXPECT_FLOAT_EQ(m.points[partnerDep].x, -0.21f);
    EXPECT_EQ(moved.size(), 5u);
    // On the plane nothing moves across.
    m.points[p].x = 0;
    // With p on the mirror plane, its partner is not moved and keeps y = 0.02.
    MovePoint(m, {0, 0.01f, 0}, p, partner, true);
    EXPECT_FLOAT_EQ(m.points[partner].y, 0.02f);
}

TEST_F(PointOpsTest, SpinsOfOnePointMergeIntoOneStep) {
    AddPoint(model, 0, 0, 0);
    app_.undo.Reset();
    // Each spin adds 0.001 to y. The second one merges into the first step rather than adding a
    // new one.
    EXPECT_TRUE(SpinPoint(app_, 0, 1, -1, false));
    EXPECT_TRUE(SpinPoint(app_, 0, 1, -1, false));
    EXPECT_FLOAT_EQ(model.points[0].y, 0.002f);
    EXPECT_EQ(app_.undo.current, 1);
    EXPECT_EQ(app_.undo.pendingMerge, 1);
}

TEST_F(PointOpsTest, SpecialFunctionRulesAndAStaleLastReference) {
    ModelRecord& m = model;
    for (int i = 0; i < 5; ++i)
        AddPoint(m, float(i), 0, 0);
    PointPageState page;
    // Smoke outlet taken by another point.
    EXPECT_EQ(SetSpecialFunction(app_, 1, 1, page), SpecialFunctionResult::Changed);
    EXPECT_EQ(m.smokePoint, 1);
    EXPECT_EQ(SetSpecialFunction(app_, 2, 1, page), SpecialFunctionResult::SmokeTaken);
    EXPECT_EQ(MessagesWithId(61295), 1);
    // Rotor 1 before rotor 0 exists.
    EXPECT_EQ(SetSpecialFunction(app_, 2, 20, page), SpecialFunctionResult::LowerRotorFirst);
    EXPECT_EQ(MessagesWithId(61296), 1);
    EXPECT_EQ(m.points[2].SpecialFunction, 0);
    // The first aileron point refers to itself, the next one to it.
    EXPECT_EQ(SetSpecialFunction(app_, 3, 9, page), SpecialFunctionResult::Changed);
    EXPECT_EQ(m.points[3].reference, 3);
    EXPECT_EQ(page.lastReference, 3);
    EXPECT_EQ(SetSpecialFunction(app_, 4, 9, page), SpecialFunctionResult::Changed);
    EXPECT_EQ(m.points[4].reference, 3);
    // The page's last reference names a point that no longer exists (deleted, or undone).
    page.lastReference = 4;
    m.pointCount = 4;
    EXPECT_EQ(SetSpecialFunction(app_, 2, 11, page), SpecialFunctionResult::Changed);
    EXPECT_EQ(m.points[2].reference, 2);
    EXPECT_EQ(page.lastReference, 2);
    // A point made the smoke outlet loses it with another function.
    EXPECT_EQ(SetSpecialFunction(app_, 1, 4, page), SpecialFunctionResult::Changed);
    EXPECT_EQ(m.smokePoint, -1);
    EXPECT_EQ(ItemOfPoint(m, 1), 4);
}

TEST_F(PointOpsTest, ReferenceEditClampsAndEmptyMeansPointZero) {
    for (int i = 0; i < 4; ++i)
        AddPoint(model, float(i), 0, 0, 256, 0);
    PointPageState page;
    struct Case {
        const char* text;
        int reference, last;
    } cases[] = {{" .2  ", 2, 2}, {"99", 3, 3}, {"", 0, 3}, {"-5", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(SetPointReference(app_, 1, c.text, page)) << c.text;
        EXPECT_EQ(model.points[1].reference, c.reference) << c.text;
        EXPECT_EQ(page.lastReference, c.last) << c.text;
    }
    // A point without a special function takes no reference, so the edit is refused.
    model.points[1].SpecialFunction = 0;
    EXPECT_FALSE(SetPointReference(app_, 1, "2", page));
}

} // namespace
