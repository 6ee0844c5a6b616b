#include "scenery/WorldSetup.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "flight/Sim.h"
#include "modeldata/TextureRoom.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/gfx/Device.h"
#include "scenery/PanoTexts.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldBuilder.h"
#include "scenery/WorldServices.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

int SceneryRebuild = 0;
std::string WorldFilePath = "UMWELT\\WELT-01.WLT";

namespace {
int worldStandsIn = 0;

// While the flown model is being recovered (the retries after a failed read and the set-up's model
// selection), a failure already told is not told again: the same file, unchanged, failing the same way.
// A new choice in the model selection is told afresh.
int recovering = 0;
std::string toldFailure;

struct Recovery {
    Recovery() { ++recovering; }
    ~Recovery() {
        if (--recovering == 0) toldFailure.clear();
    }
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;
};

// False when this failure of the model file was told already in the recovery that runs.
bool FirstTelling(const std::string& path, int result) {
    const std::string failure = path + "\n" + std::to_string(result) + "\n" + std::to_string(ModelFileTime());
    if (recovering && failure == toldFailure) return false;
    toldFailure = failure;
    return true;
}

bool ChooseModel(SceneryHost& h) {
    toldFailure.clear();
    return h.OnModelSelect();
}

// The notices told since the pilot last loaded a scenery, by id and subject.
std::set<std::string> toldNotices;

std::vector<HeldPanoMessage>* heldPanoMessages = nullptr;

void Tell(std::vector<HeldPanoMessage>& held, const std::u16string& addition) {
    for (const HeldPanoMessage& m : held)
        m.tell(addition);
    held.clear();
}

// "The panorama resolution stays at 4080 x 2048.", after a blank line.
std::u16string ResolutionKept(int tiles) {
    return u"\r\n\r\n" + PanoText(kPanoResolutionKept, {Utf16Number(2040 * std::min(tiles, 4)),
                                                        Utf16Number(tiles == 8 ? 3060 : 2048)});
}
} // namespace

bool FirstSceneryNotice(int id, const std::string& subject) {
    return toldNotices.insert(std::to_string(id) + "\n" + subject).second;
}

void ForgetSceneryNotices() {
    toldNotices.clear();
}

HoldPanoMessages::HoldPanoMessages(std::vector<HeldPanoMessage>& held) : before_(heldPanoMessages) {
    heldPanoMessages = &held;
}
HoldPanoMessages::~HoldPanoMessages() {
    heldPanoMessages = before_;
}
std::vector<HeldPanoMessage>* HoldPanoMessages::Now() {
    return heldPanoMessages;
}

WorldStandsIn::WorldStandsIn() {
    ++worldStandsIn;
}
WorldStandsIn::~WorldStandsIn() {
    --worldStandsIn;
}
bool WorldStandsIn::Now() {
    return worldStandsIn > 0;
}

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

// The flown model's file `path` (upper case) could not be read: too large, missing (`result` < 0) or
// damaged at line `result`.
void TellModelFailure(const std::string& path, int result) {
    if (result == ModFileLimits::kReadTooLarge) {
        // The file is there: named with why it is refused, as a damaged one is.
        ShowText(61208,
                 host->LoadText(61208) + u"\r\n(" + Utf16(path) + u": " +
                     platform::Utf8ToUtf16(ModelFileRefusal(path)) + u")",
                 SceneryHost::Icon::Error);
        return;
    }
    if (result < 0) {
        std::u16string text = host->LoadText(61300);
        if (auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, Utf16(path));
        ShowText(61300, text, SceneryHost::Icon::None);
        return;
    }
    // The reader gives the line it stopped at: the pilot can find what is damaged.
    std::u16string where = host->LoadText(61213);
    if (auto at = where.find(u"%s"); at != std::u16string::npos) where.replace(at, 2, Utf16(path));
    if (auto at = where.find(u"%d"); at != std::u16string::npos)
        where.replace(at, 2, Utf16(std::to_string(result)));
    ShowText(61208, host->LoadText(61208) + u"\r\n(" + where + u")", SceneryHost::Icon::Error);
}
// The world file's start places outside the world, left out of it.
void TellStartsLeftOut(const SimModel& world) {
    if (world.startsLeftOut.empty()) return;
    std::vector<StartPlaceLeftOut> places;
    std::string subject = WorldFilePath;
    for (const SimModel::StartLeftOut& left : world.startsLeftOut) {
        const WorldStartRecord& s = left.start;
        subject += "\n" + std::to_string(s.kind) + " " + std::to_string(s.x) + " " + std::to_string(s.y) +
                   " " + std::to_string(s.z) + (left.noRoom ? " room" : "");
        places.push_back({s.name.empty() ? PanoText(61214, {Utf16Number(s.kind)}) : s.name, -s.x, s.y, s.z, // x as in the file
                          left.noRoom ? StartPlaceLeftOut::Why::NoRoom : StartPlaceLeftOut::Why::OffTheScenery,
                          SIM_MAX_STARTS});
    }
    if (!FirstSceneryNotice(kStartPlacesLeftOut, subject)) return;
    const platform::SplitPathParts parts = platform::SplitPath(WorldFilePath);
    ShowText(kStartPlacesLeftOut, StartPlacesLeftOutText(parts.fname + parts.ext, places), SceneryHost::Icon::None);
}

// Textures of the world (when it was built now) and of the flown model (when it was read now) that cannot
// be used: each left out, the rest of the scenery and the model drawn.
void TellTexturesLeftOut(bool rebuilt) {
    std::vector<TextureLeftOut> textures;
    auto add = [&](const std::vector<RefusedTexture>& refused) {
        for (const RefusedTexture& t : refused) {
            std::u16string name = platform::Utf8ToUtf16(t.file);
            if (t.line > 0) name = FillText(host->LoadText(61213), {name, Utf16Number(t.line)});
            textures.push_back({name, t.sizeText});
        }
    };
    if (rebuilt && WorldModel && !PanoramaMode) add(WorldModel->texturesRefused);
    if (CurrentModel) add(CurrentModel->texturesRefused);
    if (!textures.empty())
        ShowText(kTexturesLeftOut, TexturesLeftOutText(textures), SceneryHost::Icon::None);
    // Those used smaller than their pictures, as the editor keeps them.
    std::vector<TextureReduced> reduced;
    auto addReduced = [&](const std::vector<ReducedTexture>& list) {
        for (const ReducedTexture& t : list) {
            std::u16string name = platform::Utf8ToUtf16(t.file);
            if (t.line > 0) name = FillText(host->LoadText(61213), {name, Utf16Number(t.line)});
            reduced.push_back({name, t.fromWidth, t.fromHeight, t.toWidth, t.toHeight, t.room});
        }
    };
    if (rebuilt && WorldModel && !PanoramaMode) addReduced(WorldModel->texturesReduced);
    if (CurrentModel) addReduced(CurrentModel->texturesReduced);
    if (!reduced.empty()) ShowText(kTexturesReduced, TexturesReducedText(reduced), SceneryHost::Icon::None);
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
        // The scenery's own texts (the panorama's and those of what a scenery leaves out).
        return PanoText(id);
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

    // A panorama that fails stands aside for the 3D world; its name stays in the settings, so the next
    // start tries it again (a first tile cut the pilot cancelled, say).
    ForgetSceneryNotices();
    const std::string stored = Pano;
    SceneryRebuild = 1;
    int r = LoadSceneryRetry();
    if (!PanoramaMode) Pano = stored;
    // The model selection until a model loads; Cancel in it (the host answers false) ends the loop and
    // leaves the world without a model.
    Recovery recovery;
    while (r == kSceneryModelMissing) {
        if (!ChooseModel(*host)) break;
        r = BuildSceneryOrFallBack();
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
    const bool rebuilt = SceneryRebuild != 0;
    if (WorldModel && rebuilt) {
        WorldModel->texturesRefused.clear();
        WorldModel->texturesReduced.clear();
    }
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
    // What a read in this build refuses is named below; an earlier read's was named then.
    if (CurrentModel) {
        CurrentModel->texturesRefused.clear();
        CurrentModel->texturesReduced.clear();
    }
    const int r = LoadModelIfChanged();
    if (r != 0) {
        if (CurrentModel) CurrentModel->pointCount = 0;
        std::string path;
        ModelFilePath(path);
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
        if (FirstTelling(path, r)) TellModelFailure(path, r);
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
        if (const int world = ReadModelText(*WorldModel, WorldFilePath); world != 0) {
            // Named as the panorama's files are: the pilot can see which file is damaged or gone.
            const platform::SplitPathParts parts = platform::SplitPath(WorldFilePath);
            std::string named = parts.fname + parts.ext;
            if (world == ModFileLimits::kReadTooLarge) named += ": " + ModelFileRefusal(WorldFilePath);
            // A damaged file is named with the line the reader stopped at, as a model is.
            std::u16string where = platform::Utf8ToUtf16(named);
            if (world > 0) where = FillText(host->LoadText(61213), {where, Utf16Number(world)});
            ShowText(61209, host->LoadText(61209) + u"\r\n(" + where + u")", SceneryHost::Icon::Error);
            ClearWorldFromSimulation();
            host->EndProgram(1);
            return kSceneryFatal;
        }
        ApplyWorldToSimulation(Simulation);
        // The world file is read at every build; its left-out places are named when the world is built.
        if (rebuilt) TellStartsLeftOut(*WorldModel);
    }
    TellTexturesLeftOut(rebuilt);
    host->UpdateSceneryLinkMenu();
    return kSceneryOk;
}

ScenerySetting CurrentScenerySetting() {
    return {PanoramaMode, Pano, Panoaufloesung};
}

int BuildSceneryOrFallBack(const ScenerySetting* previous) {
    const ScenerySetting wanted = CurrentScenerySetting();
    const bool another = previous && previous->panoramaMode && !(*previous == wanted);
    // The same panorama at another tile count: its failure says that the count before stays, once that
    // has been shown again.
    const bool resolution = another && wanted.panoramaMode && previous->pano == wanted.pano;
    std::vector<HeldPanoMessage> held, heldAfter;
    int r = kSceneryOk;
    {
        // The last panorama tried before the 3D world says, when it fails, that the world stands in.
        std::optional<WorldStandsIn> last;
        if (!another) last.emplace();
        std::optional<HoldPanoMessages> hold;
        if (resolution) hold.emplace(held);
        r = BuildScenery();
    }
    if (r != kSceneryPanoramaFailed) {
        Tell(held, {});
        return r;
    }
    // The panorama the pilot had before the change (another scenery, or the same at its former tile
    // count).
    if (another) {
        PanoramaMode = previous->panoramaMode;
        Pano = previous->pano;
        Panoaufloesung = previous->tiles;
        SceneryRebuild = 1;
        {
            WorldStandsIn last;
            std::optional<HoldPanoMessages> hold;
            if (resolution) hold.emplace(heldAfter);
            r = BuildScenery();
        }
        Tell(held, r != kSceneryPanoramaFailed ? ResolutionKept(previous->tiles) : std::u16string());
        Tell(heldAfter, {});
        if (r != kSceneryPanoramaFailed) return r;
    }
    // The 3D world is always there (a world file that cannot be read ends the program), and the
    // settings no longer name a panorama that cannot be shown.
    PanoramaMode = 0;
    Pano.clear();
    SceneryRebuild = 1;
    return BuildScenery();
}

int LoadSceneryRetry() {
    Recovery recovery;
    toldFailure.clear(); // a model just chosen, or the first build: told once
    int r = BuildSceneryOrFallBack();
    while (r == kSceneryModelMissing) {
        host->OnModelParameters();
        r = BuildSceneryOrFallBack();
        if (r != kSceneryModelMissing) break;
        if (!ChooseModel(*host)) break;
        r = BuildSceneryOrFallBack();
    }
    return r;
}
