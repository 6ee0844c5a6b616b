// The view window's editing by mouse, wheel and arrow keys: arming and starting a drag, the drag
// under way, the release that records it, and the points and marks nudged by wheel and keys.
#include "editor/ViewWnd.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Scene3D.h"
#include "editor/ToolTip2.h"
#include "editor/View3D.h"
#include "editor/ViewWndShared.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/PointOps.h"

using viewwnd_detail::NowMs;
using viewwnd_detail::PointAt;

void CViewWnd::SelectPoint(int point) {
    // Selection is kept in CViews, which is shared by all views rather than held by one window.
    Views().SelectPoint(point);
}

bool CViewWnd::ClickDefinitionPoint(QPoint p) {
    // Returns true when the click has been dealt with here, and false when MouseDown should go on
    // to drag the hit point.
    const bool face = PageCmds().Defining(ModelPage::Face), rudder = PageCmds().Defining(ModelPage::Rudder);
    const int hit = HitPoint(p);
    // A miss beeps only during a face or rudder definition. Any miss clears the held flag and the
    // selection and still counts as handled, so no drag starts.
    if (hit < 0) {
        if (face || rudder) QApplication::beep();
        app_.m_bPointSelected = 0;
        Views().ClearSelection();
        return true;
    }
    // A hit goes to the first page being defined, in the order Face, Cylinder, Rudder.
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
    // Mouse moves are ignored while a point is dragged in 3D.
    if (app_.EditMode == MODE_DRAG_POINT3D) return;
    lastMove_ = NowMs();
    // The tooltip hides on real movement only; a repeated event at the same position keeps it up.
    if (p != lastMouse_) tip_->Hide();
    lastMouse_ = p;
    // A point being inserted follows the mouse in whichever view it is.
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    // A phase-2 drag is fed only to the view that started it, except a point insertion, which
    // follows the mouse in any view.
    if (app_.EditPhase == 2 && (ps.editSlot == slot_ || inserting)) {
        DragUnderWay(p, mods);
        return;
    }
    // Arming happens only in MODE_NONE or in phase 1, where the armed mode is reconsidered as the
    // mouse passes over different things. It never happens while a view is being defined.
    if (app_.EditMode == MODE_DEFINE_VIEW || (app_.EditMode != MODE_NONE && app_.EditPhase != 1)) return;
    ArmDragUnderMouse(p);
}

// Phase 2: the thing pressed follows the mouse.
void CViewWnd::DragUnderWay(QPoint p, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    CViews& views = Views();
    ViewRecord& v = Record();
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    // Adding the grab offset keeps the dragged thing at the same distance from the cursor as at
    // the press. An inserted point has no press, so it sits on the cursor.
    const QPoint target = inserting ? p : QPoint(p.x() + ps.grabX, p.y() + ps.grabY);
    const ViewPort port = Port();
    const double rw = v.rect.Width() * port.zoom, rh = v.rect.Height() * port.zoom;
    // Tests the target against the drawn picture shrunk by a margin, separately for x and y. A
    // drag pressed against one edge then still moves freely along the other axis.
    auto inside = [&](int shrink, bool& inX, bool& inY) {
        inX = target.x() >= port.panX + shrink && target.x() < port.panX + rw - shrink;
        inY = target.y() >= port.panY + shrink && target.y() < port.panY + rh - shrink;
    };
    const DPoint f = CViews::ClientToFrac(v.rect, port, target.x(), target.y());
    // The margin for isolines and the dimension is the zoom rounded to whole pixels; zoom 2.4
    // gives 2.
    const int small = static_cast<int>(port.zoom + 0.5);
    bool inX, inY;
    switch (app_.EditMode) {
    case MODE_ROTATE_AXES: {
        ViewAxis& dragged = v.cal.axes[ps.editIndex];
        // The cursor's angle around the client origin, with y flipped to point up, normalised to
        // 0..2π.
        double a = std::atan2(static_cast<double>(v.cal.clientY - target.y()), target.x() - v.cal.clientX);
        if (a < 0) a += kViewTwoPi;
        // Every axis in use turns by the same amount, so their relative angles are kept. With the
        // dragged axis at 1.0 and the cursor at 1.2, turn is -0.2 and each angle gains 0.2.
        const double turn = dragged.angle - a;
        for (ViewAxis& ax : v.cal.axes)
            if (ax.state > 0) ax.angle -= turn;
        update();
        break;
    }
    case MODE_MOVE_ORIGIN: {
        if (p != QPoint(ps.pressX, ps.pressY)) ps.moved = true;
        // The origin keeps a margin of ten times the zoom from the picture's edges.
        inside(static_cast<int>(port.zoom * 10 + 0.5), inX, inY);
        if (!Calibrated()) {
            // An uncalibrated view takes the new origin directly as a photo fraction, separately
            // for each axis inside the margin.
            if (inX) v.cal.originX = f.x;
            if (inY) v.cal.originY = f.y;
        } else {
            Vector3 m{0, 0, 0};
            // A calibrated view keeps the old client coordinate for an axis outside the margin.
            // Starting from m at zero, it converts the target to a model position.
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
        // Moving an isoline invalidates the axes derived from it in this view.
        views.ResetDerivedAxes(slot_, ps.editIndex);
        views.RedrawAll();
        break;
    }
    case MODE_PLACE_DIMENSION: {
        inside(small, inX, inY);
        ViewDimension& d = views.dim;
        // editIndex carries HitDimension's 1 or 2, so 1 moves the first end and any other value
        // moves the second.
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
    // Marks the drag as moved once the mouse leaves the press position, so MouseUp records it.
    PhotoState& ps = Photo();
    ViewRecord& v = Record();
    const ViewPort port = Port();
    if (p != QPoint(ps.pressX, ps.pressY)) ps.moved = true;
    IsoPoint& dragged = v.isoPoints[ps.editIndex];
    if ((mods & Qt::ControlModifier) && IsFurtherView(v.code)) {
        // Every used isopoint is shifted by the dragged one's client offset, and its fraction is
        // recomputed from the new client position.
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
    // The 3D model is refreshed only when the isopoint is tied to a texture.
    if (IsoPointAffectsTexture(ps.editIndex)) {
        modelSnapshot.pointCount = -1;
        ::RefreshModel3D();
    }
}

// Before a press: what lies under the mouse decides the mode, the cursor and the selection.
void CViewWnd::ArmDragUnderMouse(QPoint p) {
    // Precedence: isopoint, isoline, dimension, model point, axis end, then axis line. The mode
    // and cursor are set in phase 1, and nothing starts until a press.
    CViews& views = Views();
    // The selection follows the hover only while nothing is held by an earlier press.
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
        // The model point's tooltip includes the photo pixel under the mouse.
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
            // Over nothing, the armed mode is cleared back to phase 0 and the arrow cursor.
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
    // The press checks isopoint, isoline, axis end, axis line, then dimension, so an axis wins
    // over the dimension here, unlike when arming.
    PhotoState& ps = Photo();
    CViews& views = Views();
    ViewRecord& v = Record();
    // Records everything a phase-2 drag reads: the mode, the owning slot and index, the grab
    // offset (the thing's position minus the press), and the press position. moved starts false.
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
        // An isoline has no grab offset, so its anchor jumps to the cursor on the first move.
        start(MODE_MOVE_ISOLINE, hit, 0, 0);
        setCursor(Qt::SizeAllCursor);
        views.SelectIsoLine(slot_, hit);
        app_.m_bPointSelected = 1;
        // The mouse grab routes the release to this window. MouseUp releases it in the isoline
        // case.
        grabMouse();
        return true;
    }
    if ((hit = HitAxisEnd(p)) >= 0) {
        // Rotation is refused once this view has isolines. Returning true still ends the press.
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
        // The dimension is locked once the model has points.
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
    // A press during insertion starts nothing. A false return from ClickDefinitionPoint comes only
    // on a hit, so hit below is a valid index.
    if (app_.EditMode == MODE_INSERT_POINT || ClickDefinitionPoint(p)) return;
    const int hit = HitPoint(p);
    // x and y default to the press position and are replaced by the point's projection when the
    // view can place it, which keeps the grab offset at zero otherwise.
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
    // The mirror partner is found once from the start position and then moves along with the point
    // throughout the drag.
    ps.mirrorPartner = FindMirrorPoint(model, PointAt(hit));
    // startPos serves the Shift axis lock and the displacement title. startMs lets MovePointTo
    // ignore the first 250 ms.
    ps.startPos = PointAt(hit);
    ps.startMs = NowMs();
    setCursor(Qt::PointingHandCursor);
    SelectPoint(hit);
    app_.m_bPointSelected = 1;
    // Focus goes to this window so the arrow keys can nudge the point next.
    PageCmds().Activate(ModelPage::Point);
    setFocus();
}

void CViewWnd::MovePointTo(QPoint target, Qt::KeyboardModifiers mods) {
    PhotoState& ps = Photo();
    // A view without focus is raised so the moving point stays visible.
    if (sub_ && !hasFocus()) sub_->raise();
    if (NowMs() - ps.startMs <= 250) return; // a click is not a drag
    const bool inserting = app_.EditMode == MODE_INSERT_POINT;
    const int i = app_.m_nEditPoint;
    if (i < 0 || i >= model.pointCount) return;
    Vector3 m = PointAt(i);
    // m enters holding the current position and is updated by the conversion; the call returns
    // early when the view cannot convert the target.
    if (!Views().ClientToModel(slot_, Port(), target.x(), target.y(), m)) return;
    // A point being inserted has no start position (no press began its move) to hold an axis to.
    if ((mods & Qt::ShiftModifier) && !inserting) {
        const int code = Record().code;
        const double dx = std::fabs(m.x - ps.startPos.x), dy = std::fabs(m.y - ps.startPos.y),
                     dz = std::fabs(m.z - ps.startPos.z);
        // In each view missing an axis, the smaller of the two shown displacements is set back to
        // its start value. In a view without X, dy 0.05 and dz 0.01 keep only the y move.
        if (!ShowsAxis(code, X_AXE)) (dz >= dy ? m.y : m.z) = (dz >= dy ? ps.startPos.y : ps.startPos.z);
        if (!ShowsAxis(code, Y_AXE)) (dz >= dx ? m.x : m.z) = (dz >= dx ? ps.startPos.x : ps.startPos.z);
        if (!ShowsAxis(code, Z_AXE)) (dy >= dx ? m.x : m.y) = (dy >= dx ? ps.startPos.x : ps.startPos.y);
    }
    const Vector3 now = PointAt(i);
    const Vector3 delta{m.x - now.x, m.y - now.y, m.z - now.z};
    // An unchanged position returns before any move, refresh or redraw.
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
    // Each coordinate is multiplied by 1000 and rounded before subtracting: x 0.1234 from a start
    // of 0.1 gives 123 - 100 = 23.
    auto mm = [](float v) { return std::floor(v * 1000.0 + 0.5); };
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s  -  dx=%3.0f dy=%3.0f dz=%3.0f [mm]", Record().name.c_str(),
                  mm(model.points[i].x) - mm(ps.startPos.x), mm(model.points[i].y) - mm(ps.startPos.y),
                  mm(model.points[i].z) - mm(ps.startPos.z));
    SetViewTitle(buf);
}

bool CViewWnd::IsoPointAffectsTexture(int index) const {
    // An unused isopoint never affects a texture.
    const IsoPoint& ip = Record().isoPoints[index];
    if (!ip.InUse()) return false;
    const int a = Record().code, b = Views()[ip.partnerSlot].code;
    // When neither this view nor the partner slot's view is a further view, the isopoint always
    // counts.
    if (!IsFurtherView(a) && !IsFurtherView(b)) return true;
    // Otherwise the further view's code is looked for among the textures of face, thick-face
    // (front or back) and wheel groups.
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
    // Needs at least one model point and at least three isolines or three isopoints in this view.
    return model.pointCount > 0 && (Views().CountIsoLines(slot_) >= 3 || Views().CountIsoPoints(slot_) >= 3);
}

void CViewWnd::PlaceAxes(const Vector3& at) {
    // The pending origin is kept in the photo state for the axes drawing and passed to the 3D
    // view.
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
        // Views that are undefined, have no window or cannot place the position keep their old
        // origin.
        if (!views[s].Defined() || !views[s].window) continue;
        const ViewPort port = views[s].window->Port();
        int cx, cy;
        if (!views.ProjectToClient(s, port, at, cx, cy)) continue;
        origins[s] = CViews::ClientToFrac(views[s].rect, port, cx, cy);
        placed[s] = true;
    }
    for (int i = 0; i < model.pointCount; ++i) {
        // Shifting every point by -at makes the chosen position the new model origin.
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
    // Only the view that owns the drag releases it, except during insertion, which any view ends.
    if (app_.EditPhase != 2 || (ps.editSlot != slot_ && app_.EditMode != MODE_INSERT_POINT)) return;
    CViews& views = Views();
    const int mode = app_.EditMode;
    // The mode is cleared before the switch, and the copy in mode decides what is recorded.
    app_.EditMode = MODE_NONE;
    app_.EditPhase = 0;
    ps.editSlot = -1;
    switch (mode) {
    case MODE_MOVE_POINT:
        // A press without movement records no undo entry. Moves are merged under the point's text,
        // keyed by the selected point.
        if (ps.moved) {
            app_.modified = 1;
            const int p = views.selectedPoint;
            app_.undo.PushMerged(FormatModelText(61442, "Punkt .%d verschieben", p),
                                 [p] { return FormatModelText(61442, "Punkt .%d verschieben", p); });
        }
        // Restores the view name in the title after ShowDisplacement.
        SetViewTitle(Record().name);
        break;
    case MODE_INSERT_POINT:
        app_.modified = 1;
        app_.undo.PushId(61488);
        break;
    // Rotation and dimension placement mark the model modified even when the mouse never moved.
    case MODE_ROTATE_AXES:
        app_.modified = 1;
        app_.undo.PushId(61503);
        break;
    case MODE_MOVE_ORIGIN: {
        // A click that only brings the window forward moves nothing and records nothing.
        if (!ps.moved) break;
        if (Calibrated()) {
            // Rounds to a 0.001 grid: 0.12345 becomes 0.123.
            auto grid = [](float v) { return static_cast<float>(std::floor(v * 1000.0 + 0.5) / 1000.0); };
            const Vector3 at = ps.axesPos;
            ReOrigin({grid(at.x), grid(at.y), grid(at.z)});
            // After re-origin the chosen position is the model origin, so the pending axes go back
            // to zero.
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
    // The time since the last wheel event is clamped to 10..500 ms. step = delta * 0.5 / (dt *
    // 120), so delta 120 gives 0.05 at 10 ms and 0.001 at 500 ms, and fast spinning takes bigger
    // steps.
    const double dt = std::clamp<double>(static_cast<double>(now - lastWheel_), 10, 500);
    lastWheel_ = now;
    const float step = static_cast<float>(delta * 0.5 / (dt * 120));
    const int code = Record().code;
    // The step goes only along the axes this view does not show.
    const Vector3 d{ShowsAxis(code, X_AXE) ? 0 : step, ShowsAxis(code, Y_AXE) ? 0 : step,
                    ShowsAxis(code, Z_AXE) ? 0 : step};
    // The wheel time is updated even when the point index is out of range.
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
    // A held model point moves 0.001 along the model axis that changes most when its projection is
    // shifted by (dx, dy) pixels.
    if (sel >= 0 && sel < model.pointCount && app_.m_bPointSelected) {
        int x, y;
        // Returns when the view cannot place the point or convert the shifted position back.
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
        // Repeated nudges merge into one undo entry for the point.
        app_.undo.PushMerged(FormatModelText(61442, "Punkt .%d verschieben", sel),
                             [sel] { return FormatModelText(61442, "Punkt .%d verschieben", sel); });
        ::RefreshModel3D();
        if (app_.m_pView3D) app_.m_pView3D->RenderScene();
        views.RedrawAll();
        return;
    }
    // Without a held point, the selected isopoint moves by whole pixels instead. With Ctrl in a
    // further view, all used isopoints move together.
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
