/*
 * Implements the renderer's camera, lighting, fog and per-frame drawing on the device held in
 * `device_`, plus the globals the rest of the program sets to steer it. The setters only store
 * camera, light, ambient and fog values in fields. `UpdateView` turns the camera fields into the
 * view matrix and view window, `SetProjection` pushes view and projection to the device, and
 * `SetDefaultRenderStates` re-applies lights, fog and texture-stage defaults after the device is
 * set up or reset. `RenderFrame` is the per-frame entry: it handles a lost or resettable device,
 * clears depth, draws either the 3D scenery or the panorama pass, then the model through
 * `RenderModel`, and presents. Almost every device call is skipped while no device is set.
 */
#include "engine/DX.h"

#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "engine/SimModel.h"
#include "engine/VecOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace platform;
using namespace eng;

CDX Renderer;
// While this is zero, `RenderFrame` returns 0 without drawing.
int DeviceReady = 0;
// A nonzero value makes `RenderFrame` return this same value without drawing.
int RenderSuppressed = 0;
RenderRect RenderViewRect;
Vector3 SunDirection{0, 1, 0};
Vector3 PilotPosition{0, 0, 0};
Vector3 FlownModelPosition{0, 0, 0};
// The smoke is drawn only when both buffers are set; each vertex is 24 bytes: position 12, diffuse
// colour 4, one texture coordinate pair 8.
RefPtr<VertexBuffer> SmokeVertexBuffer;
RefPtr<IndexBuffer> SmokeIndexBuffer;
RefPtr<Texture> SmokeTexture;
int SmokeReady = 0;
// Non-null selects the panorama branch of `RenderFrame` and enables the depth-only occluder pass
// in `RenderModel`.
PanoramaPass* ActivePanoPass = nullptr;
std::function<HRESULT()> ResetDeviceHook;
std::function<void(bool)> FrameWaitCursorHook;

// When wider than tall, `fov` is the horizontal angle and is converted: fov = pi/2 with aspect 2
// gives 2*atan(1/2) = 0.927 rad (about 53 degrees); otherwise `fov` is already the vertical one.
float VerticalFovFor(float fov, float aspect) {
    if (aspect > 1.0f) return 2.0f * std::atan(std::tan(fov / 2) / aspect);
    return fov;
}

float ViewAspect(int width, int height, float previous) {
    // A zero or negative size keeps a positive `previous`, else falls back to 1; 800x600 gives
    // 1.333.
    if (width <= 0 || height <= 0) return previous > 0 ? previous : 1.0f;
    return static_cast<float>(width) / static_cast<float>(height);
}

// Each channel is scaled to 0..255 and truncated, so (1, 0.5, 0) packs to 0x00FF7F00 with the top
// byte zero.
D3DCOLOR PackAmbient(float r, float g, float b) {
    auto ch = [](float v) -> D3DCOLOR {
        float x = v * 255.0f;
        // Written as `!(x > 0)` so NaN, zero and negatives all give 0.
        if (!(x > 0)) return 0;
        if (x > 255.0f) return 255;
        return static_cast<D3DCOLOR>(x);
    };
    return (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// Degrees to radians; heading turns in the x-z plane and pitch raises y, so heading 0, pitch 0
// gives direction (1,0,0) and up (0,1,0), and pitch 90 gives direction (0,1,0) and up (-1,0,0).
void CameraDirectionAndUp(float headingDeg, float pitchDeg, Vector3* direction, Vector3* up) {
    const float h = headingDeg * 0.017453292f, p = pitchDeg * 0.017453292f;
    const float ch = std::cos(h), sh = std::sin(h), cp = std::cos(p), sp = std::sin(p);
    *direction = {cp * ch, sp, cp * sh};
    // d rotated by +90 degrees of pitch: perpendicular to d, in its vertical plane, upward.
    *up = {-sp * ch, cp, -sp * sh};
}

// `sph.x` is used as the azimuth and `sph.y` as the elevation; the horizontal half-width is
// approximated as aspect * vfov / 2. Only entries 0, 1, 4 and 5 of the window are written.
void ComputeViewWindow(const Vector3& direction, float aspect, float vfov, AngularBounds* w) {
    Vector3 sph;
    CartesianToSphericalMirrored(&sph, &direction);
    float a0 = sph.x - aspect * vfov / 2, a1 = sph.x + aspect * vfov / 2;
    // Only finite ends are wrapped, so a NaN or infinite aspect or fov reaches the window
    // unchanged.
    if (std::isfinite(a0)) WrapAngle2Pi(&a0);
    if (std::isfinite(a1)) WrapAngle2Pi(&a1);
    // Keeps v[0] <= v[1] after wrapping.
    if (a0 > a1) std::swap(a0, a1);
    w->v[0] = a0;
    w->v[1] = a1;
    w->v[4] = std::clamp(sph.y - vfov / 2, -kPi / 2, kPi / 2);
    w->v[5] = std::clamp(sph.y + vfov / 2, -kPi / 2, kPi / 2);
}

// `identityMatrix` is the world transform every pass resets to before drawing untransformed
// geometry.
CDX::CDX() { D3DXMatrixIdentity(&identityMatrix); }
CDX::~CDX() = default;

// Without a device these are no-ops, so the setters that call them can run before a device exists.
void CDX::SetRS(D3DRENDERSTATETYPE s, DWORD v) {
    if (device_) device_->SetRenderState(s, v);
}
void CDX::SetTSS(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
    if (device_) device_->SetTextureStageState(stage, t, v);
}

// Allocation failure leaves null in `*out`; the new frame is attached to `parent` only when both
// exist.
void CDX::CreateFrame(CDXFrame* parent, CDXFrame** out) {
    CDXFrame* f = new (std::nothrow) CDXFrame();
    if (f && parent) parent->AddChild(f);
    *out = f;
}

void CDX::CreateMesh(CDXMesh** out) { *out = new (std::nothrow) CDXMesh(); }

void CDX::CreateFrame(CDXFrame* parent, RefPtr<CDXFrame>* out) { CreateFrame(parent, out->Put()); }
void CDX::CreateMesh(RefPtr<CDXMesh>* out) { CreateMesh(out->Put()); }

// Camera setters only store values; they take effect at the next `UpdateView`, which `RenderFrame`
// calls every frame.
void CDX::SetCameraPosition(float x, float y, float z) { cameraPosition = {x, y, z}; }
void CDX::SetCameraOrientation(float dx, float dy, float dz, float ux, float uy, float uz) {
    cameraDirection = {dx, dy, dz};
    cameraUp = {ux, uy, uz};
}

// `fov` is in radians (the getters convert with 57.29578 = 180/pi). In this file only `SetFov`
// recomputes `aspect` from `RenderViewRect`, so call it again after the view rectangle changes.
void CDX::SetFov(float f) {
    fov = f;
    aspect = ViewAspect(RenderViewRect.width, RenderViewRect.height, aspect);
    verticalFov = VerticalFovFor(fov, aspect);
}

float CDX::GetFov() const { return fov * 57.29578f; }

// The same conversion as `VerticalFovFor`, in degrees (114.59156 = 2 * 180/pi); a non-positive
// aspect counts as 1.
float CDX::GetVerticalFov() const {
    float a = aspect > 0 ? aspect : 1.0f;
    if (a > 1.0f) return 114.59156f * std::atan(std::tan(fov / 2) / a);
    return fov * 57.29578f;
}

float CDX::GetHorizontalFov() const {
    float a = aspect > 0 ? aspect : 1.0f;
    if (a > 1.0f) return fov * 57.29578f;
    return 114.59156f * std::atan(std::tan(fov / 2) * a);
}

// The first two components are converted to degrees; the third is passed through as returned.
void CDX::GetCameraAngles(Vector3* out) const {
    Vector3 s;
    CartesianToSphericalMirrored(&s, &cameraDirection);
    *out = {s.x * 57.29578f, s.y * 57.29578f, s.z};
}

// Without a device nothing is recomputed, so `viewMatrix` and `viewWindow` keep their old values.
void CDX::UpdateView() {
    if (!device_) return;
    // `right` is taken before normalising because scaling the inputs does not change the cross
    // product's direction.
    Vector3 right = Normalized(Cross(cameraUp, cameraDirection));
    cameraUp = Normalized(cameraUp);
    cameraDirection = Normalized(cameraDirection);
    const Vector3 &u = cameraUp, &d = cameraDirection, &p = cameraPosition;
    D3DXMATRIX& m = viewMatrix;
    // The camera axes go into columns, giving the inverse rotation; the last row moves the camera
    // to the origin. A camera at (0,0,-5) looking +z with up +y gives right (1,0,0) and `_43` = 5,
    // so the world origin lands at view depth 5.
    m._11 = right.x, m._12 = u.x, m._13 = d.x, m._14 = 0;
    m._21 = right.y, m._22 = u.y, m._23 = d.y, m._24 = 0;
    m._31 = right.z, m._32 = u.z, m._33 = d.z, m._34 = 0;
    m._41 = -Dot(right, p), m._42 = -Dot(u, p), m._43 = -Dot(d, p), m._44 = 1;
    ComputeViewWindow(cameraDirection, aspect, verticalFov, &viewWindow);
}

// Also uploads `viewMatrix`, so `UpdateView` must run first in a frame.
void CDX::SetProjection(float bias) {
    if (!device_) return;
    device_->SetTransform(D3DTS_VIEW, &viewMatrix);
    float a = aspect > 0 ? aspect : 1.0f;
    // `bias` moves both clip planes (near 0.2+bias, far 1000+bias), changing the depth the same
    // geometry gets; `RenderModel` uses +0.01 for shadow receivers and -0.00045 for transparent
    // parts.
    D3DXMatrixPerspectiveFovLH(&projectionMatrix, verticalFov, a, 0.2f + bias, 1000.0f + bias);
    device_->SetTransform(D3DTS_PROJECTION, &projectionMatrix);
}

void CDX::SetAmbientLight(float r, float g, float b) {
    // The float components stay for the scaled ambient of `RenderModel`; the packed value is what
    // reset and restore paths apply.
    ambient[0] = r, ambient[1] = g, ambient[2] = b, ambient[3] = 0;
    ambientValue = PackAmbient(r, g, b);
    SetRS(D3DRS_AMBIENT, ambientValue);
}

// The stored light is kept without a device; `SetDefaultRenderStates` enables light 0 only once
// its type is directional.
void CDX::SetDirectionalLight(float x, float y, float z, float r, float g, float b) {
    light = D3DLIGHT8{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {r, g, b, 0};
    light.Specular = {r, g, b, 0};
    // Negated, so the arguments point toward the light and `Direction` points away from it.
    light.Direction = {-x, -y, -z};
    light.Falloff = 1.0f;
    if (device_) {
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
    }
}

// Mode 0 is off, 1 linear, 2 exponential and any other nonzero value squared exponential (see
// `ChooseFog`).
void CDX::SetFog(float start, float end, float density, D3DCOLOR colour, int mode) {
    fogStart = start, fogEnd = end, fogDensity = density, fogColour = colour, fogMode = mode;
    ApplyFog();
}

namespace {
// Render states take float values as their bit pattern in a `DWORD`; `memcpy` copies the bits
// without an aliasing cast.
DWORD F2DW(float f) {
    DWORD d;
    static_assert(sizeof d == sizeof f);
    std::memcpy(&d, &f, 4);
    return d;
}
} // namespace

FogSetting ChooseFog(DWORD rasterCaps, int mode, float start, float end) {
    FogSetting f;
    f.mode = mode;
    f.deviceStart = start;
    f.deviceEnd = end;
    // Mode 0 returns with both modes at zero (none), which `ApplyFog` never reaches because it
    // handles mode 0 itself.
    if (mode == 0) return f;
    // Table fog needs the table cap plus W or Z fog; W fog is preferred because only linear Z fog
    // needs its range converted.
    if ((rasterCaps & D3DPRASTERCAPS_FOGTABLE) && (rasterCaps & (D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG))) {
        f.tableMode = mode == 1 ? D3DFOG_LINEAR : mode == 2 ? D3DFOG_EXP : D3DFOG_EXP2;
        if (mode == 1 && !(rasterCaps & D3DPRASTERCAPS_WFOG)) {
            // Z fog takes depth fractions: near plane 0.2, far 1000.
            f.deviceStart = (start - 0.2f) * 0.0010002f;
            // 0.0010002 is 1/(1000-0.2), so a start of 100.2 becomes 0.10002.
            f.deviceEnd = (end - 0.2f) * 0.0010002f;
        }
    } else if (rasterCaps & D3DPRASTERCAPS_FOGVERTEX) {
        // Vertex fog is always linear here, whatever `mode` asks for.
        f.vertexMode = D3DFOG_LINEAR;
        f.rangeFog = (rasterCaps & D3DPRASTERCAPS_FOGRANGE) != 0;
    } else {
        // With no fog support, `mode` is cleared and `noSupport` tells `ApplyFog` to switch fog
        // off.
        f.mode = 0;
        f.noSupport = true;
    }
    return f;
}

void CDX::ApplyFog() {
    if (!device_) return;
    // Mode 0 only clears the fog modes; `FOGENABLE` is left alone, but `EnableFog` keeps it off
    // while `fogMode` is 0.
    if (fogMode == 0) {
        SetRS(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        SetRS(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        return;
    }
    // Caps are re-read on each call, so the choice follows the current device.
    device_->GetDeviceCaps(&caps);
    FogSetting f = ChooseFog(caps.RasterCaps, fogMode, fogStart, fogEnd);
    SetRS(D3DRS_FOGCOLOR, fogColour);
    SetRS(D3DRS_FOGSTART, F2DW(f.deviceStart));
    SetRS(D3DRS_FOGEND, F2DW(f.deviceEnd));
    SetRS(D3DRS_FOGDENSITY, F2DW(fogDensity));
    SetRS(D3DRS_FOGTABLEMODE, f.tableMode);
    SetRS(D3DRS_FOGVERTEXMODE, f.vertexMode);
    SetRS(D3DRS_RANGEFOGENABLE, f.rangeFog ? TRUE : FALSE);
    // Clearing `fogMode` makes every later `EnableFog(1)` leave fog off.
    if (f.noSupport) {
        fogMode = 0;
        SetRS(D3DRS_FOGENABLE, FALSE);
    }
}

// Fog is switched on only when requested and a fog mode survived `ApplyFog`.
void CDX::EnableFog(int on) { SetRS(D3DRS_FOGENABLE, (on && fogMode > 0) ? TRUE : FALSE); }

void CDX::SetDefaultRenderStates() {
    if (!device_) return;
    // `caps` is refreshed here, and `RenderFrame` and `RenderModel` read its multisample and
    // colour-write bits, so this must have run on the current device.
    device_->GetDeviceCaps(&caps);
    // A light never set by `SetDirectionalLight` is not directional, so light 0 stays disabled.
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
        device_->SetLight(0, &light);
        device_->LightEnable(0, TRUE);
    } else {
        device_->LightEnable(0, FALSE);
    }
    ApplyFog();
    SetRS(D3DRS_AMBIENT, ambientValue);
    SetRS(D3DRS_LIGHTING, TRUE);
    SetRS(D3DRS_DITHERENABLE, TRUE);
    SetRS(D3DRS_CULLMODE, D3DCULL_CCW);
    SetRS(D3DRS_COLORVERTEX, FALSE);
    // With alpha testing on, only texels with alpha above 176 are drawn; `DrawSmoke` lowers the
    // reference to 0 and restores 176.
    SetRS(D3DRS_ALPHAREF, 176);
    SetRS(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // 7 writes red, green and blue but not alpha; `RenderModel` sets 0 for its depth-only pass and
    // restores 7.
    if (caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) SetRS(D3DRS_COLORWRITEENABLE, 7);
    SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    SetTSS(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTSS(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetTSS(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTSS(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    SetTSS(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    SetTSS(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    SetTSS(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    SetTSS(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    SetTSS(1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    SetTSS(1, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    SetTSS(1, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    for (DWORD s = 2; s <= 4; ++s) {
        SetTSS(s, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        SetTSS(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
        SetTSS(s, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
        SetTSS(s, D3DTSS_ALPHAOP, D3DTOP_MULTIPLYADD);
        SetTSS(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        SetTSS(s, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
        SetTSS(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        SetTSS(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        SetTSS(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        SetTSS(s, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        SetTSS(s, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // A reset discards the pending stencil clear.
    stencilClearRequest = 0;
}

void CDX::ReleaseDeviceObjects() {
    if (CurrentModel && CurrentModel->shadow) CurrentModel->shadow->ReleaseDeviceObjects();
    // An argument of 0 asks the device to evict all managed resources before a reset.
    if (device_) device_->ResourceManagerDiscardBytes(0);
}

void CDX::RestoreDeviceObjects() {
    if (CurrentModel && CurrentModel->shadow) CurrentModel->shadow->CreateDeviceObjects();
    // Every render state is re-applied because a reset loses them.
    SetDefaultRenderStates();
}

// Returns 0 when nothing was drawn for lack of a device, readiness or a lost device;
// `RenderSuppressed`'s value; or the failed reset result.
HRESULT CDX::RenderFrame(int present) {
    if (!device_ || !DeviceReady) return 0;
    if (RenderSuppressed) return RenderSuppressed;
    // The guard calls the hook with true now and false on every return below it, including the
    // early ones.
    struct WaitCursor {
        WaitCursor() {
            if (FrameWaitCursorHook) FrameWaitCursorHook(true);
        }
        ~WaitCursor() {
            if (FrameWaitCursorHook) FrameWaitCursorHook(false);
        }
    } waitCursor;
    HRESULT coop = device_->TestCooperativeLevel();
    // The thread's priority is left alone while the device is lost: an ordinary Linux user cannot raise
    // it again afterwards.
    if (coop == D3DERR_DEVICELOST) return 0;
    if (coop == D3DERR_DEVICENOTRESET) {
        ReleaseDeviceObjects();
        // Without a hook the reset counts as failed with `D3DERR_INVALIDCALL` and nothing is
        // drawn.
        HRESULT hr = ResetDeviceHook ? ResetDeviceHook() : D3DERR_INVALIDCALL;
        if (FAILED(hr)) return hr;
        RestoreDeviceObjects();
    }
    // When the device supports stretch-blit multisampling, multisampling stays off for the whole
    // frame; otherwise passes switch it on and off.
    const bool stretchMs = (caps.RasterCaps & D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE) != 0;
    SetRS(D3DRS_MULTISAMPLEANTIALIAS, stretchMs ? FALSE : TRUE);
    SetRS(D3DRS_ALPHABLENDENABLE, TRUE);
    SetRS(D3DRS_ALPHATESTENABLE, FALSE);
    SetRS(D3DRS_SRCBLEND, D3DBLEND_ONE);
    SetRS(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    UpdateView();
    SimModel* world = WorldModel;
    SimModel* model = CurrentModel;
    // The shadow gets the current light direction and builds its receivers from the world's shadow
    // target before the scene begins.
    if (model && model->shadow) {
        model->shadow->SetLightDirection({light.Direction.x, light.Direction.y, light.Direction.z});
        model->shadow->BuildReceivers(world ? world->shadowTarget : nullptr);
    }
    // The stencil is cleared to 255 only in panorama mode on request. The colour argument has no
    // effect because the target flag is absent.
    if (ActivePanoPass && stencilClearRequest) {
        device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF4F4F4F, 1.0f, 255);
        stencilClearRequest = 0;
    } else {
        device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF4F4F4F, 1.0f, 0);
    }
    device_->BeginScene();
    SetProjection(0);
    SetRS(D3DRS_SPECULARENABLE, FALSE);
    SetRS(D3DRS_ALPHABLENDENABLE, FALSE);
    // With a unit `SunDirection`, g runs from 0 to 2, so `glarePower` runs from 0 (dot -1) through
    // 30 (dot 0) to 120 (dot 1).
    Vector3 v = Normalized(FlownModelPosition - PilotPosition);
    float g = 1.0f + Dot(SunDirection, v);
    glarePower = 30.0f * g * g;
    // A negative bias of -0.7, passed as float bits, selects sharper mip levels.
    SetTSS(0, D3DTSS_MIPMAPLODBIAS, F2DW(-0.7f));
    const bool hasModel = model && model->pointCount > 0;
    // 3D mode draws opaque scenery with depth writes and alpha test, then transparent scenery
    // blended without depth writes, then the model.
    if (!ActivePanoPass) {
        SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
        SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        SetTSS(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        SetTSS(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        SetRS(D3DRS_ALPHATESTENABLE, TRUE);
        SetRS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        SetRS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        SetRS(D3DRS_ZENABLE, TRUE);
        SetRS(D3DRS_ZWRITEENABLE, TRUE);
        EnableFog(1);
        if (world && world->sceneryRoot) world->sceneryRoot->RenderOpaque();
        SetRS(D3DRS_ALPHATESTENABLE, FALSE);
        SetRS(D3DRS_ZWRITEENABLE, FALSE);
        SetRS(D3DRS_ALPHABLENDENABLE, TRUE);
        if (world && world->sceneryRoot) world->sceneryRoot->RenderTransparent();
        if (hasModel) RenderModel();
    } else {
        // The panorama is drawn unlit from texture colour only, without depth testing or fog.
        SetTSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        SetTSS(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        SetTSS(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        EnableFog(0);
        device_->SetTransform(D3DTS_WORLD, &identityMatrix);
        SetRS(D3DRS_ALPHATESTENABLE, FALSE);
        SetRS(D3DRS_LIGHTING, FALSE);
        SetRS(D3DRS_ZENABLE, FALSE);
        if (!stretchMs) SetRS(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
        ActivePanoPass->DrawPanorama();
        SetRS(D3DRS_ALPHABLENDENABLE, TRUE);
        // Blend ZERO/ONE leaves colour unchanged, so the scenery meshes write only depth and act
        // as invisible occluders for the model.
        SetRS(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        SetRS(D3DRS_DESTBLEND, D3DBLEND_ONE);
        SetRS(D3DRS_ZENABLE, TRUE);
        SetRS(D3DRS_ZWRITEENABLE, TRUE);
        if (world && world->sceneryRoot) world->sceneryRoot->DrawMeshes();
        // The obstacle overlay and foreground are drawn only when a model with points exists.
        if (hasModel) {
            RenderModel();
            ActivePanoPass->DrawObstacleOverlay();
            ActivePanoPass->DrawForeground();
        }
    }
    device_->EndScene();
    if (present) device_->Present(nullptr, nullptr, nullptr, nullptr);
    return 0;
}

// Draws shadow receivers, then the model's opaque and transparent parts with the scaled light,
// restores the unscaled light, draws the smoke, and in panorama mode adds a depth-only occluder
// pass.
void CDX::RenderModel() {
    if (!device_) return;
    const bool stretchMs = (caps.RasterCaps & D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE) != 0;
    if (!stretchMs) SetRS(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    SetRS(D3DRS_LIGHTING, TRUE);
    SetRS(D3DRS_AMBIENT, ambientValue);
    EnableFog(1);
    SimModel* model = CurrentModel;
    if (model && model->shadow && model->shadow->hasReceivers) {
        SetProjection(0.01f);
        model->shadow->DrawReceivers();
        SetProjection(0);
    }
    SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    SetRS(D3DRS_SPECULARENABLE, TRUE);
    SetRS(D3DRS_ALPHABLENDENABLE, FALSE);
    SetRS(D3DRS_ALPHATESTENABLE, TRUE);
    SetRS(D3DRS_ZWRITEENABLE, TRUE);
    // The light scale multiplies diffuse by s and specular by s squared: s = 0.5 gives 0.5 and
    // 0.25, and the ambient is scaled by 0.5 before packing.
    scaledLight = light;
    const float s = lightScale;
    scaledLight.Diffuse.r *= s, scaledLight.Diffuse.g *= s, scaledLight.Diffuse.b *= s;
    scaledLight.Specular.r *= s * s, scaledLight.Specular.g *= s * s, scaledLight.Specular.b *= s * s;
    device_->SetLight(0, &scaledLight);
    scaledAmbientValue = PackAmbient(ambient[0] * s, ambient[1] * s, ambient[2] * s);
    SetRS(D3DRS_AMBIENT, scaledAmbientValue);
    // The model is drawn through the world model's placement frame; without one only the shadow
    // and smoke are drawn.
    CDXFrame* placement = WorldModel ? WorldModel->placementFrame.Get() : nullptr;
    if (placement) placement->RenderOpaque();
    SetRS(D3DRS_ALPHATESTENABLE, FALSE);
    SetRS(D3DRS_ZWRITEENABLE, FALSE);
    SetRS(D3DRS_ALPHABLENDENABLE, TRUE);
    SetRS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    SetRS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    SetProjection(-0.00045f);
    if (placement) placement->RenderTransparent();
    SetProjection(0);
    // Restores the unscaled light and ambient so later draws see the values the setters stored.
    device_->SetLight(0, &light);
    SetRS(D3DRS_AMBIENT, ambientValue);
    SetRS(D3DRS_SPECULARENABLE, FALSE);
    device_->SetTransform(D3DTS_WORLD, &identityMatrix);
    if (SmokeVertexBuffer && SmokeIndexBuffer) {
        device_->SetTexture(0, SmokeTexture);
        SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        SetTSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        SetTSS(0, D3DTSS_MAXANISOTROPY, 0);
        SetTSS(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        SetTSS(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        SetTSS(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        if (!stretchMs) SetRS(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
        SetRS(D3DRS_CULLMODE, D3DCULL_NONE);
        SetRS(D3DRS_COLORVERTEX, TRUE);
        SetRS(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        SetRS(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
        SetRS(D3DRS_LIGHTING, FALSE);
        // The FVF matches the 24-byte stride: position, diffuse, one texture coordinate pair.
        device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        device_->SetStreamSource(0, SmokeVertexBuffer, 24);
        device_->SetIndices(SmokeIndexBuffer, 0);
        // Lighting is off; colour comes from the vertex (SELECTARG2 is diffuse) and alpha from
        // texture times vertex.
        device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 840, 0, 420);
        SetRS(D3DRS_CULLMODE, D3DCULL_CCW);
        SetRS(D3DRS_LIGHTING, TRUE);
        SetRS(D3DRS_COLORVERTEX, FALSE);
        SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    // Colour writes are masked, or blend ZERO/ONE keeps colour where masking is unsupported, so
    // the model's transparent parts and the smoke only write depth for the draws that follow in
    // the frame.
    if (ActivePanoPass && ActivePanoPass->ForegroundOccluderCount() > 0) {
        SetProjection(-0.00045f);
        SetRS(D3DRS_ZWRITEENABLE, TRUE);
        SetRS(D3DRS_LIGHTING, FALSE);
        const bool mask = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
        if (mask) SetRS(D3DRS_COLORWRITEENABLE, 0);
        else SetRS(D3DRS_SRCBLEND, D3DBLEND_ZERO), SetRS(D3DRS_DESTBLEND, D3DBLEND_ONE);
        if (placement) placement->RenderTransparent();
        // The smoke joins the depth pass only while `ObstacleFade` is below 0.1.
        if (ActivePanoPass->ObstacleFade() < 0.1f) DrawSmoke();
        if (mask) SetRS(D3DRS_COLORWRITEENABLE, 7);
        else SetRS(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), SetRS(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device_->SetTransform(D3DTS_WORLD, &identityMatrix);
    }
}

// Blend states are left as the caller set them, so the same call draws visible smoke or only its
// depth.
void CDX::DrawSmoke() {
    if (!device_ || !SmokeVertexBuffer || !SmokeIndexBuffer) return;
    device_->SetTransform(D3DTS_WORLD, &identityMatrix);
    device_->SetTexture(0, SmokeTexture);
    SetTSS(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTSS(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetRS(D3DRS_CULLMODE, D3DCULL_NONE);
    SetRS(D3DRS_ALPHATESTENABLE, TRUE);
    // With GREATER and reference 0, only fully transparent texels are dropped; 176 is restored
    // afterwards.
    SetRS(D3DRS_ALPHAREF, 0);
    device_->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device_->SetStreamSource(0, SmokeVertexBuffer, 24);
    device_->SetIndices(SmokeIndexBuffer, 0);
    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 840, 0, 420);
    SetRS(D3DRS_ALPHATESTENABLE, FALSE);
    SetRS(D3DRS_ALPHAREF, 176);
    SetRS(D3DRS_CULLMODE, D3DCULL_CCW);
    SetTSS(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// Fills the back buffer with `colour` and presents an empty scene; it does not check `DeviceReady`
// or whether the device is lost.
void CDX::ClearAndPresent(D3DCOLOR colour) {
    if (!device_) return;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    device_->BeginScene();
    device_->EndScene();
    device_->Present(nullptr, nullptr, nullptr, nullptr);
}
