#include "scenery/PanoScenery.h"

#include <cstring>
#include <memory>

#include "scenery/SceneryValues.h"

CDXPano* ActivePano = nullptr;

namespace {

PanoHost silentHost;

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
        ActivePano = pano.release();
        return 0;
    }
    void Release() override {
        delete ActivePano;
        ActivePano = nullptr;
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
