// The view window's drawing: the picture, the isolines, isopoints, axes, dimension and model
// points, and the hit tests that use the client positions the drawing works out.
#include "editor/ViewWnd.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/ViewWndShared.h"

using viewwnd_detail::PointAt;

namespace {

// The small square of an isopoint or a model point.
void DrawMarkSquare(QPainter& p, int x, int y) {
    // Outlines a square around (x, y): the top and bottom edges run from x-1 to x+2 at y-2 and
    // y+2, and the sides run from y-2 to y+2 at x-2 and x+2.
    p.drawLine(x - 1, y - 2, x + 2, y - 2);
    p.drawLine(x - 1, y + 2, x + 2, y + 2);
    p.drawLine(x - 2, y - 2, x - 2, y + 2);
    p.drawLine(x + 2, y - 2, x + 2, y + 2);
}

// Adds 0.5 and truncates, so non-negative values round half up (2.5 gives 3). Truncation moves
// negative values toward zero, so -1.7 gives -1.
int Round(double v) {
    return static_cast<int>(v + 0.5);
}

// Returns the squared distance so callers can compare against squared radii without a square root;
// a limit of 100 means within 10 pixels.
double Dist2(QPoint a, QPoint b) {
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

} // namespace

void CViewWnd::paintEvent(QPaintEvent* event) {
    // A widget with no area has nothing to compose.
    if (width() <= 0 || height() <= 0) return;
    // Only the part to be painted is composed: an uncovered corner needs no whole picture.
    const QRect part = event->rect() & rect();
    // A paint region lying wholly outside the widget leaves nothing to draw.
    if (part.isEmpty()) return;
    QImage frame(part.size(), QImage::Format_RGB32);
    // The grey fill stays visible wherever Render draws nothing, for example when the view record
    // is undefined or empty.
    frame.fill(QColor(200, 200, 200));
    // Render gets the full client size so every mark position it computes and stores is in
    // whole-window coordinates, not frame coordinates.
    Render(frame, size(), part.topLeft());
    // The composed part goes back at the same offset it was cut from.
    QPainter(this).drawImage(part.topLeft(), frame);
}

void CViewWnd::Render(QImage& target, QSize client, QPoint from) {
    ViewRecord& v = Record();
    const int W = client.width(), H = client.height();
    // Nothing is drawn for a zero-width client, an undefined record or an empty rect, so the frame
    // keeps its grey fill.
    if (W <= 0 || !v.Defined() || v.rect.Width() <= 0 || v.rect.Height() <= 0) return;
    // The fit is stored in fit_ on each render, so it follows the current client size.
    fit_ = ComputeViewFit(W, H, v.rect.Width(), v.rect.Height());
    CViews& views = Views();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    QPainter p(&target);
    // Shifting by -from maps client coordinates into the partial frame: with a part starting at
    // (100, 50), client point (100, 50) lands on frame pixel (0, 0).
    p.translate(-from);
    // The two bands are the client areas beside the scaled picture and are filled with the
    // background grey.
    p.fillRect(fit_.band1, QColor(200, 200, 200));
    p.fillRect(fit_.band2, QColor(200, 200, 200));
    // The scaled picture is cached in picture_ and rebuilt only when rebuild_ is set or the drawn
    // size has changed, so ordinary repaints reuse it.
    if (rebuild_ || picture_.size() != QSize(fit_.drawnW, fit_.drawnH)) {
        picture_ = QImage(fit_.drawnW, fit_.drawnH, QImage::Format_RGB32);
        picture_.fill(Qt::white);
        if (!Photo().bitmap.isNull()) {
            QPainter copy(&picture_);
            // Only the record's rect of the photo is scaled into the drawn size; with a null
            // bitmap the picture stays white.
            copy.drawImage(QRect(0, 0, fit_.drawnW, fit_.drawnH), Photo().bitmap,
                           QRect(v.rect.left, v.rect.top, v.rect.Width(), v.rect.Height()));
        }
        rebuild_ = false;
    }
    // The cached picture sits at the pan offset inside the client area.
    p.drawImage(fit_.panX, fit_.panY, picture_);
    // Width 0 gives Qt cosmetic one-pixel lines; VIEWS_ALT_COLOURS switches both pens to the
    // alternative colours.
    const QPen normal(alt ? QColor(55, 55, 55) : QColor(200, 200, 200), 0);
    const QPen selected(alt ? QColor(255, 0, 0) : QColor(50, 50, 255), 0);
    // The marks' client positions are worked out here, shown or not: the hit tests use them.
    DrawIsoLines(p, W, H, normal, selected);
    DrawIsoPoints(p, normal, selected);
    DrawAxes(p, W, H);
    // The dimension belongs to a single view slot and is drawn only in that view.
    if (views.dim.slot == slot_) DrawDimension(p);
    // Model points, once the view has something to stand on.
    if (views.CanShowPoints(slot_)) DrawModelPoints(p);
}

void CViewWnd::DrawIsoLines(QPainter& p, int W, int H, const QPen& normal, const QPen& selected) {
    // Converts each used isoline's fraction position to client coordinates and stores it in the
    // isoline. It then extends the line both ways to 99% of the edge distance along its angle, and
    // stores the end points for HitIsoLine.
    ViewRecord& v = Record();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        IsoLine& l = v.isoLines[i];
        if (!l.InUse()) continue;
        // The client position is refreshed on every render, so the hit tests see the positions of
        // the last paint.
        CViews::FracToClient(v.rect, port, {l.x, l.y}, l.clientX, l.clientY);
        // If GetEdgeDistance returned 400 for angle 0 from clientX 100, e1 would be 396 and endX
        // would be 496.
        const double e1 = 0.99 * GetEdgeDistance(W, H, l.angle, l.clientX, l.clientY);
        const double e2 = 0.99 * GetEdgeDistance(W, H, l.angle + kViewPi, l.clientX, l.clientY);
        l.endX = Round(l.clientX + e1 * std::cos(l.angle));
        // Angles count counterclockwise with y up, while client y grows downward, hence the minus
        // on the sine.
        l.endY = Round(l.clientY - e1 * std::sin(l.angle));
        l.backX = Round(l.clientX + e2 * std::cos(l.angle + kViewPi));
        l.backY = Round(l.clientY - e2 * std::sin(l.angle + kViewPi));
        // End points are stored even when isolines are hidden; HitIsoLine then refuses hits
        // through the same flag.
        if (flags & VIEWS_ISOLINES) {
            p.setPen(v.selectedIsoLine == i ? selected : normal);
            p.drawLine(l.backX, l.backY, l.endX, l.endY);
        }
    }
}

void CViewWnd::DrawIsoPoints(QPainter& p, const QPen& normal, const QPen& selected) {
    // Client positions are updated for every used isopoint before the visibility flag is checked,
    // so they stay current while hidden.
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
        // The four arms start 2 pixels out, at the square's edge. They are 50 pixels long on the
        // selected isopoint and 6 on the others.
        const int arm = sel ? 50 : 6;
        p.drawLine(ip.clientX + 2, ip.clientY, ip.clientX + arm, ip.clientY);
        p.drawLine(ip.clientX - 2, ip.clientY, ip.clientX - arm, ip.clientY);
        p.drawLine(ip.clientX, ip.clientY + 2, ip.clientX, ip.clientY + arm);
        p.drawLine(ip.clientX, ip.clientY - 2, ip.clientX, ip.clientY - arm);
    }
}

void CViewWnd::DrawAxes(QPainter& p, int W, int H) {
    // Each axis in state 2 or 3 is drawn through the origin and gets a tip, a tail, an arrowhead
    // and a letter label. The tips and tails are stored for the axis hit tests.
    ViewRecord& v = Record();
    CViews& views = Views();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    const QColor axisColour = alt ? QColor(0, 255, 255) : QColor(255, 0, 0);
    p.setPen(QPen(axisColour, 0));
    // The origin's client position is computed once here and recomputed inside the loop.
    CViews::FracToClient(v.rect, port, views.Origin(slot_), v.cal.clientX, v.cal.clientY);
    for (int k = 0; k < 3; ++k) {
        ViewAxis& a = v.cal.axes[k];
        // An axis in state 1 makes the view derive its origin again, and the new client origin
        // applies to this axis and to every later one in the loop.
        if (a.state == 1) {
            views.DeriveOrigin(slot_);
            CViews::FracToClient(v.rect, port, views.Origin(slot_), v.cal.clientX, v.cal.clientY);
        }
        if (a.state != 2 && a.state != 3) continue;
        int ox = v.cal.clientX, oy = v.cal.clientY;
        // While the origin is being dragged in a calibrated view, the axes start from the pending
        // position in Photo().axesPos projected into this view, so every view shows where the
        // origin would go.
        if (app_.EditMode == MODE_MOVE_ORIGIN && app_.EditPhase == 2 && Calibrated()) {
            int ax, ay;
            if (views.ProjectToClient(slot_, port, Photo().axesPos, ax, ay)) {
                ox = ax;
                oy = ay;
            }
        }
        // 90% of the edge distance keeps the tip and label inside the window. With angle 0, ox 100
        // and an edge distance of 400, the tip lands at x 460.
        const double e1 = 0.9 * GetEdgeDistance(W, H, a.angle, ox, oy);
        const double e2 = 0.9 * GetEdgeDistance(W, H, a.angle + kViewPi, ox, oy);
        a.tipX = Round(ox + e1 * std::cos(a.angle));
        a.tipY = Round(oy - e1 * std::sin(a.angle));
        a.tailX = Round(ox + e2 * std::cos(a.angle + kViewPi));
        a.tailY = Round(oy - e2 * std::sin(a.angle + kViewPi));
        // Tip and tail are stored before this check, so they exist even while the axes are hidden.
        if (!(flags & VIEWS_COORDS)) continue;
        p.drawLine(a.tailX, a.tailY, a.tipX, a.tipY);
        // (dx, dy) is the unit direction in client coordinates, where y points down, and (nx, ny)
        // is perpendicular to it.
        const double dx = std::cos(a.angle), dy = -std::sin(a.angle), nx = std::sin(a.angle),
                     ny = std::cos(a.angle);
        const QPointF tip(a.tipX, a.tipY);
        // The arrowhead is a triangle whose base lies 10 pixels back from the tip and 2 pixels to
        // each side.
        const QPointF l1 = tip - QPointF(10 * dx + 2 * nx, 10 * dy + 2 * ny);
        const QPointF l2 = tip - QPointF(10 * dx - 2 * nx, 10 * dy - 2 * ny);
        p.drawLine(tip, l1);
        p.drawLine(l1, l2);
        p.drawLine(l2, tip);
        // The letter is 'x', 'y' or 'z' by axis index, null-terminated so it can be passed as a C
        // string.
        const char label[2] = {static_cast<char>('x' + k), 0};
        // The label sits 12 pixels to one side of the tip along the normal and is centred
        // horizontally on that point.
        const QPointF at = tip - QPointF(12 * nx, 12 * ny);
        const QFontMetrics fm(p.font());
        p.drawText(QPointF(at.x() - fm.horizontalAdvance(label) / 2.0, at.y()), label);
    }
}

void CViewWnd::DrawDimension(QPainter& p) {
    // Both dimension ends are converted to client coordinates and stored for HitDimension even
    // when the dimension is hidden.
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
        // t is the line's angle in client coordinates. e runs along the line from p1 to p2, and q
        // is perpendicular to it.
        const double t = std::atan2(p2.y() - p1.y(), p2.x() - p1.x());
        const QPointF e(std::cos(t), std::sin(t)), q(std::sin(t), -std::cos(t));
        // Each end gets a triangle with its tip on the end point and its base 10 pixels toward the
        // other end, plus a 16-pixel crossbar.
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
        // The caption text depends on IsAeroplane().
        const std::string caption =
            views.IsAeroplane() ? ViewText(61502, "Spannweite") : ViewText(61501, "Rotorradius");
        p.save();
        // The caption is centred on the line's midpoint: ends at x 10 and 13 give (10 + 13 + 0.5)
        // * 0.5 = 11.75, truncated to 11.
        p.translate(static_cast<int>((d.clientX1 + d.clientX2 + 0.5) * 0.5),
                    static_cast<int>((d.clientY1 + d.clientY2 + 0.5) * 0.5));
        // Rotating by the line angle in degrees lays the caption along the line; save and restore
        // keep the rotation off later drawing.
        p.rotate(t * 180.0 / kViewPi);
        const QString text = QString::fromStdString(caption);
        p.drawText(QPointF(-QFontMetrics(font).horizontalAdvance(text) / 2.0, 0), text);
        p.restore();
    }
}

void CViewWnd::DrawModelPoints(QPainter& p) {
    // Each model point gets a square and four diagonal arms. The selected point uses solid and
    // dotted pens in the highlight colour with 30-pixel arms; the others use the normal pen with
    // 4-pixel arms.
    CViews& views = Views();
    const ViewPort port = Port();
    const int flags = app_.ViewFlags();
    const bool alt = flags & VIEWS_ALT_COLOURS;
    const QColor selColour = alt ? QColor(0, 255, 255) : QColor(255, 0, 0);
    const QPen selSolid(selColour, 0), selDotted(selColour, 0, Qt::DotLine);
    const QPen norm(alt ? QColor(55, 55, 55) : QColor(200, 200, 200), 0);
    for (int i = 0; i < model.pointCount; ++i) {
        const bool sel = i == views.selectedPoint;
        // The selected point is drawn even when points are hidden. Points with a negative
        // pickIndex are skipped.
        if (!((flags & VIEWS_POINTS) || sel) || model.points[i].pickIndex < 0) continue;
        int x, y;
        if (!views.ProjectToClient(slot_, port, PointAt(i), x, y)) continue; // not placeable in this view
        p.setPen(sel ? selSolid : norm);
        DrawMarkSquare(p, x, y);
        p.setPen(sel ? selDotted : norm);
        const int r = sel ? 30 : 4;
        // The four sign pairs give the four diagonals, each starting at the square's corner (±2,
        // ±2).
        for (int sx : {-1, 1})
            for (int sy : {-1, 1})
                p.drawLine(x + 2 * sx, y + 2 * sy, x + r * sx, y + r * sy);
    }
}

// Hit tests.

int CViewWnd::HitIsoPoint(QPoint p) const {
    // Isopoint hit test: the first used isopoint within 10 pixels of the stored client position
    // wins. Returns -1 while isopoints are hidden.
    if (!(app_.ViewFlags() & VIEWS_ISOPOINTS)) return -1;
    const ViewRecord& v = Record();
    for (int i = 0; i < VIEW_ISOPOINTS; ++i)
        if (v.isoPoints[i].InUse() && Dist2(p, {v.isoPoints[i].clientX, v.isoPoints[i].clientY}) <= 100)
            return i;
    return -1;
}

int CViewWnd::HitIsoLine(QPoint p) const {
    // Hits an isoline anywhere near the segment between its stored back and end points, which
    // cover the line as last drawn.
    if (!(app_.ViewFlags() & VIEWS_ISOLINES)) return -1;
    const ViewRecord& v = Record();
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        const IsoLine& l = v.isoLines[i];
        if (l.InUse() && PointNearSegment(p, {l.backX, l.backY}, {l.endX, l.endY})) return i;
    }
    return -1;
}

int CViewWnd::HitAxisEnd(QPoint p) const {
    // Only axes in state 2 or 3 have tips; a press within 10 pixels of a tip returns that axis
    // index.
    if (!(app_.ViewFlags() & VIEWS_COORDS)) return -1;
    const ViewRecord& v = Record();
    for (int k = 0; k < 3; ++k) {
        const ViewAxis& a = v.cal.axes[k];
        if ((a.state == 2 || a.state == 3) && Dist2(p, {a.tipX, a.tipY}) <= 100) return k;
    }
    return -1;
}

int CViewWnd::HitAxisLine(QPoint p) const {
    // The tail-to-tip segment is tested, so any point along a drawn axis can grab the origin.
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
    // Dimension hits apply only in the view that owns the dimension.
    if (!(app_.ViewFlags() & VIEWS_DIMENSION) || d.slot != slot_) return -1;
    // Returns 1 for the first end and 2 for the second. The first end is tested first, so it wins
    // when both are within 10 pixels. DragUnderWay and StartMarkDrag rely on these two values.
    if (Dist2(p, {d.clientX1, d.clientY1}) <= 100) return 1;
    if (Dist2(p, {d.clientX2, d.clientY2}) <= 100) return 2;
    return -1;
}

int CViewWnd::HitPoint(QPoint p) const {
    // Unlike the other hit tests, points are projected afresh rather than read from stored
    // positions, and the radius is under 6 pixels (squared distance below 36).
    const CViews& views = Views();
    if (!views.CanShowPoints(slot_)) return -1;
    auto near = [&](int i) {
        int x, y;
        return views.ProjectToClient(slot_, Port(), PointAt(i), x, y) && Dist2(p, {x, y}) < 36;
    };
    // During a rudder definition the search runs by ascending index and hidden-points flags are
    // ignored.
    if (PageCmds().Defining(ModelPage::Rudder)) {
        // Only the points of the kind whose axis is being defined.
        const int kind = PageCmds().DefinitionFunction();
        for (int i = 0; i < model.pointCount; ++i)
            if (model.points[i].SpecialFunction == kind && near(i)) return i;
        return -1;
    }
    const bool all = app_.ViewFlags() & VIEWS_POINTS;
    // Searching from the highest index finds the point drawn last, which lies on top. Without
    // VIEWS_POINTS only the selected point can be hit.
    for (int i = model.pointCount - 1; i >= 0; --i)
        if ((all || i == views.selectedPoint) && near(i)) return i;
    return -1;
}

QPoint CViewWnd::BitmapPixel(QPoint p) const {
    // Inverts pan and zoom to get a photo pixel: with zoom 2, panX 10 and x 30, (30 - 10) / 2 = 10
    // pixels right of rect.left.
    const ViewRecord& v = Record();
    const ViewPort port = Port();
    // A zero or negative zoom cannot be inverted, so the rect's top-left corner is returned.
    if (port.zoom <= 0) return {v.rect.left, v.rect.top};
    return {v.rect.left + static_cast<int>((p.x() - port.panX) / port.zoom),
            v.rect.top + static_cast<int>((p.y() - port.panY) / port.zoom)};
}
