// toq as the end-to-end tests run it: the real program with a state file the test polls (what the
// point page's rows show, the colour page's selection, the model's counts), the texts of its windows
// in $TALVER_E2E_TEXTS, and the command ids a test writes into the file $TALVER_E2E_COMMANDS (one a
// line; the file is taken away when read) run as a menu item runs them. Everything else is toq.
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor-pages/ColourPage.h"
#include "editor-pages/ControlSurfacePage.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/ModPage.h"
#include "editor-pages/PointPage.h"
#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/PhotoState.h"
#include "editor/TextureWnd.h"
#include "editor/ToqMain.h"
#include "editor/View3D.h"
#include "editor/View3DCommandInput.h"
#include "editor/View3DWindow.h"
#include "editor/ViewWnd.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "platform/ui/tests/TextProbe.h"

#include <QFile>
#include <memory>

namespace {

// The last pointer position the program has taken from the window system: a test that moves the
// pointer to a new place and waits for it here knows every input it sent before has been handled.
QPoint lastPointer(-1, -1);

class PointerWatch : public QObject {
  protected:
    bool eventFilter(QObject* to, QEvent* event) override {
        if (to->isWindowType() && event->type() == QEvent::MouseMove)
            lastPointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false;
    }
};

// A view window's frame in its MDI area, the area's size, and the centre of its close button on the
// screen.
void ViewFrame(std::ostream& out, int slot, CViewWnd& w) {
    QMdiSubWindow* sub = w.SubWindow();
    if (!sub || !sub->mdiArea() || sub->isMinimized()) return;
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState();
    opt.text = sub->windowTitle();
    QStyle* style = sub->style();
    const int border = style->styleHint(QStyle::SH_TitleBar_NoBorder, &opt, sub) ? 0 : 4;
    opt.rect = QRect(border, border, sub->width() - 2 * border,
                     style->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub) - border);
    const QPoint close = sub->mapToGlobal(
        style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, sub).center());
    const QSize room = sub->mdiArea()->viewport()->size();
    const QSize least = sub->minimumSizeHint();
    out << "viewframe " << slot << " " << sub->x() << " " << sub->y() << " " << sub->width() << " "
        << sub->height() << " " << room.width() << " " << room.height() << " " << close.x() << " "
        << close.y() << " " << least.width() << " " << least.height() << "\n";
}

// The buttons a maximised child shows in the menu bar: the screen centres of minimise, restore and
// close.
void MenuBarButtons(std::ostream& out, QMenuBar* bar) {
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (!corner || !corner->isVisible()) return;
    QStyleOptionComplex opt;
    opt.initFrom(corner);
    opt.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    out << "mdibuttons";
    for (const QStyle::SubControl button :
         {QStyle::SC_MdiMinButton, QStyle::SC_MdiNormalButton, QStyle::SC_MdiCloseButton}) {
        const QPoint at = corner->mapToGlobal(
            corner->style()->subControlRect(QStyle::CC_MdiControls, &opt, button, corner).center());
        out << " " << at.x() << " " << at.y();
    }
    out << "\n";
}

// The model's counts, colours and points, and the point and colour pages' rows.
void WriteModel(std::ostringstream& out) {
    out << "pointer " << lastPointer.x() << " " << lastPointer.y() << "\n";
    if (theApp && theApp->m_pMainWnd) {
        const QWidget* bar = theApp->m_pMainWnd->statusBar();
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        out << "statusbar " << at.x() << " " << at.y() << " " << bar->width() << " " << bar->height() << "\n";
    }
    out << "points " << model.pointCount << "\ngroups " << model.groupCount << "\ncolours "
        << model.colourCount << "\ntextures " << model.textureCount << "\n";
    for (int c = 0; c < model.colourCount && c < MODEL_COLOUR_SLOTS; ++c)
        out << "colour " << c << " " << int(model.colours[c].r) << " " << int(model.colours[c].g) << " "
            << int(model.colours[c].b) << "\n";
    for (int i = 0; i < model.pointCount; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "point %d %.0f %.0f %.0f\n", i, model.points[i].x * 1000.0,
                      model.points[i].y * 1000.0, model.points[i].z * 1000.0);
        out << buf;
    }
    // The point page's rows as the user reads them: index cell, then X, Y and Z.
    if (CModPage* page = ModelPageOf(ModelPage::Point); page && page->List()) {
        QTableWidget* list = page->List();
        for (int r = 0; r < list->rowCount(); ++r) {
            out << "row";
            for (int c = 0; c < 4; ++c)
                out << " " << (list->item(r, c) ? list->item(r, c)->text().simplified().toStdString() : "-");
            out << "\n";
        }
    }
    if (CModPage* page = ModelPageOf(ModelPage::Colour); page && page->List()) {
        out << "coloursel";
        for (const QModelIndex& i : page->List()->selectionModel()->selectedRows())
            out << " " << i.row();
        out << "\n";
    }
}

void WriteViewWindows(std::ostringstream& out) {
    // Windows inside the main window: where they are (main-window coordinates) and their client size.
    auto place = [&](const char* what, int slot, QWidget* w) {
        if (!w || !w->isVisible() || !theApp || !theApp->m_pMainWnd) return;
        const QPoint at = w->mapTo(theApp->m_pMainWnd.get(), QPoint(0, 0));
        out << what << " " << slot << " " << at.x() << " " << at.y() << " " << w->width() << " "
            << w->height();
    };
    if (theApp) {
        place("texturewindow", 0, Photo().textureWnd);
        if (Photo().textureWnd && Photo().textureWnd->isVisible()) out << "\n";
        // The bitmap window's state (3 maximised, 2 minimised, 1 normal) and title.
        if (const QMdiSubWindow* sub = Photo().textureWnd ? Photo().textureWnd->SubWindow() : nullptr)
            out << "texturestate "
                << (sub->isMaximized()   ? 3
                    : sub->isMinimized() ? 2
                                         : 1)
                << "\n"
                << "texturetitle " << sub->windowTitle().toStdString() << "\n";
        for (int v = 0; v < VIEW_SLOTS; ++v) {
            auto* w = dynamic_cast<CViewWnd*>(theApp->m_Views[v].window);
            if (!w || !theApp->m_Views[v].Defined() || !w->isVisible()) continue;
            place("viewwindow", v, w);
            out << " " << theApp->m_Views[v].rect.Width() << " " << theApp->m_Views[v].rect.Height() << "\n";
            ViewFrame(out, v, *w);
        }
        // Every defined view's rectangle on the bitmap; the titles of their windows, in slot order.
        std::string titles;
        for (int v = 0; v < VIEW_SLOTS; ++v) {
            const ViewRecord& r = theApp->m_Views[v];
            if (r.Defined())
                out << "viewrect " << v << " " << r.rect.left << " " << r.rect.top << " " << r.rect.right
                    << " " << r.rect.bottom << "\n";
            if (auto* w = dynamic_cast<CViewWnd*>(r.window); r.Defined() && w && w->SubWindow())
                titles += (titles.empty() ? "" : "|") + w->SubWindow()->windowTitle().toStdString();
        }
        out << "viewtitles " << titles << "\n";
        const ViewDimension& dim = theApp->m_Views.dim;
        char line[128];
        std::snprintf(line, sizeof line, "dimension %d %.5f %.5f %.5f %.5f\n", dim.slot, dim.x1, dim.y1,
                      dim.x2, dim.y2);
        out << line;
        out << "views " << theApp->m_Views.CountDefined() << "\n";
    }
}

void WriteAppState(std::ostringstream& out) {
    if (!theApp) return;
    out << "editmode " << theApp->EditMode << "\nmodified " << theApp->modified << "\n";
    // The direction the 3D view looks from: its three basis vectors.
    out << "viewbasis";
    for (const Vector3& a : model.viewBasis.axis) {
        char xyz[64];
        std::snprintf(xyz, sizeof xyz, " %.4f %.4f %.4f", a.x, a.y, a.z);
        out << xyz;
    }
    out << "\n";
    // The views' selected point and whether it is held (the arrow keys move a held one).
    out << "selectedpoint " << theApp->m_Views.selectedPoint << " " << theApp->m_bPointSelected << "\n";
    out << "viewflags " << theApp->data.ViewFlags << "\nobjects " << model.objectCount << "\n";
    if (model.objectCount > 0)
        out << "objectname "
            << std::string(model.objects[0].fileName,
                           strnlen(model.objects[0].fileName, sizeof model.objects[0].fileName))
            << "\n";
    if (theApp->m_pMainWnd) out << "title " << theApp->m_pMainWnd->windowTitle().toStdString() << "\n";
    // The menu bar's marked title (main-window coordinates), whether the bar has the keyboard, and
    // the colour a highlighted title takes.
    if (theApp->m_pMainWnd) {
        QMenuBar* bar = theApp->m_pMainWnd->menuBar();
        QRect marked(-1, -1, 0, 0);
        if (QAction* a = bar->activeAction())
            marked = bar->actionGeometry(a).translated(bar->mapTo(theApp->m_pMainWnd.get(), QPoint(0, 0)));
        out << "menutitle " << marked.x() << " " << marked.y() << " " << marked.width() << " "
            << marked.height() << " "
            << (bar->activeAction() ? bar->activeAction()->text().remove('&').toStdString() : "-") << "\n"
            << "barkeys " << (bar->hasFocus() && bar->activeAction() ? 1 : 0) << "\n"
            << "highlight " << (bar->palette().color(QPalette::Highlight).rgb() & 0xFFFFFF) << "\n";
    }
    out << "mirrormove " << theApp->m_bMirrorMove << "\n";
    int column = -1, direction = -1;
    Pages().PointListOrder(column, direction);
    out << "pointorder " << column << " " << direction << "\n";
    // The 3D view's visible window and its scroll bars (screen rectangle, value, page, maximum,
    // enabled).
    if (const CView3D* v = theApp->m_pView3D.get())
        out << "view3d " << v->hLow << " " << v->hHigh << " " << v->vLow << " " << v->vHigh << "\n";
    if (View3DWindow* w = theApp->m_pView3DWindow; w && w->isVisible())
        for (const bool vertical : {false, true}) {
            const QScrollBar* bar = w->ScrollBar(vertical);
            const QPoint at = bar->mapToGlobal(QPoint(0, 0));
            out << (vertical ? "vscroll " : "hscroll ") << at.x() << " " << at.y() << " " << bar->width()
                << " " << bar->height() << " " << bar->value() << " " << bar->pageStep() << " "
                << bar->maximum() << " " << (bar->isEnabled() ? 1 : 0) << "\n";
        }
    // The picture the device draws and the drawing area it should fill.
    if (View3DWindow* w = theApp->m_pView3DWindow;
        w && w->isVisible() && theApp->m_pView3D && !theApp->m_pView3D->Picture().Empty())
        out << "view3dpicture " << theApp->m_pView3D->Picture().width << " "
            << theApp->m_pView3D->Picture().height << " " << w->ClientWidth() << " " << w->ClientHeight()
            << "\n";
}

void WriteWindowLayout(std::ostringstream& out) {
    if (!theApp) return;
    // The sheet's frame in main-window coordinates, while it shows.
    if (theApp->m_pModData && theApp->m_pModData->isVisible() && !theApp->m_pModData->IsMinimised() &&
        theApp->m_pMainWnd) {
        const QRect f = theApp->m_pModData->frameGeometry();
        const QPoint at = f.topLeft() - theApp->m_pMainWnd->mapToGlobal(QPoint(0, 0));
        out << "sheetframe " << at.x() << " " << at.y() << " " << f.width() << " " << f.height() << "\n";
    }
    // The main window's menu bar and the sheet's frame on the screen, and whether the sheet still
    // waits for the window manager to have placed the main window.
    if (theApp->m_pMainWnd) MenuBarButtons(out, theApp->m_pMainWnd->menuBar());
    if (theApp->m_pMainWnd && theApp->m_pMainWnd->menuBar()->isVisible()) {
        const QWidget* bar = theApp->m_pMainWnd->menuBar();
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        out << "menubar " << at.x() << " " << at.y() << " " << bar->width() << " " << bar->height() << "\n";
    }
    if (theApp->m_pModData && theApp->m_pModData->isVisible()) {
        const QRect f = theApp->m_pModData->frameGeometry();
        out << "sheetscreen " << f.x() << " " << f.y() << " " << f.width() << " " << f.height() << "\n";
        out << "sheetplacing " << (theApp->m_pModData->WaitsForFrame() ? 1 : 0) << "\n";
    }
    out << "sheetminimised " << (theApp->m_pModData && theApp->m_pModData->IsMinimised() ? 1 : 0) << "\n";
    // The 3D view's window: 3 maximised, 2 minimised, 1 normal, 0 none.
    const QMdiSubWindow* view = theApp->m_pView3DWindow ? theApp->m_pView3DWindow->SubWindow() : nullptr;
    out << "view3dstate " << (!view ? 0 : view->isMaximized() ? 3 : view->isMinimized() ? 2 : 1) << "\n";
    // The MDI area's height and whether its vertical scroll bar shows (and how far it scrolls).
    if (theApp->m_pMainWnd) {
        const QMdiArea* area = theApp->m_pMainWnd->MdiArea();
        const QScrollBar* bar = area->verticalScrollBar();
        out << "mdiarea " << area->viewport()->height() << " " << (bar->isVisible() ? 1 : 0) << " "
            << bar->maximum() << "\n";
        // The area's whole size, whether its scroll bars show, and the main window's own size.
        out << "mdiroom " << area->viewport()->width() << " " << area->viewport()->height() << " "
            << (area->horizontalScrollBar()->isVisible() ? 1 : 0) << " " << (bar->isVisible() ? 1 : 0)
            << "\nmainsize " << theApp->m_pMainWnd->width() << " " << theApp->m_pMainWnd->height() << "\n";
        // Where the area's children are, in the main window.
        const QPoint origin = area->viewport()->mapTo(theApp->m_pMainWnd.get(), QPoint(0, 0));
        out << "mdiorigin " << origin.x() << " " << origin.y() << "\n";
    }
    // The active child of the MDI area (the one in front): 3 maximised, 2 minimised, 1 normal; its title.
    if (theApp->m_pMainWnd)
        if (const QMdiSubWindow* sub = theApp->m_pMainWnd->MdiArea()->currentSubWindow())
            out << "activechild "
                << (sub->isMaximized()   ? 3
                    : sub->isMinimized() ? 2
                                         : 1)
                << " " << sub->windowTitle().toStdString() << "\n";
    // Every shown child of the main window's MDI area: its frame in the area, its title.
    if (theApp->m_pMainWnd)
        for (const QMdiSubWindow* sub : theApp->m_pMainWnd->MdiArea()->subWindowList())
            if (sub->isVisible() && !sub->isMinimized())
                out << "mdichild " << sub->x() << " " << sub->y() << " " << sub->width() << " "
                    << sub->height() << " " << sub->windowTitle().toStdString() << "\n";
}

// Where a user clicks, in screen coordinates.
void Centre(std::ostringstream& out, QWidget* w, QRect r) {
    const QPoint c = w->mapToGlobal(r.center());
    out << " " << c.x() << " " << c.y();
}

void WriteMenuAndSheet(std::ostringstream& out) {
    // Where a user clicks, in screen coordinates: an open menu's items, the sheet's tabs, the
    // colour page's rows and its RGB edit.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            out << "menuitem";
            Centre(out, menu, menu->actionGeometry(a));
            out << " " << (a->isEnabled() ? 1 : 0) << " " << a->text().remove('&').simplified().toStdString()
                << "\n";
        }
    }
    if (theApp && theApp->m_pModData && theApp->m_pModData->isVisible()) {
        QTabBar* tabs = theApp->m_pModData->Tabs()->tabBar();
        for (int t = 0; t < tabs->count(); ++t) {
            out << "tab";
            Centre(out, tabs, tabs->tabRect(t));
            out << " " << tabs->tabText(t).remove('&').toStdString() << "\n";
        }
    }
    // The sheet as it shows: its size, whether every tab lies within the tab bar, and the column
    // headings of the shown page that are cut (narrower than their text or past the table's edge).
    if (theApp && theApp->m_pModData && theApp->m_pModData->isVisible() &&
        !theApp->m_pModData->IsMinimised()) {
        const QTabWidget* tabs = theApp->m_pModData->Tabs();
        const QTabBar* bar = tabs->tabBar();
        bool inside = true;
        for (int t = 0; t < bar->count(); ++t)
            inside = inside && bar->rect().contains(bar->tabRect(t));
        int cut = 0;
        if (const QWidget* page = tabs->currentWidget())
            for (const QTableWidget* table : page->findChildren<QTableWidget*>()) {
                if (!table->isVisible()) continue;
                const QHeaderView* header = table->horizontalHeader();
                for (int c = 0; c < header->count(); ++c) {
                    if (header->isSectionHidden(c)) continue;
                    const QTableWidgetItem* head = table->horizontalHeaderItem(c);
                    const int text = head ? header->fontMetrics().horizontalAdvance(head->text()) : 0;
                    cut += header->sectionSize(c) < text + 8 ||
                           header->sectionViewportPosition(c) + header->sectionSize(c) > header->width() + 1;
                }
            }
        out << "sheet " << theApp->m_pModData->width() << " " << theApp->m_pModData->height() << " "
            << (inside ? 1 : 0) << " " << cut << " " << tabs->currentIndex() << "\n";
    }
}

void WritePageTargets(std::ostringstream& out) {
    if (auto* colours = dynamic_cast<CModRGB*>(ModelPageOf(ModelPage::Colour));
        colours && colours->isVisible()) {
        QTableWidget* list = colours->List();
        for (int r = 0; r < list->rowCount(); ++r) {
            out << "colourrow " << r;
            Centre(out, list->viewport(), list->visualItemRect(list->item(r, 0)));
            out << "\n";
        }
        out << "rgbedit";
        Centre(out, colours->rgb, colours->rgb->rect());
        out << "\n";
    }
    // The control surfaces: each record in use, the control-surface page's rows, its define button
    // and hinge edit, and where the surfaces' points show in the 3D view.
    for (int r = 0; r < MODEL_RUDDERS; ++r) {
        const ModelRudder& rd = model.rudders[r];
        if (rd.trailing >= 0)
            out << "rudder " << r << " " << rd.hinge1 << " " << rd.hinge2 << " " << rd.trailing << " "
                << rd.defined << " "
                << (rd.trailing < model.pointCount ? model.points[rd.trailing].SpecialFunction : 0) << "\n";
    }
    if (auto* rudders = dynamic_cast<CModR*>(ModelPageOf(ModelPage::Rudder));
        rudders && rudders->isVisible()) {
        QTableWidget* list = rudders->List();
        for (int r = 0; r < list->rowCount(); ++r) {
            out << "rudderrow";
            Centre(out, list->viewport(), list->visualItemRect(list->item(r, 0)));
            out << " " << list->item(r, 0)->text().toStdString() << "\n";
        }
        out << "definebutton";
        Centre(out, rudders->define, rudders->define->rect());
        out << " " << (rudders->define->isEnabled() ? 1 : 0) << "\n";
        out << "ruddermode " << rudders->EditMode() << "\nhinges " << rudders->hinges->text().toStdString()
            << "\n";
    }
    if (auto* points = dynamic_cast<CModP*>(ModelPageOf(ModelPage::Point)); points && points->isVisible()) {
        out << "functioncombo";
        Centre(out, points->function, points->function->rect());
        out << " " << points->function->currentIndex() << "\n";
        out << "pointcoords";
        Centre(out, points->coordinates, points->coordinates->rect());
        out << "\n";
    }
    for (int i = 0; i < model.pointCount; ++i)
        out << "pointfunction " << i << " " << model.points[i].SpecialFunction << "\n";
    if (theApp && theApp->m_pView3D && theApp->m_pView3DWindow && theApp->m_pView3DWindow->isVisible()) {
        for (int i = 0; i < model.pointCount; ++i) {
            const int code = model.points[i].SpecialFunction;
            int x = 0, y = 0;
            if (code < 256 || code > 3072 || !PointToScreen(*theApp->m_pView3D, i, x, y)) continue;
            const QPoint at = theApp->m_pView3DWindow->mapToGlobal(QPoint(x, y));
            out << "screenpoint " << i << " " << at.x() << " " << at.y() << "\n";
        }
    }
    // The point list's column headings, where a click sorts by them.
    if (CModPage* points = ModelPageOf(ModelPage::Point); points && points->isVisible() && points->List()) {
        QHeaderView* header = points->List()->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            out << "pointheader";
            Centre(out, header->viewport(),
                   QRect(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height()));
            out << " " << c << "\n";
        }
    }
}

void WriteView3DTargets(std::ostringstream& out) {
    // The 3D view, where a click places a point being inserted.
    if (theApp && theApp->m_pView3DWindow && theApp->m_pView3DWindow->isVisible()) {
        out << "view3dcentre";
        Centre(out, theApp->m_pView3DWindow, theApp->m_pView3DWindow->rect());
        out << "\n";
        // The place farthest from anything above the drawing (the sheet, a window above the view) and
        // from its edges: a click there, and around it, reaches the drawing itself.
        {
            View3DWindow* w = theApp->m_pView3DWindow;
            std::vector<QRect> covers;
            if (theApp->m_pModData && theApp->m_pModData->isVisible())
                covers.push_back(theApp->m_pModData->frameGeometry());
            if (const QMdiSubWindow* own = w->SubWindow(); own && own->mdiArea()) {
                const QList<QMdiSubWindow*> order = own->mdiArea()->subWindowList(QMdiArea::StackingOrder);
                for (qsizetype i = order.indexOf(const_cast<QMdiSubWindow*>(own)) + 1;
                     i > 0 && i < order.size(); ++i)
                    if (order[i]->isVisible() && !order[i]->isMinimized())
                        covers.push_back(QRect(order[i]->mapToGlobal(QPoint(0, 0)), order[i]->size()));
            }
            const QRect drawing(w->mapToGlobal(QPoint(0, 0)), QSize(w->ClientWidth(), w->ClientHeight()));
            out << "view3ddrawing " << drawing.x() << " " << drawing.y() << " " << drawing.width() << " "
                << drawing.height() << "\n";
            // The search is the same while nothing moved: the state is written ten times a second, and a
            // search each time keeps the program from its own work.
            static std::vector<QRect> searched;
            static QPoint best;
            static int bestClearance = 0;
            std::vector<QRect> key = covers;
            key.push_back(drawing);
            if (key != searched) {
                searched = key;
                best = QPoint();
                bestClearance = 0;
                for (int y = drawing.top(); y <= drawing.bottom(); y += 4)
                    for (int x = drawing.left(); x <= drawing.right(); x += 4) {
                        int clearance = std::min({x - drawing.left(), drawing.right() - x, y - drawing.top(),
                                                  drawing.bottom() - y});
                        for (const QRect& r : covers) {
                            const int dx = std::max({r.left() - x, 0, x - r.right()});
                            const int dy = std::max({r.top() - y, 0, y - r.bottom()});
                            clearance = std::min(clearance, std::max(dx, dy));
                        }
                        if (clearance > bestClearance) bestClearance = clearance, best = QPoint(x, y);
                    }
            }
            if (bestClearance > 0)
                out << "view3dfree " << best.x() << " " << best.y() << " " << bestClearance << "\n";
        }
        // Its title bar with the window's buttons, on the screen, while it has one of its own.
        const QMdiSubWindow* sub = theApp->m_pView3DWindow->SubWindow();
        if (sub && sub->isVisible() && !sub->isMaximized() && !sub->isMinimized()) {
            const QPoint frame = sub->mapToGlobal(QPoint(0, 0));
            const int client = theApp->m_pView3DWindow->mapToGlobal(QPoint(0, 0)).y();
            out << "view3dtitle " << frame.x() << " " << frame.y() << " " << sub->width() << " "
                << client - frame.y() << "\n";
        }
    }
}

void WriteState(const std::string& file) {
    std::ostringstream out;
    WriteModel(out);
    WriteViewWindows(out);
    WriteAppState(out);
    WriteWindowLayout(out);
    WriteMenuAndSheet(out);
    WritePageTargets(out);
    WriteView3DTargets(out);
    out << "end\n";
    // What the file holds already is not written again, unless a test took the file away to wait for a
    // new one: the writes, every tenth of a second, would cost the program more than anything it does.
    static std::string written;
    std::string now = out.str();
    std::error_code there;
    if (now == written && std::filesystem::exists(file, there)) return;
    std::ofstream(file + ".tmp") << now;
    std::rename((file + ".tmp").c_str(), file.c_str());
    written = std::move(now);
}

// Runs the commands the test has written, unless a command's dialog is open.
void RunCommandFile(CEditorApp& app, const QString& path, bool& busy) {
    if (busy) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QByteArray> ids = file.readAll().split('\n');
    file.close();
    file.remove();
    busy = true;
    for (const QByteArray& line : ids) {
        const QByteArray id = line.trimmed();
        if (id.isEmpty()) continue;
        // "max", "min" or "normal" with "3d" or "bitmap": what the buttons of that window's frame do.
        const QList<QByteArray> words = id.split(' ');
        if (words.size() == 2 && !std::isdigit(static_cast<unsigned char>(id.at(0)))) {
            QMdiSubWindow* sub = nullptr;
            if (words[1] == "3d" && app.m_pView3DWindow) sub = app.m_pView3DWindow->SubWindow();
            if (words[1] == "bitmap" && Photo().textureWnd) sub = Photo().textureWnd->SubWindow();
            if (sub && words[0] == "max") sub->showMaximized();
            if (sub && words[0] == "min") sub->showMinimized();
            if (sub && words[0] == "normal") sub->showNormal();
            continue;
        }
        app.commands.Execute(id.toInt());
    }
    busy = false;
}

} // namespace

int main(int argc, char** argv) {
    program_test::StartTextProbe();
    const char* state = std::getenv("TOQ_E2E_STATE");
    const char* commands = std::getenv("TALVER_E2E_COMMANDS");
    QTimer* poll = nullptr;
    QTimer* commandPoll = nullptr;
    bool busy = false;
    const int code = RunToq(argc, argv, [&](CEditorApp& app) {
        if (commands && *commands) {
            commandPoll = new QTimer();
            QObject::connect(
                commandPoll, &QTimer::timeout,
                [&app, &busy, path = QString::fromLocal8Bit(commands)] { RunCommandFile(app, path, busy); });
            commandPoll->start(100);
        }
        if (!state) return;
        auto* watch = new PointerWatch();
        watch->setParent(qApp);
        qApp->installEventFilter(watch);
        poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [file = std::string(state)] { WriteState(file); });
        poll->start(100);
    });
    delete commandPoll;
    delete poll;
    return code;
}
