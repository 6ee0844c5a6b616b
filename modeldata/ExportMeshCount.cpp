// What the simulator will build of the record once the export has written it: the points as the
// file rounds them, the groups in the file's order with its texture numbers and pixel coordinates,
// and the moving parts' frames as the simulator's reader assigns them.
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/Trans.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModText.h"
#include "platform/base/Numbers.h"

namespace {

constexpr int kGearBits = 96, kRudderBits = 0x0F00, kRotorBits = 0xF000;

// A number as the file writes it and the simulator reads it back.
float AsRead(const char* format, double value) {
    const std::string text = platform::FormatC(format, value);
    const char* c = text.c_str();
    bool error = false;
    return ParseFloat(c, "", error);
}

int Colour(std::uint8_t c) {
    return c == COLOUR_NONE ? -1 : c;
}

// The frames of the moving parts: each point a gear, control-surface or rotor point names gets one
// (a gear pivot then names a frame of its own), and a moving point takes its reference's frame.
// Returns the frame each point names for its groups (-1 none), keyed by the owning point + 1.
std::vector<int> PointFrames(const ModelRecord& m, std::vector<int> special, std::vector<int> ref) {
    const int n = static_cast<int>(special.size());
    auto valid = [&](int r) { return r >= 0 && r < n; };
    std::vector<int> key(n, 0);
    for (int i = 0; i < n; ++i) {
        const int sf = special[i], r = ref[i];
        if (!(sf & (kGearBits | kRudderBits | kRotorBits)) || !valid(r)) continue;
        if (sf & kGearBits) ref[r] = SIM_REF_OWN_FRAME;
        key[r] = r + 1;
    }
    for (int i = 0; i < n; ++i)
        if ((special[i] & (kGearBits | kRudderBits | kRotorBits)) && valid(ref[i])) key[i] = key[ref[i]];
    std::vector<int> frame(m.pointCount, -1);
    for (int i = 0; i < m.pointCount; ++i)
        if (ref[i] > 0 && ref[i] < SIM_REF_OWN_FRAME && ref[i] < n) frame[i] = key[ref[i]];
    return frame;
}

// Points: the file's P lines, then the six each wheel adds; each with the frame it moves in.
void AddExportedPoints(const ModelRecord& m, SimMeshInput& in) {
    std::vector<int> special, ref;
    for (int i = 0; i < m.pointCount; ++i) {
        int sf = m.points[i].SpecialFunction;
        if (sf & kRotorBits) sf = ((sf >> 12) & 3) * 4096 + (sf & 0xC000);
        special.push_back(sf);
        ref.push_back(sf != 0 ? m.points[i].reference : SIM_REF_NONE);
    }
    for (int g = 0; g < m.groupCount; ++g) {
        const ModelGroup& gr = m.groups[g];
        if (gr.GroupType != GROUP_WHEEL) continue;
        const int centre = m.pool.data[gr.g.w.block.Index() + 3];
        if (centre < 0 || centre >= m.pointCount) continue;
        special[centre] = m.points[centre].SpecialFunction & kGearBits;
        for (int k = 0; k < 6; ++k) {
            special.push_back(special[centre] ? 64 : 0);
            ref.push_back(special[centre] ? ref[centre] : SIM_REF_NONE);
        }
    }
    const std::vector<int> frame = PointFrames(m, special, ref);
    for (int i = 0; i < m.pointCount; ++i) {
        const ModelPoint& p = m.points[i];
        SimMeshPoint q;
        q.x = RoundToGrid(AsRead("% .3f", p.x), 1000.0f);
        q.y = RoundToGrid(AsRead("% .3f", p.y), 1000.0f);
        q.z = RoundToGrid(AsRead("% .3f", p.z), 1000.0f);
        q.frame = frame[i];
        in.points.push_back(q);
    }
}

// One group other than a wheel as the simulator reads it back; type -1 when it is not written.
SimMeshGroup ExportedGroup(const ModelRecord& m, const ExportTextureLayout& layout, const ModelGroup& g) {
    auto textureNumber = [&](int source) { return layout.TextureNumber(source); };
    auto pixel = [&](int value, int source, bool uAxis) {
        return static_cast<float>(layout.Pixel(value, source, uAxis));
    };
    const int* pool = m.pool.data;
    SimMeshGroup q;
    q.colour = g.colour;
    switch (g.GroupType) {
    case GROUP_TUBE:
        q.type = SIM_MESH_TUBE;
        q.count = std::min<int>(g.g.y.count, 15);
        for (int k = 0; k < q.count; ++k)
            q.points[k] = pool[g.g.y.points.Index() + k];
        q.steps = g.g.y.segments;
        q.lid1 = Colour(g.g.y.lid1);
        q.lid2 = Colour(g.g.y.lid2);
        break;
    case GROUP_FACE:
        q.type = SIM_MESH_FACE;
        q.count = std::min<int>(g.g.f.count, 15);
        for (int k = 0; k < q.count; ++k)
            q.points[k] = pool[g.g.f.corners.Index() + k];
        q.secondColour = Colour(g.g.f.secondColour);
        q.share = g.g.f.ratio;
        if (g.g.f.texture && g.g.f.tu.IsSet() && g.g.f.tv.IsSet()) {
            q.texSource = textureNumber(g.g.f.texture) + 1;
            for (int k = 0; k < q.count; ++k) {
                q.u[k] = pixel(pool[g.g.f.tu.Index() + k], g.g.f.texture, true);
                q.v[k] = pixel(pool[g.g.f.tv.Index() + k], g.g.f.texture, false);
            }
        }
        break;
    case GROUP_THICK_FACE:
        q.type = SIM_MESH_THICK_FACE;
        q.count = std::min<int>(g.g.b.count, 15);
        for (int k = 0; k < q.count; ++k)
            q.points[k] = pool[g.g.b.corners.Index() + k];
        break;
    case GROUP_CYLINDER:
        q.type = SIM_MESH_CYLINDER;
        q.points[0] = g.g.c.end1;
        q.points[1] = g.g.c.end2;
        q.steps = g.g.c.segments;
        q.lid1 = Colour(g.g.c.lid1);
        q.lid2 = Colour(g.g.c.lid2);
        break;
    default:
        q.type = -1; // not written
        break;
    }
    return q;
}

// Groups: tubes, faces, thick faces and cylinders in slot order, then the wheels. Returns each
// group's number in the file (-1 for wheels).
std::vector<int> AddExportedGroups(const ModelRecord& m, const ExportTextureLayout& layout,
                                   SimMeshInput& in) {
    const int* pool = m.pool.data;
    std::vector<int> fileNumber(m.groupCount, -1);
    int rank = 0;
    for (int i = 0; i < m.groupCount; ++i) {
        const ModelGroup& g = m.groups[i];
        const SimMeshGroup q = ExportedGroup(m, layout, g);
        if (g.GroupType != GROUP_WHEEL) fileNumber[i] = rank++;
        if (q.type >= 0) in.groups.push_back(q);
    }
    for (int i = 0; i < m.groupCount; ++i)
        if (m.groups[i].GroupType == GROUP_WHEEL) {
            SimMeshGroup q;
            q.type = SIM_MESH_WHEEL;
            q.points[0] = pool[m.groups[i].g.w.block.Index() + 3];
            in.groups.push_back(q);
        }
    return fileNumber;
}

void AddExportedTextureSizes(const ExportTextureLayout& layout, SimMeshInput& in) {
    for (const ExportTextureLayout::Texture& t : layout.textures)
        in.textureSizes.push_back({PaddedTextureSize(t.fileWidth), PaddedTextureSize(t.fileHeight)});
}

// The edge pairs between written groups, by their file numbers.
void AddExportedRounding(const ModelRecord& m, const std::vector<int>& fileNumber, SimMeshInput& in) {
    const std::vector<int> firstPairs = FirstRoundingPairs(m);
    for (int i = 0; i < m.roundingCount; ++i) {
        const int a = m.rounding[i].first, b = m.rounding[i].second;
        if (a < 0 || b < 0 || a >= m.groupCount || b >= m.groupCount || fileNumber[a] < 0 ||
            fileNumber[b] < 0)
            continue;
        // The writer's state of the pair: that of the first pair naming the two groups.
        in.rounding.push_back(
            {fileNumber[a], fileNumber[b], GetRoundingState(m, firstPairs[static_cast<std::size_t>(i)]) != 0});
    }
}

} // namespace

SimMeshInput SimMeshInputOfExport(const ModelRecord& m) {
    SimMeshInput in;
    AddExportedPoints(m, in);
    const ExportTextureLayout layout = ExportTexturesOf(m);
    const std::vector<int> fileNumber = AddExportedGroups(m, layout, in);
    AddExportedTextureSizes(layout, in);
    AddExportedRounding(m, fileNumber, in);
    constexpr float kDegToRad = 0.01745329f; // as the simulator's reader converts CREASE
    in.crease = std::cos(AsRead("%.0f", m.crease * 57.2957795) * kDegToRad);
    in.edef = m.EDEF ? 1 : 0;
    return in;
}
