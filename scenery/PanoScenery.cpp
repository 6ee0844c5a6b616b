#include "scenery/PanoScenery.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/DX.h"
#include "flight/Contact.h"
#include "flight/ParamTable.h"
#include "scenery/PanoGround.h"
#include "scenery/PanoTexts.h"
#include "scenery/SceneryValues.h"
#include "scenery/SkyFile.h"
#include "scenery/WorldSetup.h"

CDXPano* ActivePano = nullptr;
PanoStartWish PanoStart;

namespace {

PanoHost silentHost;

PanoGround ground;

// The host as the panorama's load meets it: a failure's message says when the 3D world stands in.
class LoadHost : public PanoHost {
  public:
    explicit LoadHost(PanoHost& host) : host_(host) {}
    bool WaitForSplit(PanoSplitProgress& progress, int tiles) override {
        return host_.WaitForSplit(progress, tiles);
    }
    void ShowMessage(int id, const std::u16string& text) override {
        const std::u16string told =
            WorldStandsIn::Now() ? text + u"\r\n\r\n" + PanoText(kPanoWorldInstead) : text;
        if (std::vector<HeldPanoMessage>* held = HoldPanoMessages::Now()) {
            held->push_back({[host = &host_, id, told](const std::u16string& addition) {
                host->ShowMessage(id, told + addition);
            }});
            return;
        }
        host_.ShowMessage(id, told);
    }
    // A notice belongs to a scenery that is shown: nothing stands in for it. The rebuilds that follow the
    // pilot's load (a language, the smoke) do not tell it again.
    void ShowNotice(int id, const std::u16string& text, const std::string& subject) override {
        if (FirstSceneryNotice(id, subject)) host_.ShowNotice(id, text, subject);
    }
    void SetStatus(const std::u16string& text) override { host_.SetStatus(text); }

  private:
    PanoHost& host_;
};

// Owns the active panorama; ActivePano, the engine's pass and the simulation's ground borrow it.
class PanoBranch : public PanoramaScenery {
  public:
    PanoHost* host = &silentHost;

    int Load(const std::string& wlpPath) override {
        Release();
        auto pano = std::make_unique<CDXPano>();
        ActivePano = pano.get(); // lent already while it loads
        LoadHost told(*host);
        if (pano->Load(wlpPath, Panoaufloesung, told) != 0) {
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
        active_ = std::move(pano);
        ActivePanoPass = active_.get();
        ground = PanoGround{};
        ground.pano = active_.get();
        ActivePanoramaGround = &ground;
        return 0;
    }
    void Release() override {
        if (ActivePanoramaGround == &ground) ActivePanoramaGround = nullptr;
        if (ActivePanoPass == active_.get()) ActivePanoPass = nullptr;
        ActivePano = nullptr;
        active_.reset();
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
        if (!active_) return false;
        const PanoLighting& l = active_->file.lighting;
        for (int i = 0; i < 4; ++i)
            out[i] = l.shadow[i];
        // The shading values are passed on bit for bit.
        for (int i = 0; i < 3; ++i)
            std::memcpy(&out[4 + i], &l.shading[i], 4);
        return true;
    }

  private:
    std::unique_ptr<CDXPano> active_;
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
