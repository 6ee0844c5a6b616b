#include "modeldata/ModelTools.h"

#include "modeldata/MirrorTools.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "modeldata/ColourOps.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Paths.h"
#include "platform/rm/Rm.h"

namespace {

bool IsRotorUsingColour(const ModelRotor& r, int c) {
    return r.inUse && (r.colour == c || r.secondColour == c);
}

} // namespace

bool GroupUsesColour(const ModelGroup& g, int c) {
    if (g.colour == c) return true;
    // 255 in a lid or second colour means "none", also where colour 255 exists.
    auto is = [c](std::uint8_t v) { return v != COLOUR_NONE && v == c; };
    switch (g.GroupType) {
    case GROUP_TUBE:
        return is(g.g.y.lid1) || is(g.g.y.lid2);
    case GROUP_CYLINDER:
        return is(g.g.c.lid1) || is(g.g.c.lid2);
    case GROUP_FACE:
        return is(g.g.f.secondColour);
    case GROUP_WHEEL:
        return g.g.w.rimColour == c; // a rim always has a colour
    default:
        return false;
    }
}

namespace {

template <class F> void ForEachPointIndex(ModelRecord& m, F f) {
    for (int i = 0; i < m.pointCount; ++i)
        f(m.points[i].reference);
    for (int i = 0; i < m.groupCount; ++i) {
        ForEachGroupPoint(m, m.groups[i], f);
    }
    for (ModelRotor& r : m.rotors)
        if (r.inUse) f(r.centre);
    for (ModelRudder& r : m.rudders) {
        f(r.hinge1);
        f(r.hinge2);
        f(r.trailing);
    }
    f(m.smokePoint);
    for (ModelGear& g : m.gears)
        f(g.point);
    for (int o = 0; o < m.objectCount; ++o)
        f(m.objects[o].reference);
}

} // namespace

bool ModelIsColourUsed(const ModelRecord& m, int c) {
    for (int i = 0; i < m.groupCount; ++i)
        if (GroupUsesColour(m.groups[i], c)) return true;
    for (const ModelRotor& r : m.rotors)
        if (IsRotorUsingColour(r, c)) return true;
    return m.transparentColour == c;
}

void ModelDeleteColour(ModelRecord& m, int c) {
    DeleteColourRenumbered(m, c, {});
}

bool ModelPointIsFree(const ModelRecord& m, int point) {
    bool used = false;
    ForEachPointIndex(const_cast<ModelRecord&>(m), [&](int& v) { used = used || v == point; });
    return !used;
}

void ModelDeletePoint(ModelRecord& m, int point) {
    DeletePointRenumbered(m, point, [](int) { return true; });
}

int CountUnusedColours(const ModelRecord& m) {
    int n = 0;
    for (int c = 2; c < m.colourCount; ++c)
        n += ModelIsColourUsed(m, c) ? 0 : 1;
    return n;
}

int CountUnusedPoints(const ModelRecord& m) {
    return static_cast<int>(UnusedPoints(m).size());
}

void RemoveObjectTexture(ModelRecord& m, int t, bool release) {
    if (t < 0 || t >= m.textureCount) return;
    RemoveTextureSource(m, t + 1);
    if (release && m.textures[t].texture) Services().RmRelease(m.textures[t].texture);
    auto lower = [t](std::int32_t& source) {
        if (source > t + 1 && !HasMainTexture(source)) --source;
    };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        if (g.GroupType == GROUP_FACE)
            lower(g.g.f.texture);
        else if (g.GroupType == GROUP_THICK_FACE) {
            lower(g.g.b.frontTexture);
            lower(g.g.b.backTexture);
        } else if (g.GroupType == GROUP_WHEEL) {
            lower(g.g.w.texture);
        }
    }
    for (int k = t; k + 1 < m.textureCount; ++k) {
        m.textures[k] = m.textures[k + 1];
        m.textureTimes[k] = m.textureTimes[k + 1];
        // The file keeps its modification time, so the texture window's watch does not
        // take the moved file for an edited one.
        platform::CopyFileKeepTime(TexFileName(k + 1), TexFileName(k), false);
    }
    --m.textureCount;
    std::memset(static_cast<void*>(&m.textures[m.textureCount]), 0, sizeof(ModelTexture));
    m.textureTimes[m.textureCount] = 0;
    platform::DeleteFileAt(TexFileName(m.textureCount));
}

void CompactObjectTextures(ModelRecord& m, bool release) {
    for (int t = 0; t < m.textureCount;) {
        if (m.textures[t].inUse)
            ++t;
        else
            RemoveObjectTexture(m, t, release);
    }
}

void MergeDuplicateTextures(ModelRecord& m) {
    if (m.textureCount < 2) return;
    std::vector<ModelGroup> copy(m.groups, m.groups + m.groupCount);
    for (int i = 0; i + 1 < m.textureCount; ++i) {
        if (!m.textures[i].inUse) continue;
        for (int e = i + 1; e < m.textureCount; ++e) {
            if (!m.textures[e].inUse) continue;
            // Compared in pieces, sizes first: neither file is held whole.
            if (!platform::FilesEqual(TexFileName(i), TexFileName(e))) continue;
            auto retarget = [&](std::int32_t& source, std::int32_t& inCopy) {
                if (source == e + 1) {
                    inCopy = i + 1;
                    source = -1; // no later match takes it again
                }
            };
            for (int g = 0; g < m.groupCount; ++g) {
                ModelGroup& mg = m.groups[g];
                ModelGroup& cg = copy[g];
                if (mg.GroupType == GROUP_FACE)
                    retarget(mg.g.f.texture, cg.g.f.texture);
                else if (mg.GroupType == GROUP_THICK_FACE) {
                    retarget(mg.g.b.frontTexture, cg.g.b.frontTexture);
                    retarget(mg.g.b.backTexture, cg.g.b.backTexture);
                } else if (mg.GroupType == GROUP_WHEEL) {
                    retarget(mg.g.w.texture, cg.g.w.texture);
                }
            }
            m.textures[e].inUse = 0;
        }
    }
    if (!copy.empty()) // a model without groups: no bytes, and no pointer to copy from
        std::memcpy(static_cast<void*>(m.groups), copy.data(), sizeof(ModelGroup) * copy.size());
    CompactObjectTextures(m, false);
}
