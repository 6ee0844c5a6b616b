#pragma once
// The 3D view's scene and camera: scene, camera, model and light frames, the graphics device it
// draws on (offscreen; the window shows the result), the drawing pass with its overlays, and the
// camera operations. No Qt here: the window (View3DWindow) is a thin shell over it.
#include <functional>
#include <string>

#include "editor/GPick.h"
#include "geometry/Trans.h"
#include "platform/image/Image.h"
#include "platform/rm/Rm.h"

namespace platform {
class Direct3D;
class Device;
} // namespace platform

// The view axis that faces the viewer most: 0 side (along the model's x), 1 top (y), 2 front (z);
// of the basis vectors the one with the largest x magnitude, ties to the later one.
int DominantViewAxis(const Basis& basis);
// That basis vector with x negated (the engine's axes).
Vector3 DominantViewAxisVector(const Basis& basis);

class CView3D {
  public:
    // With `gfx` false the view draws nothing (the null backend) but keeps every query.
    explicit CView3D(bool gfx = true);
    ~CView3D();
    CView3D(const CView3D&) = delete;
    CView3D& operator=(const CView3D&) = delete;

    // Set-up, in this order. CreateDeviceAndViewport returns 0, 1 when the device or viewport
    // cannot be made, 2 when there is no graphics at all.
    void CreateScene();
    void SetBackground();
    int CreateDeviceAndViewport(int width, int height);
    bool HasDevice() const { return viewport_ != nullptr; }
    // (-1, -1) keeps the size; rebuilds the model in full. Without a device (its last re-creation
    // failed) it is made anew.
    void RecreateDevice(int width, int height);
    // A re-creation failed and left the view without a device; the next resize tries again.
    bool DeviceLost() const { return lost_; }

    // One drawing pass; returns its time in milliseconds.
    double RenderScene();
    void RenderViewport();
    void ReleaseAxes();
    void SetPointMarker(int point);
    void ResizePointMarkers(float size);

    // Camera.
    void SetViewBasis(const Vector3& first, const Vector3& second, const Vector3& third);
    void ResetView();
    void UpdateCamera();
    // Wheel zoom about the middle of the visible window; larger steps when drawing is slow.
    void Zoom(int delta, double intervalSeconds);
    // Turns the model's view basis by screen movements in pixels (the default drag).
    void Turn(float dx, float dy);
    // Scroll bars: code 0 line up, 1 line down, 2 page up, 3 page down, 5 thumb track.
    void Scroll(bool vertical, int code, int position, int page = 2000);
    int ScrollPosition(bool vertical) const;

    // The guide plane's mesh while it is shown (picks pass through it), else null.
    platform::rm::RmMesh* GuidePlane() const { return guidePlane_; }
    // The guide plane's corners for an anchor position: the region of the reference view of the
    // dominant axis (its texture coordinates on the multi-view bitmap), or without that view a
    // square of 1.2 model units about the anchor. False when the plane takes no bitmap.
    bool GuidePlaneCorners(const Vector3& anchor, Vector3 corners[4], float tu[4], float tv[4]) const;
    // The bitmap position (fractions) of a region fraction of the view with this code; installed
    // by the application (the views live there). Without it the plane shows no bitmap.
    std::function<bool(int code, float u, float v, float& tu, float& tv)> regionTexCoord;

    // Picks at a client pixel: the model group, -1 when none; `point` the picked point marker.
    int PickGroup(int x, int y, int* point = nullptr, int* texture = nullptr);

    // The last drawn picture (top row first).
    const platform::Image& Picture() const { return picture_; }
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    // Called after each drawn picture (the window repaints).
    std::function<void()> onPicture;

    platform::rm::RmFrame* SceneFrame() const { return scene_; }
    platform::rm::RmFrame* ModelFrame() const { return modelFrame_; }
    platform::rm::RmFrame* CameraFrame() const { return camera_; }
    platform::rm::RmViewport* Viewport() const { return viewport_; }

    CGPick pick;
    int highlightedPoint = -1;
    int selectedPoint = -1;
    int dragPoint = -1; // the point a drag in the view moves (the guide plane's anchor)
    float lastPassSeconds = 0;
    // Camera state (model metres).
    double baseSize = 2.0, visibleSize = 2.0, frontClip = 3.35, backClip = 8.0, cameraX = -5.0;
    double hLow = 0.0, hHigh = 1.0, vLow = 0.0, vHigh = 1.0, panZ = 0.0, panY = 0.0;
    // Where the coordinate axes stand, in model coordinates (a view window's origin drag moves them).
    Vector3 axesPosition{0, 0, 0};
    float axisScale = 0;

  private:
    void UpdatePointMarkers();
    void BuildOverlays();
    void UpdateAxes();
    void ScaleAxes(float a);
    void UpdateGuidePlane();
    void PositionGuidePlane(const Vector3& anchor);
    void ReleaseGuidePlane();
    float Field() const;

    bool useGfx_;
    platform::RefPtr<platform::Direct3D> d3d_;
    platform::RefPtr<platform::Device> gfx_;
    platform::RefPtr<platform::rm::RmDevice> device_;
    platform::RefPtr<platform::rm::RmViewport> viewport_;
    platform::RefPtr<platform::rm::RmFrame> scene_;
    platform::RefPtr<platform::rm::RmFrame> camera_;
    platform::RefPtr<platform::rm::RmFrame> modelFrame_;
    platform::RefPtr<platform::rm::RmFrame> lightFrame_;
    platform::RefPtr<platform::rm::RmFrame> axesFrame_;
    platform::rm::RmFrame* labelFrames_[3] = {nullptr, nullptr, nullptr}; // held by the axes frame
    platform::RefPtr<platform::rm::RmTexture> labels_[3];
    platform::RefPtr<platform::rm::RmTexture> overlayTexture_;
    platform::RefPtr<platform::rm::RmTexture> outlineTexture_;
    platform::RefPtr<platform::rm::RmMesh> guidePlane_;
    platform::Image picture_;
    int width_ = 0, height_ = 0;
    bool lost_ = false;
};

extern CView3D* theView3D;
