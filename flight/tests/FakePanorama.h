#pragma once
// A panorama as the flight asks it, for the headless tests: no ground to touch, one start place (or
// none), a camera place and the photo's view limit.
#include "flight/Contact.h"

class FakePanorama : public PanoramaGround {
  public:
    Vector3 place{0, 0, 5}, normal{0, 1, 0}, camera{0, 1.7f, 0};
    float viewLimit = 100; // degrees down from the zenith: 10 degrees below the horizon
    float heading = 0;     // of the start place, the flight's convention
    int kind = 3;          // in front of the pilot; 0 to 2 runways
    bool places = true;    // false: the scenery has no start places
    void UpdateGroundRoughness(const Vector3&) override {}
    void GroundBelow(const Vector3&, const Basis&, float, float& height, float& nearest, float& worstExcess,
                     float octantThreshold[8]) override {
        height = -50, nearest = 1000, worstExcess = -1;
        for (int i = 0; i < 8; ++i)
            octantThreshold[i] = 1000;
    }
    float PointContact(int, const Vector3&, const Vector3&, float, bool, Vector3&, const GroundSurface*&,
                       Vector3&) override {
        return 0.1f;
    }
    int SceneryEdgeCount() const override { return 0; }
    bool SceneryEdgeInReach(int) const override { return false; }
    bool EdgeContact(const Vector3&, const Vector3&, const Vector3&, const Vector3&, int, bool, Vector3&,
                     float&, Vector3&, const GroundSurface*&) override {
        return false;
    }
    void LeaveSceneryEdge(int, const Vector3&, Vector3&) override {}
    void CheckRotorStrike(SimBody&) override {}
    float CrashFloor() const override { return -1e30f; }
    float ClipBehindObstacle(const Vector3&) override { return 1; }
    Vector3 CameraPlace() const override { return camera; }
    float ViewLimit() const override { return viewLimit; }
    bool StartPlace(int, float, Vector3& position, Vector3& n, float& h, int& k) override {
        if (!places) return false;
        position = place, n = normal, h = heading, k = kind;
        return true;
    }
};

// Installs a panorama for the flight and takes it away at the end.
struct PanoramaShown {
    explicit PanoramaShown(PanoramaGround* p) { ActivePanoramaGround = p; }
    ~PanoramaShown() { ActivePanoramaGround = nullptr; }
};
