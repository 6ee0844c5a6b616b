/*
 * Deletes groups, rotors and points of a ModelRecord in place, shifting later array entries down
 * and clearing the freed last slot. Point deletion first asks about and fixes the objects on the
 * point, so a refusal returns before any index is lowered. Only then are object ranges,
 * references, the point array, pool entries, rotors, rudders, the smoke point and gear legs
 * renumbered.
 */
#include "modeldata/ModelElements.h"

#include <cstring>

#include "modeldata/EdgeRounding.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ObjectOps.h"

// Example: a textured face of 4 corners with tu set holds 4 + 2*4 = 12 entries, a thick face of 4
// with both textures holds 4 + 4*4 = 20, and a wheel block is always 10.
int GroupPoolLength(const ModelGroup& g) {
    switch (g.GroupType) {
    case GROUP_TUBE:
        return g.g.y.count;
    case GROUP_FACE:
        return g.g.f.count + (g.g.f.texture && g.g.f.tu.IsSet() ? 2 * g.g.f.count : 0);
    case GROUP_THICK_FACE:
        return g.g.b.count +
               (g.g.b.frontTexture && g.g.b.tu.IsSet() ? (g.g.b.backTexture ? 4 : 2) * g.g.b.count : 0);
    case GROUP_WHEEL:
        return 10;
    default:
        return 0;
    }
}

void DeleteModelGroup(ModelRecord& m, int i) {
    if (i < 0 || i >= m.groupCount) return;
    ModelGroup& g = m.groups[i];
    const int length = GroupPoolLength(g);
    if (length > 0) {
        RemoveGroupFromPool(m, g);
        m.pool.count -= length;
    }
    // Rounding pairs are removed while index i still names this group, before the later groups
    // move down.
    RemoveRoundingPairsOfGroup(m, i);
    std::memmove(static_cast<void*>(&m.groups[i]), &m.groups[i + 1],
                 sizeof(ModelGroup) * (m.groupCount - i - 1));
    --m.groupCount;
    // The freed tail slot is zeroed and marked deleted rather than left as a copy of the last
    // group.
    std::memset(static_cast<void*>(&m.groups[m.groupCount]), 0, sizeof(ModelGroup));
    m.groups[m.groupCount].GroupType = GROUP_DELETED;
    ShiftGroupRanges(m, i);
}

void RemoveRotor(ModelRecord& m, int slot) {
    if (slot < 0 || slot >= MODEL_ROTORS) return;
    ReleaseRotorVisuals(m.rotors[slot]);
    m.rotors[slot].inUse = 0;
    for (int s = slot; s + 1 < MODEL_ROTORS; ++s) {
        m.rotors[s] = m.rotors[s + 1];
        for (int p = 0; p < m.pointCount; ++p) {
            std::int32_t& code = m.points[p].SpecialFunction;
            // Codes naming rotor s+1 are rewritten to s, keeping bits 14 and 15: 0x6000 (rotor 2)
            // with s = 1 becomes 0x5000 (rotor 1).
            if (RotorOfCode(code) == s + 1) code = (code & 0xC000) | (s << 12);
        }
    }
    ModelRotor& last = m.rotors[MODEL_ROTORS - 1];
    std::memset(static_cast<void*>(&last), 0, sizeof last);
}

bool DeletePointRenumbered(ModelRecord& m, int P, const std::function<bool(int)>& fixObject) {
    if (P < 0 || P >= m.pointCount) return false;
    for (int o = m.objectCount - 1; o >= 0; --o)
        if (m.objects[o].reference == P) {
            if (!fixObject(o)) return false;
            FixObject(m, o);
        }
    for (int o = m.objectCount - 1; o >= 0; --o) {
        ModelObject& ob = m.objects[o];
        if (ob.reference > P) --ob.reference;
        // Example: an object on points 5 to 7 with P = 6 keeps firstPoint 5 and 2 points; with P =
        // 3 it starts at 4.
        if (ob.firstPoint > P) {
            --ob.firstPoint;
        } else if (P >= ob.firstPoint && P < ob.firstPoint + ob.pointCount) {
            if (--ob.pointCount == 0) FixObject(m, o);
        }
    }
    for (int i = 0; i < m.pointCount; ++i) {
        std::int32_t& r = m.points[i].reference;
        if (r == P)
            r = REF_NONE;
        else if (r > P && r < REF_GEAR)
            --r;
    }
    std::memmove(static_cast<void*>(&m.points[P]), &m.points[P + 1],
                 sizeof(ModelPoint) * (m.pointCount - P - 1));
    --m.pointCount;
    std::memset(static_cast<void*>(&m.points[m.pointCount]), 0, sizeof(ModelPoint));
    // Only indices above P are lowered; -1 markers and values equal to P stay as they are.
    auto lower = [P](std::int32_t& v) {
        if (v > P) --v;
    };
    for (int i = 0; i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        switch (g.GroupType) {
        case GROUP_TUBE:
            for (int k = 0; k < g.g.y.count; ++k)
                lower(m.pool.data[g.g.y.points.Index() + k]);
            break;
        case GROUP_FACE:
        case GROUP_THICK_FACE:
            for (int k = 0; k < g.g.f.count; ++k)
                lower(m.pool.data[g.g.f.corners.Index() + k]);
            break;
        case GROUP_CYLINDER:
            lower(g.g.c.end1);
            lower(g.g.c.end2);
            break;
        case GROUP_WHEEL:
            lower(m.pool.data[g.g.w.block.Index() + 3]);
            break;
        default:
            break;
        }
    }
    for (ModelRotor& r : m.rotors)
        if (r.inUse) lower(r.centre);
    for (ModelRudder& r : m.rudders) {
        // Rudders with no trailing point are skipped, and losing either hinge clears both hinges.
        if (r.trailing < 0) continue;
        if (r.hinge1 == P || r.hinge2 == P) {
            r.hinge1 = r.hinge2 = -1;
            r.defined = 0;
        }
        if (r.trailing == P) {
            r.trailing = -1;
            r.defined = 0;
        }
        lower(r.hinge1);
        lower(r.hinge2);
        lower(r.trailing);
    }
    if (m.smokePoint == P)
        m.smokePoint = -1;
    else
        lower(m.smokePoint);
    // A leg on P is freed (the gear page would otherwise show it on the point that moved into P's
    // place); the used legs stay packed at the front.
    ModelGear kept[MODEL_GEARS];
    int n = 0;
    bool freed = false;
    // Example: legs A (point 2), B (point P) and C (point 9), all with retract functions, and P =
    // 5 become A, C (point 8), then empty legs. Without a freed leg the array is renumbered in
    // place and not repacked.
    for (ModelGear& g : m.gears) {
        if (g.point == P) {
            g.point = GEAR_POINT_NONE;
            if (g.retractFunction >= 0) {
                freed = true;
                continue;
            }
        } else if (g.point > P && g.point < GEAR_POINT_NONE) {
            --g.point;
        }
        if (g.retractFunction >= 0) kept[n++] = g;
    }
    for (int i = 0; freed && i < MODEL_GEARS; ++i) {
        if (i < n) {
            m.gears[i] = kept[i];
        } else {
            m.gears[i] = ModelGear{};
            m.gears[i].point = GEAR_POINT_NONE;
            m.gears[i].retractFunction = -1;
        }
    }
    return true;
}
