#include "editor/ViewWnd.h"

#include <QApplication>
#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/Scene3D.h"
#include "editor/ToolTip2.h"
#include "editor/View3D.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/PointOps.h"
#include "platform/base/Numbers.h"

namespace {

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The small square of an isopoint or a model point.
void DrawMarkSquare(QPainter& p, int x, int y) {
    p.drawLine(x - 1, y - 2, x + 2, y - 2);
    p.drawLine(x - 1, y + 2, x + 2, y + 2);
    p.drawLine(x - 2, y - 2, x - 2, y + 2);
    p.drawLine(x + 2, y - 2, x + 2, y + 2);
}

int Round(double v) {
    return static_cast<int>(v + 0.5);
}

double Dist2(QPoint a, QPoint b) {
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

Vector3 PointAt(int i) {
    return {model.points[i].x, model.points[i].y, model.points[i].z};
}

} // namespace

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
    const std::size_t cut = bitmapName.find_last_of("\\/");
    const std::string file = cut == std::string::npos ? bitmapName : bitmapName.substr(cut + 1);
    return pointTip + platform::FormatC("\n%s (x= %d, y= %d)", file.c_str(), bx, by);
}

CViewWnd::CViewWnd(CEditorApp& app, int slot, QWidget* parent) : QWidget(parent), app_(app), slot_(slot) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    tip_ = new CToolTip2(this);
    lastMove_ = NowMs();
    timer_ = startTimer(250);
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

QSize CViewWnd::sizeHint() const {
    const ViewRecord& v = Record();
    if (v.rect.Width() > 0 && v.rect.Height() > 0) return {v.rect.Width(), v.rect.Height()};
    return QWidget::sizeHint();
}

void CViewWnd::AttachSubWindow(QMdiSubWindow* sub) {
    sub_ = sub;
    sub->installEventFilter(this);
    sub->setWindowTitle(QString::fromStdString(Record().name));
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
    if (closing_) return;
    closing_ = true;
    picture_ = QImage();
    ViewRecord& v = Record();
    if (v.window == this) v.window = nullptr;
    Views().DeleteView(&v);
    ::RefreshModel3D();
    if (Photo().textureWnd) reinterpret_cast<QWidget*>(Photo().textureWnd)->update();
    app_.UpdateAllPages();
    Views().RedrawAll();
    if (sub_) {
        sub_->removeEventFilter(this);
        sub_->close();
        sub_->deleteLater();
    } else {
        deleteLater();
    }
}

bool CViewWnd::AskClose() {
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
    if (watched == sub_ && event->type() == QEvent::Close && !closing_) {
        event->ignore();
        AskClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CViewWnd::resizeEvent(QResizeEvent* event) {
    rebuild_ = true;
    QWidget::resizeEvent(event);
}

void CViewWnd::Fit() {
    const ViewRecord& v = Record();
    fit_ = ComputeViewFit(width(), height(), v.rect.Width(), v.rect.Height());
}

void CViewWnd::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QImage frame(width(), height(), QImage::Format_RGB32);
    frame.fill(QColor(200, 200, 200));
    Render(frame);
    QPainter(this).drawImage(0, 0, frame);
}

void CViewWnd::Render(QImage& target) {
    ViewRecord& v = Record();
    const int W = target.width(), H = target.height();
    if (W <= 0 || !v.Defined() || v.rect.Width() <= 0 || v.rect.Height() <= 0) return;
    fit_ = ComputeViewFit(W, H, v.rect.Width(), v.rect.Height());
    CViews& views = Views();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    QPainter p(&target);
    p.fillRect(fit_.band1, QColor(200, 200, 200));
    p.fillRect(fit_.band2, QColor(200, 200, 200));
    if (rebuild_ || picture_.size() != QSize(fit_.drawnW, fit_.drawnH)) {
        picture_ = QImage(fit_.drawnW, fit_.drawnH, QImage::Format_RGB32);
        picture_.fill(Qt::white);
        if (!Photo().bitmap.isNull()) {
            QPainter copy(&picture_);
            copy.drawImage(QRect(0, 0, fit_.drawnW, fit_.drawnH), Photo().bitmap,
                           QRect(v.rect.left, v.rect.top, v.rect.Width(), v.rect.Height()));
        }
        rebuild_ = false;
    }
    p.drawImage(fit_.panX, fit_.panY, picture_);
    const QPen normal(alt ? QColor(55, 55, 55) : QColor(200, 200, 200), 0);
    const QPen selected(alt ? QColor(255, 0, 0) : QColor(50, 50, 255), 0);
    // The marks' client positions are worked out here, shown or not: the hit tests use them.
    DrawIsoLines(p, W, H, normal, selected);
    DrawIsoPoints(p, normal, selected);
    DrawAxes(p, W, H);
    if (views.dim.slot == slot_) DrawDimension(p);
    // Model points, once the view has something to stand on.
    if (views.CanShowPoints(slot_)) DrawModelPoints(p);
}

void CViewWnd::DrawIsoLines(QPainter& p, int W, int H, const QPen& normal, const QPen& selected) {
    ViewRecord& v = Record();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        IsoLine& l = v.isoLines[i];
        if (!l.InUse()) continue;
        CViews::FracToClient(v.rect, port, {l.x, l.y}, l.clientX, l.clientY);
        const double e1 = 0.99 * GetEdgeDistance(W, H, l.angle, l.clientX, l.clientY);
        const double e2 = 0.99 * GetEdgeDistance(W, H, l.angle + kViewPi, l.clientX, l.clientY);
        l.endX = Round(l.clientX + e1 * std::cos(l.angle));
        l.endY = Round(l.clientY - e1 * std::sin(l.angle));
        l.backX = Round(l.clientX + e2 * std::cos(l.angle + kViewPi));
        l.backY = Round(l.clientY - e2 * std::sin(l.angle + kViewPi));
        if (flags & VIEWS_ISOLINES) {
            p.setPen(v.selectedIsoLine == i ? selected : normal);
            p.drawLine(l.backX, l.backY, l.endX, l.endY);
        }
    }
}

void CViewWnd::DrawIsoPoints(QPainter& p, const QPen& normal, const QPen& selected) {
    ViewRecord& v = Record();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    for (int i = 0; i < VIEW_ISOPOINTS; ++i) {
        IsoPoint& ip = v.isoPoints[i];
        if (!ip.InUse()) continue;
        CViews::FracToClient(v.rect, port, {ip.x, ip.y}, ip.clientX, ip.clientY);
        if (!(flags & VIEWS_ISOPOINTS)) continue;
        const bool sel = v.selectedIsoPoint == i;
        p.setPen(sel ? selected : normal);
        DrawMarkSquare(p, ip.clientX, ip.clientY);
        const int arm = sel ? 50 : 6;
        p.drawLine(ip.clientX + 2, ip.clientY, ip.clientX + arm, ip.clientY);
        p.drawLine(ip.clientX - 2, ip.clientY, ip.clientX - arm, ip.clientY);
        p.drawLine(ip.clientX, ip.clientY + 2, ip.clientX, ip.clientY + arm);
        p.drawLine(ip.clientX, ip.clientY - 2, ip.clientX, ip.clientY - arm);
    }
}

void CViewWnd::DrawAxes(QPainter& p, int W, int H) {
    ViewRecord& v = Record();
    CViews& views = Views();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    const QColor axisColour = alt ? QColor(0, 255, 255) : QColor(255, 0, 0);
    p.setPen(QPen(axisColour, 0));
    CViews::FracToClient(v.rect, port, views.Origin(slot_), v.cal.clientX, v.cal.clientY);
    for (int k = 0; k < 3; ++k) {
        ViewAxis& a = v.cal.axes[k];
        if (a.state == 1) {
            views.DeriveOrigin(slot_);
            CViews::FracToClient(v.rect, port, views.Origin(slot_), v.cal.clientX, v.cal.clientY);
        }
        if (a.state != 2 && a.state != 3) continue;
        int ox = v.cal.clientX, oy = v.cal.clientY;
        if (app_.EditMode == MODE_MOVE_ORIGIN && app_.EditPhase == 2 && Calibrated()) {
            int ax, ay;
            if (views.ProjectToClient(slot_, port, Photo().axesPos, ax, ay)) {
                ox = ax;
                oy = ay;
            }
        }
        const double e1 = 0.9 * GetEdgeDistance(W, H, a.angle, ox, oy);
        const double e2 = 0.9 * GetEdgeDistance(W, H, a.angle + kViewPi, ox, oy);
        a.tipX = Round(ox + e1 * std::cos(a.angle));
        a.tipY = Round(oy - e1 * std::sin(a.angle));
        a.tailX = Round(ox + e2 * std::cos(a.angle + kViewPi));
        a.tailY = Round(oy - e2 * std::sin(a.angle + kViewPi));
        if (!(flags & VIEWS_COORDS)) continue;
        p.drawLine(a.tailX, a.tailY, a.tipX, a.tipY);
        const double dx = std::cos(a.angle), dy = -std::sin(a.angle), nx = std::sin(a.angle),
                     ny = std::cos(a.angle);
        const QPointF tip(a.tipX, a.tipY);
        const QPointF l1 = tip - QPointF(10 * dx + 2 * nx, 10 * dy + 2 * ny);
        const QPointF l2 = tip - QPointF(10 * dx - 2 * nx, 10 * dy - 2 * ny);
        p.drawLine(tip, l1);
        p.drawLine(l1, l2);
        p.drawLine(l2, tip);
        const char label[2] = {static_cast<char>('x' + k), 0};
        const QPointF at = tip - QPointF(12 * nx, 12 * ny);
        const QFontMetrics fm(p.font());
        p.drawText(QPointF(at.x() - fm.horizontalAdvance(label) / 2.0, at.y()), label);
    }
}

void CViewWnd::DrawDimension(QPainter& p) {
    ViewRecord& v = Record();
    CViews& views = Views();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    ViewDimension& d = views.dim;
    CViews::FracToClient(v.rect, port, {d.x1, d.y1}, d.clientX1, d.clientY1);
    CViews::FracToClient(v.rect, port, {d.x2, d.y2}, d.clientX2, d.clientY2);
    if (flags & VIEWS_DIMENSION) {
        const QColor c = alt ? QColor(3, 119, 248) : QColor(252, 136, 7);
        p.setPen(QPen(c, 0));
        const QPointF p1(d.clientX1, d.clientY1), p2(d.clientX2, d.clientY2);
        const double t = std::atan2(p2.y() - p1.y(), p2.x() - p1.x());
        const QPointF e(std::cos(t), std::sin(t)), q(std::sin(t), -std::cos(t));
        p.drawLine(p2, p2 - 10 * e + 2 * q);
        p.drawLine(p2 - 10 * e + 2 * q, p2 - 10 * e - 2 * q);
        p.drawLine(p2 - 10 * e - 2 * q, p2);
        p.drawLine(p2 + 8 * q, p2 - 8 * q);
        p.drawLine(p2, p1);
        p.drawLine(p1, p1 + 10 * e - 2 * q);
        p.drawLine(p1 + 10 * e - 2 * q, p1 + 10 * e + 2 * q);
        p.drawLine(p1 + 10 * e + 2 * q, p1);
        p.drawLine(p1 - 8 * q, p1 + 8 * q);
        QFont font("Arial");
        font.setPixelSize(15);
        p.setFont(font);
        const std::string caption =
            views.IsAeroplane() ? ViewText(61502, "Spannweite") : ViewText(61501, "Rotorradius");
        p.save();
        p.translate(static_cast<int>((d.clientX1 + d.clientX2 + 0.5) * 0.5),
                    static_cast<int>((d.clientY1 + d.clientY2 + 0.5) * 0.5));
        p.rotate(t * 180.0 / kViewPi);
        const QString text = QString::fromStdString(caption);
        p.drawText(QPointF(-QFontMetrics(font).horizontalAdvance(text) / 2.0, 0), text);
        p.restore();
    }
}

void CViewWnd::DrawModelPoints(QPainter& p) {
    CViews& views = Views();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    const QColor selColour = alt ? QColor(0, 255, 255) : QColor(255, 0, 0);
    const QPen selSolid(selColour, 0), selDotted(selColour, 0, Qt::DotLine);
    const QPen norm(alt ? QColor(55, 55, 55) : QColor(200, 200, 200), 0);
    for (int i = 0; i < model.pointCount; ++i) {
        const bool sel = i == views.selectedPoint;
        if (!((flags & VIEWS_POINTS) || sel) || model.points[i].pickIndex < 0) continue;
        int x, y;
        if (!views.ProjectToClient(slot_, port, PointAt(i), x, y)) continue; // not placeable in this view
        p.setPen(sel ? selSolid : norm);
        DrawMarkSquare(p, x, y);
        p.setPen(sel ? selDotted : norm);
        const int r = sel ? 30 : 4;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                p.drawLine(x + 2 * sx, y + 2 * sy, x + r * sx, y + r * sy);
    }
}

// Hit tests.

int CViewWnd::HitIsoPoint(QPoint p) const {
    if (!(app_.ViewFlags() & VIEWS_ISOPOINTS)) return -1;
    const ViewRecord& v = Record();
    for (int i = 0; i < VIEW_ISOPOINTS; ++i)
        if (v.isoPoints[i].InUse() && Dist2(p, {v.isoPoints[i].clientX, v.isoPoints[i].clientY}) <= 100)
            return i;
    return -1;
}

int CViewWnd::HitIsoLine(QPoint p) const {
    if (!(app_.ViewFlags() & VIEWS_ISOLINES)) return -1;
    const ViewRecord& v = Record();
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        const IsoLine& l = v.isoLines[i];
        if (l.InUse() && PointNearSegment(p, {l.backX, l.backY}, {l.endX, l.endY})) return i;
    }
    return -1;
}

int CViewWnd::HitAxisEnd(QPoint p) const {
    if (!(app_.ViewFlags() & VIEWS_COORDS)) return -1;
    const ViewRecord& v = Record();
    for (int k = 0; k < 3; ++k) {
        const ViewAxis& a = v.cal.axes[k];
        if ((a.state == 2 || a.state == 3) && Dist2(p, {a.tipX, a.tipY}) <= 100) return k;
    }
    return -1;
}

int CViewWnd::HitAxisLine(QPoint p) const {
    if (!(app_.ViewFlags() & VIEWS_COORDS)) return -1;
    const ViewRecord& v = Record();
    for (int k = 0; k < 3; ++k) {
        const ViewAxis& a = v.cal.axes[k];
        if ((a.state == 2 || a.state == 3) && PointNearSegment(p, {a.tailX, a.tailY}, {a.tipX, a.tipY}))
            return k;
    }
    return -1;
}

int CViewWnd::HitDimension(QPoint p) const {
    const ViewDimension& d = Views().dim;
    if (!(app_.ViewFlags() & VIEWS_DIMENSION) || d.slot != slot_) return -1;
    if (Dist2(p, {d.clientX1, d.clientY1}) <= 100) return 1;
    if (Dist2(p, {d.clientX2, d.clientY2}) <= 100) return 2;
    return -1;
}

int CViewWnd::HitPoint(QPoint p) const {
    const CViews& views = Views();
    if (!views.CanShowPoints(slot_)) return -1;
    auto near = [&](int i) {
        int x, y;
        return views.ProjectToClient(slot_, Port(), PointAt(i), x, y) && Dist2(p, {x, y}) < 36;
    };
    if (PageCmds().Defining(ModelPage::Rudder)) {
        // Only the points of the kind whose axis is being defined.
        const int kind = PageCmds().DefinitionFunction();
        for (int i = 0; i < model.pointCount; ++i)
            if (model.points[i].SpecialFunction == kind && near(i)) return i;
        return -1;
    }
    const bool all = app_.ViewFlags() & VIEWS_POINTS;
    for (int i = model.pointCount - 1; i >= 0; --i)
        if ((all || i == views.selectedPoint) && near(i)) return i;
    return -1;
}

QPoint CViewWnd::BitmapPixel(QPoint p) const {
    const ViewRecord& v = Record();
    const ViewPort port = Port();
    if (port.zoom <= 0) return {v.rect.left, v.rect.top};
    return {v.rect.left + static_cast<int>((p.x() - port.panX) / port.zoom),
            v.rect.top + static_cast<int>((p.y() - port.panY) / port.zoom)};
}

void CViewWnd::SelectPoint(int point) {
    Views().SelectPoint(point);
}

bool CViewWnd::ClickDefinitionPoint(QPoint p) {
    const bool face = PageCmds().Defining(ModelPage::Face), rudder = PageCmds().Defining(ModelPage::Rudder);
    const int hit = HitPoint(p);
    if (hit < 0) {
        if (face || rudder) QApplication::beep();
        app_.m_bPointSelected = 0;
        Views().ClearSelection();
        return true;
    }
    for (ModelPage page : {ModelPage::Face, ModelPage::Cylinder, ModelPage::Rudder})
        if (PageCmds().Defining(page)) {
            PageCmds().AddDefinitionPoint(page, hit);
            return true;
        }
    return false; // the point is dragged
}

// Mouse.

void CViewWnd::MouseMove(QPoint p, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    if (app_.EditMode == MODE_DRAG_POINT3D) return;
    lastMove_ = NowMs();
    if (p != lastMouse_) tip_->Hide();
    lastMouse_ = p;
    // A point being inserted follows the mouse in whichever view it is.
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    if (app_.EditPhase == 2 && (ps.editSlot == slot_ || inserting)) {
        DragUnderWay(p, mods);
        return;
    }
    if (app_.EditMode == MODE_DEFINE_VIEW || (app_.EditMode != MODE_NONE && app_.EditPhase != 1)) return;
    ArmDragUnderMouse(p);
}

// Phase 2: the thing pressed follows the mouse.
void CViewWnd::DragUnderWay(QPoint p, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    CViews& views = Views();
    ViewRecord& v = Record();
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    const QPoint target = inserting ? p : QPoint(p.x() + ps.grabX, p.y() + ps.grabY);
    const ViewPort port = Port();
    const double rw = v.rect.Width() * port.zoom, rh = v.rect.Height() * port.zoom;
    auto inside = [&](int shrink, bool& inX, bool& inY) {
        inX = target.x() >= port.panX + shrink && target.x() < port.panX + rw - shrink;
        inY = target.y() >= port.panY + shrink && target.y() < port.panY + rh - shrink;
    };
    const DPoint f = CViews::ClientToFrac(v.rect, port, target.x(), target.y());
    const int small = static_cast<int>(port.zoom + 0.5);
    bool inX, inY;
    switch (app_.EditMode) {
    case MODE_ROTATE_AXES: {
        ViewAxis& dragged = v.cal.axes[ps.editIndex];
        double a = std::atan2(static_cast<double>(v.cal.clientY - target.y()), target.x() - v.cal.clientX);
        if (a < 0) a += kViewTwoPi;
        const double turn = dragged.angle - a;
        for (ViewAxis& ax : v.cal.axes)
            if (ax.state > 0) ax.angle -= turn;
        update();
        break;
    }
    case MODE_MOVE_ORIGIN: {
        if (p != QPoint(ps.pressX, ps.pressY)) ps.moved = true;
        inside(static_cast<int>(port.zoom * 10 + 0.5), inX, inY);
        if (!Calibrated()) {
            if (inX) v.cal.originX = f.x;
            if (inY) v.cal.originY = f.y;
        } else {
            Vector3 m{0, 0, 0};
            views.ClientToModel(slot_, port, inX ? target.x() : v.cal.clientX,
                                inY ? target.y() : v.cal.clientY, m);
            PlaceAxes(m); // where the origin would go; the views draw their axes from it
        }
        views.RedrawAll();
        break;
    }
    case MODE_MOVE_ISOPOINT:
        DragIsoPoint(p, target, f, mods);
        break;
    case MODE_MOVE_ISOLINE: {
        if (p != QPoint(ps.pressX, ps.pressY)) ps.moved = true;
        inside(small, inX, inY);
        IsoLine& l = v.isoLines[ps.editIndex];
        if (inX) {
            l.clientX = target.x();
            l.x = f.x;
        }
        if (inY) {
            l.clientY = target.y();
            l.y = f.y;
        }
        views.ResetDerivedAxes(slot_, ps.editIndex);
        views.RedrawAll();
        break;
    }
    case MODE_PLACE_DIMENSION: {
        inside(small, inX, inY);
        ViewDimension& d = views.dim;
        if (inX) (ps.editIndex == 1 ? d.x1 : d.x2) = f.x;
        if (inY) (ps.editIndex == 1 ? d.y1 : d.y2) = f.y;
        update();
        break;
    }
    case MODE_MOVE_POINT:
    case MODE_INSERT_POINT:
        MovePointTo(target, mods);
        break;
    default:
        break;
    }
}

// A mark being dragged: with Ctrl in a further view all of them move together.
void CViewWnd::DragIsoPoint(QPoint p, QPoint target, const DPoint& f, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    ViewRecord& v = Record();
    const ViewPort port = Port();
    if (p != QPoint(ps.pressX, ps.pressY)) ps.moved = true;
    IsoPoint& dragged = v.isoPoints[ps.editIndex];
    if ((mods & Qt::ControlModifier) && IsFurtherView(v.code)) {
        const int dx = target.x() - dragged.clientX, dy = target.y() - dragged.clientY;
        for (IsoPoint& ip : v.isoPoints) {
            if (!ip.InUse()) continue;
            ip.clientX += dx;
            ip.clientY += dy;
            const DPoint g = CViews::ClientToFrac(v.rect, port, ip.clientX, ip.clientY);
            ip.x = g.x;
            ip.y = g.y;
        }
    } else {
        dragged.clientX = target.x();
        dragged.clientY = target.y();
        dragged.x = f.x;
        dragged.y = f.y;
    }
    update();
    if (IsoPointAffectsTexture(ps.editIndex)) {
        modelSnapshot.pointCount = -1;
        ::RefreshModel3D();
    }
}

// Before a press: what lies under the mouse decides the mode, the cursor and the selection.
void CViewWnd::ArmDragUnderMouse(QPoint p) {
    CViews& views = Views();
    const bool held = app_.m_bPointSelected != 0;
    int hit;
    if ((hit = HitIsoPoint(p)) >= 0) {
        app_.EditMode = MODE_MOVE_ISOPOINT;
        setCursor(Qt::PointingHandCursor);
        if (!held) views.SelectIsoPoint(slot_, hit);
    } else if ((hit = HitIsoLine(p)) >= 0) {
        app_.EditMode = MODE_MOVE_ISOLINE;
        setCursor(Qt::SizeAllCursor);
        if (!held) views.SelectIsoLine(slot_, hit);
    } else if ((hit = HitDimension(p)) >= 0) {
        app_.EditMode = MODE_PLACE_DIMENSION;
        setCursor(Qt::CrossCursor);
    } else if ((hit = HitPoint(p)) >= 0) {
        app_.EditMode = MODE_MOVE_POINT;
        const QPoint b = BitmapPixel(p);
        tip_->SetText(ViewPointTipText(GetPointTipText(model, hit), app_.data.bitmapName, b.x(), b.y()));
        if (!held) {
            setCursor(Qt::PointingHandCursor);
            SelectPoint(hit);
        }
    } else {
        tip_->SetText("");
        if ((hit = HitAxisEnd(p)) >= 0) {
            app_.EditMode = MODE_ROTATE_AXES;
            setCursor(Qt::CrossCursor);
        } else if ((hit = HitAxisLine(p)) >= 0) {
            app_.EditMode = MODE_MOVE_ORIGIN;
            setCursor(Qt::SizeAllCursor);
        } else {
            app_.EditMode = MODE_NONE;
            app_.EditPhase = 0;
            setCursor(Qt::ArrowCursor);
            if (!held) views.ClearSelection();
            return;
        }
    }
    app_.EditPhase = 1;
}

// Steps 1 to 5 of a press: the marks, the axes and the dimension. True when one was hit (also
// when its drag was refused).
bool CViewWnd::StartMarkDrag(QPoint p) {
    PhotoState& ps = Photo();
    CViews& views = Views();
    ViewRecord& v = Record();
    auto start = [&](int mode, int index, int gx, int gy) {
        app_.EditMode = mode;
        app_.EditPhase = 2;
        ps.editSlot = slot_;
        ps.editIndex = index;
        ps.grabX = gx;
        ps.grabY = gy;
        ps.pressX = p.x();
        ps.pressY = p.y();
        ps.moved = false;
    };
    int hit;
    if ((hit = HitIsoPoint(p)) >= 0) {
        start(MODE_MOVE_ISOPOINT, hit, v.isoPoints[hit].clientX - p.x(), v.isoPoints[hit].clientY - p.y());
        setCursor(Qt::PointingHandCursor);
        views.SelectIsoPoint(slot_, hit);
        app_.m_bPointSelected = 1;
        return true;
    }
    if ((hit = HitIsoLine(p)) >= 0) {
        start(MODE_MOVE_ISOLINE, hit, 0, 0);
        setCursor(Qt::SizeAllCursor);
        views.SelectIsoLine(slot_, hit);
        app_.m_bPointSelected = 1;
        grabMouse();
        return true;
    }
    if ((hit = HitAxisEnd(p)) >= 0) {
        if (views.CountIsoLines(slot_) > 0) {
            app_.Message(61507,
                         ViewText(61507,
                                  "Das Koordinatensystem kann nicht mehr rotiert\r\nwerden, da bereits "
                                  "Isolinien definiert wurden."),
                         0x10);
            return true;
        }
        start(MODE_ROTATE_AXES, hit, v.cal.axes[hit].tipX - p.x(), v.cal.axes[hit].tipY - p.y());
        setCursor(Qt::CrossCursor);
        return true;
    }
    if ((hit = HitAxisLine(p)) >= 0) {
        start(MODE_MOVE_ORIGIN, hit, v.cal.clientX - p.x(), v.cal.clientY - p.y());
        setCursor(Qt::SizeAllCursor);
        return true;
    }
    if ((hit = HitDimension(p)) >= 0) {
        if (model.pointCount > 0) {
            app_.Message(61508,
                         ViewText(61508,
                                  "Die Bemaßung kann nicht mehr verändert\r\nwerden, da bereits Punkte "
                                  "definiert wurden."),
                         0x10);
            return true;
        }
        const ViewDimension& d = views.dim;
        start(MODE_PLACE_DIMENSION, hit, (hit == 1 ? d.clientX1 : d.clientX2) - p.x(),
              (hit == 1 ? d.clientY1 : d.clientY2) - p.y());
        setCursor(Qt::CrossCursor);
        return true;
    }
    return false;
}

void CViewWnd::MouseDown(QPoint p) {
    PhotoState& ps = Photo();
    CViews& views = Views();
    // A face or control-surface definition takes clicks on points only.
    const bool pointsOnly = PageCmds().Defining(ModelPage::Face) || PageCmds().Defining(ModelPage::Rudder);
    if (!pointsOnly && StartMarkDrag(p)) return;
    if (app_.EditMode == MODE_INSERT_POINT || ClickDefinitionPoint(p)) return;
    const int hit = HitPoint(p);
    int x = p.x(), y = p.y();
    views.ProjectToClient(slot_, Port(), PointAt(hit), x, y);
    app_.EditMode = MODE_MOVE_POINT;
    app_.EditPhase = 2;
    app_.m_nEditPoint = hit;
    ps.editSlot = slot_;
    ps.editIndex = hit;
    ps.grabX = x - p.x();
    ps.grabY = y - p.y();
    ps.pressX = p.x();
    ps.pressY = p.y();
    ps.moved = false;
    ps.mirrorPartner = FindMirrorPoint(model, PointAt(hit));
    ps.startPos = PointAt(hit);
    ps.startMs = NowMs();
    setCursor(Qt::PointingHandCursor);
    SelectPoint(hit);
    app_.m_bPointSelected = 1;
    PageCmds().Activate(ModelPage::Point);
    setFocus();
}

void CViewWnd::MovePointTo(QPoint target, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    if (sub_ && !hasFocus()) sub_->raise();
    if (NowMs() - ps.startMs <= 250) return; // a click is not a drag
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    const int i = app_.m_nEditPoint;
    if (i < 0 || i >= model.pointCount) return;
    Vector3 m = PointAt(i);
    if (!Views().ClientToModel(slot_, Port(), target.x(), target.y(), m)) return;
    if ((mods & Qt::ShiftModifier) && !inserting) {
        const int code = Record().code;
        const double dx = std::fabs(m.x - ps.startPos.x), dy = std::fabs(m.y - ps.startPos.y),
                     dz = std::fabs(m.z - ps.startPos.z);
        if (!ShowsAxis(code, X_AXE)) (dz >= dy ? m.y : m.z) = (dz >= dy ? ps.startPos.y : ps.startPos.z);
        if (!ShowsAxis(code, Y_AXE)) (dz >= dx ? m.x : m.z) = (dz >= dx ? ps.startPos.x : ps.startPos.z);
        if (!ShowsAxis(code, Z_AXE)) (dy >= dx ? m.x : m.y) = (dy >= dx ? ps.startPos.x : ps.startPos.y);
    }
    const Vector3 now = PointAt(i);
    const Vector3 delta{m.x - now.x, m.y - now.y, m.z - now.z};
    if (delta.x == 0 && delta.y == 0 && delta.z == 0) return;
    MovePointInScene(app_, i, delta, inserting ? -1 : ps.mirrorPartner);
    ps.moved = true;
    ::RefreshModel3D();
    if (app_.m_pView3D) app_.m_pView3D->RenderScene();
    Views().RedrawAll();
    if (!inserting) ShowDisplacement();
}

void CViewWnd::ShowDisplacement() {
    const PhotoState& ps = Photo();
    const int i = app_.m_nEditPoint;
    if (i < 0 || i >= model.pointCount) return;
    auto mm = [](float v) { return std::floor(v * 1000.0 + 0.5); };
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s  -  dx=%3.0f dy=%3.0f dz=%3.0f [mm]", Record().name.c_str(),
                  mm(model.points[i].x) - mm(ps.startPos.x), mm(model.points[i].y) - mm(ps.startPos.y),
                  mm(model.points[i].z) - mm(ps.startPos.z));
    SetViewTitle(buf);
}

bool CViewWnd::IsoPointAffectsTexture(int index) const {
    const IsoPoint& ip = Record().isoPoints[index];
    if (!ip.InUse()) return false;
    const int a = Record().code, b = Views()[ip.partnerSlot].code;
    if (!IsFurtherView(a) && !IsFurtherView(b)) return true;
    const int further = IsFurtherView(a) ? a : b;
    for (int g = 0; g < model.groupCount; ++g) {
        const ModelGroup& grp = model.groups[g];
        if ((grp.GroupType == GROUP_FACE && grp.g.f.texture == further) ||
            (grp.GroupType == GROUP_THICK_FACE &&
             (grp.g.b.frontTexture == further || grp.g.b.backTexture == further)) ||
            (grp.GroupType == GROUP_WHEEL && grp.g.w.texture == further))
            return true;
    }
    return false;
}

bool CViewWnd::Calibrated() const {
    return model.pointCount > 0 && (Views().CountIsoLines(slot_) >= 3 || Views().CountIsoPoints(slot_) >= 3);
}

void CViewWnd::PlaceAxes(const Vector3& at) {
    Photo().axesPos = at;
    if (app_.m_pView3D) {
        app_.m_pView3D->axesPosition = at;
        app_.m_pView3D->RenderScene();
    }
}

void CViewWnd::ReOrigin(const Vector3& at) {
    CViews& views = Views();
    // Every new origin is found before any is set: the projections start from the dimension view.
    DPoint origins[VIEW_SLOT_COUNT];
    bool placed[VIEW_SLOT_COUNT] = {};
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
        if (!views[s].Defined() || !views[s].window) continue;
        const ViewPort port = views[s].window->Port();
        int cx, cy;
        if (!views.ProjectToClient(s, port, at, cx, cy)) continue;
        origins[s] = CViews::ClientToFrac(views[s].rect, port, cx, cy);
        placed[s] = true;
    }
    for (int i = 0; i < model.pointCount; ++i) {
        model.points[i].x -= at.x;
        model.points[i].y -= at.y;
        model.points[i].z -= at.z;
    }
    for (int s = 0; s < VIEW_SLOT_COUNT; ++s)
        if (placed[s]) {
            views[s].cal.originX = origins[s].x;
            views[s].cal.originY = origins[s].y;
        }
    ::RefreshModel3D();
    views.RedrawAll();
}

void CViewWnd::MouseUp(QPoint) {
    PhotoState& ps = Photo();
    if (app_.EditPhase != 2 || (ps.editSlot != slot_ && app_.EditMode != MODE_INSERT_POINT)) return;
    CViews& views = Views();
    const int mode = app_.EditMode;
    app_.EditMode = MODE_NONE;
    app_.EditPhase = 0;
    ps.editSlot = -1;
    switch (mode) {
    case MODE_MOVE_POINT:
        if (ps.moved) {
            app_.modified = 1;
            app_.undo.PushMerged(FormatModelText(61442, "Punkt .%d verschieben", views.selectedPoint));
        }
        SetViewTitle(Record().name);
        break;
    case MODE_INSERT_POINT:
        app_.modified = 1;
        app_.undo.PushId(61488);
        break;
    case MODE_ROTATE_AXES:
        app_.modified = 1;
        app_.undo.PushId(61503);
        break;
    case MODE_MOVE_ORIGIN: {
        // A click that only brings the window forward moves nothing and records nothing.
        if (!ps.moved) break;
        if (Calibrated()) {
            auto grid = [](float v) { return static_cast<float>(std::floor(v * 1000.0 + 0.5) / 1000.0); };
            const Vector3 at = ps.axesPos;
            ReOrigin({grid(at.x), grid(at.y), grid(at.z)});
            PlaceAxes({0, 0, 0});
            PageCmds().UpdateList(ModelPage::Point);
            views.RedrawAll();
        }
        app_.modified = 1;
        app_.undo.PushId(61473);
        break;
    }
    case MODE_MOVE_ISOPOINT:
        if (ps.moved) {
            app_.modified = 1;
            app_.undo.PushId(61504);
        }
        if (views.hooks.pointPageShow) views.hooks.pointPageShow();
        break;
    case MODE_MOVE_ISOLINE:
        releaseMouse();
        if (ps.moved) {
            app_.modified = 1;
            app_.undo.PushId(61505);
        }
        if (views.hooks.pointPageShow) views.hooks.pointPageShow();
        break;
    case MODE_PLACE_DIMENSION:
        app_.modified = 1;
        app_.undo.PushId(61506);
        break;
    default:
        break;
    }
}

void CViewWnd::Wheel(int delta) {
    PhotoState& ps = Photo();
    tip_->Hide();
    if ((app_.EditMode != MODE_MOVE_POINT && app_.EditMode != MODE_INSERT_POINT) || app_.EditPhase != 2)
        return;
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    const int point = app_.m_nEditPoint;
    const qint64 now = NowMs();
    const double dt = std::clamp<double>(static_cast<double>(now - lastWheel_), 10, 500);
    lastWheel_ = now;
    const float step = static_cast<float>(delta * 0.5 / (dt * 120));
    const int code = Record().code;
    const Vector3 d{ShowsAxis(code, X_AXE) ? 0 : step, ShowsAxis(code, Y_AXE) ? 0 : step,
                    ShowsAxis(code, Z_AXE) ? 0 : step};
    if (point < 0 || point >= model.pointCount) return;
    MovePointInScene(app_, point, d, inserting ? -1 : ps.mirrorPartner);
    ps.moved = true;
    ::RefreshModel3D();
    if (app_.m_pView3D) app_.m_pView3D->RenderScene();
    Views().RedrawAll();
    if (!inserting) ShowDisplacement();
}

void CViewWnd::ArrowKey(int dx, int dy, Qt::KeyboardModifiers mods) {
    CViews& views = Views();
    ViewRecord& v = Record();
    const int sel = views.selectedPoint;
    if (sel >= 0 && sel < model.pointCount && app_.m_bPointSelected) {
        int x, y;
        if (!views.ProjectToClient(slot_, Port(), PointAt(sel), x, y)) return;
        Vector3 m = PointAt(sel);
        if (!views.ClientToModel(slot_, Port(), x + dx, y + dy, m)) return;
        const Vector3 now = PointAt(sel);
        const float ddx = m.x - now.x, ddy = m.y - now.y, ddz = m.z - now.z;
        const float ax = std::fabs(ddx), ay = std::fabs(ddy), az = std::fabs(ddz);
        Vector3 step{0, 0, 0};
        if (ax > ay && ax > az)
            step.x = ddx > 0 ? 0.001f : -0.001f;
        else if (ay > ax && ay > az)
            step.y = ddy > 0 ? 0.001f : -0.001f;
        else if (az > ax && az > ay)
            step.z = ddz > 0 ? 0.001f : -0.001f;
        else
            return;
        MovePointInScene(app_, sel, step, FindMirrorPoint(model, now));
        app_.modified = 1;
        app_.undo.PushMerged(FormatModelText(61442, "Punkt .%d verschieben", sel));
        ::RefreshModel3D();
        if (app_.m_pView3D) app_.m_pView3D->RenderScene();
        views.RedrawAll();
        return;
    }
    if (v.selectedIsoPoint >= 0 && app_.m_bPointSelected) {
        const ViewPort port = Port();
        auto shift = [&](IsoPoint& ip) {
            ip.clientX += dx;
            ip.clientY += dy;
            const DPoint f = CViews::ClientToFrac(v.rect, port, ip.clientX, ip.clientY);
            ip.x = f.x;
            ip.y = f.y;
        };
        if ((mods & Qt::ControlModifier) && IsFurtherView(v.code)) {
            for (IsoPoint& ip : v.isoPoints)
                if (ip.InUse()) shift(ip);
        } else {
            shift(v.isoPoints[v.selectedIsoPoint]);
        }
        update();
        if (IsoPointAffectsTexture(v.selectedIsoPoint)) {
            modelSnapshot.pointCount = -1;
            ::RefreshModel3D();
        }
        app_.modified = 1;
        app_.undo.PushMergedId(61504);
    }
}

// Qt events.

void CViewWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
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
    if ((app_.ViewFlags() & VF_HOVER_INFO) && nowMs - lastMove_ > 100) tip_->Show(lastMouse_);
}
