/*
 * Tests for the editor pages' operations, run through ModelOpsTest's project app_ and its
 * recording services. Colours cover deletion with renumbering of every user, edit ranges, the
 * colour dialog and live picking. Rotors cover slot order and the rotor bits in point codes;
 * wheels and cylinders cover gear codes, sizes, pool relocation and click definitions. Rudders
 * cover records, hinge axes and the test slider. Many cases check that a refused call leaves
 * ProjectImage unchanged and that undo returns to an earlier image.
 */
#include <cmath>
#include <map>

#include "ModelOpsSupport.h"
#include "modeldata/ColourOps.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTools.h"
#include "modeldata/RotorOps.h"
#include "modeldata/RudderOps.h"
#include "modeldata/WheelCylinderOps.h"

namespace {

class ColourPageTest : public ModelOpsTest {
  protected:
    // Fills slots from the current count up to n - 1 with copies of colour 1, each with its red
    // set to its own index. Later checks can then tell colours apart by r after renumbering or
    // duplication.
    void Colours(int n) {
        for (int c = model.colourCount; c < n; ++c) {
            model.colours[c] = model.colours[1];
            model.colours[c].r = static_cast<std::uint8_t>(c);
        }
        model.colourCount = n;
    }
};

TEST_F(ColourPageTest, DeletingAColourDeletesItsUsersAndRenumbersTheRest) {
    Colours(5);
    int a = AddPoint(model, 0, 0, 0), b = AddPoint(model, 1, 0, 0), c = AddPoint(model, 0, 1, 0);
    // Face colour 4 is expected to become 3 once colour 3 is deleted. Its second colour is set to
    // none, so that slot does not count as a use.
    int face = AddFace(model, {a, b, c}, 4);
    model.groups[face].g.f.secondColour = COLOUR_NONE;
    int cyl = AddCylinder(model, a, b, 2);
    // This cylinder uses colour 3 through lid1, so it must be deleted. The next cylinder keeps
    // lid1 as none and has lid2 4, which is expected to become 3.
    model.groups[cyl].g.c.lid1 = 3;
    int keep = AddCylinder(model, b, c, 2);
    model.groups[keep].g.c.lid1 = COLOUR_NONE;
    model.groups[keep].g.c.lid2 = 4;
    model.transparentColour = 4;
    // Code 0x5000 with reference 3 marks a rotor-1 point. When rotor 0, which uses colour 3, goes,
    // rotor 1 moves to slot 0 and the code is expected to become 0x4000.
    int rotorPoint = AddPoint(model, 0, 0.2f, 0, 0x5000, 3);
    model.rotors[0].inUse = 1;
    model.rotors[0].colour = 3;
    model.rotors[1].inUse = 1;
    model.rotors[1].colour = 4;
    model.rotors[1].secondColour = COLOUR_NONE;
    // Views 0 and 1 use colours 3 and 4; after the deletion view 0 is expected to hold 1 and view
    // 1 to hold 3.
    std::map<int, int> viewColours{{0, 3}, {1, 4}, {2, 99}};
    ViewColourHooks views{[&] { return 3; }, [&](int v) { return viewColours[v]; },
                          [&](int v, int col) { viewColours[v] = col; }};
    app_.undo.Reset();
    const std::string before = ProjectImage();
    // The first call is answered with cancel: it returns -1 and the image must be unchanged. The
    // second is answered OK and returns 3.
    services_.answers = {ModelBox::IDCANCEL};
    EXPECT_EQ(DeleteColours(app_, {3}, views), -1);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    services_.answers = {ModelBox::IDOK};
    EXPECT_EQ(DeleteColours(app_, {3}, views), 3);
    // The count of messages with id 61346 covers both calls.
    EXPECT_EQ(MessagesWithId(61346), 2);
    EXPECT_EQ(model.colourCount, 4);
    // Slot 4 is freed at the top and reset to alpha 1, material -1 and red 0.
    EXPECT_EQ(model.colours[4].alpha, 1.0f);
    EXPECT_EQ(model.colours[4].material, -1.0f);
    EXPECT_EQ(model.colours[4].r, 0);
    ASSERT_EQ(model.groupCount, 2); // the cylinder with lid 3 went
    EXPECT_EQ(model.groups[0].colour, 3);
    EXPECT_EQ(model.groups[1].g.c.lid1, COLOUR_NONE); // "none" stays none
    EXPECT_EQ(model.groups[1].g.c.lid2, 3);
    EXPECT_EQ(model.transparentColour, 3);
    // Rotor 0 used colour 3: removed; rotor 1 moved into slot 0 with its points.
    EXPECT_EQ(model.rotors[0].colour, 3);
    EXPECT_EQ(model.rotors[1].inUse, 0);
    EXPECT_EQ(model.points[rotorPoint].SpecialFunction, 0x4000);
    EXPECT_EQ(viewColours[0], 1);
    EXPECT_EQ(viewColours[1], 3);
    ExpectUndoRestores(before);
}

TEST_F(ColourPageTest, ColourTwoHundredFiftyFiveIsNotTheNoneOfLids) {
    // With 256 colours, 255 is a real colour. The cylinder's lid1 of none does not count as using
    // it, so deleting 255 keeps both groups.
    Colours(256);
    int a = AddPoint(model, 0, 0, 0), b = AddPoint(model, 1, 0, 0), c = AddPoint(model, 0, 1, 0);
    int cyl = AddCylinder(model, a, b, 2);
    model.groups[cyl].g.c.lid1 = COLOUR_NONE;
    AddFace(model, {a, b, c}, 2);
    EXPECT_FALSE(ModelIsColourUsed(model, 255));
    DeleteColourRenumbered(model, 255, {});
    EXPECT_EQ(model.groupCount, 2);
    EXPECT_EQ(model.colourCount, 255);
    // The table is full again at 256 colours, so a second insert fails. Duplicating three colours
    // is also refused with -1.
    EXPECT_EQ(InsertColour(app_), 255);
    EXPECT_EQ(InsertColour(app_), -1);
    EXPECT_EQ(DuplicateColours(app_, {1, 2, 3}), -1);
}

TEST_F(ColourPageTest, EditsAndSpinsFollowTheirRanges) {
    Colours(3);
    struct Case {
        const char* text;
        float material;
    } materials[] = {{"-7", -1}, {"1", 2}, {"900", 500}, {"50", 50}};
    // "-7" gives -1, "1" gives 2, "900" gives 500 and "50" is kept as it is.
    for (const Case& c : materials) {
        ASSERT_TRUE(SetColourMaterial(app_, 2, c.text));
        EXPECT_EQ(model.colours[2].material, c.material) << c.text;
    }
    // -1 and 2 are neighbours when stepping: -1 with delta -1 gives 2, and 2 with delta +1 gives
    // -1. At 500 a step of -1 stays at 500.
    EXPECT_EQ(StepMaterial(-1, -1), 2.0f);
    EXPECT_EQ(StepMaterial(2, 1), -1.0f);
    EXPECT_EQ(StepMaterial(500, -1), 500.0f);
    // Each channel is limited to 0..255 with the fraction dropped: 300 gives 255, -4 gives 0 and
    // 17.9 gives 17. Two numbers instead of three are refused.
    ASSERT_TRUE(SetColourRGB(app_, 2, "300 -4 17.9"));
    EXPECT_EQ(model.colours[2].r, 255);
    EXPECT_EQ(model.colours[2].g, 0);
    EXPECT_EQ(model.colours[2].b, 17);
    EXPECT_FALSE(SetColourRGB(app_, 2, "1 2"));
    model.colours[2].alpha = 0.95f;
    // A spin of -1 from 0.95 gives 1.0.
    ASSERT_TRUE(SpinColourAlpha(app_, 2, -1));
    EXPECT_EQ(model.colours[2].alpha, 1.0f);
    EXPECT_EQ(ColourItemText(model, 2), " C2, alpha= 1.0");
    // At 11 colours the item text pads the number to two digits, so " C2" becomes " C02".
    Colours(11);
    EXPECT_EQ(ColourItemText(model, 2), " C02, alpha= 1.0");
    // The copies are made in ascending colour order whatever the order of the list: colour 2, then
    // colour 5. The call returns 11, the first new slot.
    EXPECT_EQ(DuplicateColours(app_, {5, 2}), 11);
    EXPECT_EQ(model.colours[11].r, 255); // colour 2 first (its red set above), then colour 5
    EXPECT_EQ(model.colours[12].r, 5);
    // Item 3 stores transparent colour 2 here.
    ASSERT_TRUE(SetTransparentColour(app_, 3));
    EXPECT_EQ(model.transparentColour, 2);
    // With 11 colours, view colour 40 is answered with 1, while 4 is kept.
    EXPECT_EQ(CheckedViewColour(model, 40), 1);
    EXPECT_EQ(CheckedViewColour(model, 4), 4);
}

class RotorPageTest : public ModelOpsTest {};

TEST_F(RotorPageTest, InsertExchangeAndDeleteKeepThePointsRotorIndices) {
    int tailCentre = AddPoint(model, 0, 0.1f, -0.8f);
    int mainCentre = AddPoint(model, 0, 0.3f, 0);
    // 0xC000 is a rotor-0 code. When the main rotor takes slot 0, this blade moves with its rotor
    // to 0xD000, and the later exchange brings it back to 0xC000.
    int tailBlade = AddPoint(model, 0.02f, 0.1f, -0.8f, 0xC000, tailCentre); // rotor 0, always
    ASSERT_EQ(InsertRotor(app_, tailCentre), 0);
    EXPECT_EQ(model.rotors[0].type, 1);
    EXPECT_FLOAT_EQ(model.rotors[0].radius, 0.095f);
    // A second rotor at the same centre is refused and reported once with 61363.
    EXPECT_EQ(InsertRotor(app_, tailCentre), -1);
    EXPECT_EQ(MessagesWithId(61363), 1);
    // A main rotor goes to slot 0; the tail rotor and its blade point move to slot 1.
    ASSERT_EQ(InsertRotor(app_, mainCentre), 0);
    EXPECT_EQ(model.rotors[0].type, 0);
    EXPECT_EQ(model.rotors[1].type, 1);
    EXPECT_EQ(model.points[tailBlade].SpecialFunction, 0xD000);
    // Slot 0 made a tail rotor stays; then slot 1 made the main rotor exchanges, with the points.
    ASSERT_EQ(SetRotorType(app_, 0, 1), 0);
    ASSERT_EQ(SetRotorType(app_, 1, 0), 0);
    EXPECT_EQ(model.rotors[0].centre, tailCentre);
    EXPECT_EQ(model.points[tailBlade].SpecialFunction, 0xC000);
    // A rotor that still has points cannot go.
    EXPECT_FALSE(DeleteRotor(app_, 0));
    EXPECT_EQ(MessagesWithId(61367), 1);
    model.points[tailBlade].SpecialFunction = 0;
    // The step counter is taken after the points are cleared, so the deletion is checked to add
    // exactly one undo step.
    const int steps = app_.undo.current;
    ASSERT_TRUE(DeleteRotor(app_, 0));
    EXPECT_EQ(model.rotors[0].centre, mainCentre);
    EXPECT_EQ(model.rotors[1].inUse, 0);
    EXPECT_EQ(app_.undo.current, steps + 1);
}

TEST_F(RotorPageTest, RemovingAnObjectsRotorTouchesOnlyItsOwnPoints) {
    // Rotors 0 to 2 are in use, each centred on the point of its own index.
    for (int r = 0; r < 3; ++r) {
        AddPoint(model, 0, 0.1f * r, 0);
        model.rotors[r].inUse = 1;
        model.rotors[r].centre = r;
    }
    int own = AddPoint(model, 0.1f, 0, 0, 0x5000, 1);   // rotor 1
    int later = AddPoint(model, 0.2f, 0, 0, 0xE000, 2); // rotor 2, always
    int other = AddPoint(model, 0.3f, 0, 0, 0x4000, 0); // rotor 0
    // 1280 has none of the top four bits set, so it is no rotor code and its reference 5 is left
    // alone.
    int aileron = AddPoint(model, 0.4f, 0, 0, 1280, 5); // no rotor at all
    // Removing rotor 1 shifts rotor 2 into slot 1, so its centre is 2 and its 0xE000 point becomes
    // 0xD000. Rotor 0's points keep their codes, and slot 3 stays unused.
    RemoveRotor(model, 1);
    EXPECT_EQ(model.points[own].SpecialFunction, 0x4000 | 0x1000); // untouched: the caller clears its own
    EXPECT_EQ(model.points[later].SpecialFunction, 0xD000);
    EXPECT_EQ(model.points[other].SpecialFunction, 0x4000);
    EXPECT_EQ(model.points[aileron].SpecialFunction, 1280);
    EXPECT_EQ(model.rotors[1].centre, 2);
    EXPECT_EQ(model.rotors[3].inUse, 0);
}

TEST_F(RotorPageTest, EditsClampAndAxesFollowTheAngles) {
    AddPoint(model, 0, 0.3f, 0);
    ASSERT_EQ(InsertRotor(app_, 0), 0);
    ASSERT_TRUE(SetRotorDiameter(app_, 0, "5"));
    EXPECT_FLOAT_EQ(model.rotors[0].radius, 0.005f);
    // A side tilt of 120 is held at 90.
    ASSERT_TRUE(SetRotorSideTilt(app_, 0, "120"));
    EXPECT_EQ(model.rotors[0].sideTilt, 90.0f);
    ASSERT_TRUE(SetRotorSideTilt(app_, 0, "0"));
    ASSERT_TRUE(SpinRotorCamber(app_, 0, -90));
    EXPECT_EQ(model.rotors[0].camber, 90.0f);
    // Main rotor B = (0, 0, 1) turned 90° about x.
    EXPECT_NEAR(std::fabs(model.rotors[0].axes[1].y), 1.0f, 1e-5f);
}

class WheelCylinderPageTest : public ModelOpsTest {};

TEST_F(WheelCylinderPageTest, AWheelNeedsItsPointAndARadius) {
    int p = AddPoint(model, 0.15f, -0.1f, 0);
    int nose = AddPoint(model, 0.01f, -0.1f, 0.3f);
    app_.undo.Reset();
    const std::string before = ProjectImage();
    // Point p lies at |x| = 0.15, at or above 0.02 m, and becomes the lowest point of a main gear.
    // Point nose lies at 0.01 and becomes the lowest point of a nose gear.
    EXPECT_EQ(InsertWheel(app_, -1), -1); // no point selected: no gear code is written anywhere
    EXPECT_EQ(MessagesWithId(61373), 1);
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    int w = InsertWheel(app_, p);
    ASSERT_GE(w, 0);
    EXPECT_EQ(model.points[p].SpecialFunction, SF_MAIN_GEAR_LOWEST);
    EXPECT_EQ(WheelCentreOf(model, w), p);
    int wn = InsertWheel(app_, nose);
    EXPECT_EQ(model.points[nose].SpecialFunction, SF_NOSE_GEAR_LOWEST);
    // The diameter keeps the rim and width ratios; a wheel read with radius 0 keeps them as they are.
    ASSERT_TRUE(SetWheelDiameter(app_, w, "96"));
    EXPECT_FLOAT_EQ(model.groups[w].g.w.radius, 0.048f);
    EXPECT_FLOAT_EQ(model.groups[w].g.w.rimRadius, 0.018f);
    EXPECT_FLOAT_EQ(model.groups[w].g.w.width, 0.03f);
    model.groups[wn].g.w.radius = 0;
    // "0" is raised to the 10 mm minimum, radius 0.005. With the old radius at 0, the ratios must
    // not turn the rim and width into NaN or infinity.
    ASSERT_TRUE(SetWheelDiameter(app_, wn, "0"));
    EXPECT_FLOAT_EQ(model.groups[wn].g.w.radius, 0.005f);
    EXPECT_TRUE(std::isfinite(model.groups[wn].g.w.rimRadius));
    EXPECT_TRUE(std::isfinite(model.groups[wn].g.w.width));
    // Width 0 is not allowed and becomes 1 mm. A spin of +1 from 1 mm then jumps to -1 mm and
    // skips 0.
    ASSERT_TRUE(SetWheelWidth(app_, w, "0"));
    EXPECT_FLOAT_EQ(model.groups[w].g.w.width, 0.001f);
    ASSERT_TRUE(SpinWheelWidth(app_, w, 1));
    EXPECT_FLOAT_EQ(model.groups[w].g.w.width, -0.001f);
    // The wheel at row 0 is left, so row 0 is the one to select.
    EXPECT_EQ(DeleteWheel(app_, wn), 0);
}

TEST_F(WheelCylinderPageTest, TubesAreRewrittenAtTheEndOfThePool) {
    for (int i = 0; i < 6; ++i)
        AddPoint(model, 0.1f * i, 0, 0);
    // The tube's three points fill pool entries 0 to 2, and the face's corners fill 3 to 5.
    int tube = AddTube(model, {0, 1, 2});
    int face = AddFace(model, {3, 4, 5}); // its corners lie behind the tube's list
    CylinderPageState page;
    // The four-point list is rewritten after the face's corners and the old three entries are
    // freed, giving 3 + 4 = 7 pool entries.
    ASSERT_TRUE(SetCylinderPoints(app_, tube, "1 2 3 4"));
    EXPECT_EQ(model.groups[tube].GroupType, GROUP_TUBE);
    EXPECT_EQ(model.groups[tube].g.y.count, 4);
    EXPECT_EQ(model.pool.count, 7);
    EXPECT_EQ(GroupCorner(model, model.groups[face], 0), 3); // the face's corners survived the move
    EXPECT_EQ(GroupCorner(model, model.groups[tube], 3), 4);
    // A single number is fewer than three, so the group becomes a cylinder with both ends on point
    // 5. Only the face's three corners remain in the pool.
    ASSERT_TRUE(SetCylinderPoints(app_, tube, "5"));
    EXPECT_EQ(model.groups[tube].GroupType, GROUP_CYLINDER);
    EXPECT_EQ(model.groups[tube].g.c.end1, 5);
    EXPECT_EQ(model.groups[tube].g.c.end2, 5);
    EXPECT_EQ(model.pool.count, 3);
    EXPECT_EQ(GroupCorner(model, model.groups[face], 2), 5);
    // Click definition: two ends, then a third point makes a tube, the first point closes it.
    CylinderDefinition def;
    // The first two clicks set the ends and the third turns the group into a tube. Clicking point
    // 0 again finishes it with the list 0, 1, 2, 0, four entries.
    int c = StartNewCylinder(app_, page, def);
    ASSERT_GE(c, 0);
    EXPECT_FALSE(AddCylinderPoint(app_, def, 0));
    EXPECT_FALSE(AddCylinderPoint(app_, def, 1));
    EXPECT_FALSE(AddCylinderPoint(app_, def, 2));
    EXPECT_EQ(model.groups[c].GroupType, GROUP_TUBE);
    EXPECT_TRUE(AddCylinderPoint(app_, def, 0));
    EXPECT_EQ(model.groups[c].g.y.count, 4);
    EXPECT_EQ(model.groups[c].g.y.lid1, COLOUR_NONE);
    EndNewCylinder(app_, def);
    // (0.0025 - 0.0005) × 600 + 3 = 4.2, truncated to 4. For 0.1 the formula gives 62.7, which is
    // held at 10.
    EXPECT_EQ(CylinderSegments(0.0025f), 4);
    EXPECT_EQ(CylinderSegments(0.1f), 10);
    // Lid item 0 means no lid.
    ASSERT_TRUE(SetCylinderColour(app_, c, 1, 0, page));
    EXPECT_EQ(model.groups[c].g.y.lid1, COLOUR_NONE);
    EXPECT_EQ(DeleteCylinder(app_, c), 0); // the last row went: the row above
}

class RudderPageTest : public ModelOpsTest {};

TEST_F(RudderPageTest, RecordsFollowThePointsAndTheCheckTouchesOnlyItsOwnSurface) {
    // Right aileron (1280): four points; left aileron (1536): three; elevator (768): two.
    int r0 = AddPoint(model, 0.10f, 0, -0.5f, 1280), r1 = AddPoint(model, 0.50f, 0, -0.5f, 1280);
    int r2 = AddPoint(model, 0.30f, 0, -0.6f, 1280), r3 = AddPoint(model, 0.40f, 0, -0.6f, 1280);
    int l0 = AddPoint(model, -0.10f, 0, -0.5f, 1536), l1 = AddPoint(model, -0.50f, 0, -0.5f, 1536);
    int l2 = AddPoint(model, -0.30f, 0, -0.6f, 1536);
    AddPoint(model, 0, 0, -1, 768);
    AddPoint(model, 0, 0, -1.1f, 768);
    // Two records come out, one each for the right and left ailerons. The elevator's two points
    // give none.
    std::vector<int> rows = UpdateRudderRecords(model);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(model.rudders[rows[0]].trailing, r2); // smallest z, the first of equals
    EXPECT_EQ(model.rudders[rows[1]].trailing, l2);
    RudderAxisDefinition def;
    // A point of the left aileron is not accepted. r0 is a first click that does not finish the
    // axis, and r1 completes it.
    ASSERT_TRUE(BeginAxisDefinition(app_, rows[0], def));
    EXPECT_FALSE(AddAxisPoint(app_, def, l0)); // another surface's point is not offered
    EXPECT_FALSE(AddAxisPoint(app_, def, r0));
    EXPECT_TRUE(AddAxisPoint(app_, def, r1));
    const ModelRudder& right = model.rudders[rows[0]];
    EXPECT_EQ(right.defined, 1);
    // r1 at |x| = 0.5 is farther from the z axis than r0 at 0.1.
    EXPECT_EQ(right.hinge1, r1); // farther from the z axis
    // The right aileron's other point r3 is rewired to the hinge point r1, while the left
    // aileron's point l1 keeps REF_NONE.
    EXPECT_EQ(model.points[r3].reference, r1);
    EXPECT_EQ(model.points[l1].reference, REF_NONE);
    // Typed hinge points of the other surface fail the check and rewire nothing.
    ASSERT_TRUE(SetHingePoints(app_, rows[1], " .0 .1"));
    EXPECT_FALSE(CheckRudder(model, rows[1]));
    EXPECT_EQ(model.points[r0].reference, r1);
    EXPECT_EQ(model.rudders[rows[1]].hinge1, -1);
    EXPECT_EQ(HingeText(model, rows[1], false), " undefiniert");
    // Setting message 61317 in services_ replaces the default text, and clearing the map brings
    // the default back.
    services_.strings[61317] = " undefined"; // English
    EXPECT_EQ(HingeText(model, rows[1], false), " undefined");
    services_.strings.clear();
    // The same point twice fails too.
    ASSERT_TRUE(SetHingePoints(app_, rows[1], ".4 .4"));
    EXPECT_FALSE(CheckRudder(model, rows[1]));
    // Points 4 and 5 are l0 and l1 of the left aileron, so the check passes. l1 at |x| = 0.5
    // becomes hinge1, which is why the text reads " .5 .4".
    ASSERT_TRUE(SetHingePoints(app_, rows[1], ".4 .5"));
    EXPECT_TRUE(CheckRudder(model, rows[1]));
    EXPECT_EQ(HingeText(model, rows[1], false), " .5 .4");
    float angle;
    ASSERT_TRUE(RudderDeflection(model, rows[0], 0, 0, 10, 0, 0.5f, &angle));
    // 10 × 0.5 × 0.01745329 ≈ 0.0873 radians.
    EXPECT_NEAR(angle, 10 * 0.5f * 0.01745329f, 1e-6f); // kind 5: differential when positive
    ComputeRudderAxis(model, rows[0]);
    // The axis runs from r1 (x 0.5) to r0 (x 0.1): (-0.4, 0, 0), normalised to x = -1.
    EXPECT_NEAR(right.hinge.x, -1.0f, 1e-6f);
}

} // namespace

namespace {

// The editor's services answer for the views when no hooks are given (export, clean-up, objects).
class ViewServices : public RecordingServices {
  public:
    // Two views with texture colours 2 and 3, answered by the services themselves because no hooks
    // are passed.
    int ViewCount() override { return 2; }
    int ViewTextureColour(int v) override { return colours[v]; }
    void SetViewTextureColour(int v, int c) override { colours[v] = c; }
    int colours[2] = {2, 3};
};

TEST_F(ColourPageTest, EveryColourDeletionRenumbersTheViewsColours) {
    ViewServices views;
    SetServices(&views);
    Colours(4);
    // Of the four colours none is used, and two are removed. The views that held 2 and 3 both end
    // at 1.
    EXPECT_EQ(DeleteUnusedColours(app_), 2); // the clean-up goes through the same deletion
    EXPECT_EQ(views.colours[0], 1);
    // Restoring the fixture's own services keeps later checks in this test on services_.
    EXPECT_EQ(views.colours[1], 1);
    SetServices(&services_);
}

} // namespace

namespace {

class ColourDialogTest : public ModelOpsTest {};

TEST_F(ColourDialogTest, CustomColoursWinOverTheChosenOneAndACancelledPickRestores) {
    for (int c = 2; c < 20; ++c) {
        model.colours[c] = model.colours[1];
        model.colours[c].r = static_cast<std::uint8_t>(c);
    }
    model.colourCount = 20;
    std::vector<Rgb> custom;
    // The custom list starts as an exact copy of colours 0 to 15, so no entry differs yet.
    for (int c = 0; c < 16; ++c)
        custom.push_back({model.colours[c].r, model.colours[c].g, model.colours[c].b});
    // No custom entry differs from its colour, so the chosen {1, 2, 3} goes to colour 18.
    ASSERT_TRUE(ApplyColourDialog(app_, 18, {1, 2, 3}, custom));
    EXPECT_EQ(model.colours[18].b, 3); // no custom colour changed: the chosen one
    custom[4] = {9, 9, 9};
    // Custom entry 4 differs from colour 4 and is written there. Colour 18 keeps its red of 1
    // instead of taking the chosen {7, 7, 7}.
    ASSERT_TRUE(ApplyColourDialog(app_, 18, {7, 7, 7}, custom));
    EXPECT_EQ(model.colours[4].r, 9);
    EXPECT_EQ(model.colours[18].r, 1); // the selected colour stays
    app_.undo.Reset();
    const std::string before = ProjectImage();
    ColourPick pick;
    ASSERT_TRUE(pick.Begin(app_, 5));
    // Pick changes colour 5 at once, and Cancel must restore the image without recording an undo
    // step.
    ASSERT_TRUE(pick.Pick(app_, {200, 100, 50}));
    EXPECT_EQ(model.colours[5].r, 200);
    pick.Cancel(app_);
    EXPECT_TRUE(ProjectImage() == before);
    EXPECT_EQ(app_.undo.current, 0);
    ASSERT_TRUE(pick.Begin(app_, 5));
    ASSERT_TRUE(pick.Pick(app_, {200, 100, 50}));
    // Accept records exactly one step, which undo takes back to the image before the pick.
    pick.Accept(app_);
    EXPECT_EQ(app_.undo.current, 1);
    ExpectUndoRestores(before);
}

} // namespace

namespace {

class PageMendsTest : public ModelOpsTest {};

// 255 is "none" only in a lid or a face's second colour; a shell, face, rim or rotor colour of 255
// is colour 255 and follows the deletion of a lower colour like any other.
TEST_F(PageMendsTest, ColourTwoHundredFiftyFiveIsRenumberedWhereItIsAColour) {
    for (int c = model.colourCount; c < 256; ++c)
        model.colours[c] = model.colours[1];
    model.colourCount = 256;
    int a = AddPoint(model, 0, 0, 0), b = AddPoint(model, 1, 0, 0), c = AddPoint(model, 0, 1, 0);
    // The face colour 255, wheel rim 255, cylinder shell 255 and both rotor colours 255 are real
    // colours. Only lid1 and the face's second colour are none.
    int face = AddFace(model, {a, b, c}, 255);
    model.groups[face].g.f.secondColour = COLOUR_NONE;
    int wheel = AddWheel(model, a, 2);
    model.groups[wheel].g.w.rimColour = 255;
    int cyl = AddCylinder(model, a, b, 255);
    model.groups[cyl].g.c.lid1 = COLOUR_NONE;
    model.groups[cyl].g.c.lid2 = 254;
    model.rotors[0].inUse = 1;
    model.rotors[0].colour = 255;
    model.rotors[0].secondColour = 255;
    EXPECT_TRUE(ModelIsColourUsed(model, 255));
    // Deleting colour 3 lowers every colour above it by one: 255 becomes 254 and lid2 254 becomes
    // 253, while the nones stay none.
    DeleteColourRenumbered(model, 3, {});
    ASSERT_EQ(model.groupCount, 3);
    EXPECT_EQ(model.groups[face].colour, 254);
    EXPECT_EQ(model.groups[face].g.f.secondColour, COLOUR_NONE);
    EXPECT_EQ(model.groups[wheel].g.w.rimColour, 254);
    EXPECT_EQ(model.groups[cyl].colour, 254);
    EXPECT_EQ(model.groups[cyl].g.c.lid1, COLOUR_NONE);
    EXPECT_EQ(model.groups[cyl].g.c.lid2, 253);
    EXPECT_EQ(model.rotors[0].colour, 254);
    EXPECT_EQ(model.rotors[0].secondColour, 254);
    // The wheel whose rim is colour 254 now goes with that colour; the face and cylinder too.
    DeleteColourRenumbered(model, 254, {});
    EXPECT_EQ(model.groupCount, 0);
    EXPECT_FALSE(model.rotors[0].inUse);
}

TEST_F(PageMendsTest, AnyOfTheTopFourBitsMakesARotorCode) {
    struct Case {
        int code, rotor;
    } cases[] = {{0, -1},     {96, -1},    {3072, -1},  {0x1000, 1},
                 {0x3000, 3}, {0x4000, 0}, {0xD000, 1}, {0xF000, 3}};
    for (const Case& k : cases)
        EXPECT_EQ(RotorOfCode(k.code), k.rotor) << k.code;
    // A point read with a rotor index but no visibility still holds its rotor.
    for (int r = 0; r < 2; ++r) {
        AddPoint(model, 0, 0.1f * r, 0);
        model.rotors[r].inUse = 1;
        model.rotors[r].centre = r;
    }
    // 0x1000 alone still marks a rotor-1 point, so deleting rotor 1 is refused. Exchanging rotors
    // 1 and 2 rewrites the code to 0x2000.
    int blade = AddPoint(model, 0.2f, 0, 0, 0x1000, 1);
    EXPECT_FALSE(DeleteRotor(app_, 1));
    EXPECT_EQ(MessagesWithId(61367), 1);
    ExchangeRotors(model, 1, 2);
    EXPECT_EQ(model.points[blade].SpecialFunction, 0x2000);
}

// Each finished click definition leaves a cylinder or tube without lids.
TEST_F(PageMendsTest, EveryFinishedCylinderDefinitionDropsTheLids) {
    for (int i = 0; i < 16; ++i)
        AddPoint(model, 0.1f * i, 0, 0);
    struct Case {
        std::vector<int> clicks;
        int type;
        std::vector<int> points; // ends, or the tube's list
    } cases[] = {
        {{3, 7, 7}, GROUP_CYLINDER, {3, 7}},
        {{3, 7, 9, 3}, GROUP_TUBE, {3, 7, 9, 3}},
        {{3, 7, 3}, GROUP_TUBE, {3, 7, 3}},
        {{3, 7, 9, 9}, GROUP_TUBE, {3, 7, 9}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
         GROUP_TUBE,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    };
    CylinderPageState page;
    // The page's lids are set so the test shows that a finished definition drops them.
    page.lid1 = 2;
    page.lid2 = 3;
    for (const Case& k : cases) {
        CylinderDefinition def;
        const int g = StartNewCylinder(app_, page, def);
        ASSERT_GE(g, 0);
        // The image is taken after StartNewCylinder, so undo must return to the started group
        // before its clicks. Redo then puts the finished group back for the next case.
        const std::string before = ProjectImage();
        bool finished = false;
        for (std::size_t i = 0; i < k.clicks.size(); ++i) {
            finished = AddCylinderPoint(app_, def, k.clicks[i]);
            EXPECT_EQ(finished, i + 1 == k.clicks.size()) << "click " << i;
        }
        EndNewCylinder(app_, def);
        const ModelGroup& grp = model.groups[g];
        ASSERT_EQ(grp.GroupType, k.type);
        EXPECT_EQ(grp.g.c.lid1, COLOUR_NONE);
        EXPECT_EQ(grp.g.c.lid2, COLOUR_NONE);
        if (k.type == GROUP_CYLINDER) {
            EXPECT_EQ(grp.g.c.end1, k.points[0]);
            EXPECT_EQ(grp.g.c.end2, k.points[1]);
        } else {
            ASSERT_EQ(grp.g.y.count, k.points.size());
            EXPECT_EQ(grp.g.y.points.Index() + grp.g.y.count, model.pool.count) << "the list lies at the end";
            for (std::size_t i = 0; i < k.points.size(); ++i)
                EXPECT_EQ(GroupCorner(model, grp, static_cast<int>(i)), k.points[i]);
        }
        ExpectUndoRestores(before);
        app_.undo.Redo();
    }
}

} // namespace

// The position maps linearly from -29.4 at 0 to 30.6 at 100, 0.6 per step: 49 gives 0 and 59 gives
// 6. Kinds 1 and 9 move yaw, 3 pitch, 12 roll and 7 flap, while kind 13 moves none of them.
TEST(RudderTestSlider, EachKindMovesItsOwnControlGroup) {
    struct Case {
        int kind, position;
        RudderTestValues expected;
    } cases[] = {
        {1, 0, {-29.4f, 0, 0, 0}}, {9, 100, {30.6f, 0, 0, 0}}, {3, 0, {0, -29.4f, 0, 0}},
        {4, 49, {0, 0, 0, 0}},     {12, 59, {0, 0, 6, 0}},     {7, 100, {0, 0, 0, 30.6f}},
        {13, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        RudderTestValues v;
        SetRudderTestValue(v, c.kind, c.position);
        EXPECT_NEAR(v.yaw, c.expected.yaw, 1e-4f) << c.kind;
        EXPECT_NEAR(v.pitch, c.expected.pitch, 1e-4f) << c.kind;
        EXPECT_NEAR(v.roll, c.expected.roll, 1e-4f) << c.kind;
        EXPECT_NEAR(v.flap, c.expected.flap, 1e-4f) << c.kind;
    }
}
