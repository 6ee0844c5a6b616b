// A view window of the photogrammetry editor on Qt's offscreen platform: the fitting of a view into its
// window, its picture with the isolines, axes and points, and what the mouse does in it: points placed,
// moved and taken back with undo, the origin dragged, the tip over a point and the pages' click definitions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/ToolTip2.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "editor/tests/PhotoEditorFixture.h"
#include "modeldata/ModFile.h"
#include "modeldata/PointOps.h"

namespace {

TEST(PhotoWindowTest, ViewFitting) {
    struct Case {
        int cw, ch, rw, rh;
        int drawnW, drawnH, panX, panY;
        double zoom;
        QRect band2;
    } cases[] = {
        {400, 400, 400, 200, 400, 200, 0, 100, 1.0, QRect(0, 300, 400, 102)},
        {400, 200, 200, 200, 200, 200, 100, 0, 1.0, QRect(300, 0, 102, 200)},
        {300, 200, 300, 200, 300, 200, 0, 0, 1.0, QRect(300, 0, 2, 200)},
    };
    for (const Case& c : cases) {
        const ViewFit f = ComputeViewFit(c.cw, c.ch, c.rw, c.rh);
        EXPECT_EQ(f.drawnW, c.drawnW);
        EXPECT_EQ(f.drawnH, c.drawnH);
        EXPECT_EQ(f.panX, c.panX);
        EXPECT_EQ(f.panY, c.panY);
        EXPECT_DOUBLE_EQ(f.zoom, c.zoom);
        EXPECT_EQ(f.band2, c.band2);
    }
    EXPECT_NEAR(GetEdgeDistance(100, 100, 0, 50, 50), 50, 1e-9);
    EXPECT_NEAR(GetEdgeDistance(100, 100, kViewHalfPi, 50, 20), 20, 1e-6);
    EXPECT_TRUE(PointNearSegment({5, 2}, {0, 0}, {10, 0}));
    EXPECT_FALSE(PointNearSegment({5, 3}, {0, 0}, {10, 0}));
    EXPECT_FALSE(PointNearSegment({0, 1}, {0, 0}, {10, 0})); // the foot on an end does not count
}

TEST(PhotoWindowTest, ViewWindowDrawsItsIsolinesAxesAndPoints) {
    PhotoEditor e;
    e.Calibrated();
    // A model point on the top view's picture, selected so it shows with its long dotted arms.
    model.pointCount = 1;
    model.points[0] = {};
    model.points[0].x = 0.1f;
    model.points[0].z = 0.2f;
    model.points[0].pickIndex = 0;
    e.app->m_Views.selectedPoint = 0;
    e.app->m_Views[0].selectedIsoLine = -1;
    const QImage top = e.Render(0);
    const QRgb grey = qRgb(200, 200, 200), red = qRgb(255, 0, 0);
    // The isolines across Z run along rows 60 and 140, across X along columns 160 and 240.
    EXPECT_EQ(top.pixel(30, 60), grey);
    EXPECT_EQ(top.pixel(370, 140), grey);
    EXPECT_EQ(top.pixel(160, 20), grey);
    EXPECT_EQ(top.pixel(240, 20), grey);
    EXPECT_EQ(top.pixel(30, 61), qRgb(255, 255, 255)); // the picture beside them
    // The axes meet at the origin (200, 100) in red; x points left, z up.
    EXPECT_EQ(top.pixel(100, 100), red);
    EXPECT_EQ(top.pixel(200, 50), red);
    // The selected point projects to (180, 60): its square's corner and its dotted arm.
    EXPECT_EQ(top.pixel(178, 58), red);
    EXPECT_EQ(top.pixel(182, 62), red);
    // The side view derived its origin and shows the point at z 0.2 -> column 70, y 0 -> row 100.
    const QImage side = e.Render(1);
    EXPECT_EQ(e.app->m_Views[1].cal.axes[Y_AXE].state, 2);
    EXPECT_EQ(side.pixel(68, 98), red);
    // With isolines switched off they are not drawn.
    e.app->ViewFlags() &= ~VIEWS_ISOLINES;
    EXPECT_EQ(e.Render(0).pixel(30, 60), qRgb(255, 255, 255));
}

// The shipped example, calibrated, with the shipped helicopter's points: each view window shows
// its part of the bitmap with the axes, the isolines and the points on the drawing.
TEST(PhotoWindowTest, ShippedExampleShowsTheHelicopterInEveryView) {
    PhotoEditor e;
    const std::filesystem::path from = std::filesystem::path(TALVER_BUILT_DATA) / "Fotogrammetrie";
    for (const char* name : {"Hubschrauber.bmp", "Hubschrauber kalibriert.mop"})
        std::filesystem::copy_file(from / name, e.tmp.Path() / name);
    const std::string project = (e.tmp.Path() / "Hubschrauber kalibriert.mop").string();
    e.app->projectPath = project;
    ASSERT_TRUE(e.app->OpenProject(project));
    ASSERT_EQ(e.app->m_Views.CountDefined(), 3);
    auto heli = std::make_unique<ModelRecord>();
    ClearModel(*heli);
    ASSERT_EQ(ReadModFile(*heli, std::string(TALVER_BUILT_DATA) + "/HELI/TRAINER.MOD"), 0);
    model.pointCount = heli->pointCount;
    for (int i = 0; i < heli->pointCount; ++i) {
        model.points[i] = heli->points[i];
        model.points[i].pickIndex = 0;
    }
    const QRgb marker = qRgb(200, 200, 200);
    for (int s = 0; s < 3; ++s) {
        auto* w = dynamic_cast<CViewWnd*>(e.app->m_Views[s].window);
        ASSERT_NE(w, nullptr);
        QImage img(w->width(), w->height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        w->Render(img);
        if (const char* dump = std::getenv("PHOTO_DUMP"))
            img.save(QString("%1/example%2.png").arg(dump).arg(s));
        // Every point's marker stands where it projects, inside the picture.
        int drawn = 0;
        for (int i = 0; i < model.pointCount; ++i) {
            int x, y;
            const Vector3 v{model.points[i].x, model.points[i].y, model.points[i].z};
            if (!e.app->m_Views.ProjectToClient(s, w->Port(), v, x, y)) continue;
            ASSERT_TRUE(img.rect().contains(x + 2, y + 2)) << "point " << i << " view " << s;
            drawn += img.pixel(x + 2, y + 2) == marker || img.pixel(x - 2, y + 2) == marker;
        }
        EXPECT_GT(drawn, model.pointCount * 3 / 4) << "view " << s;
        // The axes are drawn in red through the derived or placed origin.
        const ViewRecord& v = e.app->m_Views[s];
        int axes = 0;
        for (const ViewAxis& a : v.cal.axes)
            if (a.state == 2 || a.state == 3) {
                ++axes;
                EXPECT_EQ(img.pixel((a.tipX + v.cal.clientX) / 2, (a.tipY + v.cal.clientY) / 2),
                          qRgb(255, 0, 0))
                    << "view " << s;
            }
        EXPECT_EQ(axes, 2) << "view " << s;
    }
}

// A point placed from two views: the top view gives x and z, the side view y; then moved and
// taken back with undo.
TEST(PhotoWindowTest, PointFromTwoViewsMovedAndUndone) {
    PhotoEditor e;
    e.Calibrated();
    e.app->undo.Reset();
    e.app->undo.PushId(61413);
    const int p = InsertPoint(*e.app, {0.05f, 0.02f, 0.05f});
    ASSERT_EQ(p, 0);
    model.points[0].pickIndex = 0;
    e.app->undo.PushId(61488);
    CViewWnd& top = *e.windows[0];
    CViewWnd& side = *e.windows[1];
    e.Render(0);
    e.Render(1);
    // Drag in the top view from (190, 90) to (180, 70): x 0.1, z 0.15.
    top.MouseMove({190, 90}, Qt::NoModifier);
    top.MouseDown({190, 90});
    ASSERT_EQ(e.app->EditMode, MODE_MOVE_POINT);
    Photo().startMs -= 1000;
    top.MouseMove({180, 70}, Qt::NoModifier);
    top.MouseUp({180, 70});
    EXPECT_NEAR(model.points[0].x, 0.1, 0.003);
    EXPECT_NEAR(model.points[0].z, 0.15, 0.003);
    EXPECT_EQ(model.points[0].y, 0.02f);
    // In the side view the point sits at (150 - 60, 100 - 8); drag it up 20 rows: y 0.07.
    e.Render(1);
    side.MouseDown({90, 92});
    ASSERT_EQ(e.app->EditMode, MODE_MOVE_POINT);
    Photo().startMs -= 1000;
    side.MouseMove({90, 72}, Qt::NoModifier);
    side.MouseUp({90, 72});
    EXPECT_NEAR(model.points[0].y, 0.07, 0.003);
    EXPECT_NEAR(model.points[0].z, 0.15, 0.003);
    EXPECT_NEAR(model.points[0].x, 0.1, 0.003); // the side view cannot measure x
    // Undo takes the move back.
    ASSERT_TRUE(e.app->undo.Undo());
    EXPECT_NEAR(model.points[0].y, 0.02, 1e-6);
    // The views survive the undo step's project read with their windows.
    EXPECT_EQ(e.app->m_Views[1].window, &side);
    EXPECT_EQ(e.app->m_Views.CountIsoLines(0), 4);
}

// A point dragged in a view window whose picture is shown below zoom 1 lands on the picture point
// under the mouse: at the window's first size and again right after a resize, before any paint.
TEST(PhotoWindowTest, APointDraggedBelowZoomOneLandsUnderTheMouse) {
    PhotoEditor e;
    e.Calibrated();
    const int p = InsertPoint(*e.app, {0.05f, 0.02f, 0.05f});
    model.points[p].pickIndex = 0;
    CViewWnd& top = *e.windows[0];
    top.show();
    // The top camera: 0.005 model units per pixel, origin at region (200, 100), x to the left, z up.
    auto region = [](const ModelPoint& m) { return QPointF(200 - m.x / 0.005, 100 - m.z / 0.005); };
    const struct {
        QSize size;
        QPointF to; // region pixels
    } steps[] = {{{200, 100}, {180, 30}}, {{300, 200}, {220, 170}}}; // away from the isolines
    for (const auto& step : steps) {
        SCOPED_TRACE(step.size.width());
        top.resize(step.size);
        QApplication::processEvents();
        const ViewPort port = top.Port();
        ASSERT_LT(port.zoom, 1.0);
        auto client = [&](QPointF r) {
            return QPoint(static_cast<int>(std::lround(r.x() * port.zoom + port.panX)),
                          static_cast<int>(std::lround(r.y() * port.zoom + port.panY)));
        };
        const QPoint from = client(region(model.points[p])), to = client(step.to);
        top.MouseMove(from, Qt::NoModifier);
        top.MouseDown(from);
        ASSERT_EQ(e.app->EditMode, MODE_MOVE_POINT) << "the press missed the point";
        Photo().startMs -= 1000;
        top.MouseMove(to, Qt::NoModifier);
        top.MouseUp(to);
        // Within a client pixel of the picture point.
        const double slack = 0.005 / port.zoom + 0.001;
        EXPECT_NEAR(model.points[p].x, (200 - step.to.x()) * 0.005, slack);
        EXPECT_NEAR(model.points[p].z, (100 - step.to.y()) * 0.005, slack);
        EXPECT_EQ(model.points[p].y, 0.02f) << "the top view cannot measure y";
    }
}

// A point inserted from the point page follows the mouse in a view window; the release keeps it.
TEST(PhotoWindowTest, InsertedPointIsPlacedInAView) {
    PhotoEditor e;
    e.Calibrated();
    e.app->undo.Reset();
    e.app->undo.PushId(61413);
    ASSERT_EQ(InsertPoint(*e.app, {0, 0.02f, 0}), 0);
    e.app->EditMode = MODE_INSERT_POINT;
    e.app->EditPhase = 2;
    e.app->m_nEditPoint = 0;
    e.Render(0);
    CViewWnd& top = *e.windows[0];
    top.MouseMove({180, 70}, Qt::NoModifier);
    EXPECT_NEAR(model.points[0].x, 0.1, 1e-4);
    EXPECT_NEAR(model.points[0].z, 0.15, 1e-4);
    EXPECT_EQ(model.points[0].y, 0.02f);
    top.MouseUp({180, 70});
    EXPECT_EQ(e.app->EditMode, MODE_NONE);
    EXPECT_NE(e.app->undo.UndoMenuText().find("Punkt einfügen"), std::string::npos);
}

// Resting over a model point shows its tip with the bitmap pixel under the mouse; moving hides it.
TEST(PhotoWindowTest, HoverTipOverAPoint) {
    PhotoEditor e;
    e.Calibrated();
    model.pointCount = 1;
    model.points[0] = {};
    model.points[0].x = 0.05f;
    model.points[0].z = 0.1f;
    model.points[0].pickIndex = 0;
    CViewWnd& top = *e.windows[0];
    e.Render(0);
    top.MouseMove({191, 81}, Qt::NoModifier);
    EXPECT_EQ(e.app->EditMode, MODE_MOVE_POINT);
    EXPECT_EQ(top.Tip().Text(), ".0 = (50, 0, 100)\nviews.bmp (x= 191, y= 81)");
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 1000;
    e.app->ViewFlags() &= ~0x100;
    top.TimerTick(later);
    EXPECT_FALSE(top.Tip().Shown()); // hover information off
    e.app->ViewFlags() |= 0x100;
    top.TimerTick(later);
    EXPECT_TRUE(top.Tip().Shown());
    EXPECT_EQ(top.Tip().Position(), QPoint(181, 106));
    // Off the point the text goes; the move hides the tip and the next tick does not bring it back.
    top.MouseMove({330, 30}, Qt::NoModifier);
    EXPECT_FALSE(top.Tip().Shown());
    EXPECT_EQ(top.Tip().Text(), "");
    top.TimerTick(later);
    EXPECT_FALSE(top.Tip().Shown());
    // In the side view (bitmap rows from 200) the same point sits at (110, 100).
    e.Render(1);
    e.windows[1]->MouseMove({110, 100}, Qt::NoModifier);
    EXPECT_EQ(e.windows[1]->Tip().Text(), ".0 = (50, 0, 100)\nviews.bmp (x= 110, y= 300)");
}

// The calibrated views with one point (or none) and a fresh undo history.
void CalibratedWithAPoint(PhotoEditor& e, bool withPoint) {
    e.Calibrated();
    model.pointCount = withPoint ? 1 : 0;
    model.points[0] = {};
    model.points[0].x = 0.1f;
    model.points[0].z = 0.2f;
    model.points[0].pickIndex = 0;
    e.app->undo.Reset();
    e.app->undo.PushId(61413);
}

// Dragging the origin of a calibrated view moves the 3D axes and every view draws its axes from
// them; the release moves the model there. Without points only the view's own origin moves.
TEST(PhotoWindowTest, OriginDrag) {
    for (bool withPoint : {true, false}) {
        SCOPED_TRACE(withPoint);
        PhotoEditor e;
        CalibratedWithAPoint(e, withPoint);
        for (int s = 0; s < 3; ++s)
            e.Render(s);
        CViewWnd& top = *e.windows[0];
        const ViewRecord& side = e.app->m_Views[1];
        ASSERT_EQ(side.cal.axes[Y_AXE].tipX, 150);
        top.MouseMove({150, 100}, Qt::NoModifier); // on the X axis, away from its tip
        EXPECT_EQ(e.app->EditMode, MODE_MOVE_ORIGIN);
        top.MouseDown({150, 100});
        ASSERT_EQ(e.app->EditPhase, 2);
        top.MouseMove({130, 90}, Qt::NoModifier); // the origin follows to (180, 90)
        e.Render(1);
        e.Render(0);
        if (withPoint) {
            // x 0.1 and z 0.05 from the top view; the stored origins stay while dragging.
            EXPECT_NEAR(Photo().axesPos.x, 0.1, 1e-4);
            EXPECT_NEAR(Photo().axesPos.z, 0.05, 1e-4);
            EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originX, 0.5);
            EXPECT_EQ(side.cal.axes[Y_AXE].tipX, 130); // z 0.05 is 20 columns left in the side view
        } else {
            EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originX, 0.45);
            EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originY, 0.45);
            EXPECT_EQ(side.cal.axes[Y_AXE].tipX, 150);
        }
        top.MouseUp({130, 90});
        EXPECT_EQ(e.app->EditMode, MODE_NONE);
        EXPECT_EQ(Photo().axesPos.x, 0);
        EXPECT_EQ(Photo().axesPos.z, 0);
        EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originX, 0.45);
        if (withPoint) {
            EXPECT_NEAR(model.points[0].x, 0, 1e-6);
            EXPECT_NEAR(model.points[0].z, 0.15, 1e-6);
            EXPECT_NEAR(side.cal.originX, 130.0 / 300, 1e-9);
            // The point stays where it was drawn in every view.
            int x, y;
            ASSERT_TRUE(e.app->m_Views.ProjectToClient(0, top.Port(), {0, 0, 0.15f}, x, y));
            EXPECT_EQ(QPoint(x, y), QPoint(180, 60));
        } else {
            EXPECT_DOUBLE_EQ(side.cal.originX, 0.5);
        }
        EXPECT_NE(e.app->undo.UndoMenuText().find("Koordinatenursprung verschieben"), std::string::npos);
    }
}

// A click on an axis line (to bring the window forward) does not move the origin and leaves no
// undo step behind.
TEST(PhotoWindowTest, AClickOnTheAxesOnlyFocuses) {
    for (bool withPoint : {true, false}) {
        SCOPED_TRACE(withPoint);
        PhotoEditor e;
        CalibratedWithAPoint(e, withPoint);
        e.app->modified = 0;
        for (int s = 0; s < 3; ++s)
            e.Render(s);
        CViewWnd& top = *e.windows[0];
        const double originX = e.app->m_Views[0].cal.originX, originY = e.app->m_Views[0].cal.originY;
        const std::string undo = e.app->undo.UndoMenuText();
        const QPoint at(150, 100); // on the X axis, away from its tip
        top.MouseMove(at, Qt::NoModifier);
        ASSERT_EQ(e.app->EditMode, MODE_MOVE_ORIGIN);
        top.MouseDown(at);
        top.MouseUp(at);
        EXPECT_EQ(e.app->EditMode, MODE_NONE);
        EXPECT_EQ(e.app->undo.UndoMenuText(), undo);
        EXPECT_EQ(e.app->modified, 0);
        EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originX, originX);
        EXPECT_DOUBLE_EQ(e.app->m_Views[0].cal.originY, originY);
        EXPECT_FLOAT_EQ(model.points[0].x, 0.1f);
        EXPECT_FLOAT_EQ(model.points[0].z, 0.2f);
    }
}

// The command set reaches the views through its hooks: the guide plane's corners come from a
// view that can measure them, else the 3D view places its own plane.
TEST(PhotoWindowTest, CommandHooksServeTheViews) {
    PhotoEditor e;
    e.Calibrated();
    const Vector3 anchor{0.3f, 0.4f, 0.5f};
    Vector3 out{};
    ASSERT_TRUE(Views().RegionCorner(VIEW_TOP, 0.5f, 0.5f, anchor, out));
    EXPECT_NEAR(out.x, 0, 1e-4);
    EXPECT_NEAR(out.z, 0, 1e-4);
    EXPECT_EQ(out.y, 0.4f);
    EXPECT_FALSE(Views().RegionCorner(VIEW_BOTTOM, 0, 0, anchor, out)); // no such view
    EXPECT_EQ(Views().ViewCodeByName("Seitenansicht links"), VIEW_LEFT);
    Views().SetColourOf(VIEW_FRONT, 5);
    EXPECT_EQ(Views().ColourOf(VIEW_FRONT), 5);
    EXPECT_EQ(Views().ColourOf(VIEW_BACK), -1);
    e.app->m_Views.SelectIsoLine(0, 0);
    ASSERT_TRUE(Views().HasSelectedIsoline());
    Views().DeleteSelectedIsoline();
    EXPECT_EQ(e.app->m_Views.CountIsoLines(0), 3);
}

struct FakePages : PageCommands {
    ModelPage defining = ModelPage::None;
    int function = 0;
    std::vector<std::pair<ModelPage, int>> added;
    bool Defining(ModelPage page) override { return page == defining; }
    void AddDefinitionPoint(ModelPage page, int point) override { added.push_back({page, point}); }
    int DefinitionFunction() override { return function; }
};

// The pages' click definitions take the clicked point; while the face or control-surface page
// collects, marks do not react, and the control-surface page only sees points of its kind.
TEST(PhotoWindowTest, ClickDefinitionsPickPoints) {
    PhotoEditor e;
    e.Calibrated();
    FakePages pages;
    SetPageCommands(&pages);
    model.pointCount = 2;
    model.points[0] = {};
    model.points[0].x = 0.05f;
    model.points[0].z = 0.1f; // top view (190, 80)
    model.points[1] = {};
    model.points[1].x = -0.1f;
    model.points[1].z = -0.1f; // top view (220, 120)
    model.points[1].SpecialFunction = 5;
    CViewWnd& top = *e.windows[0];
    e.Render(0);
    pages.defining = ModelPage::Face;
    top.MouseDown({190, 80});
    top.MouseDown({30, 60}); // on an isoline
    EXPECT_EQ(e.app->EditMode, MODE_NONE);
    EXPECT_EQ(e.app->m_Views[0].selectedIsoLine, -1);
    pages.defining = ModelPage::Cylinder;
    top.MouseDown({220, 120});
    pages.defining = ModelPage::Rudder;
    pages.function = 5;
    EXPECT_EQ(top.HitPoint({190, 80}), -1);
    top.MouseDown({220, 120});
    const std::vector<std::pair<ModelPage, int>> expected = {
        {ModelPage::Face, 0}, {ModelPage::Cylinder, 1}, {ModelPage::Rudder, 1}};
    EXPECT_EQ(pages.added, expected);
    SetPageCommands(nullptr);
}

} // namespace
