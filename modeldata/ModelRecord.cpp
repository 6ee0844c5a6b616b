/*
 * Holds the editor's two model records and the service hook, and resets records, frees the
 * retained-mode objects their 3D build stores in them, and compares a record with its snapshot.
 * Every service call goes through Services(). When no services are set, it falls back to a
 * built-in object whose Message answers without asking, so the record code runs without a window.
 * The comparison works on raw bytes, so it depends on ClearModel zeroing records before fields are
 * set.
 */
#include "modeldata/ModelRecord.h"

#include <cstring>

#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelServices.h"
#include "platform/rm/Rm.h"

using namespace ModelBox;

ModelRecord model;
ModelRecord modelSnapshot;
int ModelReady = 0;
std::string scratchText;
std::string languageNames[10];

namespace {
ModelServices nullServices;
ModelServices* currentServices = &nullServices;
} // namespace

int ModelServices::Message(int, const std::string&, unsigned flags) {
    unsigned buttons = flags & 0xF;
    // The low four bits of flags pick the button set. Yes/no and yes/no/cancel questions are
    // answered yes and anything else OK, so with the built-in services every question is accepted.
    return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDYES : IDOK;
}

ModelServices& Services() {
    return *currentServices;
}
void SetServices(ModelServices* services) {
    // A null pointer brings back the built-in services, so Services() always has an object to
    // return.
    currentServices = services ? services : &nullServices;
}

void InitModel(ModelRecord& m) {
    m.pool.count = 0;
    m.pointCount = m.groupCount = m.objectCount = m.textureCount = 0;
    m.half = 0.5f;
    m.triangleBuffer = nullptr;
    // This runs before the rotor loop below nulls the rotor handles, so handles the record still
    // holds are released rather than dropped.
    ReleaseModel3D(m);
    m.lengthVector = {0.0f, -0.04f, -0.233f};
    for (ModelRotor& r : m.rotors) {
        r.radius = 0.0f;
        r.inUse = 0;
        r.frame = nullptr;
        r.currentVisual = nullptr;
        r.extraObject = nullptr;
        r.visualSets[0] = r.visualSets[1] = r.visualSets[2] = nullptr;
    }
    m.gearPosition = 0.0f;
    m.gearWords[0] = m.gearWords[1] = 0;
    m.retractDuration = 1.0f;
    for (ModelGear& g : m.gears) {
        g.point = GEAR_POINT_NONE;
        g.retractFunction = -1;
    }
    m.EDEF = 1;
    m.handLaunch = 0;
    SetDefaultViewBasis(&m.viewBasis);
    // All 257 colours start black and opaque, with material -1 and no texture slot. Slot 0 then
    // keeps black and slot 1 turns white, both with material 50, and those two count as used.
    for (ModelColour& c : m.colours) {
        c.r = c.g = c.b = 0;
        c.alpha = 1.0f;
        c.material = -1.0f;
        c.textureSlot = -1;
        c.imported = 0;
    }
    m.colours[0].material = 50.0f;
    m.colours[1].r = m.colours[1].g = m.colours[1].b = 255;
    m.colours[1].material = 50.0f;
    m.colourCount = 2;
    m.roundingCount = 0;
    m.nxt_vertices_indx = m.nxt_find_vertex_indx = m.nxt_group_info_indx = 0;
    for (ModelRudder& r : m.rudders) {
        r.defined = 0;
        r.hinge1 = r.hinge2 = r.trailing = -1;
    }
    m.bitmapName[0] = '\0';
    m.smokePoint = -1;
    m.transparentColour = -1;
    m.bitmapTexture = nullptr;
    // 100 degrees in radians (100 × π / 180).
    m.crease = 1.7453292f;
    // The region starts empty, with its minimum above its maximum, so TrackTexelBounds' first
    // pixel sets both ends.
    m.texMinU = m.texMinV = 10000;
    m.texMaxU = m.texMaxV = 0;
    for (ModelTexture& t : m.textures)
        t.texture = nullptr;
}

void ClearModel(ModelRecord& m) {
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    InitModel(m);
}

void ReleaseRotorVisuals(ModelRotor& r) {
    // Without both a frame and a current visual nothing is released, not even the visual sets.
    if (!r.frame || !r.currentVisual) return;
    ModelServices& s = Services();
    s.RmDeleteVisual(r.frame, r.currentVisual);
    // Each set is released once and its slot nulled; currentVisual, which was only detached above,
    // gets no release of its own.
    for (platform::rm::RmMesh*& set : r.visualSets) {
        if (set) s.RmRelease(set);
        set = nullptr;
    }
    s.RmRelease(r.frame);
    r.frame = nullptr;
    r.currentVisual = nullptr;
}

void ReleaseModel3D(ModelRecord& m) {
    ModelServices& s = Services();
    ModelMeshSet& ms = m.meshSet;
    auto release = [&s](auto*& object) {
        if (object) s.RmRelease(object);
        object = nullptr;
    };
    release(ms.pointMarkers);
    release(ms.viewOverlay);
    release(ms.faceEdges);
    release(ms.rotorMaterial);
    // The axes are left alone while no 3D view exists. ReleaseAxes frees them, so here their
    // pointers are only cleared.
    if (ms.kosMesh && s.View3DExists()) {
        s.ReleaseAxes();
        ms.kosMesh = nullptr;
        ms.kosLabels[0] = ms.kosLabels[1] = ms.kosLabels[2] = nullptr;
    }
    // Frame 0 is the parent of the others and is never released here. A child frame is detached
    // and released only in a slot that holds a visual.
    for (int i = 0; i < 80; ++i) {
        if (!ms.visuals[i]) continue;
        s.RmDeleteVisual(ms.frames[i], ms.visuals[i]);
        s.RmRelease(ms.visuals[i]);
        ms.visuals[i] = nullptr;
        if (i > 0 && ms.frames[i]) {
            s.RmDeleteChildFrame(ms.frames[0], ms.frames[i]);
            s.RmRelease(ms.frames[i]);
            ms.frames[i] = nullptr;
        }
    }
    // Rotors are taken from slot 0 up to the first unused slot. The extra object is released only
    // when slot 0 is in use.
    if (m.rotors[0].inUse) {
        release(m.rotors[0].extraObject);
        for (ModelRotor& r : m.rotors) {
            if (!r.inUse) break;
            if (r.frame && r.currentVisual) ReleaseRotorVisuals(r);
        }
    }
    for (platform::rm::RmMaterial*& material : ms.materials)
        release(material);
    ms.buildFlag = 1;
    for (ModelColour& c : m.colours)
        c.textureSlot = -1;
    m.nxt_vertices_indx = m.nxt_find_vertex_indx = m.nxt_group_info_indx = 0;
}

void TakeSceneHandles(const ModelRecord& live, ModelRecord& read) {
    // The whole mesh set is copied, pointers and counters alike.
    read.meshSet = live.meshSet;
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        const ModelRotor& from = live.rotors[r];
        ModelRotor& to = read.rotors[r];
        to.frame = from.frame;
        to.currentVisual = from.currentVisual;
        to.extraObject = from.extraObject;
        for (int k = 0; k < 3; ++k)
            to.visualSets[k] = from.visualSets[k];
    }
    // The photo's texture and size belong to the bitmap window, not to the file.
    read.bitmapTexture = live.bitmapTexture;
    read.bitmapWidth = live.bitmapWidth;
    read.bitmapHeight = live.bitmapHeight;
    read.triangleBuffer = live.triangleBuffer;
    read.triangleCount = live.triangleCount;
}

namespace {

template <class T> bool Differ(const T* a, const T* b, int n) {
    // An n of 0 or less never differs, so empty tables compare equal.
    return n > 0 && std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(n)) != 0;
}

} // namespace

bool ModelDiffersFromSnapshot(const ModelRecord& a, const ModelRecord& b) {
    if (b.pointCount <= 0) return true;
    // Counts and scalars are checked first; once they are equal, the tables below can be compared
    // up to a's counts. Colours, rudders and gears are compared whole.
    if (a.pointCount != b.pointCount || a.groupCount != b.groupCount || a.colourCount != b.colourCount ||
        a.objectCount != b.objectCount || a.textureCount != b.textureCount || a.pool.count != b.pool.count ||
        a.roundingCount != b.roundingCount || a.modelType != b.modelType || a.smokePoint != b.smokePoint ||
        a.transparentColour != b.transparentColour || a.gearPosition != b.gearPosition)
        return true;
    if (Differ(a.points, b.points, a.pointCount) || Differ(a.colours, b.colours, MODEL_COLOUR_SLOTS) ||
        Differ(a.groups, b.groups, a.groupCount) || Differ(a.rudders, b.rudders, MODEL_RUDDERS) ||
        Differ(a.pool.data, b.pool.data, a.pool.count) || Differ(a.objects, b.objects, a.objectCount) ||
        Differ(a.rounding, b.rounding, a.roundingCount) || Differ(a.gears, b.gears, MODEL_GEARS))
        return true;
    // Each rotor's six handle pointers lie before centre, so only the bytes from centre on are
    // compared, and new handles from a rebuilt scene do not count as a change.
    constexpr std::size_t rotorData = offsetof(ModelRotor, centre);
    for (int r = 0; r < MODEL_ROTORS; ++r)
        if (std::memcmp(reinterpret_cast<const char*>(&a.rotors[r]) + rotorData,
                        reinterpret_cast<const char*>(&b.rotors[r]) + rotorData,
                        sizeof(ModelRotor) - rotorData) != 0)
            return true;
    // Only the fields before the texture pointer are compared; the loaded texture and textureTimes
    // are not.
    constexpr std::size_t textureData = offsetof(ModelTexture, texture);
    for (int t = 0; t < a.textureCount; ++t)
        if (std::memcmp(&a.textures[t], &b.textures[t], textureData) != 0) return true;
    // The bitmap texture handle is compared, unlike the other handles.
    return std::strcmp(a.bitmapName, b.bitmapName) != 0 || a.bitmapTexture != b.bitmapTexture;
}
