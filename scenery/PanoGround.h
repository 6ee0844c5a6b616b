#pragma once
// The flight's view of a panorama scenery (PanoramaGround): the queries in the form the contact pass, the
// frame's rotor test and the reset ask them.
#include <vector>

#include "flight/Contact.h"
#include "scenery/Pano.h"

// The flight's view of the active panorama: its queries in the form the contact pass and the reset ask
// them, with the per-point polygon caches and the drawn position the obstacle test moves.
class PanoGround : public PanoramaGround {
  public:
    CDXPano* pano = nullptr;
    std::vector<int> cache;
    Vector3 drawn{0, 0, 0};
    bool drawnSet = false;

    void UpdateGroundRoughness(const Vector3& velocity) override { pano->UpdateGroundRoughness(velocity); }
    void GroundBelow(const Vector3& p, const Basis& axes, float extentRadius, float& height, float& nearest,
                     float& worstExcess, float octantThreshold[8]) override {
        int index = -1;
        nearest = pano->GroundBelow(p, extentRadius, index, height, worstExcess, &axes, octantThreshold);
    }
    int SceneryEdgeCount() const override { return static_cast<int>(pano->edges.size()); }
    bool SceneryEdgeInReach(int edge) const override { return pano->SceneryEdgeInReach(edge); }
    bool EdgeContact(const Vector3& b1, const Vector3& b0, const Vector3& d1, const Vector3& d0, int edge,
                     bool search, Vector3& position, float& depth, Vector3& normal,
                     const GroundSurface*& surface) override;
    void LeaveSceneryEdge(int edge, const Vector3& point, Vector3& sweepStart) override {
        pano->LeaveSceneryEdge(edge, point, sweepStart);
    }
    void CheckRotorStrike(SimBody& model) override;
    float PointContact(int index, const Vector3& p0, const Vector3& p1, float radius, bool wheel,
                       Vector3& normal, const GroundSurface*& surface, Vector3& contact) override {
        if (index < 0) return 0.1f;
        if (static_cast<std::size_t>(index) >= cache.size()) cache.resize(index + 1, -1);
        PanoContactPoint pt;
        pt.p0 = p0, pt.p1 = p1, pt.radius = radius, pt.rolling = wheel, pt.cache = cache[index];
        const float c = pano->PointContact(pt, normal, surface);
        cache[index] = pt.cache;
        contact = pt.contact;
        return c;
    }
    float CrashFloor() const override { return pano->crashFloor; }
    float ClipBehindObstacle(const Vector3& position) override {
        if (!drawnSet) drawn = position, drawnSet = true;
        return pano->ClipBehindObstacle(position, drawn);
    }
    Vector3 CameraPlace() const override;
    float ViewLimit() const override { return pano->record.fov; }
    bool StartPlace(int modelType, float windDirection, Vector3& position, Vector3& normal, float& heading,
                    int& kind) override;
};
