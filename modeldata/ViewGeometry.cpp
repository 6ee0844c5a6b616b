// Placing model points into photographed views and measuring them back: lines, isoline transfers,
// isopoint maps, scale and projection.
#include <algorithm>
#include <cmath>

#include "modeldata/Views.h"

namespace {

// The sine is negated, so angle 0 gives (1, 0) and π/2 gives (0, -1). Every direction here and the
// sign of DistanceToLine follow this convention.
DPoint Direction(double angle) {
    return {std::cos(angle), -std::sin(angle)};
}

bool Finite(DPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The z component of the 2-D cross product: twice the signed area spanned by a and b, and zero
// when they are parallel.
double Cross(DPoint a, DPoint b) {
    return a.x * b.y - a.y * b.x;
}

DPoint Sub(DPoint a, DPoint b) {
    return {a.x - b.x, a.y - b.y};
}

// Chains of transfers between views end here: a project whose isolines lead in a circle must not
// recurse for ever.
constexpr int kMaxDepth = 6;

} // namespace

// Isolines closer than this (region pixels) count as one line: a ratio over their distance is noise.
const double kCoincident = 1e-6;

namespace {} // namespace

// Inverts FracToClient, without its rounding: the pan is removed first, then the offset is divided
// by the zoomed rectangle size. Example: panX 100, width 400, zoom 2 and cx 500 give (500 - 100) /
// 800 = 0.5. Callers must rule out an empty rectangle and a zero zoom, as ClientToModel does.
DPoint CViews::ClientToFrac(const ViewRect& r, const ViewPort& port, double cx, double cy) {
    return {(cx - port.panX) / (r.Width() * port.zoom), (cy - port.panY) / (r.Height() * port.zoom)};
}

// Adding 0.5 before the cast rounds non-negative values to the nearest pixel; the pan is added
// after rounding, so it stays exact.
void CViews::FracToClient(const ViewRect& r, const ViewPort& port, DPoint f, int& cx, int& cy) {
    cx = static_cast<int>(r.Width() * port.zoom * f.x + 0.5) + port.panX;
    cy = static_cast<int>(r.Height() * port.zoom * f.y + 0.5) + port.panY;
}

// Unlike FracToClient, the pan is added before rounding, and p is in pixels as FracToPixel gives
// them, not in fractions.
void CViews::PixelToClient(const ViewPort& port, DPoint p, int& cx, int& cy) {
    cx = static_cast<int>(port.panX + p.x * port.zoom + 0.5);
    cy = static_cast<int>(port.panY + p.y * port.zoom + 0.5);
}

// Euclidean distance between the two points after FracToPixel has turned both fractions into
// pixels of view s.
double CViews::FracDistance(int s, DPoint a, DPoint b) const {
    const DPoint d = Sub(FracToPixel(s, a), FracToPixel(s, b));
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Signed perpendicular distance, in pixels, of p from the line through linePoint with direction
// Direction(angle); it is minus the cross product of that direction with p's offset. For angle 0,
// a point 10 pixels above the line (dy = -10) gives +10 and one below gives -10. The isoline
// searches, GetScale and ModelCoord all depend on this sign.
double CViews::DistanceToLine(int s, DPoint p, double angle, DPoint linePoint) const {
    const DPoint q = FracToPixel(s, p), l = FracToPixel(s, linePoint);
    return -(std::sin(angle) * (q.x - l.x) + std::cos(angle) * (q.y - l.y));
}

// Intersection, in pixels rather than fractions, of two lines each given by an angle and a point.
// t solves DistanceToLine = 0 against the second line for the point q1 + t·Direction(a1), and
// denom equals sin(a1 - a2).
DPoint CViews::IntersectLines(int s, double a1, DPoint p1, double a2, DPoint p2) const {
    const DPoint q1 = FracToPixel(s, p1), q2 = FracToPixel(s, p2);
    // Equal angles mean parallel lines with no single crossing, so q1 is returned instead of
    // dividing by a zero denom.
    if (std::fabs(a1 - a2) < 0.00001) return q1;
    const double denom = std::cos(a2) * std::sin(a1) - std::sin(a2) * std::cos(a1);
    const double t = (std::sin(a2) * (q1.x - q2.x) + std::cos(a2) * (q1.y - q2.y)) / denom;
    const DPoint d = Direction(a1);
    return {q1.x + t * d.x, q1.y + t * d.y};
}

// Picks the two isolines of one axis that lie farthest apart as seen from the view's origin, for
// GetScale. d holds each in-use line's signed distance from the origin; entries for other lines
// stay unset but are never read, since both loops skip the same lines.
bool CViews::FindOuterIsoLines(int s, int axis, int& upper, int& lower) const {
    const ViewRecord& v = views_[s];
    double d[VIEW_ISOLINES];
    int n = 0;
    double sum = 0;
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        const IsoLine& l = v.isoLines[i];
        if (!l.InUse() || l.axis != axis) continue;
        d[i] = DistanceToLine(s, Origin(s), l.angle, {l.x, l.y});
        sum += d[i];
        ++n;
    }
    // A single line gives no spacing to compare.
    if (n < 2) return false;
    // upper becomes the line with the largest distance at or above centre, and lower the one with
    // the smallest distance below it; the extremes are clamped to ±1e9 before they are kept as
    // integers.
    auto pass = [&](double centre) {
        upper = lower = -1;
        long long maxD = -1000000000, minD = 1000000000;
        for (int i = 0; i < VIEW_ISOLINES; ++i) {
            const IsoLine& l = v.isoLines[i];
            if (!l.InUse() || l.axis != axis) continue;
            const double di = std::clamp(d[i], -1e9, 1e9);
            if (di >= centre && di > static_cast<double>(maxD)) {
                upper = i;
                maxD = static_cast<long long>(di);
            } else if (di < centre && di < static_cast<double>(minD)) {
                lower = i;
                minD = static_cast<long long>(di);
            }
        }
        return upper >= 0 && lower >= 0;
    };
    // Lines on both sides of the origin are tried first; if all lie on one side, the split is made
    // at their mean distance. Example: distances 5, 8 and 12 fail at 0, since none is below, and
    // at the mean 8.33 give upper 12 and lower 5. When all distances are equal, both passes fail.
    return pass(0.0) || pass(sum / n);
}

// Chooses two isolines of `axis` around p for TransferAlongAxis. a and a2 are the nearest and
// second nearest lines at distance ≥ 0, and b and b2 the nearest and second nearest below zero. A
// pair on both sides lets the transfer interpolate; otherwise the two nearest on one side let it
// extrapolate.
bool CViews::FindBracketingIsoLines(int s, DPoint p, int axis, int& first, int& second) const {
    const ViewRecord& v = views_[s];
    int a = -1, b = -1, a2 = -1, b2 = -1, n = 0;
    double da = 0, db = 0, da2 = 0, db2 = 0;
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        const IsoLine& l = v.isoLines[i];
        if (!l.InUse() || l.axis != axis) continue;
        ++n;
        const double d = DistanceToLine(s, p, l.angle, {l.x, l.y});
        if (d >= 0) {
            if (a < 0 || d < da) {
                // A new nearest line pushes the old nearest into second place.
                a2 = a;
                da2 = da;
                a = i;
                da = d;
            } else if (a2 < 0 || d < da2) {
                a2 = i;
                da2 = d;
            }
        } else {
            if (b < 0 || d > db) {
                b2 = b;
                db2 = db;
                b = i;
                db = d;
            } else if (b2 < 0 || d > db2) {
                b2 = i;
                db2 = d;
            }
        }
    }
    // n counts every line of the axis, so with two or more lines one of the branches below always
    // finds a pair.
    if (n < 2) return false;
    if (a >= 0 && b >= 0) {
        first = a;
        second = b;
    } else if (a >= 0 && a2 >= 0) {
        first = a;
        second = a2;
    } else if (b >= 0 && b2 >= 0) {
        first = b;
        second = b2;
    } else {
        return false;
    }
    return true;
}

// True only when at least two in-use isolines of s lead to views with this code. A transfer needs
// a bracketing pair, so a single link does not count.
bool CViews::IsLinkedTo(int s, int code) const {
    int n = 0;
    for (const IsoLine& l : views_[s].isoLines)
        n += l.InUse() && views_[l.partnerSlot].code == code;
    return n > 1;
}

// ViewGroup keeps bits 8 to 10 of the code. VIEW_FURTHER_FRONT (0x1301) therefore has group 3, as
// VIEW_BACK (0x0300) and VIEW_FRONT (0x0B00) do, and counts as a further view of both.
bool CViews::IsFurtherViewOf(int s, int other) const {
    return IsFurtherView(views_[s].code) && ViewGroup(views_[s].code) == ViewGroup(views_[other].code);
}

// Model units per pixel of view s, or 0 when no scale can be found.
double CViews::GetScale(int s) const {
    const int d = dim.slot;
    if (d < 0 || !views_[d].Defined()) return 0;
    if (s == d) {
        // In the dimension view the reference line is 1 unit long for an aeroplane and 0.5
        // otherwise; a 200-pixel line gives 0.5 / 200 = 0.0025. A zero or NaN length returns 0
        // instead of dividing.
        const double length = FracDistance(d, {dim.x1, dim.y1}, {dim.x2, dim.y2});
        if (!(length > 0)) return 0;
        return (IsAeroplane() ? 1.0 : 0.5) / length;
    }
    const ViewRecord& v = views_[s];
    // Tries the axes Z, Y and X in turn. The first axis whose two outermost isolines both lead
    // into the dimension view decides the result.
    for (int k = 2; k >= 0; --k) {
        int u, w;
        if (!FindOuterIsoLines(s, k, u, w)) continue;
        const IsoLine &lu = v.isoLines[u], &lw = v.isoLines[w];
        if (lu.partnerSlot != d || lw.partnerSlot != d) continue;
        const IsoLine &pu = views_[d].isoLines[lu.partnerIndex], &pw = views_[d].isoLines[lw.partnerIndex];
        const double dd = DistanceToLine(d, {pu.x, pu.y}, pw.angle, {pw.x, pw.y});
        const double dt = DistanceToLine(s, {lu.x, lu.y}, lw.angle, {lw.x, lw.y});
        // Coincident lines end the search with 0 instead of trying the next axis.
        if (std::fabs(dt) < kCoincident) return 0;
        // dd and dt are the spacings of the same pair of constant-coordinate lines in the
        // dimension view and here, so their ratio converts one scale into the other. Example: 100
        // pixels there, 50 here and scale 0.0025 give 0.005. The recursion is only one level deep,
        // because GetScale(d) takes the branch above.
        const double scale = std::fabs(dd / dt) * GetScale(d);
        return std::isfinite(scale) ? scale : 0;
    }
    return 0;
}

// Carries p from view s into the view its `axis` isolines lead to, keeping its `axis` coordinate.
// p's position between two bracketing lines is reproduced between their partners, measured along
// that view's own `axis` line through its origin. out is in fractions of the receiving view, and
// is (0, 0) on failure.
bool CViews::TransferAlongAxis(int s, DPoint p, int axis, DPoint& out, int* receiver) const {
    out = {0, 0};
    int i1, i2;
    if (!FindBracketingIsoLines(s, p, axis, i1, i2)) return false;
    const ViewRecord& v = views_[s];
    const IsoLine &l1 = v.isoLines[i1], &l2 = v.isoLines[i2];
    // Both distances are taken perpendicular to l2, so r is 0 on l2 and 1 on l1, and falls outside
    // 0..1 when the transfer extrapolates.
    const double d1 = DistanceToLine(s, {l1.x, l1.y}, l2.angle, {l2.x, l2.y});
    const double d2 = DistanceToLine(s, p, l2.angle, {l2.x, l2.y});
    if (std::fabs(d1) < kCoincident) return false; // two isolines on one line carry nothing
    const double r = d2 / d1;
    const int m = l1.partnerSlot;
    // Both isolines must lead into the same view; anything else is no route.
    if (l2.partnerSlot != m) return false;
    const ViewRecord& mv = views_[m];
    const IsoLine &q1 = mv.isoLines[l1.partnerIndex], &q2 = mv.isoLines[l2.partnerIndex];
    const double axisAngle = mv.cal.axes[axis].angle;
    // p1 and p2 are the pixels where the partner lines cross the receiving view's axis line
    // through its origin.
    const DPoint p1 = IntersectLines(m, q1.angle, {q1.x, q1.y}, axisAngle, Origin(m));
    const DPoint p2 = IntersectLines(m, q2.angle, {q2.x, q2.y}, axisAngle, Origin(m));
    // Example: r = 0.25 puts g a quarter of the way from p2 to p1.
    const DPoint g{p2.x + (p1.x - p2.x) * r, p2.y + (p1.y - p2.y) * r};
    if (!Finite(g)) return false;
    out = PixelToFrac(m, g);
    if (!Finite(out)) return false;
    if (receiver) *receiver = m;
    return true;
}

// Insertion sort over squared pixel distances, keeping the three isopoints of `source` that link
// to `target` and lie nearest to q (in pixels), nearest first. n counts only the points inserted,
// not those that fall behind the third. found is complete only when true is returned.
bool CViews::FindNearestIsoPoints(int source, DPoint q, int target, int found[3]) const {
    const ViewRecord& v = views_[source];
    double best[3] = {0, 0, 0};
    int n = 0;
    for (int i = 0; i < VIEW_ISOPOINTS; ++i) {
        const IsoPoint& p = v.isoPoints[i];
        if (!p.InUse() || p.partnerSlot != target) continue;
        const DPoint a = Sub(FracToPixel(source, {p.x, p.y}), q);
        const double d = a.x * a.x + a.y * a.y;
        // at starts after the last filled entry (at most 3) and moves forward past every kept
        // entry that is farther away.
        int at = std::min(n, 3);
        while (at > 0 && d < best[at - 1])
            --at; // ties keep the earlier index
        // This point is farther away than all three kept points.
        if (at >= 3) continue;
        // Shifts the entries from `at` onwards back by one place, so the former third entry drops
        // out.
        for (int k = std::min(n, 2); k > at; --k) {
            best[k] = best[k - 1];
            found[k] = found[k - 1];
        }
        best[at] = d;
        found[at] = i;
        ++n;
    }
    return n >= 3;
}

// Maps q, in pixels of `source`, to pixels of `target` by the affine map that sends the three
// nearest isopoints onto their partners. l2 and l3 are q's weights along a1 - a0 and a2 - a0,
// found by Cramer's rule and reapplied to the partner triangle. So q = a[0] gives b[0], and q =
// a[1] gives b[1].
bool CViews::MapThroughIsoPoints(int target, int source, DPoint q, DPoint& out) const {
    out = {0, 0};
    int f[3];
    if (!FindNearestIsoPoints(source, q, target, f)) return false;
    const ViewRecord &sv = views_[source], &tv = views_[target];
    DPoint a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        const IsoPoint& p = sv.isoPoints[f[k]];
        a[k] = FracToPixel(source, {p.x, p.y});
        const IsoPoint& o = tv.isoPoints[p.partnerIndex];
        b[k] = FracToPixel(target, {o.x, o.y});
    }
    // det is twice the signed area of the source triangle. Below 1e-7 the three points are nearly
    // collinear and define no map.
    const double det = Cross(Sub(a[1], a[0]), Sub(a[2], a[0]));
    if (std::fabs(det) < 0.0000001) return false;
    const double l2 = Cross(Sub(q, a[0]), Sub(a[2], a[0])) / det;
    const double l3 = Cross(Sub(a[1], a[0]), Sub(q, a[0])) / det;
    out = {b[0].x + l2 * (b[1].x - b[0].x) + l3 * (b[2].x - b[0].x),
           b[0].y + l2 * (b[1].y - b[0].y) + l3 * (b[2].y - b[0].y)};
    return Finite(out);
}

// Places model point v in view s, in pixels. The point is first drawn in the dimension view from
// that view's scale and axis directions. It then reaches other views through isoline transfers
// and, for further views, through isopoint maps.
bool CViews::Project(int s, const Vector3& v, DPoint& out) const {
    const int d = dim.slot;
    if (d < 0 || !views_[d].Defined() || !views_[s].Defined()) return false;
    const double sD = GetScale(d);
    if (!(sD > 0)) return false;
    const ViewRecord& dv = views_[d];
    const double coords[3] = {v.x, v.y, v.z};
    // Starts at the origin and steps along each axis in state 2 or 3 by coordinate / scale pixels;
    // axes in states 0 and 1 add nothing.
    DPoint q = FracToPixel(d, Origin(d));
    for (int i = 0; i < 3; ++i) {
        const ViewAxis& a = dv.cal.axes[i];
        if (a.state != 2 && a.state != 3) continue;
        const DPoint dir = Direction(a.angle);
        q.x += coords[i] / sD * dir.x;
        q.y += coords[i] / sD * dir.y;
    }
    if (s == d) {
        out = q;
        return true;
    }
    if (IsFurtherViewOf(s, d)) return MapThroughIsoPoints(s, d, q, out);
    const int code = views_[s].code;
    // f is the point's position in the dimension view, in the fractions that the transfers take.
    const DPoint f = PixelToFrac(d, q);
    // Adds `value / scale of m` along m's axis to g (g in m's fractions); false without a scale.
    auto along = [&](int m, DPoint g, int axis, double value, DPoint& p) {
        const double sm = GetScale(m);
        if (!(sm > 0)) return false;
        const DPoint dir = Direction(views_[m].cal.axes[axis].angle);
        const DPoint base = FracToPixel(m, g);
        p = {base.x + value / sm * dir.x, base.y + value / sm * dir.y};
        return true;
    };
    // R = gx in F plus the distance of gy from F's X axis line along F's Y direction.
    auto third = [&](int fslot, DPoint gx, DPoint gy, DPoint& r) {
        const ViewRecord& fv = views_[fslot];
        const double dist = DistanceToLine(fslot, gy, fv.cal.axes[X_AXE].angle, Origin(fslot));
        const DPoint dir = Direction(fv.cal.axes[Y_AXE].angle);
        const DPoint base = FracToPixel(fslot, gx);
        r = {base.x + dist * dir.x, base.y + dist * dir.y};
    };
    // With `direct`, p in the receiving view is the answer; otherwise the only view still
    // reachable is a further view of that view, through its isopoints.
    auto finish = [&](int via, DPoint p, bool direct) {
        if (direct) {
            out = p;
            return true;
        }
        if (IsFurtherViewOf(s, via)) return MapThroughIsoPoints(s, via, p, out);
        return false;
    };
    // Aeroplane: Z isolines carry the point into m, where y is laid off along m's Y axis, and a
    // side view takes this result as it is. Other views join an X transfer from the dimension view
    // with a Y transfer out of m, through `third`.
    if (IsAeroplane()) {
        DPoint g, p;
        int m = -1;
        if (!TransferAlongAxis(d, f, Z_AXE, g, &m) || !along(m, g, Y_AXE, v.y, p)) return false;
        if (IsSideView(code)) return finish(m, p, true);
        if (IsFurtherViewOf(s, m)) return finish(m, p, false);
        DPoint gx, gy, r;
        int fs = -1;
        if (!TransferAlongAxis(d, f, X_AXE, gx, &fs)) return false;
        if (!TransferAlongAxis(m, PixelToFrac(m, p), Y_AXE, gy)) return false;
        third(fs, gx, gy, r);
        return finish(fs, r, IsFrontOrBack(code));
    }
    // When the dimension view has no top or bottom links, Y isolines carry the point to fs and x
    // is laid off along fs's X axis.
    if (!IsLinkedTo(d, VIEW_TOP) && !IsLinkedTo(d, VIEW_BOTTOM)) {
        DPoint g, p;
        int fs = -1;
        if (!TransferAlongAxis(d, f, Y_AXE, g, &fs) || !along(fs, g, X_AXE, v.x, p)) return false;
        return finish(fs, p, IsFrontOrBack(code));
    }
    // Otherwise Z isolines reach m, where x is added, and a top or bottom view takes this result.
    // Other views then need m to link to a front or back view for the second transfer.
    DPoint g, p;
    int m = -1;
    if (!TransferAlongAxis(d, f, Z_AXE, g, &m) || !along(m, g, X_AXE, v.x, p)) return false;
    if (IsTopOrBottom(code)) return finish(m, p, true);
    if (IsFurtherViewOf(s, m)) return finish(m, p, false);
    if (!IsLinkedTo(m, VIEW_FRONT) && !IsLinkedTo(m, VIEW_BACK)) return false;
    DPoint gy, gx, r;
    int fs = -1;
    if (!TransferAlongAxis(d, f, Y_AXE, gy, &fs)) return false;
    if (!TransferAlongAxis(m, PixelToFrac(m, p), X_AXE, gx)) return false;
    third(fs, gx, gy, r);
    return finish(fs, r, IsFrontOrBack(code));
}

// Checks the slot and the input, projects, and clamps the result into the bitmap. An axis whose
// bitmap size is not positive is clamped to [0, 1e9] instead. Non-finite results are refused
// first, because std::clamp would pass NaN through.
bool CViews::ProjectPoint(int s, const Vector3& v, DPoint& out) const {
    if (s < 0 || s >= VIEW_SLOT_COUNT) return false;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    DPoint p;
    if (!Project(s, v, p) || !Finite(p)) return false;
    const double w = m_.bitmapWidth > 0 ? m_.bitmapWidth : 1e9,
                 h = m_.bitmapHeight > 0 ? m_.bitmapHeight : 1e9;
    out = {std::clamp(p.x, 0.0, w), std::clamp(p.y, 0.0, h)};
    return true;
}

bool CViews::ProjectToFrac(int s, const Vector3& v, DPoint& out) const {
    DPoint p;
    if (!ProjectPoint(s, v, p)) return false;
    out = PixelToFrac(s, p);
    return true;
}

bool CViews::ProjectToClient(int s, const ViewPort& port, const Vector3& v, int& cx, int& cy) const {
    DPoint p;
    if (!ProjectPoint(s, v, p)) return false;
    PixelToClient(port, p, cx, cy);
    return true;
}

double CViews::GetModelCoord(int s, DPoint p, int axis) const {
    return ModelCoord(s, p, axis, 0);
}

// Measures coordinate c of point p in view s, or returns kNoMeasure. A further view hands p to the
// partner of its first in-use isopoint. Otherwise a row of the table measures c directly, or an
// isoline transfer along c, which leaves c unchanged, moves p to another view. depth counts these
// hops.
double CViews::ModelCoord(int s, DPoint p, int c, int depth) const {
    if (depth > kMaxDepth || s < 0 || s >= VIEW_SLOT_COUNT || !views_[s].Defined()) return kNoMeasure;
    const ViewRecord& v = views_[s];
    if (IsFurtherView(v.code)) {
        for (const IsoPoint& ip : v.isoPoints) {
            if (!ip.InUse()) continue;
            const int partner = ip.partnerSlot;
            DPoint q;
            if (!MapThroughIsoPoints(partner, s, FracToPixel(s, p), q)) return kNoMeasure;
            return ModelCoord(partner, PixelToFrac(partner, q), c, depth + 1);
        }
        return kNoMeasure;
    }
    const int code = v.code;
    const bool isDim = s == dim.slot;
    const bool aero = IsAeroplane();
    const bool linkedTopBottom = IsLinkedTo(s, VIEW_TOP) || IsLinkedTo(s, VIEW_BOTTOM);
    struct Row {
        bool applies;
        int code, coord, along, sign;
    };
    // Each row gives the view code, the coordinate it yields, the axis whose line through the
    // origin it is measured from, and the sign. The first matching row wins, so the dimension-view
    // rows come first. Example: a top view measuring X takes its signed distance from the Z axis
    // line, times the scale.
    const Row rows[] = {
        {isDim, VIEW_TOP, X_AXE, Z_AXE, +1},
        {isDim, VIEW_TOP, Z_AXE, X_AXE, -1},
        {isDim, VIEW_LEFT, Y_AXE, Z_AXE, -1},
        {isDim, VIEW_LEFT, Z_AXE, Y_AXE, +1},
        {isDim, VIEW_RIGHT, Y_AXE, Z_AXE, +1},
        {isDim, VIEW_RIGHT, Z_AXE, Y_AXE, -1},
        {!aero, VIEW_TOP, X_AXE, Z_AXE, +1},
        {!aero, VIEW_BOTTOM, X_AXE, Z_AXE, -1},
        {!aero && !linkedTopBottom, VIEW_FRONT, X_AXE, Y_AXE, -1},
        {!aero && !linkedTopBottom, VIEW_BACK, X_AXE, Y_AXE, +1},
        {aero, VIEW_LEFT, Y_AXE, Z_AXE, -1},
        {aero, VIEW_RIGHT, Y_AXE, Z_AXE, +1},
    };
    for (const Row& r : rows) {
        if (!r.applies || r.code != code || r.coord != c) continue;
        const double scale = GetScale(s);
        if (!(scale > 0)) return kNoMeasure;
        const double value = scale * r.sign * DistanceToLine(s, p, v.cal.axes[r.along].angle, Origin(s));
        return std::isfinite(value) ? value : kNoMeasure;
    }
    // Coordinates a view cannot measure directly are transferred: for an aeroplane, Z from a side
    // view, and X or Y from a front or back view.
    bool transfer;
    if (aero)
        transfer = (IsSideView(code) && c == Z_AXE) || (IsFrontOrBack(code) && (c == X_AXE || c == Y_AXE));
    else
        transfer = (IsFrontOrBack(code) && c == Y_AXE) || (IsTopOrBottom(code) && c == Z_AXE) ||
                   (IsFrontOrBack(code) && c == X_AXE && linkedTopBottom);
    if (!transfer) return kNoMeasure;
    DPoint g;
    int m = -1;
    // The recursion continues in the receiving view, with the point's fractions there.
    if (!TransferAlongAxis(s, p, c, g, &m)) return kNoMeasure;
    return ModelCoord(m, g, c, depth + 1);
}

// ShowsAxis reads bits 8 to 10 of the code, so VIEW_TOP (0x0D00) fills X and Z and VIEW_FRONT
// (0x0B00) fills X and Y. Coordinates that are not shown, or that measure 100 or more in
// magnitude, keep the value m held before. The result is true even then.
bool CViews::ClientToModel(int s, const ViewPort& port, int cx, int cy, Vector3& m) const {
    if (dim.slot < 0) return false;
    const ViewRecord& v = views_[s];
    // An empty rectangle or a zero zoom would make ClientToFrac divide by zero.
    if (v.rect.Width() <= 0 || v.rect.Height() <= 0 || !(port.zoom > 0)) return false;
    const DPoint f = ClientToFrac(v.rect, port, cx, cy);
    float* coords[3] = {&m.x, &m.y, &m.z};
    for (int i = 0; i < 3; ++i) {
        if (!ShowsAxis(v.code, i)) continue;
        const double value = GetModelCoord(s, f, i);
        if (std::fabs(value) < 100) *coords[i] = static_cast<float>(value);
    }
    return true;
}
