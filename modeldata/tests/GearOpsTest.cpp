/*
 * Tests how gear legs are tied to points marked REF_GEAR, how retract presets set a leg's angles
 * from its pivot's side, how gear edits are clamped and recorded as undo steps, and how a leg's
 * orientation follows its position. Reconciling legs assigns legs to marked pivots in point order
 * and keeps each leg's settings with its pivot.
 */
#include <cmath>

#include "ModelOpsSupport.h"
#include "modeldata/GearOps.h"

namespace {

class GearOpsTest : public ModelOpsTest {};

TEST_F(GearOpsTest, LegsFollowTheGearReferencePoints) {
    ModelRecord& m = model;
    // Four marked pivots at x = -1.5, -0.5, 0.5 and 1.5.
    for (int i = 0; i < 4; ++i)
        AddPoint(m, float(i) - 1.5f, -0.1f, 0, 0, REF_GEAR);
    EXPECT_TRUE(ReconcileGearLegs(m));
    EXPECT_EQ(UsedGearLegs(m), 3); // a fourth pivot gets no leg
    EXPECT_EQ(m.gears[2].point, 2);
    EXPECT_EQ(m.gears[0].retractFunction, 0);
    // A second reconcile with nothing changed reports no change.
    EXPECT_FALSE(ReconcileGearLegs(m));
    m.gears[1].retractFunction = 3;
    m.points[0].reference = REF_NONE; // the first pivot loses its mark
    EXPECT_TRUE(ReconcileGearLegs(m));
    // Leg settings move with their pivot: the function 3 set on point 1's leg is now on leg 0.
    EXPECT_EQ(m.gears[0].point, 1);
    EXPECT_EQ(m.gears[0].retractFunction, 3);
    EXPECT_EQ(m.gears[1].point, 2);
    EXPECT_EQ(m.gears[2].point, 3); // the fourth pivot takes the freed leg
}

TEST_F(GearOpsTest, PresetsFollowThePivotsSide) {
    // A quarter turn in radians, the sign the presets give by side.
    const float q = 90.0f * 0.01745329f;
    struct Case {
        float x;
        int code;
        float rx, ry, rz;
    } cases[] = {
        {0.2f, 1, 0, 0, -q},
        {-0.2f, 1, 0, 0, q},
        {0, 1, 0, 0, 0},
        {0.2f, 2, 0, 0, q},
        {0.2f, 3, 1.5707964f, 0, 0},
        {-0.2f, 4, 1.5707964f, -q, 0},
        {0.2f, 5, 1.5707964f, -q, 0},
        {0.2f, 6, -1.5707964f, 0, 0},
        {0.2f, 7, -1.5707964f, -q, 0},
        {-0.2f, 8, -1.5707964f, -q, 0},
        {0.2f, 99, 0, 0, 0},
    };
    // Each case starts from one pivot with a twist set, so the check below shows that choosing a
    // preset clears it.
    for (const Case& c : cases) {
        ClearModel(model);
        AddPoint(model, c.x, 0, 0, 0, REF_GEAR);
        ReconcileGearLegs(model);
        model.gears[0].twist = 0.3f;
        ASSERT_TRUE(SetRetractFunction(app_, 0, c.code)) << c.code;
        const ModelGear& g = model.gears[0];
        EXPECT_FLOAT_EQ(g.rotX, c.rx) << c.code << " at " << c.x;
        EXPECT_FLOAT_EQ(g.rotY, c.ry) << c.code << " at " << c.x;
        EXPECT_FLOAT_EQ(g.rotZ, c.rz) << c.code << " at " << c.x;
        EXPECT_EQ(g.twist, 0.0f);
    }
    // "keine" keeps the angles.
    model.gears[0].rotX = 0.5f;
    ASSERT_TRUE(SetRetractFunction(app_, 0, 0));
    EXPECT_EQ(model.gears[0].rotX, 0.5f);
    EXPECT_FALSE(AnyRetractingLeg(model));
    // Only one pivot exists, so leg 1 has no point.
    EXPECT_FALSE(SetRetractFunction(app_, 1, 3));  // a free leg
    EXPECT_FALSE(SetRetractFunction(app_, 0, 42)); // no such function
}

TEST_F(GearOpsTest, EditsAreClampedAndEndAsSteps) {
    AddPoint(model, 0.2f, 0, 0, 0, REF_GEAR);
    ReconcileGearLegs(model);
    app_.undo.Reset();
    const std::string before = ProjectImage();
    EXPECT_FALSE(SetRetractDuration(app_, "3")); // no retracting leg yet
    ASSERT_TRUE(SetRetractFunction(app_, 0, 3));
    ASSERT_TRUE(SetGearAngles(app_, 0, "200 -10 0 5 "));
    // 200 degrees is held at 180 and stored in radians.
    EXPECT_FLOAT_EQ(model.gears[0].rotX, 180.0f * 0.01745329f);
    // Angles are shown in degrees, each in a field four characters wide.
    EXPECT_EQ(GearAngleText(model, 0), " 180  -10    0    5");
    EndGearAngleEdit(app_, 0, true);
    // Ending the angle edit with true leaves the leg on function 99.
    EXPECT_EQ(model.gears[0].retractFunction, 99);
    ASSERT_TRUE(SetRetractDuration(app_, "0"));
    // A duration of 0 is raised to 0.01.
    EXPECT_FLOAT_EQ(model.retractDuration, 0.01f);
    EXPECT_TRUE(SpinGearAngle(app_, 0, 3, -400));
    EXPECT_FLOAT_EQ(model.gears[0].twist, 3.1415927f);
    EXPECT_TRUE(ToggleHandLaunch(app_));
    EXPECT_EQ(model.handLaunch, 1);
    // The steps are the function, the angles with the spin, and the hand launch toggle.
    EXPECT_EQ(app_.undo.current, 3); // the spin merges into the angle step
    while (app_.undo.current > 1)
        ASSERT_TRUE(app_.undo.Undo());
    ExpectUndoRestores(before);
}

TEST_F(GearOpsTest, LegOrientationAtAGearPosition) {
    AddPoint(model, 0.2f, 0, 0, 0, REF_GEAR);
    ReconcileGearLegs(model);
    Vector3 f, u;
    // Function 0 gives no orientation.
    EXPECT_FALSE(GearLegOrientation(model, 0, 1, &f, &u)); // function 0
    ASSERT_TRUE(SetRetractFunction(app_, 0, 3));
    ASSERT_TRUE(GearLegOrientation(model, 0, 0, &f, &u));
    // At position 0 the leg's forward vector is z and its up vector is y.
    EXPECT_NEAR(f.z, 1, 1e-6);
    EXPECT_NEAR(u.y, 1, 1e-6);
    ASSERT_TRUE(GearLegOrientation(model, 0, 1, &f, &u));
    EXPECT_NEAR(std::fabs(u.z), 1, 1e-5); // folded a quarter turn about x
    // 0.3 gives target 1 and 0.5 gives target 0.
    EXPECT_EQ(GearTestTarget(0.3f), 1.0f);
    EXPECT_EQ(GearTestTarget(0.5f), 0.0f);
}

} // namespace
