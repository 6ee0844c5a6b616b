#pragma once
// The simulator's small scene-graph engine on the graphics device: camera, view and projection, ambient
// colour, the sun, fog, the light scale of the model pass; creates frames and meshes and renders a frame.
// One object exists, the global `Renderer`.
#include "engine/GfxFwd.h"
#include "geometry/Trans.h"
#include "platform/gfx/D3DX.h"
#include "platform/gfx/Device.h"

#include <functional>

class CDXFrame;
class CDXMesh;

class CDX {
  public:
    CDX();
    virtual ~CDX();

    // The application's one device (null: none). The engine never creates or releases it.
    void SetDevice(platform::Device* device) { device_ = device; }
    platform::Device* Device() const { return device_; }

    void CreateFrame(CDXFrame* parent, CDXFrame** out);
    void CreateMesh(CDXMesh** out);
    // The same into a holder (what it held before is released).
    void CreateFrame(CDXFrame* parent, platform::RefPtr<CDXFrame>* out);
    void CreateMesh(platform::RefPtr<CDXMesh>* out);
    void SetCameraPosition(float x, float y, float z);
    void SetCameraOrientation(float dx, float dy, float dz, float ux, float uy, float uz);
    void SetFov(float fov);
    float GetFov() const;
    float GetVerticalFov() const;
    float GetHorizontalFov() const;
    void GetCameraAngles(Vector3* out) const;
    void UpdateView();
    void SetProjection(float bias);
    void SetAmbientLight(float r, float g, float b);
    void SetDirectionalLight(float x, float y, float z, float r, float g, float b);
    void SetLightScale(float s) { lightScale = s; }
    void SetFog(float start, float end, float density, platform::D3DCOLOR colour, int mode);
    void ApplyFog();
    void EnableFog(int on);
    void SetDefaultRenderStates();
    void ReleaseDeviceObjects();
    void RestoreDeviceObjects();
    platform::HRESULT RenderFrame(int present);
    void RenderModel();
    void DrawSmoke();
    void ClearAndPresent(platform::D3DCOLOR colour);

    // Fields, in the record's order.
    float verticalFov = 0;
    float aspect = 0;
    float fov = 0;
    Vector3 cameraPosition{};
    Vector3 cameraDirection{};
    Vector3 cameraUp{};
    platform::D3DXMATRIX viewMatrix{};
    platform::D3DXMATRIX projectionMatrix{};
    platform::D3DXMATRIX identityMatrix{};
    float ambient[4] = {};
    platform::D3DCOLOR ambientValue = 0;
    platform::D3DCOLOR scaledAmbientValue = 0;
    platform::D3DLIGHT8 light{};
    platform::D3DLIGHT8 scaledLight{};
    platform::D3DCOLOR fogColour = 0;
    float fogStart = 0;
    float fogEnd = 0;
    float fogDensity = 0;
    float lightScale = 1.0f;
    int fogMode = 0;
    platform::D3DCAPS8 caps{};
    AngularBounds viewWindow{};
    int stencilClearRequest = 0;
    float glarePower = 0;

  private:
    void SetRS(platform::D3DRENDERSTATETYPE s, platform::DWORD v);
    void SetTSS(platform::DWORD stage, platform::D3DTEXTURESTAGESTATETYPE t, platform::DWORD v);
    platform::Device* device_ = nullptr;
};

extern CDX Renderer;

// Globals the engine reads or keeps.
extern int DeviceReady;
extern int RenderSuppressed;
struct RenderRect {
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};
extern RenderRect RenderViewRect;
extern Vector3 SunDirection;
extern Vector3 PilotPosition;
extern Vector3 FlownModelPosition; // the simulation's model position (for the glare power)
extern platform::RefPtr<platform::VertexBuffer> SmokeVertexBuffer;
extern platform::RefPtr<platform::IndexBuffer> SmokeIndexBuffer;
extern platform::RefPtr<platform::Texture> SmokeTexture;
extern int SmokeReady;

// What the panorama scenery does inside a frame; the scenery installs its object in `ActivePanoPass`
// (null in 3D-world mode).
class PanoramaPass {
  public:
    virtual ~PanoramaPass() = default;
    virtual void DrawPanorama() = 0;
    virtual void DrawObstacleOverlay() = 0;
    virtual void DrawForeground() = 0;
    virtual int ForegroundOccluderCount() const = 0;
    virtual float ObstacleFade() const = 0;
};
extern PanoramaPass* ActivePanoPass;

// Device reset with the application's present parameters (the device choice sets it); result of Reset.
extern std::function<platform::HRESULT()> ResetDeviceHook;
// The application's wait cursor around a frame (true before, false after); the application decides
// whether a frame needs it (a still frame on a device that is no hardware device).
extern std::function<void(bool)> FrameWaitCursorHook;

// The fog states for a device's raster caps: table fog (W or Z; linear Z fog takes depth fractions),
// else linear vertex fog (range-based when the device can), else none (mode 0).
struct FogSetting {
    int mode = 0;
    platform::DWORD tableMode = 0;  // D3DFOG_NONE
    platform::DWORD vertexMode = 0; // D3DFOG_NONE
    bool rangeFog = false;
    bool noSupport = false;
    float deviceStart = 0, deviceEnd = 0;
};
FogSetting ChooseFog(platform::DWORD rasterCaps, int mode, float start, float end);

// Pure helpers of the view maths.
// Vertical field of view for the field of view of the longer side and the aspect (width / height).
float VerticalFovFor(float fov, float aspect);
// Aspect of a view; a view without width or height keeps `previous`.
float ViewAspect(int width, int height, float previous);
// 0x00RRGGBB with every channel clamped to 0..255.
platform::D3DCOLOR PackAmbient(float r, float g, float b);
// The camera's direction and up for heading and pitch (degrees; simulation coordinates): up is the
// unit vector perpendicular to the direction in its vertical plane, pointing upward, also at +/-90 degrees.
void CameraDirectionAndUp(float headingDeg, float pitchDeg, Vector3* direction, Vector3* up);
// Azimuth and elevation window of a view direction (azimuth wrapped into [0, 2 pi), ends swapped when
// the first is greater; elevations clamped to +/- pi/2).
void ComputeViewWindow(const Vector3& direction, float aspect, float verticalFov, AngularBounds* window);
