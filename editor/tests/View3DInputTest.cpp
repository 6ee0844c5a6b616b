// The 3D view's input on the null scene: the guide plane's axis for the view directions, the
// arrow and wheel steps, click definitions on point markers, and a point drag with its undo step.
#include <gtest/gtest.h>

#include <cmath>

#include "CommandFixture.h"
#include "editor/CommandIds.h"
#include "editor/EditorCommands.h"
#include "editor/View3D.h"
#include "editor/View3DCommandInput.h"

namespace {

long long fakeNow = 0;
long long FakeClock() {
    return fakeNow;
}

class View3DInputTest : public CommandFixture {
  public:
    void SetUp() override {
        CommandFixture::SetUp();
        fakeNow = 1000;
        input = std::make_unique<View3DCommandInput>(*app);
        input->clock = &FakeClock;
        view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1}); // from the side
    }
    void Build() {
        modelSnapshot.pointCount = -1;
        app->RefreshModel3D();
        view->RenderScene();
    }
    void Click(int point, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        int x = 0, y = 0;
        ASSERT_TRUE(PointToScreen(*view, point, x, y));
        input->MousePress(*view, x, y, Qt::LeftButton, mods);
        input->MouseRelease(*view, x, y, Qt::LeftButton);
    }
    std::unique_ptr<View3DCommandInput> input;
};

} // namespace

TEST(View3DGeometry, GuidePlaneAxisForTheSixViewDirections) {
    struct Case {
        const char* what;
        Basis basis;
        int axis;
    } cases[] = {
        {"side", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0},
        {"other side", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 0},
        {"top", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, 1},
        {"bottom", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, 1},
        {"front", {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}, 2},
        {"rear", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 2},
        {"a tie falls to the later vector", {{{0.7071f, 0.7071f, 0}, {-0.7071f, 0.7071f, 0}, {0, 0, 1}}}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DominantViewAxis(c.basis), c.axis) << c.what;
        const Vector3 n = DominantViewAxisVector(c.basis);
        EXPECT_FLOAT_EQ(n.x, -c.basis.axis[c.axis].x) << c.what;
    }
}

TEST(View3DGeometry, ArrowAndWheelSteps) {
    const Basis side{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Vector3 left = ArrowNudgeDelta(side, Qt::Key_Left), down = ArrowNudgeDelta(side, Qt::Key_Down);
    EXPECT_FLOAT_EQ(left.z, 0.001f);
    EXPECT_FLOAT_EQ(left.x + left.y, 0.0f);
    EXPECT_FLOAT_EQ(down.y, -0.001f);
    const Basis top{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    const Vector3 up = ArrowNudgeDelta(top, Qt::Key_Up);
    EXPECT_FLOAT_EQ(std::fabs(up.x) + std::fabs(up.y) + std::fabs(up.z), 0.001f);
    // Half-way between two axes nothing moves.
    const Basis tilted{{{1, 0, 0}, {0, 0.7071068f, 0.7071068f}, {0, -0.7071068f, 0.7071068f}}};
    const Vector3 none = ArrowNudgeDelta(tilted, Qt::Key_Up);
    EXPECT_EQ(none.x + none.y + none.z, 0.0f);
    EXPECT_NEAR(WheelDepthStep(120, 10), 0.05f, 1e-7f);
    EXPECT_NEAR(WheelDepthStep(120, 2), 0.05f, 1e-7f);
    EXPECT_NEAR(WheelDepthStep(120, 500), 0.001f, 1e-7f);
    EXPECT_NEAR(WheelDepthStep(-120, 3000), -0.001f, 1e-7f);
}

TEST_F(View3DInputTest, FaceOfFourClicksAndCancel) {
    // Away from the origin, where the coordinate axes lie in front of a marker.
    const int a = AddPoint(0, 0.1f, 0.1f), b = AddPoint(0, 0.1f, 0.4f), c = AddPoint(0, 0.4f, 0.4f),
              d = AddPoint(0, 0.4f, 0.1f);
    Build();
    pages.defining = ModelPage::Face;
    for (int p : {a, b, c, d})
        Click(p);
    ASSERT_EQ(pages.clicks.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pages.clicks[k], (std::pair<ModelPage, int>{ModelPage::Face, k}));
    EXPECT_EQ(app->EditMode, 0); // definition clicks start neither a drag nor a turn
    // A click beside every marker only beeps.
    input->MousePress(*view, 2, 2, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(pages.clicks.size(), 4u);
    // Esc mid-way ends and drops the face.
    ASSERT_TRUE(Run(ID_ESCAPE));
    EXPECT_EQ(pages.actions, std::vector<PageAction>{PageAction::DeleteFace});
}

TEST_F(View3DInputTest, CylinderAndControlSurfaceAxes) {
    const int a = AddPoint(0, 0.1f, 0.1f), b = AddPoint(0, 0.2f, 0.3f, 1280),
              c = AddPoint(0, -0.2f, 0.2f, 1280);
    Build();
    pages.defining = ModelPage::Cylinder;
    Click(a);
    Click(b);
    EXPECT_EQ(pages.clicks,
              (std::vector<std::pair<ModelPage, int>>{{ModelPage::Cylinder, a}, {ModelPage::Cylinder, b}}));
    pages.clicks.clear();
    pages.defining = ModelPage::Rudder;
    pages.rudderFunction = 1280;
    Click(a); // not a point of this control surface
    Click(b);
    Click(c);
    EXPECT_EQ(pages.clicks,
              (std::vector<std::pair<ModelPage, int>>{{ModelPage::Rudder, b}, {ModelPage::Rudder, c}}));
}

TEST_F(View3DInputTest, PointDragInTheGuidePlane) {
    const int p = AddPoint(0.05f, 0.1f, 0.1f);
    Build();
    int x = 0, y = 0;
    ASSERT_TRUE(PointToScreen(*view, p, x, y));
    // A click released within 250 ms selects without moving and records nothing.
    input->MousePress(*view, x, y, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(SelectedPoint(), p);
    EXPECT_EQ(app->EditMode, MODE_DRAG_POINT3D);
    fakeNow += 100;
    input->MouseMove(*view, x + 30, y, Qt::LeftButton, Qt::NoModifier);
    input->MouseRelease(*view, x + 30, y, Qt::LeftButton);
    EXPECT_FLOAT_EQ(model.points[p].z, 0.1f);
    EXPECT_FALSE(app->undo.CanUndo());
    EXPECT_EQ(app->modified, 1);
    // A real drag moves the point in the plane x = const (the side view's guide plane).
    input->MousePress(*view, x, y, Qt::LeftButton, Qt::NoModifier);
    fakeNow += 300;
    input->MouseMove(*view, x + 40, y - 20, Qt::LeftButton, Qt::NoModifier);
    input->MouseRelease(*view, x + 40, y - 20, Qt::LeftButton);
    EXPECT_FLOAT_EQ(model.points[p].x, 0.05f);
    EXPECT_GT(std::fabs(model.points[p].z - 0.1f) + std::fabs(model.points[p].y - 0.1f), 0.01f);
    EXPECT_TRUE(app->undo.CanUndo());
    EXPECT_EQ(app->undo.descriptions[0], "Punkt .0 verschieben");
    // With Shift only the axis that changed more moves.
    const float y0 = model.points[p].y, z0 = model.points[p].z;
    ASSERT_TRUE(PointToScreen(*view, p, x, y));
    input->MousePress(*view, x, y, Qt::LeftButton, Qt::NoModifier);
    fakeNow += 300;
    input->MouseMove(*view, x + 40, y - 8, Qt::LeftButton, Qt::ShiftModifier);
    input->MouseRelease(*view, x + 40, y - 8, Qt::LeftButton);
    EXPECT_FLOAT_EQ(model.points[p].y, y0);
    EXPECT_NE(model.points[p].z, z0);
}

TEST_F(View3DInputTest, ArrowKeysNudgeOrTurn) {
    const int p = AddPoint(0, 0, 0);
    Build();
    const Basis before = model.viewBasis;
    ASSERT_TRUE(input->Key(*view, Qt::Key_Left, Qt::NoModifier)); // no selection: the view turns
    EXPECT_NE(model.viewBasis.axis[0].x, before.axis[0].x);
    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    SetSelectedPoint(p);
    ASSERT_TRUE(input->Key(*view, Qt::Key_Left, Qt::NoModifier));
    ASSERT_TRUE(input->Key(*view, Qt::Key_Left, Qt::NoModifier));
    EXPECT_NEAR(model.points[p].z, 0.002f, 1e-6f);
    EXPECT_EQ(app->undo.current, 1); // merged into one step
}

TEST_F(View3DInputTest, GuidePlaneFollowsIsHeldAndLetsClicksThrough) {
    // From the side, r lies behind the plane through p (and off the coordinate axes).
    const int p = AddPoint(0.05f, 0.1f, 0.1f), q = AddPoint(0.05f, -0.2f, 0.3f),
              r = AddPoint(-0.1f, 0.25f, 0.2f);
    app->data.ViewFlags |= VF_GUIDE_PLANE;
    Build();
    EXPECT_EQ(view->GuidePlane(), nullptr) << "no point selected";
    auto centre = [&] {
        RmVertex v[4];
        view->GuidePlane()->GetVertices(0, 0, 4, v);
        return Vector3{-(v[0].position.x + v[2].position.x) / 2, (v[0].position.y + v[2].position.y) / 2,
                       (v[0].position.z + v[2].position.z) / 2};
    };
    // A click on a point goes through to its marker; the plane then stands at the point.
    Click(p);
    EXPECT_EQ(SelectedPoint(), p);
    ASSERT_NE(view->GuidePlane(), nullptr);
    EXPECT_NEAR(centre().x, 0.05f, 1e-6f);
    EXPECT_NEAR(centre().y, 0.1f, 1e-6f);
    // A point behind the plane is clicked through it.
    Click(r);
    EXPECT_EQ(SelectedPoint(), r);
    EXPECT_NEAR(centre().x, -0.1f, 1e-6f);
    Click(q);
    EXPECT_EQ(SelectedPoint(), q);
    EXPECT_NEAR(centre().z, 0.3f, 1e-6f);
    // F holds it: selecting p leaves it at q.
    ASSERT_TRUE(Run(ID_HOLD_GUIDE_PLANE));
    Click(p);
    EXPECT_NEAR(centre().z, 0.3f, 1e-6f);
    // F6 off and on again: the plane comes back free, at p.
    ASSERT_TRUE(Run(ID_VIEW_GUIDE_PLANE));
    EXPECT_EQ(view->GuidePlane(), nullptr);
    ASSERT_TRUE(Run(ID_VIEW_GUIDE_PLANE));
    view->RenderScene();
    ASSERT_NE(view->GuidePlane(), nullptr);
    EXPECT_EQ(app->data.ViewFlags & VF_PLANE_HELD, 0);
    EXPECT_NEAR(centre().z, 0.1f, 1e-6f);
    // A face definition hides it.
    pages.defining = ModelPage::Face;
    view->RenderScene();
    EXPECT_EQ(view->GuidePlane(), nullptr);
}

// A point moved while the rotor preview turns: the rotor frames come back to their axes before the
// move (the gear and the control surfaces go back to rest through their pages).
TEST_F(View3DInputTest, APointMoveStopsTheRunningPreviewsFirst) {
    const int c = AddPoint(0, 0.2f, 0), p = AddPoint(0.1f, 0, 0);
    ModelRotor& r = model.rotors[0];
    r.centre = c;
    r.type = 2;
    r.radius = r.radiusAsRead = 0.3f;
    r.inUse = 1;
    r.testSpeed = 60; // the rotor page's test slider turns it
    r.axes[0] = {1, 0, 0};
    r.axes[1] = {0, 1, 0};
    r.axes[2] = {0, 0, 1};
    Build();
    ASSERT_NE(r.frame, nullptr);
    platform::rm::Vec3 dir, up, restDir, restUp;
    OrientRotorFrames(model);
    r.frame->GetOrientation(sceneTarget.rootFrame, restDir, restUp);
    for (int k = 0; k < 5; ++k)
        AnimateRotors(model, 0.03f);
    r.frame->GetOrientation(sceneTarget.rootFrame, dir, up);
    ASSERT_GT(std::fabs(up.x - restUp.x) + std::fabs(up.y - restUp.y), 0.05f) << "the preview did not turn";

    view->SetViewBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    SetSelectedPoint(p);
    ASSERT_TRUE(input->Key(*view, Qt::Key_Left, Qt::NoModifier));
    EXPECT_NEAR(model.points[p].z, 0.001f, 1e-6f);
    EXPECT_EQ(pages.animationResets, 1);
    r.frame->GetOrientation(sceneTarget.rootFrame, dir, up);
    EXPECT_NEAR(up.x, restUp.x, 1e-4f);
    EXPECT_NEAR(up.y, restUp.y, 1e-4f);
    EXPECT_NEAR(up.z, restUp.z, 1e-4f);
    EXPECT_NEAR(dir.z, restDir.z, 1e-4f);
}
