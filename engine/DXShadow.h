#pragma once
// The flown model's soft shadow and the scenery's shadow receivers. Each frame the shadow builds a
// light-space box around the model, renders the model's silhouette from the sun into a small render
// target, blurs it by the model's height, clips the receiver polygons to the box and draws them with it.
// Receiver corners and light vectors are in simulation coordinates; device coordinates mirror x.
#include "engine/GfxFwd.h"
#include "geometry/Trans.h"
#include "platform/gfx/Device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct SimModel;

constexpr int kShadowMaxPolygons = 2000;
constexpr int kShadowMaxVertices = 5000;
constexpr int kShadowSetVertices = 3600;
constexpr int kShadowClipCorners = 1000;

struct ShadowReceiverPolygon {
    int cornerCount = 0;
    Vector3 normal{};
    float planeDistance = 0;
    int kind = 0; // 0 ground, 1 never receives, k >= 2 panorama foreground occluder k - 2
    float sunLevel = 0;
    std::uint16_t corners[8] = {};
};

class CDXShadowTarget {
  public:
    CDXShadowTarget();
    virtual ~CDXShadowTarget();
    void Clear() { polygonCount = 0, vertexCount = 0; }
    void SetLightDirection(const Vector3& d);
    // Corners in device coordinates; a null corner ends the list. Dropped when the target is full, the
    // corners make no plane, or the polygon faces the sun.
    void AddPolygon(int kind, const Vector3* c0, const Vector3* c1, const Vector3* c2,
                    const Vector3* c3 = nullptr, const Vector3* c4 = nullptr, const Vector3* c5 = nullptr,
                    const Vector3* c6 = nullptr, const Vector3* c7 = nullptr);

    int polygonCount = 0;
    std::unique_ptr<Vector3[]> vertices;               // kShadowMaxVertices, stored mirrored
    std::unique_ptr<ShadowReceiverPolygon[]> polygons; // kShadowMaxPolygons
    int vertexCount = 0;
    Vector3 farLightPoint{};
    Vector3 lightDirection{0, 1, 0};
};

// Where a panorama keeps the receiver triangles of its foreground occluders (first vertex, count).
struct ShadowOccluderSlot {
    int firstVertex = 0;
    int triangleCount = 0;
};
// Set by the panorama: its occluder slots and the texture coordinates of a point for an occluder.
struct ShadowPanoramaLink {
    std::vector<ShadowOccluderSlot>* occluders = nullptr;
    void (*textureCoords)(int occluder, const Vector3& point, float* u, float* v) = nullptr;
    bool (*overlapsView)(const AngularBounds& bounds) = nullptr;
};

struct ShadowGroundVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
struct ShadowOccluderVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v, pu, pv;
};

// Weights of the blur levels for a blur factor: bytes per tap of level 0 (silhouette) to 3 (32 x 32), and
// the tap radius scale of the level that is fading in.
struct ShadowBlurLevels {
    int weight[4] = {};
    float fadeIn = 1;  // J
    int fadingIn = -1; // the level whose taps use J x r
    int passes = 0;    // down-sampling passes needed
};
ShadowBlurLevels ShadowBlurWeights(float blur);

class CDXShadow {
  public:
    CDXShadow();
    virtual ~CDXShadow();
    CDXShadow(const CDXShadow&) = delete;
    CDXShadow& operator=(const CDXShadow&) = delete;

    void SetDefaultColour();
    void SetColour(float r, float g, float b, float intensity, float p1, float p2, float p3);
    void CreateDeviceObjects();
    void ReleaseDeviceObjects();
    // d: the engine light's direction (pointing away from the sun, device coordinates).
    void SetLightDirection(const Vector3& d);
    void BuildReceivers(CDXShadowTarget* target);
    void RenderShadowTexture();
    void DrawReceivers();
    void DrawReceiverTriangles(int occluder);

    // The frame's blur factor for the current ground distance.
    float BlurFactor() const;

    SimModel* model = nullptr;
    GfxTextureRef targets[5];
    int multiTexture = 0;
    AngularBounds bounds{};
    int hasReceivers = 0;
    Vector3 clipNormal[4] = {};
    float clipDistance[4] = {};
    Vector3 L{0, 1, 0}, U{1, 0, 0}, V{0, 0, 1};
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    float uWidth = 0, vWidth = 0;
    Vector3 position{}; // the model position of this frame (simulation coordinates)
    float fadeRadius = 0;
    float p1 = 0, intensity = 128, p2 = 0, p3 = 0;
    float groundDistance = 100000;
    std::uint32_t colour = 0x80000000u;
    std::vector<ShadowGroundVertex> ground;     // this frame's ground set
    std::vector<ShadowOccluderVertex> occluder; // this frame's occluder set
    ShadowPanoramaLink panorama;                // empty in the 3D world

  private:
    void ClipAndAppend(const CDXShadowTarget& t, const ShadowReceiverPolygon& poly, bool occluderSet,
                       int occluderIndex);
    void DrawQuad(float size, float offU, float offV, float texSize);
    // The steps of RenderShadowTexture.
    void RenderInto(int level);
    void RenderSilhouette(int level, bool colourMask, bool stretchMs);
    void BlurSilhouette(const ShadowBlurLevels& lv);
    void DownSampleLevels(const ShadowBlurLevels& lv);
    void ComposeLevels(const ShadowBlurLevels& lv);
    void RestoreStatesAfterShadowTexture(bool colourMask, bool stretchMs);
    platform::RefPtr<platform::VertexBuffer> groundBuffer_;
    platform::RefPtr<platform::VertexBuffer> occluderBuffer_;
    bool buffersTried_ = false;
    int clippedCorners_ = 0; // corners made by clipping this frame
};
