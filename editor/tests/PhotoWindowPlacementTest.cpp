// The photogrammetry windows in the main window's area: the places a project keeps, a view larger than the
// area, and the bitmap and view windows beside a maximised child, restored by button and menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComplex>

#include <algorithm>
#include <string>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/TextureWnd.h"
#include "editor/ViewWnd.h"
#include "editor/tests/EditorTestApp.h"
#include "editor/tests/PhotoEditorFixture.h"
#include "modeldata/ProjectFile.h"
#include "platform/image/tests/OneBitBmp.h"

namespace {

using testing_support::WriteOneBitBmp;

QMdiSubWindow* SubOf(CEditorApp& app, int slot) {
    auto* w = dynamic_cast<CViewWnd*>(app.m_Views[slot].window);
    return w ? w->SubWindow() : nullptr;
}

// A project keeps where the bitmap window and the view windows stood, their state and which lay
// on top; reading it puts them back.
TEST(PhotoWindowTest, ProjectKeepsWindowPlaces) {
    PhotoEditor e;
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
    PhotoEditor e;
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
    PhotoEditor e;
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
CMainFrame* FrameWithMenu(PhotoEditor& e) {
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
    PhotoEditor e;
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
    PhotoEditor e;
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

} // namespace
