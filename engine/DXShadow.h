#pragma once
// The flown model's soft shadow and the scenery's shadow receivers. This build keeps the interface the
// engine's frame and the model record use; the shadow passes themselves are still to come, so a shadow
// has no receivers and draws nothing.
#include "geometry/Trans.h"

struct SimModel;

class CDXShadowTarget {
  public:
    virtual ~CDXShadowTarget() = default;
    void Clear() { polygonCount = 0, vertexCount = 0; }
    void SetLightDirection(const Vector3& d) { lightDirection = d; }
    int polygonCount = 0;
    int vertexCount = 0;
    Vector3 lightDirection{};
};

class CDXShadow {
  public:
    virtual ~CDXShadow() = default;
    void CreateDeviceObjects() {}
    void ReleaseDeviceObjects() {}
    void SetLightDirection(const Vector3& d) { lightDirection = d; }
    void BuildReceivers(CDXShadowTarget* /*target*/) { hasReceivers = 0; }
    void DrawReceivers() {}
    SimModel* model = nullptr;
    int hasReceivers = 0;
    Vector3 lightDirection{};
};
