/*
 * Holds the two global model records (the current model and the world) together with the
 * build-parameter source and hooks, and resets and releases the device objects those records own.
 * CreateModelRecords must run before CurrentModel or WorldModel is used; LoadModelIfChanged
 * creates them on demand. It builds the model path from the parameters and rereads only when a
 * reload flag is set or the path changed. The texture helpers read a bounded file, decode it,
 * optionally key a colour, shrink it to the device limit and create a managed texture. DDS
 * resources are registered by name and decoded on request.
 */
#include "engine/SimModel.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

using namespace platform;

// Non-owning pointers into the storages below: null before CreateModelRecords and after
// DestroyModelRecords.
SimModel* CurrentModel = nullptr;
SimModel* WorldModel = nullptr;
// Cleared after a failed read, so the next call reads the file again.
std::string LoadedModelPath;

namespace {
std::unique_ptr<SimModel> currentStorage, worldStorage;
DefaultModelParamSource defaultParams;
// Never null: SetModelParamSource falls back to the default source on null.
ModelParamSource* paramSource = &defaultParams;
SimModelHooks hooks;
} // namespace

ModelParamSource& ModelParams() { return *paramSource; }
void SetModelParamSource(ModelParamSource* source) { paramSource = source ? source : &defaultParams; }
SimModelHooks& ModelHooks() { return hooks; }

// Each record is made only once, so later calls keep the existing records and their contents. The
// world record is marked kModelWorld here, and ResetModel relies on that mark.
void CreateModelRecords() {
    if (!currentStorage) currentStorage = std::make_unique<SimModel>();
    if (!worldStorage) {
        worldStorage = std::make_unique<SimModel>();
        worldStorage->modelType = kModelWorld;
    }
    CurrentModel = currentStorage.get();
    WorldModel = worldStorage.get();
}

// Releases device objects while the records still exist: model objects first, then world objects.
// The world's shadow target and the model's shadow are deleted here, and finally both records;
// both pointers end up null.
void DestroyModelRecords() {
    if (CurrentModel) ReleaseModelObjects(*CurrentModel);
    if (WorldModel) {
        ReleaseWorldObjects();
        SimModel& w = *WorldModel;
        w.placementFrame = nullptr;
        w.sceneryRoot = nullptr;
        delete w.shadowTarget;
        w.shadowTarget = nullptr;
    }
    if (CurrentModel) {
        delete CurrentModel->shadow;
        CurrentModel->shadow = nullptr;
    }
    currentStorage.reset();
    worldStorage.reset();
    CurrentModel = WorldModel = nullptr;
}

// The world record resets only its ground values and counts and returns, keeping its device
// objects. Any other record first releases its device objects, then resets rotors, gear, colours,
// rudders, textures and counters, and sets modelType to 0.
void ResetModel(SimModel& m) {
    m.lowestY = 0;
    m.poolCount = 0;
    m.texelOffset = 0.5f;
    if (m.modelType == kModelWorld) {
        // Grass height is capped at 0.22 and enters slots 4 and 8; for example, w = 0.07 makes
        // slot 4 equal to 0.5. groundSurface must hold at least 14 floats.
        float w = std::min(ModelParams().Get().grassHeight, 0.22f);
        const float ground[14] = {2.0f, 0.015f, 0.45f, 0.035f, 0.3f + 2.857142857142857f * w, 0.8f, 20.0f, 3500.0f,
                                  w,    0.26f,  0,     1.0f,   0,                             0};
        std::memcpy(m.groundSurface, ground, sizeof ground);
        m.heightBound = 0.1f;
        m.startCount = 0;
        m.startsLeftOut.clear();
        m.groundFaces.clear();
        m.rememberedGroundFace = 0;
        m.pointCount = m.groupCount = m.textureCount = 0;
        return;
    }
    ReleaseModelObjects(m);
    m.texturesRefused.clear();
    m.smokePoint = {0, -0.04f, -0.233f};
    for (SimRotor& r : m.rotors) {
        r.radius = 0;
        r.inUse = 0;
        r.spare1 = r.spare2 = 0;
        r.frame = nullptr;
        r.meshA = r.meshB = r.meshC = r.meshD = nullptr;
    m.texturesReduced.clear();
        r.attachedA = r.attachedB = r.attachedC = 0;
        r.innerGroupFirst = -1;
    }
    std::fill(std::begin(m.gearBlock), std::end(m.gearBlock), 0.0f);
    for (SimGearLeg& g : m.gearLegs) g.point = 0;
    m.gearLegCount = 0;
    m.gearFlag = 1;
    m.noseGearRef = -1;
    m.modelType = 0;
    // No start placement here: every simulation reset sets the attitude before anything reads it.
    for (SimColour& c : m.colours) {
        c.material = -1.0f;
        c.defined = 0;
    }
    m.EDEF = 0;
    m.roundingCount = 0;
    m.handLaunch = 0;
    for (SimRudder& r : m.rudders) r.inUse = 0;
    m.pointCount = m.groupCount = m.textureCount = 0;
    m.crease = -0.173648f;
    m.colourScale = 63.0f;
    m.lastWheelGroup = -1;
    for (SimTexture& t : m.textures) t = SimTexture{};
    m.mainGearContactZ = m.mainGearContactY = 1001.0f;
    m.contactEdgeCount = 0;
    m.contactRadius = 0;
    // The shadow's device objects were released above and are recreated here, so a reset keeps a
    // working shadow.
    if (m.shadow) m.shadow->CreateDeviceObjects();
}

// Frame slots are walked from last to first. Each slot's mesh reference is cleared, but the mesh
// is detached only from a non-rotor frame, since rotor frames are handled in the loop that
// follows. Frames in slots 1 and up are detached from their parents unless they are rotor frames;
// slot 0 keeps its frame.
void ReleaseModelObjects(SimModel& m) {
    auto isRotorFrame = [&](CDXFrame* f) {
        for (int r = 0; r < SIM_MAX_ROTORS; ++r)
            if (m.rotors[r].inUse != 0 && m.rotors[r].frame == f) return true;
        return false;
    };
    for (int s = SIM_FRAME_SLOTS - 1; s >= 0; --s) {
        CDXFrame* f = m.frames[s];
        if (CDXMesh* mesh = m.meshes[s]) {
            bool rotorFrame = f && isRotorFrame(f);
            if (f && !rotorFrame) f->DeleteMesh(mesh);
            m.meshes[s] = nullptr;
        }
        if (s >= 1 && f) {
            if (!isRotorFrame(f)) {
                CDXFrame* parent = nullptr;
                f->GetParent(&parent);
                if (parent) parent->DeleteChild(f);
            }
            m.frames[s] = nullptr;
        }
    }
    // A rotor in use is one whose value is not 0: struck rotors (-1) are released too.
    for (SimRotor& r : m.rotors) {
        // Skips only slots with nothing at all; a slot holding a frame or mesh is released even
        // when it is no longer in use.
        if (r.inUse == 0 && !r.frame && !r.meshA && !r.meshB && !r.meshC && !r.meshD) continue;
        if (r.frame) {
            // Deletes only meshes whose attached flag is set, matching the bookkeeping of Attach
            // in RotorDiscs.cpp.
            if (r.attachedA && r.meshA) r.frame->DeleteMesh(r.meshA);
            if (r.attachedC && r.meshC) r.frame->DeleteMesh(r.meshC);
            if (r.attachedB && r.meshB) r.frame->DeleteMesh(r.meshB);
        }
        r.attachedA = r.attachedB = r.attachedC = 0;
        for (MeshRef* p : {&r.meshC, &r.meshB, &r.meshA, &r.meshD}) *p = nullptr;
        if (r.frame) {
            CDXFrame* parent = nullptr;
            r.frame->GetParent(&parent);
            if (parent) parent->DeleteChild(r.frame);
            r.frame = nullptr;
        }
        r.outerTexture = nullptr;
        r.innerTexture = nullptr;
    }
    // Frame allocation starts again at slot 1, after the kept slot 0.
    m.nextFreeFrame = 1;
    SmokeIndexBuffer = nullptr;
    SmokeVertexBuffer = nullptr;
    SmokeReady = 0;
    // Every non-null texture, not only the counted ones: a failed read leaves its textures uncounted.
    for (SimTexture& t : m.textures) t.texture = nullptr;
    if (m.shadow) m.shadow->ReleaseDeviceObjects();
}

// The panorama hook runs and the active pass is cleared even without a world record. Meshes are
// removed from the scenery root only when it exists, and circuit meshes only when their attached
// flag is set. The shadow target is cleared, not deleted.
void ReleaseWorldObjects() {
    if (hooks.releasePanorama) hooks.releasePanorama();
    ActivePanoPass = nullptr;
    if (!WorldModel) return;
    SimModel& w = *WorldModel;
    if (w.sceneryRoot) {
        if (w.airfieldMesh) w.sceneryRoot->DeleteMesh(w.airfieldMesh);
        if (w.skyMesh) w.sceneryRoot->DeleteMesh(w.skyMesh);
        if (w.treeMesh) w.sceneryRoot->DeleteMesh(w.treeMesh);
    }
    for (int c = 0; c < 2; ++c) {
        if (w.circuitMeshes[c]) {
            if (w.sceneryRoot && w.circuitAttached[c]) w.sceneryRoot->DeleteMesh(w.circuitMeshes[c]);
            w.circuitMeshes[c] = nullptr;
        }
        w.circuitAttached[c] = 0;
        w.circuitTextures[c] = nullptr;
    }
    for (MeshRef* p : {&w.airfieldMesh, &w.skyMesh, &w.treeMesh}) *p = nullptr;
    w.trees.clear();
    if (w.windsockFrame) {
        if (w.windsockMesh) w.windsockFrame->DeleteMesh(w.windsockMesh);
        if (w.sceneryRoot) w.sceneryRoot->DeleteChild(w.windsockFrame);
        w.windsockFrame = nullptr;
    }
    w.windsockMesh = nullptr;
    for (GfxTextureRef& t : w.worldTextures) t = nullptr;
    for (SimTexture& t : w.textures) t.texture = nullptr;
    if (w.shadowTarget) w.shadowTarget->Clear();
}

// modelType 0 reads HELI\<heliName>.MOD and any other value reads FLUGZEUG\<planeName>.MOD. The
// current record's modelType is set to 0 or 1 even when the path is then refused.
bool ModelFilePath(std::string& out) {
    ModelBuildParams p = ModelParams().Get();
    std::string path;
    if (p.modelType == 0) {
        if (CurrentModel) CurrentModel->modelType = 0;
        path = "HELI\\" + p.heliName;
    } else {
        if (CurrentModel) CurrentModel->modelType = 1;
        path = "FLUGZEUG\\" + p.planeName;
    }
    path += ".MOD";
    // The path travels as a 256-character text elsewhere (settings, command line of the editor); the
    // name comes from a parameter file or a demo and stays inside the model folders.
    if (path.size() > kMaxModelPath || LeavesFolder(path)) {
        out.clear();
        return false;
    }
    out = path;
    return true;
}

// Returns 0 when the path is refused, the file is missing or empty, or its time cannot be read.
long long ModelFileTime() {
    std::string path;
    if (!ModelFilePath(path) || !FileExistsNotEmpty(path)) return 0;
    return FileTimeSeconds(path).value_or(0);
}

// Returns -1 for a refused path, 0 when no reload flag is set and the path is unchanged, and
// otherwise ReadModelText's result. The modelLoaded hook runs only after a successful read.
int LoadModelIfChanged() {
    if (!CurrentModel) CreateModelRecords();
    std::string path;
    if (!ModelFilePath(path)) {
        LoadedModelPath.clear();
        return -1;
    }
    SimModel& m = *CurrentModel;
    if (!m.reloadFlags[0] && !m.reloadFlags[1] && !m.reloadFlags[2] && path == LoadedModelPath) return 0;
    int r = ReadModelText(m, path);
    LoadedModelPath = r == 0 ? path : std::string();
    if (r == 0 && hooks.modelLoaded) hooks.modelLoaded(m);
    return r;
}

// Finds the nearest palette entry by Euclidean RGB distance, accepting only entries closer than
// 50; ties keep the earlier entry. Key (255,0,255) matches entry (250,5,250) at about 8.7. With no
// entry that close it returns -1 and the exact colour as the key.
int FindColourKey(const std::vector<std::uint32_t>& palette, int r, int g, int b, std::uint32_t* keyRgb) {
    r &= 0xFF, g &= 0xFF, b &= 0xFF;
    int best = -1;
    float bestDistance = 50.0f;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int pr = (palette[i] >> 16) & 0xFF, pg = (palette[i] >> 8) & 0xFF, pb = palette[i] & 0xFF;
        float d = std::sqrt(static_cast<float>((pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b)));
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    *keyRgb = best >= 0 ? (palette[best] & 0xFFFFFF) : static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
    return best;
}

void ApplyModelColourKey(Image& image, int r, int g, int b) {
    std::uint32_t key = 0;
    // Only a real palette is searched; a true-colour file keys the exact colour.
    if (!image.palette.empty()) FindColourKey(image.palette, r, g, b, &key);
    else key = static_cast<std::uint32_t>(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
    ApplyColourKey(image, key);
}

// Takes the image by value. Returns null without a device, for an empty image or when creation
// fails. A mipLevels of 0 or less passes 0 levels, which in Direct3D asks for a full mip chain.
GfxTextureRef CreateTextureFromImage(Image image, int mipLevels) {
    Device* dev = Renderer.Device();
    if (!dev || image.Empty()) return nullptr;
    // The model's textures always carry alpha (A8R8G8B8), keyed or not.
    image.hasAlpha = true;
    GfxTextureRef tex;
    const UINT levels = mipLevels > 0 ? static_cast<UINT>(mipLevels) : 0;
    if (FAILED(platform::CreateTextureFromImage(dev, std::move(image), levels, 0, D3DPOOL_MANAGED, tex.Put())))
        return nullptr;
    return tex;
}

bool DecodeTextureImage(std::span<const std::uint8_t> bytes, Image& image) {
    return DecodeImage(bytes, image, nullptr, kTextureSource);
}

// Clamps each axis separately to the smaller of the texture limit and the device caps, ignoring
// caps of 0. It never enlarges and returns at once when the image fits. Each output pixel is the
// rounded mean of a source block at least one pixel wide: with width 3000 fitted to 2048, x=0
// takes column 0 alone and x=2 averages columns 2 and 3.
void FitTextureToDevice(Image& image) {
    int maxW = kTextureLimit.width, maxH = kTextureLimit.height;
    if (Renderer.caps.MaxTextureWidth > 0) maxW = std::min(maxW, static_cast<int>(Renderer.caps.MaxTextureWidth));
    if (Renderer.caps.MaxTextureHeight > 0) maxH = std::min(maxH, static_cast<int>(Renderer.caps.MaxTextureHeight));
    const int w = std::min(image.width, maxW), h = std::min(image.height, maxH);
    if (w == image.width && h == image.height) return;
    Image out;
    out.width = w;
    out.height = h;
    out.hasAlpha = image.hasAlpha;
    out.bgra.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / h);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / h));
        for (int x = 0; x < w; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / w);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / w));
            unsigned long long sum[4] = {};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += image.Pixel(sx, sy)[c];
            const unsigned long long n = static_cast<unsigned long long>(y1 - y0) * (x1 - x0);
            for (int c = 0; c < 4; ++c) out.Pixel(x, y)[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    image = std::move(out);
}

// Clears the image first, so callers never see a stale one. Unreadable and empty files count as
// missing and are not recorded. Too-large and undecodable files are refused and, when `refused` is
// given, recorded with their path, plus the excess size for too-large files.
TextureFile LoadTextureFile(const std::string& path, Image& image, std::vector<RefusedTexture>* refused) {
    image = Image{};
    std::string bytes;
    switch (ReadFileBounded(path, bytes, ModFileLimits::kMaxTextureFileBytes)) {
    case ReadStatus::CannotRead:
        return TextureFile::Missing;
    case ReadStatus::TooLarge:
        if (refused) refused->push_back({path, 0, SizeOverCeiling(path, ModFileLimits::kMaxTextureFileBytes)});
        return TextureFile::Refused;
    case ReadStatus::Ok:
        break;
    }
    if (bytes.empty()) return TextureFile::Missing;
    if (!DecodeTextureImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), image)) {
        if (refused) refused->push_back({path, 0, {}});
        return TextureFile::Refused;
    }
    return TextureFile::Loaded;
}

// Null without a device. It applies no colour key and asks for a full mip chain.
GfxTextureRef LoadPlainTexture(const std::string& path, std::vector<RefusedTexture>* refused) {
    if (!Renderer.Device()) return nullptr;
    Image image;
    if (LoadTextureFile(path, image, refused) != TextureFile::Loaded) return nullptr;
    FitTextureToDevice(image);
    GfxTextureRef t;
    if (FAILED(platform::CreateTextureFromImage(Renderer.Device(), std::move(image), 0, 0, D3DPOOL_MANAGED, t.Put())))
        return nullptr;
    return t;
}

// The texture is nulled first, so any failure leaves it null.
void LoadColourKeyTexture(std::string path, GfxTextureRef* texture, int r, int g, int b, int mipLevels,
                          std::vector<RefusedTexture>* refused) {
    *texture = nullptr;
    Image image;
    if (LoadTextureFile(path, image, refused) != TextureFile::Loaded) return;
    // The key is exact, so it goes on before the scaling mixes colours.
    ApplyModelColourKey(image, r, g, b);
    FitTextureToDevice(image);
    *texture = CreateTextureFromImage(std::move(image), mipLevels);
}

namespace {
// A function-local static, so the map exists on first use whatever the order of static
// initialisation.
std::map<std::string, std::vector<std::uint8_t>>& DdsResources() {
    static std::map<std::string, std::vector<std::uint8_t>> resources;
    return resources;
}
} // namespace

// Registering a name again replaces its bytes.
void RegisterDdsResource(const std::string& name, std::vector<std::uint8_t> bytes) {
    DdsResources()[name] = std::move(bytes);
}

// Creates the texture on `device` by swapping it into the renderer for the call and swapping it
// back. An unknown name, an empty entry or a null device leaves `*texture` untouched. The result
// is S_OK whenever `*texture` is then non-null, including a texture it already held; a decode
// failure returns E_FAIL.
HRESULT LoadDdsResourceTexture(Device* device, const std::string& name, GfxTextureRef* texture) {
    auto it = DdsResources().find(name);
    if (device && it != DdsResources().end() && !it->second.empty()) {
        Image image;
        if (!DecodeDds(it->second, image)) return E_FAIL;
        Device* keep = Renderer.Device();
        Renderer.SetDevice(device);
        GfxTextureRef t = CreateTextureFromImage(image, 0);
        Renderer.SetDevice(keep);
        if (!t) return E_FAIL;
        *texture = std::move(t);
    }
    return *texture ? S_OK : E_FAIL;
}
