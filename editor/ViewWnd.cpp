// The view window itself: the fit and hit geometry, its life in the MDI area and its closing, the
// Qt events it hands to its input handling, and the hover tip's timer.
#include "editor/ViewWnd.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "editor/EditorApp.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/Scene3D.h"
#include "editor/ToolTip2.h"
#include "editor/ViewWndShared.h"
#include "modeldata/PointOps.h"
#include "platform/base/Numbers.h"

using viewwnd_detail::NowMs;

ViewFit ComputeViewFit(int cw, int ch, int rw, int rh) {
    ViewFit f;
    if (cw <= 0 || ch <= 0 || rw <= 0 || rh <= 0) return f;
    const double ra = static_cast<double>(ch) / cw, rb = static_cast<double>(rh) / rw;
    if (ra > rb) {
        f.drawnW = cw;
        f.drawnH = static_cast<int>(cw * rb + 0.5);
        f.panX = 0;
        f.panY = static_cast<int>((ch - cw * rb + 1) * 0.5);
        f.zoom = static_cast<double>(cw) / rw;
        f.band1 = QRect(0, 0, cw, f.panY);
        // The second band is 2 pixels taller than the pan to cover the pixel lost to rounding.
        f.band2 = QRect(0, f.drawnH + f.panY, cw, f.panY + 2);
    } else {
        f.drawnH = ch;
        f.drawnW = static_cast<int>(ch / rb + 0.5);
        f.panY = 0;
        f.panX = static_cast<int>((cw - ch / rb + 1) * 0.5);
        f.zoom = static_cast<double>(ch) / rh;
        f.band1 = QRect(0, 0, f.panX, ch);
        f.band2 = QRect(f.drawnW + f.panX, 0, f.panX + 2, ch);
    }
    return f;
}

// The angle is wrapped by at most one turn. c1 to c4 are the angles from the point to the four
// corners, with y pointing down, and they pick the top, left, bottom or right edge. Example:
// 100×100 with the point at (50, 50) gives c1 = π/4, and a = π/2 hits the top at 50 / sin(π/2) =
// 50.
double GetEdgeDistance(int W, int H, double a, double px, double py) {
    if (a < 0) a += kViewTwoPi;
    if (a > kViewTwoPi) a -= kViewTwoPi;
    const double c1 = std::atan(py / (W - px)), c2 = kViewPi - std::atan(py / px),
                 c3 = std::atan((H - py) / px) + kViewPi, c4 = kViewTwoPi - std::atan((H - py) / (W - px));
    if (a >= c1 && a < c2) return py / std::sin(a);
    if (a >= c2 && a < c3) return -px / std::cos(a);
    if (a >= c3 && a < c4) return -(H - py) / std::sin(a);
    return (W - px) / std::cos(a);
}

// Example: a (0, 0), b (10, 0), p (5, 2) give t 0.5 and a distance of 2, so true; a segment of
// zero length and a foot at either end give false.
bool PointNearSegment(QPoint p, QPoint a, QPoint b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 0) return false;
    const double t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2;
    if (t <= 0 || t >= 1) return false;
    const double dist = std::fabs((p.x() - a.x()) * dy - (p.y() - a.y()) * dx) / std::sqrt(len2);
    return dist < 3;
}

std::string ViewPointTipText(const std::string& pointTip, const std::string& bitmapName, int bx, int by) {
    // The directory is cut at either slash, giving for example "name.bmp (x= 12, y= 34)" on the
    // line under the point's tip.
    const std::size_t cut = bitmapName.find_last_of("\\/");
    const std::string file = cut == std::string::npos ? bitmapName : bitmapName.substr(cut + 1);
    return pointTip + platform::FormatC("\n%s (x= %d, y= %d)", file.c_str(), bx, by);
}

CViewWnd::CViewWnd(CEditorApp& app, int slot, QWidget* parent) : QWidget(parent), app_(app), slot_(slot) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    tip_ = new CToolTip2(this);
    // Starting the rest time now keeps the first tick from treating the mouse as long at rest.
    lastMove_ = NowMs();
    timer_ = startTimer(250);
    // Registers in the slot's record; the destructor and CloseView clear it only while it still
    // names this window.
    Record().window = this;
}

CViewWnd::~CViewWnd() {
    ViewRecord& v = Record();
    if (v.window == this) v.window = nullptr;
}

CViews& CViewWnd::Views() const {
    return app_.m_Views;
}

ViewRecord& CViewWnd::Record() const {
    return app_.m_Views[slot_];
}

namespace {
// `size` scaled down, keeping its aspect ratio, to fit `room` (unchanged when it fits).
QSize ScaledToFit(QSize size, QSize room) {
    // A size or room that is empty, or a size that already fits, comes back unchanged; a scaled
    // size is at least 1×1.
    if (size.isEmpty() || room.isEmpty() || (size.width() <= room.width() && size.height() <= room.height()))
        return size;
    return size.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}
} // namespace

QSize CViewWnd::sizeHint() const {
    const ViewRecord& v = Record();
    // Without a rectangle the view has no size of its own, so Qt's default is used.
    if (v.rect.Width() <= 0 || v.rect.Height() <= 0) return QWidget::sizeHint();
    const QSize rect(v.rect.Width(), v.rect.Height());
    QMdiArea* area = sub_ ? sub_->mdiArea() : nullptr;
    return area ? ScaledToFit(rect, area->maximumViewportSize()) : rect;
}

void CViewWnd::AttachSubWindow(QMdiSubWindow* sub) {
    sub_ = sub;
    sub->installEventFilter(this);
    sub->setWindowTitle(QString::fromStdString(Record().name));
}

CViewWnd* CViewWnd::In(const QMdiSubWindow* sub) {
    return sub ? qobject_cast<CViewWnd*>(sub->widget()) : nullptr;
}

bool CViewWnd::FitInArea(QSize client) {
    QMdiArea* area = sub_ ? sub_->mdiArea() : nullptr;
    // Needs an MDI child that holds this widget in an area, and a client size that is not empty.
    if (!area || sub_->widget() != this || client.isEmpty()) return false;
    // The frame is what lies around the contents (the widget's own size may wait for a layout).
    // The area without scroll bars: a window outside it brings them, and is fitted to the area it is
    // moved into.
    const QSize room = area->maximumViewportSize(), extra = sub_->size() - sub_->contentsRect().size();
    const QSize fitted = ScaledToFit(client, (room - extra).expandedTo(QSize(1, 1)));
    // Never smaller than the frame's title and buttons: a tiny view gets a larger client area, which
    // shows its picture at a zoom above 1.
    sub_->resize((fitted + extra).expandedTo(sub_->minimumSizeHint()));
    // Whether it was scaled depends on the fit alone, not on growth to the frame's minimum size.
    const bool scaled = fitted != client;
    if (scaled) {
        const QPoint at = sub_->pos();
        // The max with 0 keeps the clamp's upper bound from falling below 0 when the window is
        // wider or taller than the room.
        sub_->move(std::clamp(at.x(), 0, std::max(0, room.width() - sub_->width())),
                   std::clamp(at.y(), 0, std::max(0, room.height() - sub_->height())));
    }
    return scaled;
}

void CViewWnd::SetViewTitle(const std::string& title) {
    if (sub_) sub_->setWindowTitle(QString::fromStdString(title));
}

bool CViewWnd::IsActiveView() const {
    if (!sub_ || sub_->isMinimized()) return false;
    QMdiArea* area = sub_->mdiArea();
    return area && area->activeSubWindow() == sub_;
}

void CViewWnd::CloseView() {
    // closing_ lets CloseView run only once and lets the child's Close event through the filter.
    if (closing_) return;
    closing_ = true;
    picture_ = QImage();
    ViewRecord& v = Record();
    // The record stops naming this window before DeleteView removes it.
    if (v.window == this) v.window = nullptr;
    Views().DeleteView(&v);
    ::RefreshModel3D();
    if (Photo().textureWnd) reinterpret_cast<QWidget*>(Photo().textureWnd)->update();
    app_.UpdateAllPages();
    Views().RedrawAll();
    if (sub_) {
        sub_->removeEventFilter(this);
        // The filter goes first, so this close is not turned into another question.
        sub_->close();
        sub_->deleteLater();
    } else {
        deleteLater();
    }
}

bool CViewWnd::AskClose() {
    // A view with isolines is never deleted; otherwise only the answer 6 goes on to delete it,
    // mark the model modified and push the undo entry.
    if (Views().CountIsoLines(slot_) > 0) {
        app_.Message(
            61498,
            ViewText(61498,
                     "Diese Ansicht kann nicht gelöscht werden,\r\nda bereits Isolinien definiert wurden."),
            0x10);
        return false;
    }
    if (app_.Message(61499, ViewText(61499, "Möchten Sie diese Ansicht wirklich löschen ?"), 0x24) != 6)
        return false;
    CloseView();
    app_.modified = 1;
    app_.undo.PushId(61500);
    return true;
}

bool CViewWnd::eventFilter(QObject* watched, QEvent* event) {
    // The frame's close box becomes AskClose, and the event is ignored whatever the answer; only
    // CloseView closes the child.
    if (watched == sub_ && event->type() == QEvent::Close && !closing_) {
        event->ignore();
        AskClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CViewWnd::resizeEvent(QResizeEvent* event) {
    rebuild_ = true;
    // The mouse maps through the new fit at once, not only after the next paint.
    const ViewRecord& v = Record();
    fit_ = ComputeViewFit(width(), height(), v.rect.Width(), v.rect.Height());
    QWidget::resizeEvent(event);
}

// Qt events.

void CViewWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Only the left button edits; the right one opens the view menu at its release.
    if (event->button() == Qt::LeftButton) MouseDown(p);
}

void CViewWnd::mouseMoveEvent(QMouseEvent* event) {
    MouseMove(event->position().toPoint(), event->modifiers());
}

void CViewWnd::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) MouseUp(p);
    if (event->button() == Qt::RightButton) {
        QMenu* menu = BuildViewMenu(app_, this);
        menu->exec(mapToGlobal(p));
        delete menu;
    }
}

void CViewWnd::wheelEvent(QWheelEvent* event) {
    Wheel(event->angleDelta().y());
}

void CViewWnd::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        // Each arrow key becomes a unit step in client axes, Up being y −1 because y points down.
        ArrowKey(-1, 0, event->modifiers());
        break;
    case Qt::Key_Right:
        ArrowKey(1, 0, event->modifiers());
        break;
    case Qt::Key_Up:
        ArrowKey(0, -1, event->modifiers());
        break;
    case Qt::Key_Down:
        ArrowKey(0, 1, event->modifiers());
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CViewWnd::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && app_.EditMode == MODE_INSERT_POINT &&
        model.pointCount == app_.m_nEditPoint + 1) {
        app_.m_bPointSelected = 0;
        DeletePointChecked(app_, app_.m_nEditPoint, true);
        app_.EditMode = MODE_NONE;
        app_.EditPhase = 0;
        SetViewTitle(Record().name);
        Views().RedrawAll();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void CViewWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return;
    // No tip for a window that is minimised or that the mouse has left.
    if (window()->isMinimized() || (sub_ && sub_->isMinimized()) || !underMouse()) {
        tip_->Hide();
        return;
    }
    TimerTick(NowMs());
}

void CViewWnd::leaveEvent(QEvent* event) {
    tip_->Hide();
    QWidget::leaveEvent(event);
}

void CViewWnd::TimerTick(qint64 nowMs) {
    // Ticks come every 250 ms, so the tip appears between about 100 and 350 ms after the last
    // move.
    if ((app_.ViewFlags() & VF_HOVER_INFO) && nowMs - lastMove_ > 100) tip_->Show(lastMouse_);
}
