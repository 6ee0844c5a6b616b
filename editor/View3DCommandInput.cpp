/*
 * Turns mouse, wheel and key input on the 3D view into model edits and camera moves. A press first
 * asks the view what lies under the cursor. A click on a point, rotor, object or group selects it
 * and usually starts a point drag; a click on nothing starts a view rotation. The shared state is
 * the application's EditMode and EditPhase together with drag_, which holds the dragged point, its
 * mirror partner, its start position and the grab offset. MousePress sets that state, MouseMove
 * applies it, and MouseRelease ends it through EndMouseEdit, which also pushes the undo entry.
 * Zooming moves the view's hLow/hHigh/vLow/vHigh window fractions and then calls UpdateCamera and
 * RenderScene.
 */
#include "editor/View3DCommandInput.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/PageCommands.h"
#include "editor/View3D.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/FaceOps.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/PointOps.h"
#include "modeldata/RotorOps.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/gfx/D3DX.h"
#include "platform/ui/Resources.h"

using platform::D3DXMATRIX;
using platform::D3DXVECTOR4;
using platform::rm::RmPick;
using platform::rm::Vec3;

namespace {

// Monotonic milliseconds, used when no clock is installed, so wall-clock changes cannot shorten
// the drag dead time or the wheel intervals.
long long SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Indexes the points without a range check; every caller checks the index against pointCount
// first.
Vector3 Pos(int p) {
    const ModelPoint& q = model.points[p];
    return {q.x, q.y, q.z};
}

// A null visual never counts as a marker, even when no point markers exist.
bool IsMarker(const RmPick& pick) {
    return pick.visual && pick.visual == model.meshSet.pointMarkers;
}

// The pick's group indexes the marker mesh; FindPickedPoint maps it to a model point.
int PickedPoint(const RmPick& pick) {
    return IsMarker(pick) ? FindPickedPoint(model, pick.group) : -1;
}

// The picks under a client pixel, nearest first; clicks and tips pass through the guide plane.
std::vector<RmPick> PickAt(CView3D& view, int x, int y) {
    // With no viewport or frames there are no picks, so every press falls through to a view
    // rotation.
    if (!view.Viewport() || !view.SceneFrame() || !view.CameraFrame()) return {};
    std::vector<RmPick> picks =
        view.Viewport()->Pick(view.SceneFrame(), static_cast<float>(x), static_cast<float>(y));
    const void* plane = view.GuidePlane();
    // Drops hits on the guide plane so clicks reach what lies behind it; with no plane shown,
    // `plane` is null and nothing is dropped.
    std::erase_if(picks, [plane](const RmPick& p) { return plane && p.visual == plane; });
    return picks;
}

void Beep() {
    QApplication::beep();
}

// Gives -1 unless the page is the active one, so selections on hidden pages cannot steer the
// rotation centre or object drags.
int ActiveRow(ModelPage page) {
    return Pages().ActivePage() == page ? Pages().SelectedRow(page) : -1;
}

// On a page that was not active the row is cleared first, so Select always fires on a fresh page.
void SelectOnPage(ModelPage page, int element) {
    if (Pages().ActivePage() != page) {
        PageCmds().Activate(page);
        PageCmds().Select(page, -1); // a page that was not shown starts without a row
    }
    PageCmds().Select(page, element);
}

// Texture numbers are one-based into the texture files (3 gives TexFileName(2)); 0 means the
// application's bitmap; negative numbers give an empty path.
std::string TexturePathOf(CEditorApp& app, int texture) {
    if (texture >= 1) return TexFileName(texture - 1);
    if (texture == 0) return app.GetBitmapPath();
    return {};
}

} // namespace

// ---- geometry of the view ----

Vector3 ArrowNudgeDelta(const Basis& basis, int key) {
    // Builds a 0.001 step in screen terms: horizontal keys move along z (Left is +z) and vertical
    // keys move along y. Any other key returns the zero vector.
    Vector3 screen{0, 0, 0};
    switch (key) {
    case Qt::Key_Left:
        screen.z = 0.001f;
        break;
    case Qt::Key_Up:
        screen.y = 0.001f;
        break;
    case Qt::Key_Right:
        screen.z = -0.001f;
        break;
    case Qt::Key_Down:
        screen.y = -0.001f;
        break;
    default:
        return screen;
    }
    Vector3 m;
    // Maps the screen step into model axes. The move then snaps to the single model axis with the
    // largest share, so a nudge follows the axis nearest the screen direction.
    WorldToBasis(&m, &screen, &basis);
    const float c[3] = {m.x, m.y, m.z};
    int best = -1;
    // An axis wins only when it is strictly larger than both others. With a tie, such as (0.0007,
    // 0.0007, 0), no axis wins and the result stays zero.
    for (int k = 0; k < 3; ++k) {
        bool largest = true;
        for (int j = 0; j < 3; ++j)
            if (j != k && std::fabs(c[j]) >= std::fabs(c[k])) largest = false;
        if (largest) best = k;
    }
    Vector3 out{0, 0, 0};
    if (best >= 0) {
        const float step = c[best] > 0 ? 0.001f : -0.001f;
        (best == 0 ? out.x : best == 1 ? out.y : out.z) = step;
    }
    return out;
}

// Depth step per wheel notch. The interval is clamped to 10–500 ms: delta 120 at 10 ms gives
// 120·0.5/(10·120) = 0.05, and at 500 ms it gives 0.001, so faster spinning moves further.
float WheelDepthStep(int delta, int intervalMs) {
    const int t = std::clamp(intervalMs, 10, 500);
    return static_cast<float>(delta) * 0.5f / (static_cast<float>(t) * 120.0f);
}

// Projects a model point to client pixels. Model x is negated into the engine's axes, the model
// frame's world matrix is applied, then the viewport's homogeneous transform, then division by w.
// On failure x and y are left untouched.
bool PointToScreen(CView3D& view, int point, int& x, int& y) {
    if (!view.Viewport() || !view.ModelFrame() || point < 0 || point >= model.pointCount) return false;
    const Vector3 p = Pos(point);
    const Vec3 local(-p.x, p.y, p.z);
    Vec3 world;
    const D3DXMATRIX m = view.ModelFrame()->World();
    platform::D3DXVec3TransformCoord(&world, &local, &m);
    const D3DXVECTOR4 h = view.Viewport()->Transform(world);
    if (h.w == 0) return false;
    x = static_cast<int>(h.x / h.w + 0.5f);
    y = static_cast<int>(h.y / h.w + 0.5f);
    return true;
}

// Moves a cursor pixel onto the plane through the point's current world position whose normal is
// the dominant view axis. The code unprojects a point on the pixel's ray, intersects the camera
// ray with that plane, maps the hit back through the inverse world matrix and negates x again.
Vector3 ScreenToPlane(CView3D& view, int x, int y, int point) {
    if (!view.Viewport() || !view.ModelFrame() || !view.CameraFrame() || point < 0 ||
        point >= model.pointCount)
        return {0, 0, 0};
    const D3DXVECTOR4 screen(5.0f * x, 5.0f * y, 2.8387f, 5.0f);
    const Vec3 through = view.Viewport()->InverseTransform(screen);
    const Vec3 camera = view.CameraFrame()->GetPosition(view.SceneFrame());
    const Vector3 p = Pos(point);
    const Vec3 local(-p.x, p.y, p.z);
    const D3DXMATRIX world = view.ModelFrame()->World();
    Vec3 P;
    platform::D3DXVec3TransformCoord(&P, &local, &world);
    const Vector3 nv = DominantViewAxisVector(model.viewBasis);
    const Vec3 n(nv.x, nv.y, nv.z), D = through - camera;
    auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const float nd = dot(n, D);
    // A ray parallel to the plane has no hit, so the point's own position comes back and the move
    // is zero.
    if (std::fabs(nd) < 1e-9f) return p; // the ray runs in the plane: the point stays
    const float t = (dot(n, P) - dot(n, camera)) / nd;
    const Vec3 hit = camera + D * t;
    D3DXMATRIX inverse;
    // A singular world matrix likewise leaves the point where it is.
    if (!platform::D3DXMatrixInverse(&inverse, nullptr, &world)) return p;
    Vec3 out;
    platform::D3DXVec3TransformCoord(&out, &hit, &inverse);
    return {-out.x, out.y, out.z};
}

// The h/v pairs are the visible window as fractions (0–1) of the full view, and f is the current
// zoom ratio. `e` grows as the view is zoomed in and is capped at 10. Slow drawing divides the
// interval by (p·100+1) and so enlarges the step.
void ZoomView(CView3D& view, int delta, int intervalMs, int mouseX, int mouseY) {
    if (delta == 0) return;
    double &hf = view.hLow, &ht = view.hHigh, &vf = view.vLow, &vt = view.vHigh;
    const double f = view.visibleSize / view.baseSize;
    const double p = view.lastPassSeconds;
    const double e = std::min(1.0 / std::max(f, 1e-9), 10.0);
    // Shrink factor, floored at 0.2. For example f = 1, p = 0, delta = −120: an interval of 500 ms
    // gives 1 − 0.002·0.999 ≈ 0.998, and an interval of 10 ms gives 1 − 0.1·0.999 ≈ 0.900.
    double h = 1.0 - std::fabs(e * delta / (intervalMs / (p * 100.0 + 1.0) * 120.0)) * 0.999;
    h = std::max(h, 0.2);
    // A negative delta zooms in about the cursor and stops once visibleSize is 0.05 or less.
    if (delta < 0) {
        if (!(view.visibleSize > 0.05)) return;
        const double w = std::max(view.ClientWidth(), 1), hgt = std::max(view.ClientHeight(), 1);
        double u, v;
        // The cursor is mapped into a centred square of side max(w, h). At 800×600 with the cursor
        // at (400, 300): u = 0.5 and v = (100 + 300)/800 = 0.5.
        if (w >= hgt) {
            u = mouseX / w;
            v = ((w - hgt) / 2 + mouseY) / w;
        } else {
            u = ((hgt - w) / 2 + mouseX) / hgt;
            v = mouseY / hgt;
        }
        const double A = hf + u * (ht - hf);
        // Avoids a degenerate step: with the cursor at the left edge or a zero-width window the
        // anchor equals the low edge, and the view is left as is.
        if (std::fabs(A - hf) < 0.00001) return;
        // Scaling each edge toward the anchor by h keeps the anchor at the same fraction on
        // screen.
        hf = A - h * (A - hf);
        ht = A + h * (ht - A);
        const double F = vf + v * (vt - vf);
        vf = F - h * (F - vf);
        vt = F + h * (vt - F);
    } else {
        // A positive delta zooms out about the centre by 1/h, and only while visibleSize is below
        // baseSize.
        if (!(view.visibleSize < view.baseSize)) return;
        const double w = 1.0 / h;
        const double A = (hf + ht) / 2, V = (vf + vt) / 2;
        hf = A - w * (A - hf);
        ht = A + w * (ht - A);
        vf = V - w * (V - vf);
        vt = V + w * (vt - V);
        const double g = 1.0 - f;
        const double mh = (hf + ht) / 2, mv = (vf + vt) / 2;
        // The shift equals −0.2·f·(mid − 0.5), which pulls the window back toward the middle. For
        // example mh = 0.7 and f = 0.5 give J = −0.02.
        const double J = ((mh - 0.5) * g + 0.5 - mh) * 0.2, H = ((mv - 0.5) * g + 0.5 - mv) * 0.2;
        hf += J;
        ht += J;
        vf += H;
        vt += H;
        // Slides the window back inside 0–1 while keeping its width, unless it is wider than 1.
        auto inside = [](double& lo, double& hi) {
            if (lo < 0) {
                hi -= lo;
                lo = 0;
            }
            if (hi > 1) {
                lo -= hi - 1;
                hi = 1;
            }
        };
        inside(hf, ht);
        inside(vf, vt);
    }
    // A window wider than the view could still leave a low edge below 0; this clamps it.
    hf = std::max(hf, 0.0);
    vf = std::max(vf, 0.0);
    view.UpdateCamera();
    view.RenderScene();
}

// ---- input ----

long long View3DCommandInput::Now() const {
    return clock ? clock() : SteadyMs();
}

// Sets the application mode so that MouseMove takes the drag branch. The mirror partner is found
// once, here, from the start position.
void View3DCommandInput::StartPointDrag(CView3D& view, int point, int x, int y) {
    if (point < 0 || point >= model.pointCount) return;
    app_.m_nEditPoint = point;
    app_.EditMode = MODE_DRAG_POINT3D;
    app_.EditPhase = 1;
    // Resetting the drag state clears `moved`, so only this drag decides whether an undo entry is
    // pushed.
    drag_ = PointDragState{};
    drag_.point = point;
    drag_.partner = FindMirrorPoint(model, Pos(point));
    drag_.start = Pos(point);
    int sx = x, sy = y;
    // The offset between the cursor and the point's projected pixel keeps the point from jumping
    // under the cursor. If the projection fails, sx and sy keep x and y, and the offset is zero.
    PointToScreen(view, point, sx, sy);
    drag_.offsetX = sx - x;
    drag_.offsetY = sy - y;
    // Start time for the 250 ms dead time in MouseMove.
    drag_.startMs = Now();
    view.dragPoint = point;
    if (app_.m_pView3DWindow) app_.m_pView3DWindow->setCursor(Qt::SizeAllCursor);
}

// The rotation centre comes from the active page's selection: face corners, wheel centre, cylinder
// corners, rotor centre, object reference or the shown point. Without one the centre is the model
// origin.
void View3DCommandInput::StartRotation(CView3D& view, int x, int y) {
    app_.EditMode = MODE_ROTATE_VIEW3D;
    app_.EditPhase = 1;
    lastX_ = x;
    lastY_ = y;
    Vector3 c{0, 0, 0};
    // Averages only the points in range and leaves `out` unchanged when there are none.
    auto mean = [](const std::vector<int>& pts, Vector3& out) {
        if (pts.empty()) return;
        Vector3 s{0, 0, 0};
        int n = 0;
        for (int p : pts)
            if (p >= 0 && p < model.pointCount) {
                const Vector3 q = Pos(p);
                s.x += q.x;
                s.y += q.y;
                s.z += q.z;
                ++n;
            }
        if (n) out = {s.x / n, s.y / n, s.z / n};
    };
    const int face = ActiveRow(ModelPage::Face);
    if (face >= 0 && face < model.groupCount &&
        (model.groups[face].GroupType == GROUP_FACE || model.groups[face].GroupType == GROUP_THICK_FACE))
        mean(FaceCorners(model, face), c);
    const int wheel = ActiveRow(ModelPage::Wheel);
    if (wheel >= 0 && wheel < model.groupCount && model.groups[wheel].GroupType == GROUP_WHEEL) {
        const int centre = WheelCentreOf(model, wheel);
        if (centre >= 0 && centre < model.pointCount) c = Pos(centre);
    }
    const int cyl = ActiveRow(ModelPage::Cylinder);
    if (cyl >= 0 && cyl < model.groupCount &&
        (model.groups[cyl].GroupType == GROUP_CYLINDER || model.groups[cyl].GroupType == GROUP_TUBE)) {
        std::vector<int> pts;
        const ModelGroup& g = model.groups[cyl];
        for (int k = 0; k < GroupCornerCount(g); ++k)
            pts.push_back(GroupCorner(model, g, k));
        mean(pts, c);
    }
    const int rotor = ActiveRow(ModelPage::Rotor);
    if (rotor >= 0 && rotor < MODEL_ROTORS && IsRotorUsed(model, rotor)) {
        const int centre = model.rotors[rotor].centre;
        if (centre >= 0 && centre < model.pointCount) c = Pos(centre);
    }
    const int object = ActiveRow(ModelPage::Object);
    if (IsValidObject(model, object) && model.objects[object].reference < model.pointCount)
        c = Pos(model.objects[object].reference);
    if (Pages().ActivePage() == ModelPage::Point) {
        const int shown = Pages().PointPagePoint();
        if (shown >= 0 && shown < model.pointCount) c = Pos(shown);
    }
    // Keeps the centre in model coordinates and also its world position less the current pan.
    // MouseMove re-derives the pan from these so the centre stays put on screen while the basis
    // turns.
    drag_.start = c;
    BasisToWorld(&drag_.reference, &c, &model.viewBasis);
    drag_.reference.y -= static_cast<float>(view.panY);
    drag_.reference.z -= static_cast<float>(view.panZ);
}

// Only the left and right buttons start anything.
void View3DCommandInput::MousePress(CView3D& view, int x, int y, Qt::MouseButton button,
                                    Qt::KeyboardModifiers mods) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // The clicked texture path describes this press only, so it is cleared before the hit is
    // known.
    ClickedTexturePath().clear();
    // In insert mode a press does nothing: moving places the new point and releasing ends the
    // insert.
    if (app_.EditMode == MODE_INSERT_POINT) return;
    const std::vector<RmPick> picks = PickAt(view, x, y);
    if (!picks.empty()) {
        // Definition clicks and clicks that end the press return early; any other case, including
        // an empty click, goes on to rotation unless a point drag started.
        if (AddPickedDefinitionPoint(view, picks)) return;
        if (!ClickPicked(view, picks.front(), x, y, mods)) return;
    }
    if (app_.EditMode != MODE_DRAG_POINT3D) StartRotation(view, x, y);
    view.RenderScene();
}

// While a face, cylinder or rudder axis is being defined a click adds its point. True when
// the press ends there.
bool View3DCommandInput::AddPickedDefinitionPoint(CView3D& view, const std::vector<RmPick>& picks) {
    // During rudder definition the pick list is searched through, so a matching point behind other
    // geometry can still be taken. A click with no match beeps but still ends the press.
    if (PageCmds().Defining(ModelPage::Rudder)) {
        const int function = PageCmds().DefinitionFunction();
        for (const RmPick& pick : picks) {
            const int p = PickedPoint(pick);
            if (p >= 0 && model.points[p].SpecialFunction == function) {
                PageCmds().AddDefinitionPoint(ModelPage::Rudder, p);
                view.RenderScene();
                return true;
            }
        }
        Beep();
        return true;
    }
    // Face and cylinder definitions use only the nearest hit.
    for (ModelPage page : {ModelPage::Face, ModelPage::Cylinder}) {
        if (!PageCmds().Defining(page)) continue;
        const int p = PickedPoint(picks.front());
        if (p >= 0)
            PageCmds().AddDefinitionPoint(page, p);
        else
            Beep();
        view.RenderScene();
        return true;
    }
    return false;
}

// The object is dragged by its reference point.
void View3DCommandInput::DragObject(CView3D& view, int object, int x, int y) {
    if (IsValidObject(model, object)) StartPointDrag(view, model.objects[object].reference, x, y);
}

// Selects (and starts dragging) what the click hit: a point, a rotor or a group. False when
// the press ends there.
bool View3DCommandInput::ClickPicked(CView3D& view, const RmPick& first, int x, int y,
                                     Qt::KeyboardModifiers mods) {
    // Handles a point hit first, then a non-marker visual. A marker hit that resolves to no point
    // falls through to the deselect below.
    bool pointClicked = false;
    const int object = ActiveRow(ModelPage::Object);
    const int p = PickedPoint(first);
    if (p >= 0) {
        pointClicked = true;
        // A point of the active object drags the object's reference point rather than the point
        // itself.
        if (IsValidObject(model, object) && FindObjectOfPoint(model, p) == object) {
            DragObject(view, object, x, y);
        } else {
            SetSelectedPoint(p);
            app_.m_bPointSelected = 1;
            SelectOnPage(ModelPage::Point, p);
            Views().RedrawAll();
            StartPointDrag(view, p, x, y);
        }
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->setFocus();
    } else if (!IsMarker(first)) {
        auto* mesh = static_cast<RmMesh*>(first.visual);
        const int group = view.pick.FindGroup(mesh, first.group, first.face);
        const int texture = view.pick.FindTexture(mesh, first.group, model);
        // A visual that is no model group is looked up as a rotor. If no rotor claims it, nothing
        // starts, and the press rotates the view.
        if (group < 0 || group >= model.groupCount) {
            ClickPickedRotor(view, first.visual, object, x, y);
        } else if (IsValidObject(model, object) && FindObjectOfGroup(model, group) == object) {
            DragObject(view, object, x, y);
        } else if (!ClickPickedGroup(view, group, texture, x, y, mods)) {
            return false;
        }
    }
    // Any click that is not on a point clears the point selection everywhere.
    if (!pointClicked) {
        SetSelectedPoint(-1);
        Views().RedrawAll();
        PageCmds().Select(ModelPage::Point, -1);
        app_.m_bPointSelected = 0;
    }
    return true;
}

// A rotor's visual: drags its object when that is active, else selects and drags the rotor.
void View3DCommandInput::ClickPickedRotor(CView3D& view, const platform::rm::RmVisual* visual, int object,
                                          int x, int y) {
    // A rotor owns its current visual, its three visual sets and its extra object.
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        if (!IsRotorUsed(model, r)) continue;
        const ModelRotor& rotor = model.rotors[r];
        const bool mine = visual == rotor.currentVisual || visual == rotor.visualSets[0] ||
                          visual == rotor.visualSets[1] || visual == rotor.visualSets[2] ||
                          visual == rotor.extraObject;
        if (!mine) continue;
        if (IsValidObject(model, object) && FindObjectOfRotor(model, r) == object) {
            DragObject(view, object, x, y);
        } else {
            SelectOnPage(ModelPage::Rotor, r);
            if (app_.m_pView3DWindow) app_.m_pView3DWindow->setFocus();
            StartPointDrag(view, rotor.centre, x, y);
        }
    }
}

// A group: Alt on a face toggles its edge with the selected face, else it is selected on its
// page. False when the press ends there.
bool View3DCommandInput::ClickPickedGroup(CView3D& view, int group, int texture, int x, int y,
                                          Qt::KeyboardModifiers mods) {
    const int type = model.groups[group].GroupType;
    const int selectedFace = Pages().SelectedRow(ModelPage::Face);
    // The selected face comes from the face page even when that page is not active, and it must
    // differ from the clicked face.
    if ((type == GROUP_FACE || type == GROUP_THICK_FACE) && (mods & Qt::AltModifier) && selectedFace >= 0 &&
        selectedFace < model.groupCount && selectedFace != group) {
        return ToggleEdgeRounding(view, selectedFace, group);
    } else if (type == GROUP_FACE || type == GROUP_THICK_FACE) {
        SelectOnPage(ModelPage::Face, group);
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->setFocus();
        ClickedTexturePath() = TexturePathOf(app_, texture);
    } else if (type == GROUP_CYLINDER || type == GROUP_TUBE) {
        SelectOnPage(ModelPage::Cylinder, group);
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->setFocus();
    } else if (type == GROUP_WHEEL) {
        SelectOnPage(ModelPage::Wheel, group);
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->setFocus();
        // A wheel click drags its centre point. Other group types select nothing and let the press
        // rotate the view.
        StartPointDrag(view, WheelCentreOf(model, group), x, y);
        ClickedTexturePath() = TexturePathOf(app_, texture);
    }
    return true;
}

// Alt+click: the edge between the selected face and the clicked one turns rounded or sharp.
// False when the rounding table is full.
bool View3DCommandInput::ToggleEdgeRounding(CView3D& view, int selectedFace, int group) {
    // The pair is looked up again after the state is read, and appended with that state only if it
    // is still missing, so the toggle starts from how the edge looks now.
    int pair = FindRoundingPair(model, selectedFace, group);
    if (pair < 0) {
        const int state = GetEdgeRounding(model, selectedFace, group);
        pair = FindRoundingPair(model, selectedFace, group);
        if (pair < 0) {
            // A full table ends the press: the view redraws and no rotation starts.
            if (!AppendRoundingPair(model, selectedFace, group, MODEL_MAX_EDGES)) {
                ReportRoundingTableFull();
                view.RenderScene();
                return false;
            }
            pair = model.roundingCount - 1;
            SetRoundingState(model, pair, state);
        }
    }
    // Flips between rounded and sharp.
    const int now = GetRoundingState(model, pair) ? 0 : 1;
    SetRoundingState(model, pair, now);
    // A failed mirror is reported, but the toggle on this side stays.
    if (MirrorRoundingState(model, pair) == -1) ReportRoundingTableFull();
    modelSnapshot.pointCount = -1;
    app_.RefreshModel3D();
    app_.modified = 1;
    // The undo text depends on the new state and names both faces by their face-page rows.
    const int id = now ? 61484 : 61485, a = FaceRowOfGroup(model, selectedFace), b = FaceRowOfGroup(model, group);
    app_.undo.Push(FormatId(id, {a, b}), [id, a, b] { return FormatId(id, {a, b}); });
    return true;
}

void View3DCommandInput::ShowDragDelta(CView3D&) {
    if (!app_.m_pView3DWindow || !app_.m_pView3DWindow->SubWindow() || drag_.point < 0) return;
    const Vector3 now = Pos(drag_.point);
    // The title shows the displacement from the drag's start in thousandths of a model unit,
    // rounded: a move of 0.0123 shows 12.
    const std::string title =
        FormatId(61486, {static_cast<double>(std::lround((now.x - drag_.start.x) * 1000.0f)),
                         static_cast<double>(std::lround((now.y - drag_.start.y) * 1000.0f)),
                         static_cast<double>(std::lround((now.z - drag_.start.z) * 1000.0f))});
    app_.m_pView3DWindow->SubWindow()->setWindowTitle(QString::fromStdString(title));
}

void View3DCommandInput::MouseMove(CView3D& view, int x, int y, Qt::MouseButtons,
                                   Qt::KeyboardModifiers mods) {
    // lastX_ and lastY_ are updated in every branch, since Wheel and Key zoom about them.
    const int dx = x - lastX_, dy = y - lastY_;
    if (app_.EditMode == MODE_DRAG_POINT3D) {
        lastX_ = x;
        lastY_ = y;
        const int p = drag_.point;
        // Movement in the first 250 ms after a press is ignored, so a plain click does not nudge
        // the point.
        if (Now() - drag_.startMs <= 250 || p < 0 || p >= model.pointCount) return;
        Vector3 np = ScreenToPlane(view, x + drag_.offsetX, y + drag_.offsetY, p);
        // Shift keeps only the larger of the two in-plane offsets. In a side view (axis 0, plane
        // y–z) a drag with |dz| ≥ |dy| resets y to its start value.
        if (mods & Qt::ShiftModifier) {
            const Vector3 d{np.x - drag_.start.x, np.y - drag_.start.y, np.z - drag_.start.z};
            switch (DominantViewAxis(model.viewBasis)) {
            case 0:
                if (std::fabs(d.z) >= std::fabs(d.y))
                    np.y = drag_.start.y;
                else
                    np.z = drag_.start.z;
                break;
            case 1:
                if (std::fabs(d.z) >= std::fabs(d.x))
                    np.x = drag_.start.x;
                else
                    np.z = drag_.start.z;
                break;
            default:
                if (std::fabs(d.y) >= std::fabs(d.x))
                    np.x = drag_.start.x;
                else
                    np.y = drag_.start.y;
                break;
            }
        }
        const Vector3 cur = Pos(p);
        const Vector3 delta{np.x - cur.x, np.y - cur.y, np.z - cur.z};
        // Passes the partner found at press. `moved` records whether any step changed the model,
        // which EndMouseEdit checks.
        if (!MovePointInScene(app_, p, delta, drag_.partner).empty()) drag_.moved = true;
        view.RenderScene();
        ShowDragDelta(view);
        return;
    }
    if (app_.EditMode == MODE_INSERT_POINT) {
        lastX_ = x;
        lastY_ = y;
        const int p = app_.m_nEditPoint;
        if (p < 0 || p >= model.pointCount) return;
        const Vector3 np = ScreenToPlane(view, x, y, p);
        const Vector3 cur = Pos(p);
        // A new point has no mirror partner yet: the one at the template's place is another's.
        MovePointInScene(app_, p, {np.x - cur.x, np.y - cur.y, np.z - cur.z}, -1);
        view.RenderScene();
        return;
    }
    if (app_.EditMode == MODE_ROTATE_VIEW3D && app_.EditPhase == 1) {
        // Turning is scaled by the zoom ratio, so a zoomed-in view turns more slowly: with r = 1,
        // 10 pixels give an angle of −0.25.
        const float r = static_cast<float>(view.visibleSize / view.baseSize);
        const float a1 = r * static_cast<float>(dx) * -0.025f, a2 = r * static_cast<float>(dy) * 0.025f;
        for (Vector3& v : model.viewBasis.axis) {
            RotateAboutY(&v, a1);
            RotateAboutZ(&v, a2);
        }
        Vector3 now;
        // Once the basis has turned, the pan is set so the rotation centre keeps its screen place.
        BasisToWorld(&now, &drag_.start, &model.viewBasis);
        view.panZ = now.z - drag_.reference.z;
        view.panY = now.y - drag_.reference.y;
        view.UpdateCamera();
        view.RenderScene();
        lastX_ = x;
        lastY_ = y;
        return;
    }
    lastX_ = x;
    lastY_ = y;
    // Pre-selection: the point under the cursor shows on the point page while none is selected.
    if (Pages().ActivePage() == ModelPage::Rotor || app_.m_bPointSelected) return;
    int found = -1;
    const bool rudder = PageCmds().Defining(ModelPage::Rudder);
    // Helper visuals are looked through. Otherwise the first remaining hit decides, and a
    // non-point hit clears the point page.
    for (const RmPick& pick : PickAt(view, x, y)) {
        if (IsHelperVisual(model, pick.visual)) continue;
        const int p = PickedPoint(pick);
        if (rudder) {
            if (p >= 0 && model.points[p].SpecialFunction == PageCmds().DefinitionFunction()) {
                found = p;
                break;
            }
            continue;
        }
        found = p;
        break;
    }
    if (found >= 0) {
        // Selecting only on change avoids repeating the same selection on every move.
        if (found != Pages().PointPagePoint()) PageCmds().Select(ModelPage::Point, found);
    } else if (Pages().PointPagePoint() >= 0) {
        PageCmds().Select(ModelPage::Point, -1);
    }
}

std::string View3DCommandInput::HoverText(CView3D& view, int x, int y) {
    if (Pages().ActivePage() == ModelPage::Rotor) return {};
    // The rudder filter applies only while no point is selected.
    const bool rudder = PageCmds().Defining(ModelPage::Rudder) && !app_.m_bPointSelected;
    for (const RmPick& pick : PickAt(view, x, y)) {
        if (IsHelperVisual(model, pick.visual)) continue;
        const int p = PickedPoint(pick);
        if (rudder) {
            if (p >= 0 && model.points[p].SpecialFunction == PageCmds().DefinitionFunction())
                return GetPointTipText(model, p);
            continue;
        }
        if (p >= 0) return GetPointTipText(model, p);
        if (IsMarker(pick)) return {};
        auto* mesh = static_cast<RmMesh*>(pick.visual);
        const int group = view.pick.FindGroup(mesh, pick.group, pick.face);
        std::string text;
        if (group >= 0 && group < model.groupCount) {
            const int type = model.groups[group].GroupType;
            if (type == GROUP_CYLINDER || type == GROUP_TUBE)
                text = FormatText("Z%d", {CylinderRowOfGroup(model, group)});
            else if (type == GROUP_FACE || type == GROUP_THICK_FACE)
                text = FormatText("F%d", {FaceRowOfGroup(model, group)});
            else if (type == GROUP_WHEEL)
                text = FormatText("R%d", {WheelRowOfGroup(model, group)});
        }
        const int texture = view.pick.FindTexture(mesh, pick.group, model);
        // Texture coordinates are fractions, scaled by the texel size into pixels: texelU 256 and
        // tu 0.5 give x = 128.
        if (texture >= 1 && texture - 1 < model.textureCount) {
            const ModelTexture& t = model.textures[texture - 1];
            text += FormatText(
                "\nTEX\\TEX%d.BMP (x= %d, y= %d)",
                {texture - 1, static_cast<int>(t.texelU * pick.tu), static_cast<int>(t.texelV * pick.tv)});
        } else if (texture == 0) {
            int w = 0, h = 0;
            Views().BitmapSize(w, h);
            text += FormatText("\n%s (x= %d, y= %d)",
                               {GetFileNameOfPath(app_.GetBitmapPath()), static_cast<int>(w * pick.tu),
                                static_cast<int>(h * pick.tv)});
        }
        // Only the first non-helper hit gives text.
        return text;
    }
    return {};
}

void View3DCommandInput::EndMouseEdit(CView3D& view) {
    if (app_.EditMode == MODE_ROTATE_VIEW3D) {
        // A rotation ends only in phase 1.
        if (app_.EditPhase == 1) app_.EditMode = app_.EditPhase = 0;
    } else if (app_.EditMode == MODE_DRAG_POINT3D) {
        app_.EditMode = app_.EditPhase = 0;
        view.dragPoint = -1;
        // The model counts as modified after any drag, but an undo entry is pushed only when the
        // point actually moved. Merged entries keep repeated moves of one point together.
        app_.modified = 1;
        if (drag_.moved) {
            const int p = drag_.point;
            app_.undo.PushMerged(FormatId(61442, {p}), [p] { return FormatId(61442, {p}); });
        }
        if (app_.m_pView3DWindow && app_.m_pView3DWindow->SubWindow())
            app_.m_pView3DWindow->SubWindow()->setWindowTitle(
                QString::fromStdString(platform::AppResources().String(IDS_VIEW3D)));
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->unsetCursor();
    } else if (app_.EditMode == MODE_INSERT_POINT) {
        // Ending an insert always records it for undo.
        app_.EditMode = MODE_NONE;
        app_.modified = 1;
        app_.undo.PushId(61488);
        if (app_.m_pView3DWindow) app_.m_pView3DWindow->unsetCursor();
    }
}

void View3DCommandInput::MouseRelease(CView3D& view, int, int, Qt::MouseButton) {
    EndMouseEdit(view);
}

void View3DCommandInput::DoubleClick(CView3D& view, int, int) {
    view.ResetView();
    view.RenderScene();
}

void View3DCommandInput::Wheel(CView3D& view, int delta, double intervalSeconds) {
    const long long now = Now();
    // Intervals come from the handler's own timestamps, capped at 100 s; the first wheel event
    // uses the caller's interval.
    const int interval = lastWheelMs_ ? static_cast<int>(std::min<long long>(now - lastWheelMs_, 100000))
                                      : static_cast<int>(intervalSeconds * 1000.0);
    lastWheelMs_ = now;
    const int t = std::clamp(interval, 10, 500);
    // While a point is dragged or inserted, the wheel moves it along the dominant view axis, that
    // is, in depth.
    if (app_.EditMode == MODE_DRAG_POINT3D || app_.EditMode == MODE_INSERT_POINT) {
        const int p = app_.EditMode == MODE_DRAG_POINT3D ? drag_.point : app_.m_nEditPoint;
        if (p < 0 || p >= model.pointCount) return;
        const float s = WheelDepthStep(delta, t);
        Vector3 d{0, 0, 0};
        (DominantViewAxis(model.viewBasis) == 0   ? d.x
         : DominantViewAxis(model.viewBasis) == 1 ? d.y
                                                  : d.z) = -s;
        if (!MovePointInScene(app_, p, d, app_.EditMode == MODE_DRAG_POINT3D ? drag_.partner : -1).empty() &&
            app_.EditMode == MODE_DRAG_POINT3D)
            drag_.moved = true;
        view.RenderScene();
        if (app_.EditMode == MODE_DRAG_POINT3D) ShowDragDelta(view);
        return;
    }
    // Zooms only when the last cursor position lies in the client area.
    if (lastX_ >= 0 && lastY_ >= 0 && lastX_ < view.ClientWidth() && lastY_ < view.ClientHeight())
        ZoomView(view, delta, t, lastX_, lastY_);
}

bool View3DCommandInput::Key(CView3D& view, int key, Qt::KeyboardModifiers) {
    switch (key) {
    case Qt::Key_PageUp:
        // Page keys zoom as a single notch at a fixed 22 ms interval.
        ZoomView(view, -120, 22, lastX_, lastY_);
        return true;
    case Qt::Key_PageDown:
        ZoomView(view, 120, 22, lastX_, lastY_);
        return true;
    case Qt::Key_Escape:
        // Escape cancels an insert only while the edited point is the last point, the one just
        // added.
        if (app_.EditMode == MODE_INSERT_POINT && app_.m_nEditPoint == model.pointCount - 1) {
            app_.m_bPointSelected = 0;
            DeleteSelection(app_);
            app_.EditMode = app_.EditPhase = 0;
            return true;
        }
        return false;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        break;
    default:
        return false;
    }
    const int target = NudgeTarget();
    const bool editing = app_.EditMode == MODE_INSERT_POINT || app_.EditMode == MODE_DRAG_POINT3D;
    // Arrows nudge the nudge target outside mouse edits. A tied direction gives a zero step, and
    // the key is consumed without moving anything.
    if (target >= 0 && !editing) {
        const Vector3 d = ArrowNudgeDelta(model.viewBasis, key);
        if (d.x != 0 || d.y != 0 || d.z != 0) {
            MovePointInScene(app_, target, d);
            view.RenderScene();
            app_.undo.PushMerged(FormatId(61442, {target}), [target] { return FormatId(61442, {target}); });
            app_.modified = 1;
        }
        return true;
    }
    // Without a target, arrows turn the view basis by a fixed 0.2 per press.
    for (Vector3& v : model.viewBasis.axis) {
        switch (key) {
        case Qt::Key_Left:
            RotateAboutY(&v, 0.2f);
            break;
        case Qt::Key_Right:
            RotateAboutY(&v, -0.2f);
            break;
        case Qt::Key_Up:
            RotateAboutZ(&v, -0.2f);
            break;
        default:
            RotateAboutZ(&v, 0.2f);
            break;
        }
    }
    view.RenderScene();
    return true;
}
