#include "scenery/WorldSetup.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "flight/Sim.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/gfx/Device.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldBuilder.h"
#include "scenery/WorldServices.h"

#include <algorithm>
#include <cctype>
#include <new>

int SceneryRebuild = 0;
std::string WorldFilePath = "UMWELT\\WELT-01.WLT";

namespace {
SceneryHost silentHost;
SceneryHost* host = &silentHost;
PanoramaScenery* panorama = nullptr;

std::u16string Utf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

void ShowText(int id, const std::u16string& text, SceneryHost::Icon icon) {
    host->ShowMessage(id, text, icon);
}
} // namespace

std::u16string SceneryHost::LoadText(int id) {
    switch (id) {
    case 61208:
        return u"Fehler beim Lesen der Modelldarstellung !";
    case 61209:
        return u"Fehler beim Lesen der Umweltdaten !";
    case 61213:
        return u"Datei %s, Zeile %d";
    case 61300:
        return u"Das Modell %s ist nicht vorhanden.";
    case 971:
        return u"Die Himmelsdatei %s kann nicht verwendet werden.\r\n"
               u"Es wird der voreingestellte Himmel gezeigt.";
    default:
        return {};
    }
}

void SetSceneryHost(SceneryHost* h) {
    host = h ? h : &silentHost;
}

void SetPanoramaScenery(PanoramaScenery* p) {
    panorama = p;
    if (p)
        ModelHooks().releasePanorama = [p] { p->Release(); };
    else
        ModelHooks().releasePanorama = nullptr;
}

void InitWorld(platform::Device* device) {
    CreateModelRecords();
    SimModel& w = *WorldModel;
    w.modelType = kModelWorld;
    delete w.shadowTarget;
    w.shadowTarget = new (std::nothrow) CDXShadowTarget;
    WorldFilePath = "UMWELT\\WELT-01.WLT";
    if (!w.sceneryRoot) Renderer.CreateFrame(nullptr, &w.sceneryRoot);
    if (!w.placementFrame) Renderer.CreateFrame(nullptr, &w.placementFrame);
    w.airfieldMesh = w.skyMesh = w.treeMesh = nullptr;
    w.worldTextures.fill(nullptr);
    w.windsockMesh = nullptr;
    w.windsockFrame = nullptr;
    w.circuitMeshes.fill(nullptr);
    w.circuitTextures.fill(nullptr);
    w.circuitAttached.fill(0);
    w.trees.clear();

    SimModel& m = *CurrentModel;
    delete m.shadow;
    m.shadow = new (std::nothrow) CDXShadow;
    if (m.shadow) m.shadow->model = &m;
    m.frames.fill(nullptr);
    m.meshes.fill(nullptr);
    for (SimRotor& r : m.rotors) {
        r.frame = nullptr;
        r.meshA = r.meshB = r.meshC = r.meshD = nullptr;
        r.outerTexture = r.innerTexture = nullptr;
    }
    m.nextFreeFrame = 1;

    SmokeVertexBuffer = nullptr;
    SmokeIndexBuffer = nullptr;
    SmokeTexture = nullptr;
    RegisterSceneryResources();
    LoadDdsResourceTexture(device, "195", &SmokeTexture);

    SceneryRebuild = 1;
    int r = LoadSceneryRetry();
    if (r == kSceneryPanoramaFailed) {
        PanoramaMode = 0;
        SceneryRebuild = 1;
        r = BuildScenery();
    }
    // The model selection until a model loads; Cancel in it (the host answers false) ends the loop and
    // leaves the world without a model.
    while (r == kSceneryModelMissing) {
        if (!host->OnModelSelect()) break;
        r = BuildScenery();
    }
}

void ReleaseWorld() {
    SmokeTexture = nullptr;
    if (CurrentModel) {
        ReleaseModelObjects(*CurrentModel);
        delete CurrentModel->shadow;
        CurrentModel->shadow = nullptr;
        CurrentModel->frames[0] = nullptr; // the placement frame, which goes below
    }
    ReleaseWorldObjects();
    if (WorldModel) {
        SimModel& w = *WorldModel;
        delete w.shadowTarget;
        w.shadowTarget = nullptr;
        w.placementFrame = nullptr;
        w.sceneryRoot = nullptr;
    }
    LoadedModelPath.clear();
    ClearWorldFromSimulation();
    if (platform::Device* dev = Renderer.Device()) dev->ResourceManagerDiscardBytes(0);
}

int BuildScenery() {
    Simulation.simRunning = 0;
    host->UpdateTitle();
    if (SceneryRebuild) {
        host->SetWaitCursor(true);
        ReleaseWorldObjects();
        std::string refusedSky;
        if (PanoramaMode) {
            if (!panorama || panorama->Load(Pano) != 0) {
                if (panorama) panorama->Release();
                host->UpdateSceneryLinkMenu();
                host->SetWaitCursor(false);
                return kSceneryPanoramaFailed;
            }
        } else if (WorldModel && WorldModel->sceneryRoot) {
            refusedSky = BuildWorld3D();
        }
        SceneryRebuild = 0;
        host->SetWaitCursor(false);
        if (!refusedSky.empty()) {
            // The world shows the default sky; the pilot learns which file could not be used.
            std::u16string text = host->LoadText(971);
            if (auto at = text.find(u"%s"); at != std::u16string::npos)
                text.replace(at, 2, platform::Utf8ToUtf16(refusedSky));
            ShowText(971, text, SceneryHost::Icon::Error);
        }
    }
    const int r = LoadModelIfChanged();
    if (r != 0) {
        if (CurrentModel) CurrentModel->pointCount = 0;
        std::string path;
        ModelFilePath(path);
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
        if (r < 0) {
            std::u16string text = host->LoadText(61300);
            if (auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, Utf16(path));
            ShowText(61300, text, SceneryHost::Icon::None);
        } else {
            // The reader gives the line it stopped at: the pilot can find what is damaged.
            std::u16string where = host->LoadText(61213);
            if (auto at = where.find(u"%s"); at != std::u16string::npos) where.replace(at, 2, Utf16(path));
            if (auto at = where.find(u"%d"); at != std::u16string::npos)
                where.replace(at, 2, Utf16(std::to_string(r)));
            ShowText(61208, host->LoadText(61208) + u"\r\n(" + where + u")", SceneryHost::Icon::Error);
        }
        host->UpdateSceneryLinkMenu();
        return kSceneryModelMissing;
    }
    if (CurrentModel && CurrentModel->shadow) {
        float v[7];
        if (PanoramaMode && panorama && panorama->ShadowValues(v))
            CurrentModel->shadow->SetColour(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        else
            CurrentModel->shadow->SetDefaultColour();
    }
    if (!PanoramaMode && WorldModel) {
        if (ReadModelText(*WorldModel, WorldFilePath) != 0) {
            // Named as the panorama's files are: the pilot can see which file is damaged or gone.
            const platform::SplitPathParts parts = platform::SplitPath(WorldFilePath);
            ShowText(61209,
                     host->LoadText(61209) + u"\r\n(" + platform::Utf8ToUtf16(parts.fname + parts.ext) + u")",
                     SceneryHost::Icon::Error);
            ClearWorldFromSimulation();
            host->EndProgram(1);
            return kSceneryFatal;
        }
        ApplyWorldToSimulation(Simulation);
    }
    host->UpdateSceneryLinkMenu();
    return kSceneryOk;
}

int LoadSceneryRetry() {
    int r = BuildScenery();
    while (r == kSceneryModelMissing) {
        host->OnModelParameters();
        r = BuildScenery();
        if (r != kSceneryModelMissing) break;
        if (!host->OnModelSelect()) break;
        r = BuildScenery();
    }
    return r;
}
