/*
 * Tests the visibility optimizer and the dihedral edit on hand-built models. A small closed box
 * with hidden inner parts is fed to the optimizer as fixed capture triangles. One test checks that
 * single-threaded, multi-threaded and brute-force casting agree on what is seen. Others check the
 * direction set and that VisibilityOptimizer's Start, Cancel and Finish leave the view flags,
 * groups and undo history as expected, along with the report text. The dihedral test applies
 * positions to a set of points, compares the heights reached, and checks that Restore and Commit
 * behave correctly.
 */
#include <cmath>

#include "ModelOpsSupport.h"
#include "modeldata/Dihedral.h"
#include "modeldata/Optimizer.h"

namespace {

// Returns a + sb·b + sc·c, which is how Quad reaches its corners from the centre.
Vector3 Add(const Vector3& a, const Vector3& b, const Vector3& c, float sb, float sc) {
    return {a.x + sb * b.x + sc * c.x, a.y + sb * b.y + sc * c.y, a.z + sb * b.z + sc * c.z};
}

// A quad around `centre` seen from the side its normal s1 × s2 points to.
void Quad(std::vector<CaptureTriangle>& out, const Vector3& centre, const Vector3& s1, const Vector3& s2,
          int group) {
    // Corners go round centre ± s1 ± s2 in the order (-,-), (+,-), (+,+), (-,+). Both triangles
    // keep this winding, so they face the same way.
    Vector3 p0 = Add(centre, s1, s2, -1, -1), p1 = Add(centre, s1, s2, 1, -1), p2 = Add(centre, s1, s2, 1, 1),
            p3 = Add(centre, s1, s2, -1, 1);
    out.push_back(MakeCaptureTriangle(p0, p1, p2, group));
    out.push_back(MakeCaptureTriangle(p0, p2, p3, group));
}

// A closed box of six faces (groups 0 to 5) around a plate facing outward (group 6), a cylinder
// inside (group 7, a box of its own) and a face behind the plate that the capture never drew.
class SmallModel {
  public:
    explicit SmallModel(ModelRecord& m) {
        const float h = 0.5f;
        // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z. For example, i = 5 gives (0.5,
        // -0.5, 0.5).
        for (int i = 0; i < 8; ++i)
            AddPoint(m, (i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
        const int inner = AddPoint(m, 0.1f, 0, 0), inner2 = AddPoint(m, 0.1f, 0.1f, 0),
                  inner3 = AddPoint(m, 0.1f, 0, 0.1f);
        AddPoint(m, 0.6f, 0, 0, 1280, 0); // a special point outside: never counted as seen
        // The six box faces share corners {0,1,2}. Only the captured triangles give them their
        // places, via the group number.
        for (int g = 0; g < 6; ++g)
            AddFace(m, {0, 1, 2});
        AddFace(m, {inner, inner2, inner3});
        AddCylinder(m, inner, inner2);
        // Group 8 has no triangle in the capture, so it can never be seen.
        AddFace(m, {inner, inner3, inner2});
        const Vector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1}, nX{-1, 0, 0}, nY{0, -1, 0}, nZ{0, 0, -1};
        Quad(triangles, {h, 0, 0}, Y, Z, 0);  // +x: Y × Z = X
        Quad(triangles, {-h, 0, 0}, Z, Y, 1); // -x
        Quad(triangles, {0, h, 0}, Z, X, 2);  // +y
        Quad(triangles, {0, -h, 0}, X, Z, 3); // -y
        Quad(triangles, {0, 0, h}, X, Y, 4);  // +z
        Quad(triangles, {0, 0, -h}, Y, X, 5); // -z
        // The plate at x = 0.1 faces +x, and group 7's quad at x = -0.1 faces -x. Both sit inside
        // the box, so the outer faces hide them from every direction.
        Quad(triangles, {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}, 6);
        Quad(triangles, {-0.1f, 0, 0}, {0, 0, 0.05f}, {0, 0.05f, 0}, 7);
        (void)nX, (void)nY, (void)nZ;
    }
    std::vector<CaptureTriangle> triangles;
};

class FakeCapture : public OptimizerCapture {
  public:
    explicit FakeCapture(std::vector<CaptureTriangle> t) : triangles(std::move(t)) {}
    // Hands back the same triangles on every call and records the flags the optimizer asked for,
    // so tests can check what view it requested.
    bool Capture(ModelRecord&, int viewFlags, std::vector<CaptureTriangle>& out) override {
        flagsSeen = viewFlags;
        out = triangles;
        return true;
    }
    std::vector<CaptureTriangle> triangles;
    int flagsSeen = -1;
};

class OptimizerTest : public ModelOpsTest {};

TEST_F(OptimizerTest, OnlyTheOuterFacesOfAClosedBoxStayVisible) {
    SmallModel fixture(model);
    OptimizeInput in = MakeOptimizeInput(model, fixture.triangles, 287);
    OptimizeProgress p1, p4;
    // Brute force is the reference; one and four workers must reach exactly the same seen flags.
    OptimizeResult one = CastVisibility(in, 1, p1);
    OptimizeResult four = CastVisibility(in, 4, p4);
    OptimizeResult brute = CastVisibilityBruteForce(in);
    EXPECT_EQ(one.groupSeen, brute.groupSeen);
    EXPECT_EQ(four.groupSeen, brute.groupSeen);
    EXPECT_EQ(one.pointSeen, brute.pointSeen);
    EXPECT_EQ(four.pointSeen, brute.pointSeen);
    EXPECT_EQ(p4.percent.load(), 100);
    // Only the six box faces are seen; the plate, the cylinder and the undrawn face are not.
    EXPECT_EQ(brute.groupSeen, (std::vector<char>{1, 1, 1, 1, 1, 1, 0, 0, 0}));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(brute.pointSeen[i]) << "corner " << i;
    for (int i = 8; i < 12; ++i)
        EXPECT_FALSE(brute.pointSeen[i]) << "inner or special point " << i;
}

TEST_F(OptimizerTest, TheWalkCastsOneDirectionAtEachPole) {
    std::vector<Vector3> d = OptimizeDirections();
    int poles = 0;
    for (const Vector3& v : d)
        poles += std::fabs(std::fabs(v.y) - 1.0f) < 1e-6f ? 1 : 0;
    EXPECT_EQ(poles, 2);
    EXPECT_GT(d.size(), 350u);
    EXPECT_LT(d.size(), 450u);
}

TEST_F(OptimizerTest, TheCommandAppliesTheResultAsOneStepAndACancelChangesNothing) {
    SmallModel fixture(model);
    app_.data.ViewFlags = 287;
    app_.undo.Reset();
    const std::string before = ProjectImage();
    {
        FakeCapture capture(fixture.triangles);
        VisibilityOptimizer opt;
        // Cancelling before Start means the job stops before the first direction. Finish then
        // reports failure and leaves the view flags, the project and the undo history untouched.
        opt.Cancel(); // cancelled before the first direction
        ASSERT_TRUE(opt.Start(app_, capture, 2));
        EXPECT_EQ(capture.flagsSeen, 0);
        EXPECT_FALSE(opt.Finish(app_));
        EXPECT_EQ(app_.data.ViewFlags, 287);
        EXPECT_TRUE(ProjectImage() == before) << "the project changed";
        EXPECT_EQ(app_.undo.current, 0);
    }
    FakeCapture capture(fixture.triangles);
    VisibilityOptimizer opt;
    ASSERT_TRUE(opt.Start(app_, capture, 3));
    EXPECT_EQ(app_.data.ViewFlags, 0x210); // shown while it runs; the job has its own copy
    std::string report;
    // Finish puts the saved view flags back and applies the hidden flags in a single undo step.
    ASSERT_TRUE(opt.Finish(app_, &report));
    EXPECT_TRUE(opt.Done());
    EXPECT_EQ(app_.data.ViewFlags, 287);
    // Groups 6 and 7 are hidden, while the seen box face 0 stays shown.
    EXPECT_EQ(model.groups[6].hidden, 1);
    EXPECT_EQ(model.groups[7].hidden, 1);
    EXPECT_EQ(model.groups[0].hidden, 0);
    EXPECT_EQ(app_.undo.current, 1);
    // 3 of 11 points without a function, 2 of 8 faces, 1 of 1 cylinder.
    EXPECT_EQ(report, "Die Optimierung wurde mit folgendem Ergebnis    \r\nerfolgreich beendet:\r\n\r\n"
                      "Punkte 25%, Flächen 25%, Zylinder 100%.");
    ExpectUndoRestores(before);
}

// One hidden face out of one reports 100 %. With no cylinders, or with an empty model, the
// percentage must be printed as 0 rather than nan from a division by zero.
TEST_F(OptimizerTest, AModelWithoutCylindersReportsZeroNotNan) {
    int a = AddPoint(model, 0, 0, 0), b = AddPoint(model, 1, 0, 0), c = AddPoint(model, 0, 1, 0);
    AddFace(model, {a, b, c});
    model.groups[0].hidden = 1;
    EXPECT_EQ(OptimizeReport(model),
              "Die Optimierung wurde mit folgendem Ergebnis    \r\nerfolgreich beendet:\r\n\r\n"
              "Punkte 0%, Flächen 100%, Zylinder 0%.");
    ClearModel(model);
    EXPECT_EQ(OptimizeReport(model).find("nan"), std::string::npos);
}

class DihedralTest : public ModelOpsTest {};

TEST_F(DihedralTest, TheWingBandRisesSymmetricallyAndCancelRestoresIt) {
    struct Case {
        float x, y, z;
        float yAt99;
    };
    const std::vector<Case> cases = {
        {1.0f, 0.05f, 0, 0.30f},                                // the band: 0.05 + 1.0 × 0.25
        {-1.0f, 0.05f, 0, 0.30f},                               // the same on the other side
        {0.5f, 0, -0.2f, 0.125f},                               // half way out
        {-0.5f, 0, -0.2f, 0.125f}, {1.0f, 0.05f, 0.25f, 0.05f}, // z = 0.25 is outside the band
        {0.1f, 0.02f, 0, 0.02f},                                // |x| = 0.1 too
        {0.8f, 0, -0.4f, 0},                                    // z = -0.4 too
    };
    for (const Case& c : cases)
        AddPoint(model, c.x, c.y, c.z);
    app_.undo.Reset();
    const std::string before = ProjectImage();
    DihedralEdit edit(model);
    // Position 99 raises each point inside the band by |x| × 0.25. Points outside the band in z or
    // |x| keep their height.
    edit.Apply(99);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_NEAR(model.points[i].y, cases[i].yAt99, 1e-6f) << "point " << i;
    edit.Apply(20);
    // Only neighbouring cases with opposite x are compared, and they must match exactly. Cases 4
    // and 5 and the unpaired last case are skipped.
    for (std::size_t i = 0; i + 1 < cases.size(); i += 2) {
        if (cases[i].x == -cases[i + 1].x) {
            EXPECT_EQ(model.points[i].y, model.points[i + 1].y);
        }
    }
    // Restore must bring back every point exactly, matching the image taken before the first
    // Apply.
    edit.Restore();
    EXPECT_TRUE(ProjectImage() == before) << "the project changed";
    // OK at the neutral position still records a step.
    DihedralEdit unchanged(model);
    unchanged.Apply(DihedralEdit::kNeutral);
    unchanged.Commit(app_);
    EXPECT_EQ(app_.undo.current, 1);
}

} // namespace
