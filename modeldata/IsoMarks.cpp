// Isolines and isopoints: adding, deleting and selecting the marks that tie two views together,
// the commands that insert them in pairs, and the origin a view derives from its linked view.
#include <cmath>

#include "modeldata/ModelServices.h"
#include "modeldata/Views.h"

// Sets the snapshot's point count to -1, which no model has, so the snapshot no longer matches the
// model; then asks for a 3D refresh.
void CViews::ModelChanged() {
    modelSnapshot.pointCount = -1;
    Services().RefreshModel3D();
}

// InUse adds 1 or 0 per line. The slot s is not range checked here.
int CViews::CountIsoLines(int s) const {
    int n = 0;
    for (const IsoLine& l : views_[s].isoLines)
        n += l.InUse();
    return n;
}

int CViews::CountIsoPoints(int s) const {
    int n = 0;
    for (const IsoPoint& p : views_[s].isoPoints)
        n += p.InUse();
    return n;
}

// A selection index left on a freed line reports false, because the line must also be in use.
bool CViews::IsIsoLineSelected(int s, int i) const {
    return i >= 0 && i < VIEW_ISOLINES && views_[s].isoLines[i].InUse() && views_[s].selectedIsoLine == i;
}

bool CViews::IsIsoPointSelected(int s, int i) const {
    return i >= 0 && i < VIEW_ISOPOINTS && views_[s].isoPoints[i].InUse() && views_[s].selectedIsoPoint == i;
}

// Takes the first free line slot; -1 when all VIEW_ISOLINES are used. The angle is the axis angle
// plus a quarter turn. Taking 2π and then π off keeps an axis angle in [0, 2π) within [0, π], and
// a line turned by π is the same line. Example: axis 2.0 gives 3.5708, which is above π, so the
// angle is 0.4292.
int CViews::AddIsoLine(int s, int axis, int partnerSlot) {
    ViewRecord& v = views_[s];
    for (int i = 0; i < VIEW_ISOLINES; ++i) {
        IsoLine& l = v.isoLines[i];
        if (l.InUse()) continue;
        l = IsoLine{};
        l.partnerSlot = partnerSlot;
        double a = v.cal.axes[axis].angle + kViewHalfPi;
        if (a >= kViewTwoPi) a -= kViewTwoPi;
        if (a > kViewPi) a -= kViewPi;
        l.angle = a;
        l.axis = axis;
        // Each slot gets its own offset from the centre along the line's direction. Example: slot
        // 0 gives t = -0.4, and at angle π/2 the line starts at (0.1, 0.5).
        const double t = 0.8 * (i * 0.034482758620689655 - 0.5);
        l.x = 0.5 + t * std::sin(a);
        l.y = 0.5 + t * std::cos(a);
        ResetDerivedAxes(s, i);
        return i;
    }
    return -1;
}

// In this view and its partner, axes at state 2 fall back to state 1; DeriveOrigin turns state 1
// into 2. So each added or deleted isoline withdraws the origin derived from the lines. A partner
// slot of -1 is skipped in the loop.
void CViews::ResetDerivedAxes(int s, int i) {
    const int partner = views_[s].isoLines[i].partnerSlot;
    for (int slot : {s, partner}) {
        if (slot < 0) continue;
        for (ViewAxis& a : views_[slot].cal.axes)
            if (a.state == 2) a.state = 1;
    }
    InvalidateSlot(partner);
    ModelChanged();
}

// ResetDerivedAxes runs before the link is cleared, because it reads partnerSlot. The partner's
// back link is cleared only while it still points at view s, and the selection is cleared in both
// views. partnerSlot becomes -1 even for a line that was not in use.
void CViews::DeleteIsoLine(int s, int i) {
    if (i < 0 || i >= VIEW_ISOLINES) return;
    IsoLine& l = views_[s].isoLines[i];
    const int partner = l.partnerSlot;
    if (l.InUse()) {
        ResetDerivedAxes(s, i);
        IsoLine& other = views_[partner].isoLines[l.partnerIndex];
        if (other.partnerSlot == s) other.partnerSlot = -1;
        views_[partner].selectedIsoLine = -1;
    }
    l.partnerSlot = -1;
    views_[s].selectedIsoLine = -1;
    InvalidateSlot(s);
    InvalidateSlot(partner);
    if (hooks.pointPageShow) hooks.pointPageShow();
}

// A new point sits where the selected model point projects into the view. This needs a selected
// point, a view that is not a further view, and a projection that succeeds. Otherwise it sits on
// the diagonal by slot: slot 0 gives (0.1, 0.1).
int CViews::AddIsoPoint(int s, int partnerSlot) {
    ViewRecord& v = views_[s];
    for (int i = 0; i < VIEW_ISOPOINTS; ++i) {
        IsoPoint& p = v.isoPoints[i];
        if (p.InUse()) continue;
        p = IsoPoint{};
        p.partnerSlot = partnerSlot;
        DPoint at;
        const bool placed = selectedPoint >= 0 && selectedPoint < m_.pointCount && !IsFurtherView(v.code) &&
                            ProjectToFrac(s,
                                          Vector3{m_.points[selectedPoint].x, m_.points[selectedPoint].y,
                                                  m_.points[selectedPoint].z},
                                          at);
        if (!placed) at.x = at.y = 0.5 + 0.8 * (i * 0.008403361344537815 - 0.5);
        p.x = at.x;
        p.y = at.y;
        return i;
    }
    return -1;
}

// Acts only on a point in use. It calls ModelChanged itself, whereas line deletion reaches it
// through ResetDerivedAxes. The point page hook runs in every case.
void CViews::DeleteIsoPoint(int s, int i) {
    if (i >= 0 && i < VIEW_ISOPOINTS && views_[s].isoPoints[i].InUse()) {
        IsoPoint& p = views_[s].isoPoints[i];
        const int partner = p.partnerSlot;
        IsoPoint& other = views_[partner].isoPoints[p.partnerIndex];
        if (other.partnerSlot == s) other.partnerSlot = -1;
        views_[partner].selectedIsoPoint = -1;
        p.partnerSlot = -1;
        views_[s].selectedIsoPoint = -1;
        InvalidateSlot(s);
        InvalidateSlot(partner);
        ModelChanged();
    }
    if (hooks.pointPageShow) hooks.pointPageShow();
}

// The old selection is always cleared first, so an index out of range only deselects. For a free
// slot the index is stored but no partner is selected, and IsIsoLineSelected reports false.
void CViews::SelectIsoLine(int s, int i) {
    ClearSelection();
    if (i < 0 || i >= VIEW_ISOLINES) return;
    ViewRecord& v = views_[s];
    v.selectedIsoLine = i;
    const IsoLine& l = v.isoLines[i];
    if (l.InUse()) {
        views_[l.partnerSlot].selectedIsoLine = l.partnerIndex;
        InvalidateSlot(l.partnerSlot);
    }
    InvalidateSlot(s);
}

// Same order as SelectIsoLine: clear the selection, store the index, then select the partner's
// point if this one is in use.
void CViews::SelectIsoPoint(int s, int i) {
    ClearSelection();
    if (i < 0 || i >= VIEW_ISOPOINTS) return;
    ViewRecord& v = views_[s];
    v.selectedIsoPoint = i;
    const IsoPoint& p = v.isoPoints[i];
    if (p.InUse()) {
        views_[p.partnerSlot].selectedIsoPoint = p.partnerIndex;
        InvalidateSlot(p.partnerSlot);
    }
    InvalidateSlot(s);
}

namespace {

bool HasFreeIsoLine(const ViewRecord& v) {
    for (const IsoLine& l : v.isoLines)
        if (!l.InUse()) return true;
    return false;
}

bool HasFreeIsoPoint(const ViewRecord& v) {
    for (const IsoPoint& p : v.isoPoints)
        if (!p.InUse()) return true;
    return false;
}

} // namespace

// FindViewsWithAxis supplies the two views that share the axis. Both AddIsoLine calls succeed
// because room was checked. The cross links are set only after both adds, since each index is
// known only then. The first view's line is selected and the isoline flag is set. firstSlot may be
// null.
InsertResult CViews::InsertIsoLinePair(int axis, int* firstSlot) {
    if (axis < 0 || axis > 2) return InsertResult::NoViews;
    ViewRecord *a, *b;
    FindViewsWithAxis(axis, &a, &b);
    if (!a || !b) return InsertResult::NoViews;
    // Both views need room before either gets a mark: a pair is inserted whole or not at all.
    if (!HasFreeIsoLine(*a) || !HasFreeIsoLine(*b)) {
        Services().Message(61425, ViewText(61425, "Es können keine weiteren Isolinien eingefügt werden."),
                           ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        return InsertResult::Full;
    }
    const int sa = SlotOf(a), sb = SlotOf(b);
    const int ia = AddIsoLine(sa, axis, sb), ib = AddIsoLine(sb, axis, sa);
    a->isoLines[ia].partnerIndex = ib;
    b->isoLines[ib].partnerIndex = ia;
    SelectIsoLine(sa, ia);
    Flags() |= VIEWS_ISOLINES;
    if (firstSlot) *firstSlot = sa;
    return InsertResult::Inserted;
}

// The active view must be a further view. Its main view is the first defined view with a window
// that is not a further view and has the same ViewGroup. Room is checked in both, then the new
// points are cross-linked and the main view's point is selected.
InsertResult CViews::InsertIsoPointPair(int* mainSlot) {
    ViewRecord* further = GetActiveView();
    if (!further || !IsFurtherView(further->code)) return InsertResult::NoViews;
    ViewRecord* main = nullptr;
    for (ViewRecord& v : views_)
        if (!main && v.Defined() && v.window && !IsFurtherView(v.code) &&
            ViewGroup(v.code) == ViewGroup(further->code))
            main = &v;
    if (!main) return InsertResult::NoViews;
    if (!HasFreeIsoPoint(*main) || !HasFreeIsoPoint(*further)) {
        Services().Message(61444, ViewText(61444, "Es können keine weiteren Isopunkte eingefügt werden."),
                           ModelBox::MB_OK | ModelBox::MB_ICONSTOP);
        return InsertResult::Full;
    }
    const int sm = SlotOf(main), sf = SlotOf(further);
    const int im = AddIsoPoint(sm, sf), jf = AddIsoPoint(sf, sm);
    main->isoPoints[im].partnerIndex = jf;
    further->isoPoints[jf].partnerIndex = im;
    SelectIsoPoint(sm, im);
    Flags() |= VIEWS_ISOPOINTS;
    if (mainSlot) *mainSlot = sm;
    return InsertResult::Inserted;
}

// The shared axis is the last axis at state 3, and this view needs two or more isolines on it. The
// partner view comes from the last such line. Its origin must lie between two isolines that both
// lead back here. The origin's distance ratio r = d2/d1 is carried over onto this view's axis
// between the partner lines' intersections. Example: d1 = 10 and d2 = 4 give r = 0.4; with b =
// (100, 50) and a = (200, 50), o = (140, 50).
void CViews::DeriveOrigin(int s) {
    ViewRecord& v = views_[s];
    int shared = -1;
    for (int k = 0; k < 3; ++k)
        if (v.cal.axes[k].state == 3) shared = k;
    if (shared < 0) return;
    int count = 0, last = -1;
    for (int i = 0; i < VIEW_ISOLINES; ++i)
        if (v.isoLines[i].InUse() && v.isoLines[i].axis == shared) {
            ++count;
            last = i;
        }
    if (count < 2) return;
    const int m = v.isoLines[last].partnerSlot;
    const ViewRecord& mv = views_[m];
    int b1, b2;
    if (!FindBracketingIsoLines(m, Origin(m), shared, b1, b2)) return;
    const IsoLine &m1 = mv.isoLines[b1], &m2 = mv.isoLines[b2];
    // The bracketing isolines must lead back into this view.
    if (m1.partnerSlot != s || m2.partnerSlot != s) return;
    const double d1 = DistanceToLine(m, {m1.x, m1.y}, m2.angle, {m2.x, m2.y});
    const double d2 = DistanceToLine(m, Origin(m), m2.angle, {m2.x, m2.y});
    // Almost coinciding bracketing lines would make r blow up, so the derivation stops.
    if (std::fabs(d1) < kCoincident) return;
    const double r = d2 / d1;
    const double axis = v.cal.axes[shared].angle;
    const IsoLine &p1 = v.isoLines[m1.partnerIndex], &p2 = v.isoLines[m2.partnerIndex];
    const DPoint a = IntersectLines(s, axis, Origin(s), p1.angle, {p1.x, p1.y});
    const DPoint b = IntersectLines(s, axis, Origin(s), p2.angle, {p2.x, p2.y});
    const DPoint o{b.x + (a.x - b.x) * r, b.y + (a.y - b.y) * r};
    const DPoint f = PixelToFrac(s, o);
    if (!std::isfinite(f.x) || !std::isfinite(f.y)) return;
    v.cal.originX = f.x;
    v.cal.originY = f.y;
    // The origin is stored even near the edge, but only inside the 5% to 95% band are axes at
    // state 1 promoted to state 2.
    if (f.x > 0.05 && f.x < 0.95 && f.y > 0.05 && f.y < 0.95)
        for (ViewAxis& ax : v.cal.axes)
            if (ax.state == 1) ax.state = 2;
}
