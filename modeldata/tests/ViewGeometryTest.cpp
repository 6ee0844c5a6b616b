/*
 * Tests the geometry of CViews. It checks placing model points into calibrated views, measuring
 * model coordinates back from view fractions, and the scale set by a dimension line. It also
 * covers origins derived from linked views, isoline intersections and choices, affine isopoint
 * maps, and client coordinate conversions. Most tests build a calibrated set with SyntheticViews,
 * whose TrueCamera gives the expected pixel for each point. Each test gets a fresh model and
 * recording services, and every CViews shares the fixture's flags_.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "ModelTestSupport.h"
#include "ViewsTestSupport.h"
#include "modeldata/Views.h"

namespace {

class ViewGeometryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = NewModel();
        SetServices(&services_);
    }
    // Services are cleared at the end so no test keeps a pointer to this fixture's destroyed
    // services_.
    void TearDown() override { SetServices(nullptr); }
    std::unique_ptr<ModelRecord> m_;
    RecordingServices services_;
    int flags_ = 0;
};

// Sample points within 0.35 of the origin on every axis, the origin among them.
const Vector3 kPoints[] = {
    {0, 0, 0},
    {0.1f, 0, 0.2f},
    {-0.15f, 0.05f, 0.1f},
    {0.3f, -0.08f, -0.25f},
    {0.05f, 0.12f, 0.35f},
    {-0.3f, -0.1f, -0.3f},
};

// Model points placed into each view land where the true camera puts them, and each view
// measures its own axes back from there.
TEST_F(ViewGeometryTest, ProjectionAndMeasurementRoundTrip) {
    // Both layouts are checked, each in slots 0 to 2.
    for (bool aeroplane : {true, false}) {
        CViews views(*m_, &flags_);
        SyntheticViews synth;
        synth.Build(views, aeroplane);
        for (int s = 0; s < 3; ++s) {
            const TrueCamera& cam = synth.Cam(views, s);
            for (const Vector3& v : kPoints) {
                SCOPED_TRACE(testing::Message()
                             << (aeroplane ? "aeroplane" : "helicopter") << " view " << std::hex << cam.code
                             << std::dec << " point " << v.x << " " << v.y << " " << v.z);
                DPoint p;
                ASSERT_TRUE(views.ProjectPoint(s, v, p));
                const DPoint truth = cam.Place(v);
                // Projected pixels must match the true camera within half a pixel.
                EXPECT_NEAR(p.x, truth.x, 0.5);
                EXPECT_NEAR(p.y, truth.y, 0.5);
                // The true pixel is turned into a fraction and measured back, only on the axes the
                // camera shows; the tolerance is half a pixel in model units, since the scale is
                // model units per pixel.
                const DPoint f = views.PixelToFrac(s, truth);
                const double c[3] = {v.x, v.y, v.z};
                for (int axis = 0; axis < 3; ++axis) {
                    if (!ShowsAxis(cam.code, axis)) continue;
                    EXPECT_NEAR(views.GetModelCoord(s, f, axis), c[axis], 0.5 * cam.scale) << "axis " << axis;
                }
            }
        }
    }
}

TEST_F(ViewGeometryTest, PartExample) {
    // Top view in slot 0 as dimension view of an aeroplane, 400 x 200, dimension 200 pixels long.
    m_->modelType = 1;
    CViews views(*m_, &flags_);
    ViewRecord* top = views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    // The dimension runs from x 0.25 to 0.75 at y 0.4, which is 200 pixels in a 400-pixel-wide
    // view.
    views.dim = {0.25, 0.4, 0.75, 0.4, 0, 0, 0, 0, 0};
    // 200 pixels give 1/200 = 0.005 model units per pixel.
    EXPECT_DOUBLE_EQ(views.GetScale(0), 0.005);
    DPoint p;
    // At 0.005 units per pixel, x 0.1 is 20 pixels and z 0.2 is 40 pixels, so the point lands at
    // (180, 60), 20 left of and 40 above the centre (200, 100).
    ASSERT_TRUE(views.ProjectPoint(0, {0.1f, 0, 0.2f}, p));
    EXPECT_NEAR(p.x, 180, 1e-4);
    EXPECT_NEAR(p.y, 60, 1e-4);
    EXPECT_NEAR(views.GetModelCoord(0, {180.0 / 400, 60.0 / 200}, X_AXE), 0.1, 1e-6);
    EXPECT_NEAR(views.GetModelCoord(0, {180.0 / 400, 60.0 / 200}, Z_AXE), 0.2, 1e-6);
    // A top view shows no Y axis, so measuring Y gives kNoMeasure.
    EXPECT_EQ(views.GetModelCoord(0, {0.5, 0.5}, Y_AXE), kNoMeasure);
}

TEST_F(ViewGeometryTest, SideScaleComesThroughIsolines) {
    CViews views(*m_, &flags_);
    SyntheticViews synth;
    synth.Build(views, true);
    // The side camera has half the top camera's model units per pixel.
    EXPECT_NEAR(views.GetScale(1), views.GetScale(0) / 2, 1e-9);
    // The top view's 0.005 halved.
    EXPECT_NEAR(views.GetScale(1), 0.0025, 1e-9);
}

TEST_F(ViewGeometryTest, OriginsAreDerivedFromTheLinkedView) {
    CViews views(*m_, &flags_);
    SyntheticViews synth;
    synth.Build(views, true);
    // The side view's origin is off along its Z axis, the front view's along its Y axis.
    views[1].cal.originX = 0.3;
    views[2].cal.originY = 0.45;
    views.DeriveOrigin(1);
    views.DeriveOrigin(2);
    EXPECT_NEAR(views[1].cal.originX, 0.5, 1e-9);
    EXPECT_EQ(views[1].cal.axes[Y_AXE].state, 2);
    EXPECT_NEAR(views[2].cal.originY, 0.6, 1e-9);
    EXPECT_EQ(views[2].cal.axes[X_AXE].state, 2);
    // A derived origin near the edge is stored, but the axis stays underived.
    views[1].cal.axes[Y_AXE].state = 1;
    for (IsoLine& l : views[1].isoLines)
        if (l.InUse() && l.axis == Z_AXE) l.x = l.x + 0.47;
    views.DeriveOrigin(1);
    // 0.5 + 0.47 = 0.97, stored although the axis state stays 1.
    EXPECT_NEAR(views[1].cal.originX, 0.97, 1e-9);
    EXPECT_EQ(views[1].cal.axes[Y_AXE].state, 1);
}

// Lines are given by angle and fractional point; the result is in pixels of the 200 x 100 view.
TEST_F(ViewGeometryTest, IsolineIntersections) {
    CViews views(*m_, &flags_);
    ViewRecord* v = views.AddView(VIEW_TOP);
    v->rect = {0, 0, 200, 100};
    struct Case {
        const char* what;
        double a1, x1, y1, a2, x2, y2;
        double ex, ey;
    } cases[] = {
        {"crossing", 0, 0, 0.5, kViewHalfPi, 0.25, 0, 50, 50},
        {"oblique", kViewPi / 4, 0, 1, 0, 0, 0.5, 50, 50},
        {"parallel gives line 1's point", 0.3, 0.1, 0.2, 0.3 + 0.000005, 0.9, 0.9, 20, 20},
        {"coincident gives line 1's point", 1.0, 0.5, 0.5, 1.0, 0.5, 0.5, 100, 50},
        {"outside the rectangle", 0, 0, 2.0, kViewHalfPi, 3.0, 0, 600, 200},
    };
    for (const Case& c : cases) {
        const DPoint p = views.IntersectLines(0, c.a1, {c.x1, c.y1}, c.a2, {c.x2, c.y2});
        EXPECT_NEAR(p.x, c.ex, 1e-6) << c.what;
        EXPECT_NEAR(p.y, c.ey, 1e-6) << c.what;
    }
}

TEST_F(ViewGeometryTest, OuterAndBracketingIsolines) {
    CViews views(*m_, &flags_);
    ViewRecord* v = views.AddView(VIEW_TOP);
    v->rect = {0, 0, 100, 100};
    ViewRecord* side = views.AddView(VIEW_LEFT);
    side->rect = {0, 0, 100, 100};
    // Horizontal isolines across Z at distances 5.9, 5.5 and -3 pixels from the origin.
    auto put = [&](int i, double y) {
        v->isoLines[i].partnerSlot = 1;
        v->isoLines[i].partnerIndex = i;
        v->isoLines[i].axis = Z_AXE;
        v->isoLines[i].angle = kViewPi;
        v->isoLines[i].x = 0.5;
        v->isoLines[i].y = y;
    };
    // The distance of the origin (y 0.5) from a line at angle pi: -(cos pi (0.5 - y)) x 100.
    put(0, 0.5 - 0.059);
    put(1, 0.5 - 0.055);
    put(2, 0.5 + 0.03);
    int upper = -1, lower = -1;
    ASSERT_TRUE(views.FindOuterIsoLines(0, Z_AXE, upper, lower));
    // Of the lines at 5.9 and 5.5 pixels on one side, the nearer (1) is returned with the one on
    // the other side at -3 (2).
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 2);
    // All on one side: the mean splits them.
    put(2, 0.5 - 0.02);
    ASSERT_TRUE(views.FindOuterIsoLines(0, Z_AXE, upper, lower));
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, 2);

    int a = -1, b = -1;
    // Between two isolines: one on each side.
    ASSERT_TRUE(views.FindBracketingIsoLines(0, {0.5, 0.46}, Z_AXE, a, b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Beyond all of them: the nearest two.
    ASSERT_TRUE(views.FindBracketingIsoLines(0, {0.5, 0.9}, Z_AXE, a, b));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // Across another axis there are none.
    EXPECT_FALSE(views.FindBracketingIsoLines(0, {0.5, 0.5}, X_AXE, a, b));
}

// Each case first checks that the point projects, then spoils one input and expects projection to
// fail.
TEST_F(ViewGeometryTest, PointsThatCannotBeProjectedAreSkipped) {
    struct Case {
        const char* what;
        std::function<void(CViews&)> spoil;
        int slot;
    } cases[] = {
        {"no dimension view", [](CViews& v) { v.dim.slot = -1; }, 0},
        {"dimension of zero length", [](CViews& v) { v.dim.x2 = v.dim.x1; }, 1},
        {"the side view's isolines on one line",
         [](CViews& v) {
             for (IsoLine& l : v[1].isoLines)
                 if (l.InUse() && l.axis == Z_AXE) l.x = 0.4;
         },
         1},
        {"the top view's isolines on one line",
         [](CViews& v) {
             for (IsoLine& l : v[0].isoLines)
                 if (l.InUse() && l.axis == Z_AXE) l.y = 0.3;
         },
         1},
        {"a further view without isopoints",
         [](CViews& v) {
             ViewRecord* f = v.AddView(VIEW_FURTHER_TOP);
             f->rect = {0, 0, 50, 50};
         },
         3},
    };
    for (const Case& c : cases) {
        CViews views(*m_, &flags_);
        SyntheticViews synth;
        synth.Build(views, true);
        DPoint p;
        // Slot 3 exists only once the spoiler adds the further view, so the working check uses
        // slot 0.
        ASSERT_TRUE(views.ProjectPoint(c.slot == 3 ? 0 : c.slot, {0.1f, 0.05f, 0.2f}, p)) << c.what;
        c.spoil(views);
        EXPECT_FALSE(views.ProjectPoint(c.slot, {0.1f, 0.05f, 0.2f}, p)) << c.what;
    }
    CViews views(*m_, &flags_);
    SyntheticViews synth;
    synth.Build(views, true);
    DPoint p;
    // Points with an infinite or NaN coordinate are not projected.
    EXPECT_FALSE(views.ProjectPoint(0, {std::numeric_limits<float>::infinity(), 0, 0}, p));
    EXPECT_FALSE(views.ProjectPoint(2, {std::nanf(""), 0, 0}, p));
}

TEST_F(ViewGeometryTest, IsopointMapIsAffine) {
    CViews views(*m_, &flags_);
    SyntheticViews synth;
    synth.Build(views, true);
    ViewRecord* f = views.AddView(VIEW_FURTHER_TOP);
    f->rect = {0, 0, 200, 100};
    const int fs = views.SlotOf(f);
    // The further view shows the top view halved and shifted: region (x, y) -> (x / 2 + 10, y / 2 + 5).
    const DPoint spots[] = {{50, 50}, {300, 40}, {200, 180}, {100, 150}};
    for (int i = 0; i < 4; ++i) {
        IsoPoint& a = views[0].isoPoints[i];
        IsoPoint& b = f->isoPoints[i];
        // Each top view isopoint names its partner index in the further view's slot, and each
        // further isopoint names slot 0.
        a = {spots[i].x / 400, spots[i].y / 200, 0, 0, i, fs};
        b = {(spots[i].x / 2 + 10) / 200, (spots[i].y / 2 + 5) / 100, 0, 0, i, 0};
    }
    const Vector3 v{0.1f, 0, 0.2f};
    DPoint top, mapped;
    ASSERT_TRUE(views.ProjectPoint(0, v, top));
    ASSERT_TRUE(views.ProjectPoint(fs, v, mapped));
    EXPECT_NEAR(mapped.x, top.x / 2 + 10, 1e-6);
    EXPECT_NEAR(mapped.y, top.y / 2 + 5, 1e-6);
    // The further view measures through the map.
    EXPECT_NEAR(views.GetModelCoord(fs, views.PixelToFrac(fs, mapped), X_AXE), 0.1, 1e-5);
    // Three collinear isopoints give no map.
    f->isoPoints[3].partnerSlot = views[0].isoPoints[3].partnerSlot = -1;
    f->isoPoints[2] = {0.5, 0.5, 0, 0, 2, 0};
    views[0].isoPoints[2] = {0.5, 0.5, 0, 0, 2, fs};
    f->isoPoints[1] = {0.75, 0.75, 0, 0, 1, 0};
    views[0].isoPoints[1] = {0.75, 0.75, 0, 0, 1, fs};
    f->isoPoints[0] = {0.25, 0.25, 0, 0, 0, 0};
    views[0].isoPoints[0] = {0.25, 0.25, 0, 0, 0, fs};
    EXPECT_FALSE(views.ProjectPoint(fs, v, mapped));
}

TEST_F(ViewGeometryTest, ClientConversions) {
    const ViewRect r{0, 0, 400, 200};
    const ViewPort port{1.0, 0, 100};
    int cx, cy;
    // x is 0.5 x 400 = 200; y's 0.5 x 200 = 100 comes out as 200 through this port, and
    // ClientToFrac undoes both.
    CViews::FracToClient(r, port, {0.5, 0.5}, cx, cy);
    EXPECT_EQ(cx, 200);
    EXPECT_EQ(cy, 200);
    const DPoint f = CViews::ClientToFrac(r, port, 200, 200);
    EXPECT_DOUBLE_EQ(f.x, 0.5);
    EXPECT_DOUBLE_EQ(f.y, 0.5);
    // With scale 2 and offsets 3 and 4, 2 x 10.3 + 3 = 23.6 and 2 x 20.8 + 4 = 45.6 round to the
    // nearest pixel, 24 and 46.
    CViews::PixelToClient({2.0, 3, 4}, {10.3, 20.8}, cx, cy);
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(cy, 46);
}

} // namespace
