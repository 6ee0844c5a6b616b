// The photogrammetry windows on Qt's offscreen platform: the fitting of a view into its window,
// a view window's picture with its isolines, the rubber band of the multi-view bitmap window, and
// a point placed from two views, moved and taken back with undo.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComplex>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/EditorResources.h"
#include "editor/MainFrame.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/Scene3D.h"
#include "editor/TextureWnd.h"
#include "editor/ToolTip2.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "modeldata/ModFile.h"
#include "modeldata/PointOps.h"
#include "modeldata/ProjectFile.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/image/Image.h"
#include "platform/image/tests/OneBitBmp.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"

namespace {

void WriteBmp(const std::string& name, int w, int h) {
    platform::Image img;
    img.width = w;
    img.height = h;
    img.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    ASSERT_TRUE(platform::SaveImageFile(name, img, platform::ImageFileType::Bmp, 24));
}

using testing_support::WriteOneBitBmp;

// An editor without main frame: the windows stand alone.
struct Editor {
    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    std::unique_ptr<CEditorApp> app;
    std::vector<std::unique_ptr<CViewWnd>> windows;
    Editor() {
        platform::SetAppMessages(&messages);
        platform::AppProfile().SetPath(".\\TOQ.INI");
        app = std::make_unique<CEditorApp>();
        ClearModel(model);
        app->m_Views.Clear();
        app->ViewFlags() = 287;
        InstallPhotoHooks(*app);
        PhotoModelTypeQuestion() = [] { return 1; };
    }
    ~Editor() {
        for (auto& w : windows)
            w->Record().window = nullptr;
        windows.clear();
        if (Photo().textureWnd) delete Photo().textureWnd;
        Photo() = PhotoState{};
        app->m_Views.hooks = {};
        SetViewsHooks(nullptr);
        ReleaseModel3D(model);
        app.reset();
        PhotoModelTypeQuestion() = nullptr;
        platform::SetAppMessages(nullptr);
    }
    // Top, left side and front views on a 700 x 400 bitmap with the true cameras of the model
    // tests: top 0.005, side 0.0025, front 0.004 model units per pixel.
    void Calibrated() {
        WriteBmp("views.bmp", 700, 400);
        ASSERT_TRUE(OpenMultiViewBitmapFile(*app, (tmp.Path() / "views.bmp").string()));
        struct Cam {
            int code;
            ViewRect rect;
            double ox, oy;
        } cams[] = {{VIEW_TOP, {0, 0, 400, 200}, 200, 100},
                    {VIEW_LEFT, {0, 200, 300, 400}, 150, 100},
                    {VIEW_FRONT, {300, 200, 700, 400}, 200, 120}};
        for (const Cam& c : cams) {
            ViewRecord* v = app->m_Views.AddView(c.code);
            v->rect = c.rect;
            v->cal.originX = c.ox / c.rect.Width();
            v->cal.originY = c.oy / c.rect.Height();
            const int s = app->m_Views.SlotOf(v);
            windows.push_back(std::make_unique<CViewWnd>(*app, s));
            windows.back()->resize(c.rect.Width(), c.rect.Height());
        }
        app->m_Views.dim = {0.25, 0.9, 0.75, 0.9, 0, 0, 0, 0, 0};
        // Isolines where the cameras put the planes z = +-0.2, x = +-0.2 and y = +-0.1.
        struct Line {
            int axis;
            double topFrac, otherFrac;
        };
        auto insert = [&](int axis, double a, double b, bool firstX, bool secondX) {
            int first = -1;
            ASSERT_EQ(app->m_Views.InsertIsoLinePair(axis, &first), InsertResult::Inserted);
            IsoLine& l = app->m_Views[first].isoLines[app->m_Views[first].selectedIsoLine];
            (firstX ? l.x : l.y) = a;
            IsoLine& o = app->m_Views[l.partnerSlot].isoLines[l.partnerIndex];
            (secondX ? o.x : o.y) = b;
        };
        // z: top rows 100 -+ 40, side columns 150 -+ 80 (z points left there); x: top columns 200 -+ 40,
        // front columns 200 +- 50; y: side rows 100 -+ 40, front rows 120 -+ 25.
        insert(Z_AXE, 60.0 / 200, 70.0 / 300, false, true);
        insert(Z_AXE, 140.0 / 200, 230.0 / 300, false, true);
        insert(X_AXE, 160.0 / 400, 250.0 / 400, true, true);
        insert(X_AXE, 240.0 / 400, 150.0 / 400, true, true);
        insert(Y_AXE, 60.0 / 200, 95.0 / 200, false, false);
        insert(Y_AXE, 140.0 / 200, 145.0 / 200, false, false);
    }
    QImage Render(int slot) {
        CViewWnd& w = *windows[slot];
        QImage img(w.width(), w.height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        w.Render(img);
        if (const char* dump = std::getenv("PHOTO_DUMP"))
            img.save(QString("%1/view%2.png").arg(dump).arg(slot));
        return img;
    }
};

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
    Editor e;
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

TEST(PhotoWindowTest, RubberBandDefinesAView) {
    Editor e;
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    CTextureWnd* tw = Photo().textureWnd;
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(model.modelType, 1);
    EXPECT_EQ(tw->Title(), "Mehrseitenansicht - " + (e.tmp.Path() / "wide.bmp").string() + " (1024x512)");
    EXPECT_TRUE(CanDefineView(*e.app, ID_DEFINE_TOP));
    EXPECT_FALSE(CanDefineView(*e.app, ID_DEFINE_FRONT)); // no side or top view yet
    OnDefineView(*e.app, VIEW_TOP);
    ASSERT_EQ(e.app->EditMode, MODE_DEFINE_VIEW);
    auto press = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent ev(type, p, tw->mapToGlobal(p), b, bs, Qt::NoModifier);
        QApplication::sendEvent(tw, &ev);
    };
    press(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseMove, {200, 300}, Qt::NoButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {200, 300}, Qt::LeftButton, Qt::NoButton);
    const ViewRecord* top = e.app->m_Views.FindView(VIEW_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rect.left, 200);
    EXPECT_EQ(top->rect.top, 100);
    EXPECT_EQ(top->rect.right, 400);
    EXPECT_EQ(top->rect.bottom, 300);
    ASSERT_NE(top->window, nullptr); // the window opened at once
    EXPECT_EQ(e.app->EditMode, MODE_NONE);
    EXPECT_FALSE(CanDefineView(*e.app, ID_DEFINE_BOTTOM));
    // A rubber band of 8 x 8 bitmap pixels is discarded; releasing outside clamps to pixel 511.
    OnDefineView(*e.app, VIEW_LEFT);
    press(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {14, 18}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(e.app->m_Views.FindView(VIEW_LEFT), nullptr);
    OnDefineView(*e.app, VIEW_LEFT);
    press(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    press(QEvent::MouseButtonRelease, {900, 700}, Qt::LeftButton, Qt::NoButton);
    const ViewRecord* left = e.app->m_Views.FindView(VIEW_LEFT);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->rect.right, 1022);
    EXPECT_EQ(left->rect.bottom, 511);
    // The rendered outline of the top view in red dots at client (100, 100)..(200, 300).
    QImage frame(512, 512, QImage::Format_RGB32);
    tw->Render(frame);
    int red = 0;
    for (int y = 110; y < 290; ++y)
        red += frame.pixel(100, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, 40);
    // Views without windows cannot be found by delete-all; they go as well.
    for (ViewRecord& v : e.app->m_Views.All())
        if (v.window) {
            delete dynamic_cast<CViewWnd*>(v.window);
        }
    e.app->m_Views.DeleteAllViews();
    EXPECT_EQ(e.app->m_Views.CountDefined(), 0);
}

TEST(PhotoWindowTest, BitmapThatCannotBeLoadedKeepsTheViews) {
    Editor e;
    WriteBmp("views.bmp", 700, 400);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "views.bmp").string()));
    ViewRecord* top = e.app->m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    CViewWnd w(*e.app, 0);
    e.tmp.Write("views.bmp", "not a bitmap");
    EXPECT_FALSE(Photo().textureWnd->ReloadBitmap(false));
    EXPECT_FALSE(e.messages.Calls().empty());
    EXPECT_EQ(Photo().bitmap.width(), 700);
    EXPECT_EQ(top->rect.right, 400);
    // A new size rescales the windowed views: right and bottom with the 0.5001 bias.
    WriteBmp("views.bmp", 1050, 200);
    EXPECT_TRUE(Photo().textureWnd->ReloadBitmap(false));
    EXPECT_EQ(top->rect.right, 600);
    EXPECT_EQ(top->rect.bottom, 100);
    top->window = nullptr;
}

TEST(PhotoWindowTest, BitmapWatchWaitsForAStableTime) {
    BitmapFileWatch watch;
    EXPECT_FALSE(watch.Changed(100, 100, 0));
    EXPECT_FALSE(watch.Changed(100, 105, 1000)); // just changed
    EXPECT_FALSE(watch.Changed(100, 106, 1400)); // still being written
    EXPECT_FALSE(watch.Changed(100, 106, 1800));
    EXPECT_TRUE(watch.Changed(100, 106, 1900));
}

// An image editor that saves by writing a new file leaves the bitmap missing for a moment: the
// watch waits for it instead of reloading nothing, and reloads whatever comes back.
TEST(PhotoWindowTest, BitmapWatchReloadsAFileThatCameBack) {
    struct Tick {
        std::int64_t known, now;
        std::uint32_t ms;
        bool reload;
    };
    const std::vector<std::vector<Tick>> series = {
        // Gone for a second, back with the same time stamp (seconds only).
        {{100, 100, 0, false}, {100, 0, 500, false}, {100, 0, 1000, false}, {100, 0, 1500, false},
         {100, 100, 2000, false}, {100, 100, 2500, true}, {100, 100, 3000, false}},
        // Back with a new time.
        {{100, 0, 0, false}, {100, 0, 600, false}, {100, 107, 1200, false}, {100, 107, 1700, true}},
        // Missing when it was last loaded, there again later.
        {{0, 0, 0, false}, {0, 0, 600, false}, {0, 200, 1200, false}, {0, 200, 1700, true}},
    };
    for (std::size_t i = 0; i < series.size(); ++i) {
        BitmapFileWatch watch;
        for (const Tick& t : series[i])
            EXPECT_EQ(watch.Changed(t.known, t.now, t.ms), t.reload) << "series " << i << " at " << t.ms;
    }
}

TEST(PhotoWindowTest, BitmapSavedAsANewFileIsReloaded) {
    Editor e;
    WriteBmp("views.bmp", 700, 400);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "views.bmp").string()));
    CTextureWnd& w = *Photo().textureWnd;
    const std::size_t said = e.messages.Calls().size();
    std::filesystem::remove(e.tmp.Path() / "views.bmp");
    for (std::uint32_t ms = 1000; ms <= 3000; ms += 500)
        w.CheckFile(ms);
    EXPECT_EQ(e.messages.Calls().size(), said) << "a missing file was reloaded";
    WriteBmp("views.bmp", 1050, 200);
    for (std::uint32_t ms = 3500; ms <= 5000; ms += 500)
        w.CheckFile(ms);
    EXPECT_EQ(Photo().bitmap.width(), 1050) << "the new file was not reloaded";
    EXPECT_EQ(e.messages.Calls().size(), said);
}

// A point placed from two views: the top view gives x and z, the side view y; then moved and
// taken back with undo.
TEST(PhotoWindowTest, PointFromTwoViewsMovedAndUndone) {
    Editor e;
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
    Editor e;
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

} // namespace

namespace {

// The command set reaches the views through its hooks: the guide plane's corners come from a
// view that can measure them, else the 3D view places its own plane.
TEST(PhotoWindowTest, CommandHooksServeTheViews) {
    Editor e;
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

} // namespace

namespace {

// Resting over a model point shows its tip with the bitmap pixel under the mouse; moving hides it.
TEST(PhotoWindowTest, HoverTipOverAPoint) {
    Editor e;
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
void CalibratedWithAPoint(Editor& e, bool withPoint) {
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
        Editor e;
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

} // namespace

namespace {

QMdiSubWindow* SubOf(CEditorApp& app, int slot) {
    auto* w = dynamic_cast<CViewWnd*>(app.m_Views[slot].window);
    return w ? w->SubWindow() : nullptr;
}

// A project keeps where the bitmap window and the view windows stood, their state and which lay
// on top; reading it puts them back.
TEST(PhotoWindowTest, ProjectKeepsWindowPlaces) {
    Editor e;
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->resize(1200, 900);
    frame->show();
    WriteBmp("views.bmp", 700, 400);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "views.bmp").string()));
    const struct {
        int code;
        ViewRect rect;
    } defs[] = {
        {VIEW_TOP, {0, 0, 400, 200}}, {VIEW_LEFT, {0, 200, 300, 400}}, {VIEW_FRONT, {300, 200, 700, 400}}};
    for (const auto& d : defs) {
        ViewRecord* v = e.app->m_Views.AddView(d.code);
        v->rect = d.rect;
        CreateViewWindow(*e.app, e.app->m_Views.SlotOf(v));
    }
    Photo().textureWnd->SubWindow()->move(20, 10);
    SubOf(*e.app, 0)->setGeometry(300, 20, 420, 250);
    SubOf(*e.app, 1)->showMinimized();
    SubOf(*e.app, 2)->move(90, 80);
    SubOf(*e.app, 0)->raise(); // the top view lies on top
    const QRect bitmapRect = Photo().textureWnd->SubWindow()->geometry();
    const QSize frontSize = SubOf(*e.app, 2)->size();

    const std::string path = (e.tmp.Path() / "p.mop").string();
    ASSERT_TRUE(e.app->SaveProject(path));
    const ProjectWindows saved = e.app->data.windows;
    EXPECT_TRUE(saved.bitmapWindow.exists);
    EXPECT_EQ(saved.views[0].stacking, 0);
    EXPECT_EQ(saved.views[0].placement.left, 300);
    EXPECT_EQ(saved.views[0].placement.bottom, 270);
    EXPECT_EQ(saved.views[1].placement.showCmd, 2);
    EXPECT_FALSE(saved.views[3].exists);

    // Closed and opened again: new windows in the stored places.
    e.app->modified = 0;
    ASSERT_TRUE(e.app->CloseProject());
    QApplication::processEvents();
    EXPECT_EQ(Photo().textureWnd, nullptr);
    ASSERT_TRUE(e.app->OpenProject(path));
    QApplication::processEvents();
    ASSERT_NE(Photo().textureWnd, nullptr);
    EXPECT_EQ(Photo().textureWnd->SubWindow()->geometry(), bitmapRect);
    ASSERT_NE(SubOf(*e.app, 0), nullptr);
    EXPECT_EQ(SubOf(*e.app, 0)->geometry(), QRect(300, 20, 420, 250));
    EXPECT_TRUE(SubOf(*e.app, 1)->isMinimized());
    EXPECT_EQ(SubOf(*e.app, 2)->geometry(), QRect(QPoint(90, 80), frontSize));
    const QList<QMdiSubWindow*> order = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(order.back(), SubOf(*e.app, 0));
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), SubOf(*e.app, 0));
    // Saved again, the minimised side view keeps its normal rectangle.
    ASSERT_TRUE(e.app->SaveProject(path));
    EXPECT_EQ(e.app->data.windows.views[1].placement.showCmd, 2);
    EXPECT_EQ(e.app->data.windows.views[1].placement.left, saved.views[1].placement.left);
}

// A view larger than the main window's area: its window opens within the area, at the area's size,
// and shows the whole view scaled down. A press where the dimension's end shows takes that end and its
// drag places the end at the picture point under the mouse; so again right after a maximise, before
// any paint. A stored placement larger than the area is fitted the same way.
TEST(PhotoWindowTest, ALargeViewFitsItsWindowAndActsAtPicturePoints) {
    Editor e;
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->resize(1200, 900);
    frame->show();
    WriteOneBitBmp((e.tmp.Path() / "big.bmp").string(), 3600, 1800);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "big.bmp").string()));
    ViewRecord* v = e.app->m_Views.AddView(VIEW_TOP);
    v->rect = {100, 100, 2600, 1700};
    const int slot = e.app->m_Views.SlotOf(v);
    e.app->m_Views.dim.slot = slot;
    e.app->m_Views.dim.x1 = 0.9;
    e.app->m_Views.dim.y1 = 0.95;
    CViewWnd* w = CreateViewWindow(*e.app, slot);
    QApplication::processEvents();
    QMdiSubWindow* sub = w->SubWindow();
    QMdiArea* area = frame->MdiArea();
    const QRect room(QPoint(0, 0), area->viewport()->size());
    ASSERT_LT(room.width(), 2500);
    EXPECT_TRUE(room.contains(sub->geometry())) << "the window reaches out of the area";
    EXPECT_TRUE(sub->width() == room.width() || sub->height() == room.height())
        << "the window does not open at the area's size";
    EXPECT_EQ(sub->widget(), w) << "the picture is not the window's client";
    // The picture fits the window: zoom from the window's size, the aspect ratio kept.
    EXPECT_NEAR(w->Port().zoom, std::min(w->width() / 2500.0, w->height() / 1600.0), 1e-9);
    EXPECT_LT(w->Port().zoom, 1.0);

    // The mouse as the main window gets it, handed to the widget under it.
    auto send = [&](QEvent::Type type, QPoint inWindow, Qt::MouseButtons buttons) {
        const QPoint at = w->mapTo(frame, inWindow);
        QWidget* under = frame->childAt(at);
        ASSERT_EQ(under, w) << "the view window is not under the mouse";
        const QPointF local = under->mapFrom(frame, at);
        QMouseEvent event(type, local, frame->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(under, &event);
    };
    // Where a picture point shows, in the window, and where it was dragged to (fractions of the view).
    auto shown = [&](double fx, double fy) {
        const ViewPort port = w->Port();
        return QPoint(port.panX + static_cast<int>(fx * 2500 * port.zoom + 0.5),
                      port.panY + static_cast<int>(fy * 1600 * port.zoom + 0.5));
    };
    auto dragEnd = [&](QPointF from, QPointF to) {
        w->repaint(); // the marks' client positions
        send(QEvent::MouseButtonPress, shown(from.x(), from.y()), Qt::LeftButton);
        EXPECT_EQ(e.app->EditMode, MODE_PLACE_DIMENSION) << "the press missed the dimension's end";
        send(QEvent::MouseMove, shown(to.x(), to.y()), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, shown(to.x(), to.y()), Qt::NoButton);
        const double slack = 1.5 / w->Port().zoom / 1600;
        EXPECT_NEAR(e.app->m_Views.dim.x1, to.x(), slack);
        EXPECT_NEAR(e.app->m_Views.dim.y1, to.y(), slack);
    };
    dragEnd({0.9, 0.95}, {0.8, 0.9});
    // The dimension's end is drawn where the picture has it.
    w->repaint();
    const QPoint end = shown(0.8, 0.9);
    const QImage picture = w->grab(QRect(end - QPoint(12, 12), QSize(25, 25))).toImage();
    int dimensionPixels = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dimensionPixels += picture.pixel(x, y) == qRgb(252, 136, 7);
    EXPECT_GT(dimensionPixels, 10) << "the dimension's end is not drawn where it lies in the picture";

    // Maximised: the fit follows the new size at once.
    const double before = w->Port().zoom;
    sub->showMaximized();
    QApplication::processEvents();
    EXPECT_GT(w->Port().zoom, before);
    EXPECT_NEAR(w->Port().zoom, std::min(w->width() / 2500.0, w->height() / 1600.0), 1e-9);
    dragEnd({0.8, 0.9}, {0.5, 0.6});
    sub->showNormal();
    QApplication::processEvents();

    // A stored frame of 3000 x 2000 is fitted into the area like a new window.
    ProjectWindows stored;
    stored.views[slot].exists = true;
    stored.views[slot].stacking = 0;
    stored.views[slot].placement.left = 40;
    stored.views[slot].placement.top = 30;
    stored.views[slot].placement.right = 3040;
    stored.views[slot].placement.bottom = 2030;
    e.app->ApplyWindows(stored, true);
    QApplication::processEvents();
    EXPECT_TRUE(room.contains(sub->geometry())) << "the stored window reaches out of the area";
    EXPECT_LT(w->width(), room.width());
}

// Defining a view while another child is maximised: the bitmap window comes forward active and so
// maximised with the others, stretches the whole bitmap over its client area and maps the band through
// that; restored, it is the 512 x 512 window without a maximise box again.
TEST(PhotoWindowTest, TheBitmapWindowMaximisedWithTheOthersScalesItsPictureAndItsBand) {
    Editor e;
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->resize(1200, 900);
    frame->show();
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    CTextureWnd* tw = Photo().textureWnd;
    ViewRecord* top = e.app->m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    CViewWnd* w = CreateViewWindow(*e.app, e.app->m_Views.SlotOf(top));
    w->SubWindow()->showMaximized();
    QApplication::processEvents();
    OnDefineView(*e.app, VIEW_LEFT);
    QApplication::processEvents();
    QMdiSubWindow* sub = tw->SubWindow();
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), sub);
    ASSERT_TRUE(sub->isMaximized());
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowMaximizeButtonHint) << "no button restores it";
    ASSERT_GT(tw->width(), 600);
    EXPECT_FLOAT_EQ(tw->Scale().h, 1024.0f / tw->width());
    EXPECT_FLOAT_EQ(tw->Scale().v, 512.0f / tw->height());
    // The band from bitmap (100, 50) to (500, 450), within a client pixel.
    auto at = [&](int bx, int by) {
        return QPoint(static_cast<int>(bx / tw->Scale().h + 0.5), static_cast<int>(by / tw->Scale().v + 0.5));
    };
    auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
        QMouseEvent ev(type, p, tw->mapToGlobal(p), b, bs, Qt::NoModifier);
        QApplication::sendEvent(tw, &ev);
    };
    mouse(QEvent::MouseButtonPress, at(100, 50), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, at(500, 450), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(500, 450), Qt::LeftButton, Qt::NoButton);
    const ViewRecord* left = e.app->m_Views.FindView(VIEW_LEFT);
    ASSERT_NE(left, nullptr);
    EXPECT_NEAR(left->rect.left, 100, 1);
    EXPECT_NEAR(left->rect.top, 50, 1);
    EXPECT_NEAR(left->rect.right, 500, 1);
    EXPECT_NEAR(left->rect.bottom, 450, 1);
    // The whole bitmap over the client area: its right edge in the window's last column.
    QImage shown(tw->size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    tw->Render(shown);
    EXPECT_EQ(shown.pixel(tw->width() - 1, tw->height() / 3), qRgb(255, 255, 255));
    sub->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(tw->size(), QSize(512, 512));
    EXPECT_EQ(tw->minimumSize(), tw->maximumSize()) << "the restored window has a sizing border";
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A main frame with its menu bar, as the program's: a maximised child shows its buttons there.
CMainFrame* FrameWithMenu(Editor& e) {
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->menuBar()->addMenu("Datei");
    frame->resize(1200, 900);
    frame->show();
    QApplication::processEvents();
    return frame;
}

// A click on one of the buttons a maximised child shows in the menu bar.
void ClickMenuBarButton(CMainFrame* frame, QStyle::SubControl button) {
    QWidget* corner = frame->menuBar()->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr) << "no buttons in the menu bar";
    QStyleOptionComplex opt;
    opt.initFrom(corner);
    opt.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QPoint at = corner->style()->subControlRect(QStyle::CC_MdiControls, &opt, button, corner).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, corner->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(corner, &event);
    }
    QApplication::processEvents();
}

// A view defined while another child is maximised opens maximised over the area, and its restored
// frame lies in the area: for a rectangle far beyond the area, for one larger than the area and for
// one of 16 x 10 pixels. A window of so small a view keeps room for its title and buttons, beside a
// maximised child or not.
TEST(PhotoWindowTest, AViewWindowOpenedBesideAMaximisedOneRestoresIntoTheArea) {
    Editor e;
    CMainFrame* frame = FrameWithMenu(e);
    QMdiArea* area = frame->MdiArea();
    WriteOneBitBmp((e.tmp.Path() / "big.bmp").string(), 7000, 4000);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "big.bmp").string()));
    ViewRecord* top = e.app->m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    CViewWnd* first = CreateViewWindow(*e.app, e.app->m_Views.SlotOf(top));
    const struct {
        int code;
        ViewRect rect;
        bool besideMaximised;
    } cases[] = {{VIEW_LEFT, {6500, 400, 6900, 600}, true},
                 {VIEW_FRONT, {100, 1100, 6000, 3900}, true},
                 {VIEW_FURTHER_SIDE, {300, 200, 316, 210}, true},
                 {VIEW_FURTHER_TOP, {300, 300, 316, 310}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (c.besideMaximised)
            first->SubWindow()->showMaximized();
        else
            for (QMdiSubWindow* other : area->subWindowList())
                other->showNormal();
        QApplication::processEvents();
        ViewRecord* v = e.app->m_Views.AddView(c.code);
        ASSERT_NE(v, nullptr);
        v->rect = c.rect;
        CViewWnd* w = CreateViewWindow(*e.app, e.app->m_Views.SlotOf(v));
        QApplication::processEvents();
        QMdiSubWindow* sub = w->SubWindow();
        const QRect room(QPoint(0, 0), area->viewport()->size());
        if (c.besideMaximised) {
            ASSERT_TRUE(sub->isMaximized()) << "the new window is not maximised with the others";
            EXPECT_EQ(sub->geometry(), room) << "maximised beside the area";
            EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << "the area scrolls";
            ClickMenuBarButton(frame, QStyle::SC_MdiNormalButton);
        }
        ASSERT_FALSE(sub->isMaximized()) << "the restore button did not restore it";
        EXPECT_TRUE(room.contains(sub->geometry()))
            << "restored at " << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
        const QSize least = sub->minimumSizeHint();
        EXPECT_GE(sub->width(), least.width()) << "too narrow for its title and buttons";
        EXPECT_GE(sub->height(), least.height());
        EXPECT_LE(w->width(), std::max(c.rect.Width(), least.width())) << "larger than the view needs";
    }
}

// The bitmap window maximised with the others comes back to its 512 x 512 window by its restore
// button, and by its system menu's Restore.
TEST(PhotoWindowTest, TheMaximisedBitmapWindowIsRestoredByItsButtonAndItsMenu) {
    Editor e;
    CMainFrame* frame = FrameWithMenu(e);
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    CTextureWnd* tw = Photo().textureWnd;
    QMdiSubWindow* sub = tw->SubWindow();
    ViewRecord* top = e.app->m_Views.AddView(VIEW_TOP);
    top->rect = {0, 0, 400, 200};
    CViewWnd* w = CreateViewWindow(*e.app, e.app->m_Views.SlotOf(top));
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "system menu" : "restore button");
        w->SubWindow()->showMaximized();
        QApplication::processEvents();
        OnDefineView(*e.app, VIEW_LEFT);
        QApplication::processEvents();
        ASSERT_TRUE(sub->isMaximized());
        if (byMenu) {
            QAction* restore = sub->systemMenu()->actions().value(0);
            ASSERT_NE(restore, nullptr);
            ASSERT_TRUE(restore->text().contains("Restore")) << restore->text().toStdString();
            restore->trigger();
            QApplication::processEvents();
        } else {
            ClickMenuBarButton(frame, QStyle::SC_MdiNormalButton);
        }
        EXPECT_FALSE(sub->isMaximized()) << "still maximised";
        EXPECT_EQ(tw->size(), QSize(512, 512));
        EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
        EndViewDefinition(*e.app);
    }
}

// The bitmap window's title names the bitmap as the project holds it: the full path before the
// project has one, the file name once it is saved beside the bitmap.
TEST(PhotoWindowTest, TheBitmapWindowsTitleFollowsTheProjectsNameOfTheBitmap) {
    Editor e;
    auto* frame = new CMainFrame(*e.app);
    e.app->m_pMainWnd.reset(frame);
    frame->show();
    WriteBmp("wide.bmp", 1024, 512);
    const std::string full = (e.tmp.Path() / "wide.bmp").string();
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, full));
    QMdiSubWindow* sub = Photo().textureWnd->SubWindow();
    EXPECT_EQ(sub->windowTitle().toStdString(), "Mehrseitenansicht - " + full + " (1024x512)");
    ASSERT_TRUE(e.app->SaveAs((e.tmp.Path() / "Neu.mop").string()));
    Photo().textureWnd->CheckFile(1000);
    EXPECT_EQ(sub->windowTitle().toStdString(), "Mehrseitenansicht - wide.bmp (1024x512)");
}

// A project read while another is open is read on its own bitmap: its views keep the rectangles it
// stores whatever size the previous bitmap had, and a rectangle reaching out of its bitmap is cut to it.
TEST(PhotoWindowTest, AProjectsViewsLieOnItsOwnBitmap) {
    Editor e;
    WriteBmp("a.bmp", 700, 400);
    WriteBmp("b.bmp", 1400, 800);
    {
        // Project B on b.bmp: a top view, and a side view reaching far out of the bitmap.
        auto record = std::make_unique<ModelRecord>();
        ClearModel(*record);
        ProjectData d;
        d.bitmapName = "b.bmp";
        const std::pair<int, ViewRect> views[] = {{VIEW_TOP, {100, 100, 700, 500}},
                                                  {VIEW_LEFT, {900, 300, 65536, 65536}}};
        for (int s = 0; s < 2; ++s) {
            ViewRecord r;
            r.code = views[s].first;
            r.rect = views[s].second;
            r.name = "Ansicht";
            r.cal = CViews::GetDefaultCalibration(r.code);
            StoreViewRecord(r, d.View(s));
        }
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(SerializeProject(*record, d, {}, bytes, nullptr));
        std::ofstream((e.tmp.Path() / "B.mop"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ClearModel(model);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "a.bmp").string()));
    ViewRecord* v = e.app->m_Views.AddView(VIEW_TOP);
    v->rect = {0, 0, 400, 200};
    CreateViewWindow(*e.app, e.app->m_Views.SlotOf(v));
    e.app->modified = 0;
    ASSERT_TRUE(e.app->OpenChosen((e.tmp.Path() / "B.mop").string()));
    EXPECT_EQ(Photo().bitmap.width(), 1400);
    const ViewRect& top = e.app->m_Views[0].rect;
    EXPECT_EQ(top.left, 100);
    EXPECT_EQ(top.top, 100);
    EXPECT_EQ(top.right, 700);
    EXPECT_EQ(top.bottom, 500);
    const ViewRect& side = e.app->m_Views[1].rect;
    EXPECT_EQ(side.left, 900);
    EXPECT_EQ(side.right, 1400);
    EXPECT_EQ(side.bottom, 800);
}

} // namespace

namespace {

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
    Editor e;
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

// A point inserted from the point page follows the mouse in a view window; the release keeps it.
TEST(PhotoWindowTest, InsertedPointIsPlacedInAView) {
    Editor e;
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

// The bitmap window outlines the bitmap area the textured faces use, one pixel wider all round.
TEST(PhotoWindowTest, BitmapWindowOutlinesTheTextureRegion) {
    Editor e;
    WriteBmp("wide.bmp", 1024, 512);
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, (e.tmp.Path() / "wide.bmp").string()));
    model.texMinU = 101;
    model.texMaxU = 301;
    model.texMinV = 51;
    model.texMaxV = 151;
    QImage frame(512, 512, QImage::Format_RGB32);
    Photo().textureWnd->Render(frame);
    const QRgb blue = qRgb(125, 100, 255);
    int left = 0, top = 0;
    for (int i = 60; i < 140; ++i) {
        left += frame.pixel(50, i) == blue; // bitmap column 100
        top += frame.pixel(i, 50) == blue;  // bitmap row 50
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(top, 20);
}

// A bitmap that cannot be read is not taken: no window for a first one, the old one stays else.
TEST(PhotoWindowTest, UnreadableBitmapIsNotOpened) {
    Editor e;
    e.tmp.Write("bad.bmp", "not a bitmap");
    const std::string bad = (e.tmp.Path() / "bad.bmp").string();
    EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, bad));
    EXPECT_EQ(Photo().textureWnd, nullptr);
    EXPECT_EQ(e.app->data.bitmapName, "");
    EXPECT_FALSE(e.messages.Calls().empty());
    QApplication::processEvents();
    WriteBmp("good.bmp", 300, 200);
    const std::string good = (e.tmp.Path() / "good.bmp").string();
    ASSERT_TRUE(OpenMultiViewBitmapFile(*e.app, good));
    EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, bad));
    EXPECT_EQ(e.app->data.bitmapName, good);
    EXPECT_EQ(Photo().bitmap.width(), 300);
}

// A photo may have 16384 x 12288 pixels (201 million), either way round; a row or a column more is refused
// from the header, with the photo's size and the ceiling, both of its bounds whichever was passed. The files
// claim their sizes but end after their headers, so the one within the ceiling is refused only later, as cut
// short, before any pixel is allocated.
TEST(PhotoWindowTest, PhotoCeilingIsTwoHundredMillionPixels) {
    Editor e;
    const struct {
        int w, h;
        const char* reason;
    } cases[] = {{16384, 12288, "BMP file is truncated"},
                 {12288, 16384, "BMP file is truncated"},
                 {16384, 12289,
                  "16384x12289 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"},
                 {16385, 10,
                  "16385x10 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"},
                 {16384, 16384,
                  "16384x16384 exceeds the largest accepted here (at most 16384 pixels a side and 201326592 "
                  "pixels in all)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::string path = (e.tmp.Path() / "photo.bmp").string();
        WriteOneBitBmp(path, c.w, c.h, false);
        EXPECT_FALSE(OpenMultiViewBitmapFile(*e.app, path));
        EXPECT_EQ(Photo().textureWnd, nullptr);
        EXPECT_EQ(e.app->data.bitmapName, "");
        ASSERT_FALSE(e.messages.Calls().empty());
        const std::string& text = e.messages.Calls().back().text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        QApplication::processEvents();
    }
}

// The photo is read once: the picture holds the decoded pixels, drawn opaque whatever alpha the file has,
// and the 3D view's texture is the photo shrunk to fit a texture (4096 x 4096), with its alpha.
TEST(PhotoWindowTest, PhotoFileGivesThePictureAndATextureThatFits) {
    testing_support::TempDir tmp;
    platform::Image img;
    img.width = 8200;
    img.height = 6;
    img.hasAlpha = true;
    img.bgra.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = img.Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(x >> 8);
            p[2] = static_cast<std::uint8_t>(40 * y), p[3] = static_cast<std::uint8_t>(x * 7);
        }
    const std::string path = (tmp.Path() / "wide.png").string();
    ASSERT_TRUE(platform::SaveImageFile(path, img, platform::ImageFileType::Png));

    PhotoFile photo;
    std::string error;
    ASSERT_TRUE(LoadPhotoFile(path, photo, true, &error)) << error;
    ASSERT_EQ(photo.picture.size(), QSize(8200, 6));
    EXPECT_EQ(photo.picture.format(), QImage::Format_RGB32);
    for (int y : {0, 5})
        for (int x : {0, 1, 255, 4099, 8199})
            EXPECT_EQ(photo.picture.pixel(x, y), qRgb(40 * y, (x >> 8) & 0xFF, x & 0xFF)) << x << "," << y;
    ASSERT_EQ(photo.texture.width, 4096);
    ASSERT_EQ(photo.texture.height, 2);
    EXPECT_TRUE(photo.texture.hasAlpha);
    for (int x = 0; x < photo.texture.width; ++x) {
        const std::uint8_t* t = photo.texture.Pixel(x, 1);
        const int from = t[0] | t[1] << 8;
        ASSERT_TRUE(from >= x * 8200 / 4096 && from <= (x + 1) * 8200 / 4096) << x << " from " << from;
        ASSERT_EQ(t[3], static_cast<std::uint8_t>(from * 7)) << x;
    }

    ASSERT_TRUE(LoadPhotoFile(path, photo, false, &error)) << error;
    EXPECT_EQ(photo.picture.width(), 8200);
    EXPECT_TRUE(photo.texture.Empty());
}

} // namespace

namespace {

// The shipped example, calibrated, with the shipped helicopter's points: each view window shows
// its part of the bitmap with the axes, the isolines and the points on the drawing.
TEST(PhotoWindowTest, ShippedExampleShowsTheHelicopterInEveryView) {
    Editor e;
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

// A click on an axis line (to bring the window forward) does not move the origin and leaves no
// undo step behind.
TEST(PhotoWindowTest, AClickOnTheAxesOnlyFocuses) {
    for (bool withPoint : {true, false}) {
        SCOPED_TRACE(withPoint);
        Editor e;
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

} // namespace
