/*
 * Holds the 3D scene and draws it. The scene is a frame tree of camera, model and light under one
 * scene frame. A graphics device and viewport draw into a picture. CreateScene must run before the
 * device is made, because the viewport takes camera_. The view window (hLow..hHigh, vLow..vHigh as
 * fractions of baseSize) sets the camera position and field of view through UpdateCamera. Each
 * RenderScene rebuilds the point markers, selection overlays, axes arrows and guide plane from the
 * shared model and sceneTarget before drawing and copying the back buffer.
 */
#include "editor/View3D.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "editor/PageCommands.h"
#include "editor/Scene3D.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ObjectOps.h"
#include "modeldata/ViewRecord.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/GLDirect3D.h"

using namespace platform;
using namespace platform::rm;

CView3D* theView3D = nullptr;

namespace {

constexpr int kMinSize = 50; // a device is never smaller

// A 16 x 16 label of one letter (5 x 7 glyph, doubled), white on black.
RmTexture* LetterTexture(char letter) {
    static const char* glyphs[3][7] = {{"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"},
                                       {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."},
                                       {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"}};
    // Index 0 serves 'X' and 1 serves 'Y'; any other letter falls to 2. Each glyph row is five
    // characters, top to bottom, with 'X' marking a lit cell.
    const char* const* g = glyphs[letter == 'X' ? 0 : letter == 'Y' ? 1 : 2];
    Image img;
    img.width = img.height = 16;
    // Every pixel starts black and then gets full alpha below; only glyph cells turn white.
    img.bgra.assign(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = img.Pixel(x, y);
            p[3] = 255;
            // Each glyph cell covers 2 x 2 pixels from (3, 1): x 3..12 maps to gx 0..4 and y 1..14
            // to gy 0..6, so pixel (7, 4) reads cell (2, 1). The x >= 3 and y >= 1 tests are
            // needed because division truncates toward zero: x = 2 would also give gx 0.
            const int gx = (x - 3) / 2, gy = (y - 1) / 2;
            if (x >= 3 && gx < 5 && y >= 1 && gy < 7 && g[gy][gx] == 'X') p[0] = p[1] = p[2] = 255;
        }
    auto* t = new RmTexture(std::move(img));
    t->SetDecalTransparency(true);
    // Decal transparency is keyed on one colour; the background written above is black with full
    // alpha.
    t->SetDecalTransparentColor(0xFF000000u);
    return t;
}

// Plain textures of the overlays: the selection (white) and the neighbour outline (grey dashes).
RmTexture* FlatTexture(std::uint8_t a, std::uint8_t b) {
    Image img;
    img.width = img.height = 8;
    img.bgra.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows 0 to 3 take a and rows 4 to 7 take b. So (128, 255) gives a grey half over a
            // white half, and (255, 255) is plain white.
            std::uint8_t v = y < 4 ? a : b;
            std::uint8_t* p = img.Pixel(x, y);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return new RmTexture(std::move(img));
}

int ViewFlags() {
    // Uses the shared flags word when one is attached to sceneTarget, otherwise a fixed default
    // set.
    return sceneTarget.viewFlags ? *sceneTarget.viewFlags : 287;
}

} // namespace

int DominantViewAxis(const Basis& basis) {
    int best = 0;
    // Picks the axis with the largest absolute x. Ties go to the later axis because of >=, so
    // three equal values give 2.
    for (int k = 1; k < 3; ++k)
        if (std::fabs(basis.axis[k].x) >= std::fabs(basis.axis[best].x)) best = k;
    return best;
}

Vector3 DominantViewAxisVector(const Basis& basis) {
    Vector3 v = basis.axis[DominantViewAxis(basis)];
    // x is negated like the x flips RenderScene and UpdateAxes apply to the model frame and the
    // axes position.
    v.x = -v.x;
    return v;
}

CView3D::CView3D(bool gfx) : useGfx_(gfx) {}

CView3D::~CView3D() {
    ReleaseAxes();
    ReleaseGuidePlane();
    // Model geometry is torn down only while this view's model frame is still the scene target's
    // root.
    if (sceneTarget.rootFrame == modelFrame_) {
        DetachRotorFrames(model);
        ReleaseModel3D(model);
        sceneTarget.rootFrame = nullptr;
    }
    // Scene objects before the devices that draw them.
    for (RefPtr<RmTexture>& t : labels_)
        t = nullptr;
    overlayTexture_ = nullptr;
    outlineTexture_ = nullptr;
    viewport_ = nullptr;
    device_ = nullptr;
    lightFrame_ = nullptr;
    modelFrame_ = nullptr;
    camera_ = nullptr;
    scene_ = nullptr;
    gfx_ = nullptr;
    d3d_ = nullptr;
}

void CView3D::CreateScene() {
    // Camera, model frame and light frame are all children of scene_.
    scene_ = RefPtr<RmFrame>::Adopt(new RmFrame);
    camera_ = RefPtr<RmFrame>::Adopt(new RmFrame(scene_));
    camera_->SetPosition(scene_, Vec3(static_cast<float>(cameraX), 0, 0));
    modelFrame_ = RefPtr<RmFrame>::Adopt(new RmFrame(scene_));
    // Elevation and azimuth of the sun in radians. The spherical-to-Cartesian step below turns
    // them into a direction, scaled and then normalised.
    const float el = 0.61086515f, az = 5.14872055f;
    Vec3 light(std::cos(el) * std::sin(az) * 4000, std::sin(el) * 4000, std::cos(el) * std::cos(az) * 4000);
    D3DXVec3Normalize(&light, &light);
    lightFrame_ = RefPtr<RmFrame>::Adopt(new RmFrame(scene_));
    // The light frame faces along -light. The second vector (-z, 0, x) is perpendicular to it: dot
    // product -x·z + z·x = 0.
    lightFrame_->SetOrientation(scene_, -light, Vec3(-light.z, 0, light.x));
    auto ambient = RefPtr<RmLight>::Adopt(new RmLight(RmLight::Type::Ambient, 0.55f, 0.55f, 0.55f));
    auto sun = RefPtr<RmLight>::Adopt(new RmLight(RmLight::Type::Directional, 0.6f, 0.6f, 0.6f));
    scene_->AddLight(ambient);
    lightFrame_->AddLight(sun);
    modelFrame_->SetPosition(scene_, Vec3(0, 0, 0));
    camera_->LookAt(modelFrame_, scene_);
    // Publishes the model frame and picker through sceneTarget. The destructor clears rootFrame
    // only while it still equals modelFrame_.
    sceneTarget.rootFrame = modelFrame_;
    sceneTarget.pick = &pick;
}

void CView3D::SetBackground() {
    if (viewport_) viewport_->SetBackground(0xFF4D4D4Du);
}

// Returns 0 on success, 1 when creating or resetting the device fails, and 2 when no Direct3D
// object can be made.
int CView3D::CreateDeviceAndViewport(int width, int height) {
    // Smaller sizes are raised, so a 0 x 0 client gets a 50 x 50 device, and width_ and height_
    // store the raised size.
    width = std::max(width, kMinSize);
    height = std::max(height, kMinSize);
    // The old viewport goes first, so any failing return leaves viewport_ null. RenderScene,
    // RenderViewport and PickGroup then do nothing.
    viewport_ = nullptr;
    // First call with graphics: the Direct3D object, kept across calls, and the device are made.
    // With an existing device only a size change resets it. With graphics off gfx_ stays null and
    // the RmDevice below is built on a null gfx_.
    if (useGfx_ && !gfx_) {
        std::string error;
        if (!d3d_) d3d_ = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
        if (!d3d_) return 2; // no graphics at all
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = static_cast<UINT>(width);
        pp.BackBufferHeight = static_cast<UINT>(height);
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, gfx_.Put()) != D3D_OK) return 1;
    } else if (gfx_ && (width != width_ || height != height_)) {
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = static_cast<UINT>(width);
        pp.BackBufferHeight = static_cast<UINT>(height);
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Reset keeps the same device object, so device_ below still matches gfx_ and is only
        // resized.
        if (gfx_->Reset(&pp) != D3D_OK) return 1;
    }
    // A resize keeps the device and so its textures: made again, the largest take seconds each.
    if (!device_ || device_->Gfx() != gfx_.Get())
        device_ = RefPtr<RmDevice>::Adopt(new RmDevice(gfx_, width, height));
    else if (device_->Width() != width || device_->Height() != height)
        device_->Resize(width, height);
    // A fresh viewport on the same camera every call, taking clip planes and field from the view
    // state.
    viewport_ = RefPtr<RmViewport>::Adopt(new RmViewport(device_, camera_, 0, 0, width, height));
    viewport_->SetFront(static_cast<float>(frontClip));
    viewport_->SetBack(static_cast<float>(backClip));
    viewport_->SetField(Field());
    width_ = width;
    height_ = height;
    SetBackground();
    return 0;
}

void CView3D::RecreateDevice(int width, int height) {
    // A zero size leaves device and model untouched. -1 in either dimension reuses the last size.
    if (width == 0 || height == 0) return;
    if (width == -1 || height == -1) {
        width = width_;
        height = height_;
    }
    // lost_ records any failure; the model is rebuilt only after success.
    lost_ = CreateDeviceAndViewport(width, height) != 0;
    if (lost_) return;
    // A point count of -1 makes the snapshot differ from any real model before RefreshModel3D
    // runs.
    modelSnapshot.pointCount = -1;
    RefreshModel3D();
}

float CView3D::Field() const {
    // The angle at which visibleSize spans the view at the front clip distance. For example,
    // visibleSize 2 and frontClip 1 give 2·atan(1) ≈ 1.571.
    return static_cast<float>(2.0 * std::atan(visibleSize * 0.5 / frontClip));
}

void CView3D::UpdateCamera() {
    // At the reset window 0..1 and baseSize 2, visibleSize is 2. A negative width (hHigh below
    // hLow) is replaced by 0.001.
    visibleSize = (hHigh - hLow) * baseSize;
    if (visibleSize < 0) visibleSize = 0.001;
    // The camera leaves the pan point by how far the window centre lies from 0.5. With hLow 0.5,
    // hHigh 0.7 and baseSize 2 the centre is 0.6, so z = panZ − 2 × 0.1 = panZ − 0.2.
    const double y = panY - baseSize * ((vLow + vHigh) / 2 - 0.5);
    const double z = panZ - baseSize * ((hLow + hHigh) / 2 - 0.5);
    if (camera_)
        camera_->SetPosition(scene_,
                             Vec3(static_cast<float>(cameraX), static_cast<float>(y), static_cast<float>(z)));
    if (viewport_) viewport_->SetField(Field());
}

void CView3D::ResetView() {
    visibleSize = baseSize = 2.0;
    hLow = vLow = 0;
    hHigh = vHigh = 1;
    panZ = panY = 0;
    UpdateCamera();
}

void CView3D::SetViewBasis(const Vector3& first, const Vector3& second, const Vector3& third) {
    ResetView();
    model.viewBasis.axis[0] = first;
    model.viewBasis.axis[1] = second;
    model.viewBasis.axis[2] = third;
    RenderScene();
}

void CView3D::Zoom(int delta, double intervalSeconds) {
    if (delta == 0) return;
    // Slow drawing or quick turns of the wheel make larger steps.
    const double step = std::clamp(0.1 + lastPassSeconds + (intervalSeconds < 0.1 ? 0.05 : 0.0), 0.1, 0.4);
    // A positive delta shrinks the window by 1 − step and a negative one grows it by the inverse,
    // so one step in and one out cancel. At step 0.1 the factors are 0.9 and about 1.111.
    const double f = delta > 0 ? 1.0 - step : 1.0 / (1.0 - step);
    auto zoomWindow = [f](double& lo, double& hi) {
        // The width is held in [0.005, 1] about the same middle, then shifted back inside 0..1.
        // For example, 0.8..1.0 zoomed out by 1.25 becomes 0.775..1.025, then is shifted to
        // 0.75..1.0. Since the width is at most 1, one shift always suffices.
        const double mid = (lo + hi) / 2, w = std::clamp((hi - lo) * f, 0.005, 1.0);
        lo = mid - w / 2;
        hi = mid + w / 2;
        if (lo < 0) {
            hi -= lo;
            lo = 0;
        }
        if (hi > 1) {
            lo -= hi - 1;
            hi = 1;
        }
    };
    zoomWindow(hLow, hHigh);
    zoomWindow(vLow, vHigh);
    UpdateCamera();
    RenderScene();
}

void CView3D::Turn(float dx, float dy) {
    const float kRadPerPixel = 0.01f;
    // Rotates v about the y axis when axis is 1, otherwise about the z axis, by angle a.
    auto rotate = [](Vector3& v, int axis, float a) {
        const float c = std::cos(a), s = std::sin(a);
        Vector3 r = v;
        if (axis == 1) {
            r.x = v.x * c + v.z * s;
            r.z = -v.x * s + v.z * c;
        } else {
            r.x = v.x * c - v.y * s;
            r.y = v.x * s + v.y * c;
        }
        v = r;
    };
    // Every basis vector gets the same two rotations, so lengths and angles between the axes are
    // kept; 100 pixels of drag turn 1 radian.
    for (Vector3& v : model.viewBasis.axis) {
        rotate(v, 1, dx * kRadPerPixel);
        rotate(v, 2, dy * kRadPerPixel);
    }
    RenderScene();
}

void CView3D::Scroll(bool vertical, int code, int position, int page) {
    double& lo = vertical ? vLow : hLow;
    double& hi = vertical ? vHigh : hHigh;
    const double w = hi - lo;
    // Code 0 steps 0.02 back and 1 steps 0.02 forward; 2 and 3 move a page back or forward; 5 sets
    // the start from position. Any other code changes nothing and skips UpdateCamera. Pages and
    // positions are in units of baseSize × 1000, the scale ScrollPosition returns.
    switch (code) {
    case 0:
        lo -= 0.02;
        break;
    case 1:
        hi += 0.02;
        lo = hi - w;
        break;
    case 2:
        lo -= page / (baseSize * 1000);
        break;
    case 3:
        lo += page / (baseSize * 1000);
        break;
    case 5:
        lo = position / (baseSize * 1000);
        break;
    default:
        return;
    }
    // The width w is kept while the window is pushed back inside 0..1. For example, w 0.4 from lo
    // 0.7 reaches 1.1, so the window becomes 0.6..1.
    lo = std::max(lo, 0.0);
    hi = lo + w;
    if (hi > 1) {
        hi = 1;
        lo = 1 - w;
    }
    // Moves the camera only; unlike Zoom, Scroll does not call RenderScene.
    UpdateCamera();
}

int CView3D::ScrollPosition(bool vertical) const {
    // The inverse of code 5 in Scroll: the window start × baseSize × 1000, rounded. hLow 0.25 with
    // baseSize 2 gives 500.
    return static_cast<int>(std::lround(baseSize * (vertical ? vLow : hLow) * 1000));
}

void CView3D::ResizePointMarkers(float s) {
    // Stored first, because SetPointMarker reads the size from sceneTarget.
    sceneTarget.markerSize = s;
    for (int i = 0; i < model.pointCount; ++i) {
        const ModelPoint& p = model.points[i];
        if (p.pickIndex < 0) continue;
        // With VF_OPTIMISED, points for which PointHiddenShown holds and that have no special
        // function are skipped and keep their old size.
        if ((ViewFlags() & VF_OPTIMISED) && PointHiddenShown(model, i) && p.SpecialFunction == 0) continue;
        SetPointMarker(i);
    }
}

void CView3D::SetPointMarker(int point) {
    if (point < 0 || point >= model.pointCount || !model.meshSet.pointMarkers) return;
    const ModelPoint& p = model.points[point];
    if (p.pickIndex < 0) return;
    RmMesh* mesh = model.meshSet.pointMarkers;
    const float s = sceneTarget.markerSize;
    const Vector3 c{p.x, p.y, p.z};
    // Six vertices at distance s along −y, +z, +y, −z, +x and −x from the point, each with its
    // direction as normal.
    const Vector3 dirs[6] = {{0, -1, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    RmVertex v[6];
    for (int k = 0; k < 6; ++k) {
        v[k].position = D3D({c.x + dirs[k].x * s, c.y + dirs[k].y * s, c.z + dirs[k].z * s});
        v[k].normal = D3D(dirs[k]);
    }
    // The same vertices fill two consecutive groups from the point's pickIndex, which
    // UpdatePointMarkers colours separately.
    mesh->SetVertices(p.pickIndex, 0, 6, v);
    mesh->SetVertices(p.pickIndex + 1, 0, 6, v);
}

void CView3D::UpdatePointMarkers() {
    ModelMeshSet& ms = model.meshSet;
    // With points switched off, the marker mesh is taken off the model frame and released.
    if (!(ViewFlags() & VF_POINTS)) {
        if (ms.pointMarkers) {
            modelFrame_->DeleteVisual(ms.pointMarkers);
            ReleaseHandle(ms.pointMarkers);
        }
        return;
    }
    if (model.pointCount <= 0) return;
    // A missing mesh is built by a full RefreshModel3D; if there is still none, there is nothing
    // to size.
    if (!ms.pointMarkers) RefreshModel3D();
    if (!ms.pointMarkers) return;
    // The size grows with the visible size and shrinks with a wider device. At width 400 and
    // visibleSize equal to baseSize it is 0.0185 + 0.0015 = 0.02.
    const float s = 400.0f / static_cast<float>(std::max(1, width_)) *
                        static_cast<float>(visibleSize - 0.05) * 0.0185f /
                        static_cast<float>(baseSize - 0.05) +
                    0.0015f;
    if (std::fabs(s - sceneTarget.markerSize) > 0.0001f) ResizePointMarkers(s);
    // highlightedPoint is the point last painted as selected. On a change the old point gets the
    // first colour pair and the new one the selected pair. paint ignores out-of-range indices such
    // as -1.
    if (selectedPoint != highlightedPoint) {
        RmMesh* mesh = ms.pointMarkers;
        const bool alt = ViewFlags() & VF_ALT_COLOURS;
        auto paint = [&](int point, Color a, Color b) {
            if (point < 0 || point >= model.pointCount || model.points[point].pickIndex < 0) return;
            mesh->SetGroupColor(model.points[point].pickIndex, a);
            mesh->SetGroupColor(model.points[point].pickIndex + 1, b);
        };
        paint(highlightedPoint, alt ? 0x7F000000u : 0x7FFFFFFFu, 0x7F7F7F7Fu);
        paint(selectedPoint, alt ? 0xFC000000u : 0xFCFFFFFFu, alt ? 0xFC00FFFFu : 0xFCFF0000u);
        highlightedPoint = selectedPoint;
    }
}

void CView3D::BuildOverlays() {
    ModelMeshSet& ms = model.meshSet;
    // The overlay mesh is rebuilt on every render: the old one is taken off the model frame and
    // released first.
    if (ms.viewOverlay) {
        modelFrame_->DeleteVisual(ms.viewOverlay);
        ReleaseHandle(ms.viewOverlay);
    }
    if (!overlayTexture_) overlayTexture_ = RefPtr<RmTexture>::Adopt(FlatTexture(255, 255));
    if (!outlineTexture_) outlineTexture_ = RefPtr<RmTexture>::Adopt(FlatTexture(128, 255));
    auto* mesh = new RmMesh;
    ms.viewOverlay = mesh;
    // theScene.overlay is set while the cylinders are built, and the shared vertex list is cut
    // back to mark afterwards, so the list ends at its earlier size.
    const auto mark = theScene.vertices.size();
    theScene.overlay = true;
    const ModelPage page = Pages().ActivePage();
    // The k-th corner point of a face group, read from the model's pool.
    auto corner = [&](const ModelGroup& g, int k) { return model.pool.data[g.g.f.corners.Index() + k]; };
    // Joins consecutive corners with cylinders. When not closing, the last corner is not joined
    // back to the first, and repeated corners get none. A closed four-corner face gives four
    // edges; an open one gives three.
    auto outline = [&](const ModelGroup& g, float radius, bool closing) {
        const int n = g.g.f.count;
        for (int k = 0; k < n; ++k) {
            if (k == n - 1 && !closing) break;
            const int a = corner(g, k), b = corner(g, (k + 1) % n);
            if (a != b) BuildCylinderBetween(PointPos(model, a), PointPos(model, b), radius, 4, mesh, model);
        }
    };
    // The twelve edges of a box from its eight corners: two opposite faces and their joins.
    auto cornerBox = [&](const Vector3 (&box)[8]) {
        for (int k = 0; k < 4; ++k) {
            BuildCylinderBetween(box[k], box[(k + 1) % 4], 0.001f, 3, mesh, model);
            BuildCylinderBetween(box[4 + k], box[4 + (k + 1) % 4], 0.001f, 3, mesh, model);
            BuildCylinderBetween(box[k], box[4 + k], 0.0015f, 3, mesh, model);
        }
    };
    // Each branch below checks row against the bounds of its own list.
    const int row = page == ModelPage::None ? -1 : Pages().SelectedRow(page);
    int outlinedFrom = -1; // the first group of the rounded neighbours' outlines
    if (page == ModelPage::Face && row >= 0 && row < model.groupCount &&
        IsFaceType(model.groups[row].GroupType)) {
        const ModelGroup& g = model.groups[row];
        const int c0 = corner(g, 0), c1 = g.g.f.count > 1 ? corner(g, 1) : c0,
                  c2 = g.g.f.count > 2 ? corner(g, 2) : c0;
        // With three distinct first corners the face is outlined, left open while it is being
        // defined. Otherwise only the first edge is drawn, if its ends differ.
        if (c0 != c1 && c1 != c2 && c0 != c2)
            outline(g, 0.0014f, !Pages().DefiningFace());
        else if (c0 != c1)
            BuildCylinderBetween(PointPos(model, c0), PointPos(model, c1), 0.0014f, 4, mesh, model);
        // With the face edges shown: the thin faces that share a corner with the selected one and
        // meet it in a rounded edge, so that an Alt-click shows what it rounded.
        if ((ViewFlags() & VF_FACE_EDGES) && g.GroupType == GROUP_FACE) {
            // Mesh groups from here on belong to the neighbours and take the outline texture in
            // the colouring loop below.
            outlinedFrom = mesh->GroupCount();
            for (int h = 0; h < model.groupCount; ++h) {
                const ModelGroup& other = model.groups[h];
                if (h != row && other.GroupType == GROUP_FACE && GroupsShareCorner(model, row, h) &&
                    GetEdgeRounding(model, row, h) == 1)
                    outline(other, 0.0012f, true);
            }
        }
    } else if (page == ModelPage::Cylinder && row >= 0 && row < model.groupCount) {
        // A copy with 1.2 times the radius encloses the selected cylinder or tube without touching
        // the model.
        ModelGroup copy = model.groups[row];
        if (copy.GroupType == GROUP_CYLINDER) {
            copy.g.c.radius *= 1.2f;
            BuildCylinderMesh(copy, model, mesh);
        } else if (copy.GroupType == GROUP_TUBE) {
            copy.g.y.radius *= 1.2f;
            BuildTubeMesh(copy, model, mesh);
        }
    } else if (page == ModelPage::Wheel && row >= 0 && row < model.groupCount &&
               model.groups[row].GroupType == GROUP_WHEEL) {
        const ModelGroup& g = model.groups[row];
        // The centre is the point at offset 3 in the wheel's block. The box spans the width along
        // x and the radius each way in y and z.
        const Vector3 c = PointPos(model, model.pool.data[g.g.w.block.Index() + 3]);
        const float r = g.g.w.radius;
        const Vector3 lo{c.x, c.y - r, c.z - r}, hi{c.x + g.g.w.width, c.y + r, c.z + r};
        const Vector3 box[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                                {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                                {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        cornerBox(box);
    } else if (page == ModelPage::Rotor && row >= 0 && row < MODEL_ROTORS && model.rotors[row].inUse) {
        const ModelRotor& r = model.rotors[row];
        const Vector3 c = PointPos(model, r.centre);
        Vector3 ring[18];
        int n = 0;
        // The n < 18 bound keeps the ring inside its array. Points lie in the plane of the rotor's
        // first two axes, and the last point is joined back to the first.
        for (float a = 0; a < 6.283085307f && n < 18; a += 0.34906585f, ++n)
            ring[n] = {c.x + (r.axes[0].x * std::sin(a) + r.axes[1].x * std::cos(a)) * r.radius,
                       c.y + (r.axes[0].y * std::sin(a) + r.axes[1].y * std::cos(a)) * r.radius,
                       c.z + (r.axes[0].z * std::sin(a) + r.axes[1].z * std::cos(a)) * r.radius};
        for (int k = 0; k < n; ++k)
            BuildCylinderBetween(ring[k], ring[(k + 1) % n], 0.001f, 3, mesh, model);
    } else if (page == ModelPage::Object && row >= 0 && row < model.objectCount) {
        // The object's box in its own axes about its reference point, 1 mm clear of its points.
        Vector3 lo, hi;
        const ModelObject& o = model.objects[row];
        // Drawn only when the object has a box and a valid reference point. Box coordinates run
        // along the object's axes a1, a2 and a3 from that point.
        if (ObjectBoundingBox(model, row, lo, hi) && o.reference >= 0 && o.reference < model.pointCount) {
            const ObjectAxes a = ComputeObjectAxes(model, row);
            const Vector3 ref = PointPos(model, o.reference);
            auto at = [&](float x, float y, float z) {
                return Vector3{ref.x + a.a1.x * x + a.a2.x * y + a.a3.x * z,
                               ref.y + a.a1.y * x + a.a2.y * y + a.a3.y * z,
                               ref.z + a.a1.z * x + a.a2.z * y + a.a3.z * z};
            };
            const float x0 = lo.x - 0.001f, y0 = lo.y - 0.001f, z0 = lo.z - 0.001f;
            const float x1 = hi.x + 0.001f, y1 = hi.y + 0.001f, z1 = hi.z + 0.001f;
            const Vector3 box[8] = {at(x0, y0, z0), at(x1, y0, z0), at(x1, y1, z0), at(x0, y1, z0),
                                    at(x0, y0, z1), at(x1, y0, z1), at(x1, y1, z1), at(x0, y1, z1)};
            cornerBox(box);
        }
    }
    theScene.overlay = false;
    theScene.vertices.resize(mark);
    // Every overlay group takes the same colour. Groups from outlinedFrom on take the outline
    // texture and the rest the plain one.
    const Color white = (ViewFlags() & VF_ALT_COLOURS) ? 0xFFCCFF33u : 0xFFFFFFFFu;
    for (int g = 0; g < mesh->GroupCount(); ++g) {
        mesh->SetGroupColor(g, white);
        mesh->SetGroupTexture(g, outlinedFrom >= 0 && g >= outlinedFrom ? outlineTexture_ : overlayTexture_);
    }
    modelFrame_->AddVisual(mesh);
}

void CView3D::ReleaseAxes() {
    if (axesFrame_) {
        // Detaching the axes frame from its parent removes the arrows and their label frames with
        // it.
        if (axesFrame_->Parent()) axesFrame_->Parent()->DeleteChild(axesFrame_);
        axesFrame_ = nullptr;
    }
    for (RmFrame*& f : labelFrames_)
        f = nullptr; // children of the axes frame
    ReleaseHandle(model.meshSet.kosMesh);
    model.meshSet.kosLabels[0] = model.meshSet.kosLabels[1] = model.meshSet.kosLabels[2] = nullptr;
    // A scale of 0 differs from any scale UpdateAxes computes, so the next call runs ScaleAxes.
    axisScale = 0;
}

// Each axis uses 10 vertices: 0–2 ring the shaft tail at −0.2 with radius a, 3–5 the shaft end at
// 0.5, 6–8 the head base at 0.49 with radius 3a, and 9 is the tip at 0.55. Only positions change;
// the face list in UpdateAxes indexes this layout.
void CView3D::ScaleAxes(float a) {
    axisScale = a;
    RmMesh* mesh = model.meshSet.kosMesh;
    RmVertex v[30];
    for (int axis = 0; axis < 3; ++axis) {
        // Two unit vectors across the axis.
        const int u = (axis + 1) % 3, w = (axis + 2) % 3;
        auto at = [&](float along, float radius, float angle) {
            float p[3] = {0, 0, 0};
            p[axis] = along;
            p[u] = radius * std::cos(angle);
            p[w] = radius * std::sin(angle);
            return Vector3{p[0], p[1], p[2]};
        };
        RmVertex* base = v + axis * 10;
        for (int k = 0; k < 3; ++k) {
            const float ang = static_cast<float>(k) * 2.0943951f;
            Vector3 tail = at(-0.2f, a, ang), head = at(0.5f, a, ang), wing = at(0.49f, 3 * a, ang);
            base[k].position = D3D(tail);
            base[3 + k].position = D3D(head);
            base[6 + k].position = D3D(wing);
            // Ring normals point outward from the axis; the tip's normal points along it.
            Vector3 out = at(0, 1, ang);
            base[k].normal = base[3 + k].normal = base[6 + k].normal = D3D(out);
        }
        base[9].position = D3D(at(0.55f, 0, 0));
        Vector3 tip = at(1, 0, 0);
        base[9].normal = D3D(tip);
    }
    mesh->SetVertices(0, 0, 30, v);
    // The labels scale with the arrows, 7 × a on a side.
    for (int k = 0; k < 3; ++k)
        if (labels_[k]) labels_[k]->SetDecalSize(7 * a, 7 * a);
}

void CView3D::UpdateAxes() {
    if (!(ViewFlags() & VF_AXES)) {
        if (axesFrame_) ReleaseAxes();
        return;
    }
    // The first use builds the arrow mesh and label frames; later calls only move and rescale
    // them.
    if (!axesFrame_) {
        const char letters[3] = {'X', 'Y', 'Z'};
        for (int k = 0; k < 3; ++k)
            if (!labels_[k]) labels_[k] = RefPtr<RmTexture>::Adopt(LetterTexture(letters[k]));
        axesFrame_ = RefPtr<RmFrame>::Adopt(new RmFrame(modelFrame_));
        auto* mesh = new RmMesh;
        std::vector<unsigned> faces;
        for (int axis = 0; axis < 3; ++axis) {
            const unsigned b = static_cast<unsigned>(axis * 10);
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned n = (k + 1) % 3;
                // Each entry is a vertex count and then indices. Each shaft side is a quad from
                // the tail ring to the shaft end, and each head facet a triangle from the head
                // base to the tip. Three triangles close the tail, the head base and the shaft
                // end, and a final 0 ends the list.
                const unsigned side[5] = {4, b + k, b + 3 + k, b + 3 + n, b + n};
                faces.insert(faces.end(), side, side + 5);
                const unsigned head[4] = {3, b + 6 + k, b + 9, b + 6 + n};
                faces.insert(faces.end(), head, head + 4);
            }
            const unsigned tail[4] = {3, b + 2, b + 1, b};
            const unsigned cap[4] = {3, b + 6, b + 7, b + 8};
            const unsigned front[4] = {3, b + 3, b + 4, b + 5};
            faces.insert(faces.end(), tail, tail + 4);
            faces.insert(faces.end(), cap, cap + 4);
            faces.insert(faces.end(), front, front + 4);
        }
        faces.push_back(0);
        const int g = mesh->AddGroup(30, 30, 0, faces.data());
        mesh->SetGroupColorRGB(g, 1.0f, 0.4f, 0.4f);
        mesh->SetGroupQuality(g, kQualityGouraud);
        axesFrame_->AddVisual(mesh);
        model.meshSet.kosMesh = mesh;
        const Vec3 at[3] = {Vec3(-0.58f, 0, 0), Vec3(0, 0.58f, 0), Vec3(0, 0, 0.58f)};
        for (int k = 0; k < 3; ++k) {
            // The axes frame holds the label; the view and the record only point at it.
            const auto label = RefPtr<RmFrame>::Adopt(new RmFrame(axesFrame_));
            label->SetPosition(axesFrame_, at[k]);
            label->AddVisual(labels_[k]);
            labelFrames_[k] = label.Get();
            model.meshSet.kosLabels[k] = label.Get();
        }
        axisScale = 0;
    }
    // x is negated here as in the model frame's orientation in RenderScene.
    axesFrame_->SetPosition(modelFrame_, Vec3(-axesPosition.x, axesPosition.y, axesPosition.z));
    // The arrow radius follows the visible size like the point markers; at visibleSize equal to
    // baseSize it is 0.004 + 0.001 = 0.005.
    const float a = static_cast<float>((visibleSize - 0.05) * 0.004 / (baseSize - 0.05) + 0.001);
    if (std::fabs(a - axisScale) > 0.00001f) ScaleAxes(a);
}

bool CView3D::GuidePlaneCorners(const Vector3& anchor, Vector3 corners[4], float tu[4], float tv[4]) const {
    static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    // The views to try follow the dominant axis: left then right, top then bottom, or front only,
    // where 0 ends the list.
    const int axis = DominantViewAxis(model.viewBasis);
    const int codes[3][2] = {{VIEW_LEFT, VIEW_RIGHT}, {VIEW_TOP, VIEW_BOTTOM}, {VIEW_FRONT, 0}};
    for (int code : codes[axis]) {
        if (code == 0) break;
        bool all = true;
        // A view that yields all four region corners is used; a missing corner moves on to the
        // next code.
        for (int k = 0; k < 4 && all; ++k)
            all = Views().RegionCorner(code, kU[k], kV[k], anchor, corners[k]);
        if (!all) continue;
        // Returns true only with a bitmap, a regionTexCoord callback and all four corners mapped.
        // The region's corners are kept even when unmapped.
        bool mapped = model.bitmapTexture != nullptr && regionTexCoord;
        for (int k = 0; k < 4 && mapped; ++k)
            mapped = regionTexCoord(code, kU[k], kV[k], tu[k], tv[k]);
        return mapped;
    }
    // Without the reference view: a plain square about the anchor, larger than a model (whose span
    // or rotor diameter is one model unit).
    const int u = axis == 0 ? 2 : 0, v = axis == 1 ? 2 : 1;
    for (int k = 0; k < 4; ++k) {
        float c[3] = {anchor.x, anchor.y, anchor.z};
        c[u] += (kU[k] - 0.5f) * 1.2f;
        c[v] += (kV[k] - 0.5f) * 1.2f;
        corners[k] = {c[0], c[1], c[2]};
        tu[k] = kU[k];
        tv[k] = kV[k];
    }
    return false;
}

void CView3D::PositionGuidePlane(const Vector3& anchor) {
    Vector3 corners[4];
    float tu[4], tv[4];
    const bool mapped = GuidePlaneCorners(anchor, corners, tu, tv);
    const Vector3 n = DominantViewAxisVector(model.viewBasis);
    RmVertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k].position = D3D(corners[k]);
        v[k].normal = Vec3(n.x, n.y, n.z);
        v[k].tu = tu[k];
        v[k].tv = tv[k];
    }
    guidePlane_->SetVertices(0, 0, 4, v);
    // The bitmap appears only when mapped, so the fallback square is drawn untextured.
    guidePlane_->SetGroupTexture(0, mapped ? model.bitmapTexture : nullptr);
    // Half transparent; textured texels at alpha 127 would fall to the renderer's colour-key alpha
    // test, so a textured plane takes 128.
    const Color alpha = mapped ? 0x80000000u : 0x7F000000u;
    guidePlane_->SetGroupColor(0, alpha | ((ViewFlags() & VF_ALT_COLOURS) ? 0x0000CCu : 0xFFFF33u));
    guidePlane_->UpdateBoxes();
}

void CView3D::ReleaseGuidePlane() {
    if (!guidePlane_) return;
    if (modelFrame_) modelFrame_->DeleteVisual(guidePlane_);
    guidePlane_ = nullptr;
}

void CView3D::UpdateGuidePlane() {
    int* flags = sceneTarget.viewFlags;
    const int f = ViewFlags();
    const bool held = guidePlane_ && (f & VF_PLANE_HELD);
    int anchor = -1;
    // The anchor is the dragged point first, else the selected point. That point is replaced by
    // the object's reference point when it belongs to the object selected on the Object page.
    if (dragPoint >= 0) {
        anchor = dragPoint;
    } else if (selectedPoint >= 0 && selectedPoint < model.pointCount) {
        anchor = selectedPoint;
        const int object =
            Pages().ActivePage() == ModelPage::Object ? Pages().SelectedRow(ModelPage::Object) : -1;
        if (IsValidObject(model, object) && FindObjectOfPoint(model, selectedPoint) == object)
            anchor = model.objects[object].reference;
    }
    const bool defining = PageCmds().Defining(ModelPage::Face) || PageCmds().Defining(ModelPage::Cylinder) ||
                          PageCmds().Defining(ModelPage::Rudder);
    const bool shown = model.pointCount > 0 && (f & VF_GUIDE_PLANE) && selectedPoint >= 0 &&
                       selectedPoint < model.pointCount && anchor >= 0 && anchor < model.pointCount &&
                       !defining;
    // Switching the plane off drops a held one too, so that it comes back free.
    if (!(f & VF_GUIDE_PLANE) || (!shown && !held)) {
        ReleaseGuidePlane();
        return;
    }
    // A held plane stays where it is while not shown, and a shown held plane is also left unmoved.
    if (!shown) return; // held where it is
    if (guidePlane_) {
        if (!held) PositionGuidePlane(PointPos(model, anchor));
        return;
    }
    guidePlane_ = RefPtr<RmMesh>::Adopt(new RmMesh);
    static const unsigned faces[] = {4, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0}; // both sides
    guidePlane_->AddGroup(4, 2, 0, faces);
    guidePlane_->SetGroupQuality(0, kQualityGouraud);
    PositionGuidePlane(PointPos(model, anchor));
    modelFrame_->AddVisual(guidePlane_);
    // A newly made plane starts unheld, clearing the flag in the shared flags word when one is
    // attached.
    if (flags) *flags &= ~VF_PLANE_HELD;
}

double CView3D::RenderScene() {
    // Nothing is drawn before a viewport exists or while the model is not ready, and 0 ms is
    // returned.
    if (!viewport_ || ModelReady == 0) return 0;
    const auto start = std::chrono::steady_clock::now();
    UpdatePointMarkers();
    BuildOverlays();
    UpdateAxes();
    UpdateGuidePlane();
    const Vector3& second = model.viewBasis.axis[1];
    const Vector3& third = model.viewBasis.axis[2];
    // The model frame is oriented by the third and second basis axes, each with x negated.
    modelFrame_->SetOrientation(scene_, Vec3(-third.x, third.y, third.z),
                                Vec3(-second.x, second.y, second.z));
    viewport_->SetField(Field());
    Pages().ApplyGearRetraction(model);
    if (Pages().ActivePage() == ModelPage::Rotor) AnimateRotors(model, 0);
    Pages().ApplyRudderTest(model);
    RenderViewport();
    // The whole pass is timed; Zoom takes larger steps after slow passes. The result is returned
    // in milliseconds.
    lastPassSeconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
    return lastPassSeconds * 1000.0;
}

void CView3D::RenderViewport() {
    if (!viewport_) return;
    viewport_->Render(scene_);
    if (gfx_) {
        RefPtr<Surface> bb;
        // With graphics, the back buffer is copied into picture_ after each render; onPicture is
        // called either way.
        if (gfx_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put()) == D3D_OK)
            ReadSurfaceImage(bb, picture_);
    }
    if (onPicture) onPicture();
}

int CView3D::PickGroup(int x, int y, int* point, int* texture) {
    if (point) *point = -1;
    if (texture) *texture = -1;
    if (!viewport_) return -1;
    // Hits are walked in the order Pick returns them, skipping helper visuals and the guide plane.
    // A marker hit sets *point and returns -1; the first other hit returns its group and, when
    // asked, its texture.
    for (const RmPick& hit : viewport_->Pick(modelFrame_, static_cast<float>(x), static_cast<float>(y))) {
        const RmVisual* v = hit.visual;
        if (IsHelperVisual(model, v) || v == guidePlane_) continue;
        if (v == model.meshSet.pointMarkers) {
            if (point) *point = FindPickedPoint(model, hit.group);
            return -1;
        }
        auto* mesh = static_cast<RmMesh*>(hit.visual);
        if (texture) *texture = pick.FindTexture(mesh, hit.group, model);
        return pick.FindGroup(mesh, hit.group, hit.face);
    }
    return -1;
}
