// A scenery's start places, as the program starts flights on them: the input is a panorama scenery file
// (.wlp), or else a 3D world file read by the simulator's reader (null device). The shipped helicopter is
// started on each of the first four start places of the scenery in turn, on its ground, and flown for a
// second with the sticks centred. Every state must be a number, and a flight that restarts by itself again
// and again (a place with nothing under it) must be stopped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FlightUse.h"
#include "FuzzSupport.h"
#include "NullEngine.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"
#include "scenery/Pano.h"
#include "scenery/PanoGround.h"
#include "scenery/PanoScenery.h"

namespace {

constexpr std::size_t kPlacesFlown = 4;

// The shipped helicopter as its reading builds it.
const SimBody& Helicopter() {
    static const SimBody body = [] {
        static TableModelParamSource tables;
        SetModelParamSource(&tables);
        fuzzsupport::Tables().Install(0);
        const std::string mod = fuzzsupport::FileText(std::string(TALVER_BUILT_DATA) + "/HELI/TRAINER.MOD");
        SimBody b;
        fuzzsupport::WriteInput("HELI/TRAINER.MOD", reinterpret_cast<const std::uint8_t*>(mod.data()),
                                mod.size());
        if (ReadModelText(*CurrentModel, "HELI\\TRAINER.MOD") != 0) __builtin_trap();
        BodyFromModel(*CurrentModel, b);
        ReleaseModelObjects(*CurrentModel);
        SetModelParamSource(nullptr);
        return b;
    }();
    return body;
}

void FlyPanorama(WlpFile wlp) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\F\\F.wlp", std::move(wlp))) return;
    PanoGround ground;
    ground.pano = &pano;
    ActivePanoramaGround = &ground;
    const PanoStartWish saved = PanoStart;
    const std::size_t n = std::min(pano.file.starts.size(), kPlacesFlown);
    for (std::size_t i = 0; i < n; ++i) {
        PanoStart.heliKind = pano.file.starts[i].kind;
        PanoStart.heliExt = pano.file.starts[i].heading10;
        fuzzsupport::Tables().Install(0);
        ground.cache.clear();
        ground.drawnSet = false;
        fuzzsupport::Fly(Helicopter(), {}, 1.0f, false);
    }
    PanoStart = saved;
    ActivePanoramaGround = nullptr;
}

void FlyWorld() {
    std::vector<StartPlace> starts;
    std::vector<GroundFace> faces;
    WorldFromModel(*WorldModel, starts, faces);
    const GroundSurface grass = DefaultGroundSurface;
    std::vector<int> kinds;
    for (const StartPlace& s : starts)
        if (std::find(kinds.begin(), kinds.end(), s.kind) == kinds.end()) kinds.push_back(s.kind);
    if (kinds.size() > kPlacesFlown) kinds.resize(kPlacesFlown);
    for (int kind : kinds) {
        fuzzsupport::Tables().Install(0);
        fuzzsupport::FlatWorld();
        GroundFaceList = faces.empty() ? nullptr : faces.data();
        // The start place of this kind: its kind is the only one offered.
        std::vector<StartPlace> ofKind;
        for (StartPlace s : starts)
            if (s.kind == kind) s.kind = 0, ofKind.push_back(s);
        fuzzsupport::Fly(Helicopter(), ofKind, 1.0f, false);
    }
    GroundFaceList = nullptr;
    DefaultGroundSurface = grass;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::NullEngine engine;
    Helicopter();
    fuzzsupport::FlatWorld();
    WlpFile wlp;
    if (ReadWlp({data, size}, wlp)) {
        FlyPanorama(std::move(wlp));
        return 0;
    }
    fuzzsupport::WriteInput("UMWELT/F.WLT", data, size);
    if (ReadModelText(*WorldModel, "UMWELT\\F.WLT") != 0) return 0;
    FlyWorld();
    return 0;
}
