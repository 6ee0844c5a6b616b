/*
 * Answers whether colours and points are still referenced in a model record and deletes them
 * through the renumbering deletions. Colour use is gathered from groups, including their lid,
 * second and rim colours, from rotors in use and from the transparent colour. Point use comes from
 * one visitor that walks every point index the record holds.
 */
#include "modeldata/ModelTools.h"

#include "modeldata/MirrorTools.h"

#include <algorithm>
#include <vector>

#include "modeldata/ColourOps.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"

namespace {

// A rotor not in use never counts, whatever its colour fields hold.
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

// Hands each point index field to f by reference. Points, groups and objects are visited only up
// to their counts, while every rudder, every gear and the smoke point are always passed.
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
    // The record is not changed: this visitor only reads, and the cast lets the non-const walk
    // serve.
    ForEachPointIndex(const_cast<ModelRecord&>(m), [&](int& v) { used = used || v == point; });
    return !used;
}

void ModelDeletePoint(ModelRecord& m, int point) {
    DeletePointRenumbered(m, point, [](int) { return true; });
}

int CountUnusedColours(const ModelRecord& m) {
    int n = 0;
    // Colours 0 and 1 are never counted; with 5 colours only 2, 3 and 4 are tested.
    for (int c = 2; c < m.colourCount; ++c)
        n += ModelIsColourUsed(m, c) ? 0 : 1;
    return n;
}

int CountUnusedPoints(const ModelRecord& m) {
    return static_cast<int>(UnusedPoints(m).size());
}
