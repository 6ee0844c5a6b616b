#include "scenery/PanoScenery.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/DX.h"
#include "flight/Contact.h"
#include "flight/ParamTable.h"
#include "scenery/SceneryValues.h"
#include "scenery/SkyFile.h"

CDXPano* ActivePano = nullptr;
PanoStartWish PanoStart;

namespace {

PanoHost silentHost;

// The flight's view of the active panorama: its queries in the form the contact pass and the reset ask
// them, with the per-point polygon caches and the drawn position the obstacle test moves.
class PanoGround : public PanoramaGround {
  public:
    CDXPano* pano = nullptr;
    std::vector<int> cache;
    Vector3 drawn{0, 0, 0};
    bool drawnSet = false;

    void UpdateGroundRoughness(const Vector3& velocity) override { pano->UpdateGroundRoughness(velocity); }
    void GroundBelow(const Vector3& p, float extentRadius, float& height, float& nearest,
                     float& worstExcess) override {
        int index = -1;
        nearest = pano->GroundBelow(p, extentRadius, index, height, worstExcess);
    }
    float PointContact(int index, const Vector3& p0, const Vector3& p1, float radius, Vector3& normal,
                       const GroundSurface*& surface, Vector3& contact) override {
        if (index < 0) return 0.1f;
        if (static_cast<std::size_t>(index) >= cache.size()) cache.resize(index + 1, -1);
        PanoContactPoint pt;
        pt.p0 = p0, pt.p1 = p1, pt.radius = radius, pt.cache = cache[index];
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
    Vector3 CameraPlace() const override {
        return Vector3{SimParamTable[kPanoCameraXSlot].value, SimParamTable[kPanoCameraHeightSlot].value,
                       SimParamTable[kPanoCameraZSlot].value};
    }
    bool StartPlace(int modelType, float windDirection, Vector3& position, Vector3& normal,
                    float& heading) override {
        const std::vector<StartPosition>& s = pano->file.starts;
        const bool plane = modelType == 1;
        const int index =
            pano->StartPositionFor(plane ? PanoStart.planeKind : PanoStart.heliKind,
                                   plane ? PanoStart.planeExt : PanoStart.heliExt, windDirection);
        if (index < 0 || index >= static_cast<int>(s.size())) return false;
        position = s[index].position;
        normal = s[index].normal;
        // A panorama's north lies a quarter turn from the flight's.
        heading = s[index].heading + 90;
        return true;
    }
};
PanoGround ground;

class PanoBranch : public PanoramaScenery {
  public:
    PanoHost* host = &silentHost;

    int Load(const std::string& wlpPath) override {
        Release();
        auto pano = std::make_unique<CDXPano>();
        ActivePano = pano.get();
        if (pano->Load(wlpPath, Panoaufloesung, *host) != 0) {
            ActivePano = nullptr;
            return -1;
        }
        LightScaleOffset = pano->file.lighting.lightScaleOffset;
        ApplyToEngine(*pano);
        if (platform::Device* device = Renderer.Device())
            if (!pano->CreateDeviceObjects(device)) {
                ActivePano = nullptr;
                return -1;
            }
        ActivePano = pano.release();
        ActivePanoPass = ActivePano;
        ground = PanoGround{};
        ground.pano = ActivePano;
        ActivePanoramaGround = &ground;
        return 0;
    }
    void Release() override {
        if (ActivePanoramaGround == &ground) ActivePanoramaGround = nullptr;
        if (ActivePanoPass == ActivePano) ActivePanoPass = nullptr;
        delete ActivePano;
        ActivePano = nullptr;
    }

    // Camera place, sun, ambient light and fog of the scenery.
    static void ApplyToEngine(const CDXPano& p) {
        auto fix = [](int slot, float v) {
            ParamSlot& s = SimParamTable[slot];
            s.isFloat = 1;
            s.min = s.value = s.max = v;
        };
        fix(kPanoCameraHeightSlot, p.record.cameraHeight);
        fix(kPanoCameraXSlot, 0);
        fix(kPanoCameraZSlot, 0);
        const PanoLighting& l = p.file.lighting;
        Renderer.SetDirectionalLight(p.sunPosition.x, p.sunPosition.y, p.sunPosition.z, l.sun[0], l.sun[1],
                                     l.sun[2]);
        SunDirection = p.sunDirection;
        Renderer.SetAmbientLight(l.ambient[0], l.ambient[1], l.ambient[2]);
        Renderer.SetFog(l.fogStart, l.fogEnd, l.fogDensity, PackFogColour(l.fog), l.fogMode);
    }
    bool ShadowValues(float out[7]) override {
        if (!ActivePano) return false;
        const PanoLighting& l = ActivePano->file.lighting;
        for (int i = 0; i < 4; ++i)
            out[i] = l.shadow[i];
        // The shading values are passed on bit for bit.
        for (int i = 0; i < 3; ++i)
            std::memcpy(&out[4 + i], &l.shading[i], 4);
        return true;
    }
};

PanoBranch branch;

} // namespace

void InstallPanoramaScenery(PanoHost* host) {
    branch.host = host ? host : &silentHost;
    SetPanoramaScenery(&branch);
}

PanoramaScenery& PanoramaBranch() {
    return branch;
}
