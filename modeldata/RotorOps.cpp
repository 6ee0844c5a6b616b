/*
 * Changes the rotor slots of a ModelRecord for the rotor page. Each project-level operation checks
 * the slot and its input, opens a ModelEdit on the project, and changes the rotor. It then ends
 * the edit in one of three ways: Commit records a step with a text id, CommitMerged is used for
 * spins, and Keep is used for text typed live. Changes to type, tilt or camber are followed by
 * ComputeRotorAxes. Radius writes go through StoreRadius, so the as-read radius follows the owning
 * object's scale. Moving a rotor between slots goes through ExchangeRotors, which also rewrites
 * the rotor index held in the points' special-function codes.
 */
#include "modeldata/RotorOps.h"

#include <cmath>
#include <cstring>

#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Numbers.h"

using namespace ModelBox;

namespace {

// Model type 1 is handled as an aeroplane: its rotors default to type 2, and SetRotorType forces
// type 2.
bool Aeroplane(const ModelRecord& m) {
    return m.modelType == 1;
}

// Dots become spaces before AtoiC reads the text, so the dot of a point label such as ".12" is not
// read as part of the number.
int ReadInt(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c == '.') c = ' ';
    return platform::AtoiC(t.c_str());
}

// The radius in use is stored unchanged. The as-read radius is divided by the owning object's mean
// scale, so radius 0.25 with mean scale 2 is read as 0.125. With no owning object, or a scale of
// 1e-6 or less, both values stay equal and nothing is divided by zero.
void StoreRadius(ModelRecord& m, int slot, float radius) {
    ModelRotor& r = m.rotors[slot];
    r.radius = radius;
    r.radiusAsRead = radius;
    const int object = FindObjectOfRotor(m, slot);
    const float mean = GetMeanScale(m, object);
    if (object >= 0 && mean > 1e-6f) r.radiusAsRead = radius / mean;
}

} // namespace

// The bounds are checked before indexing, so any slot number may be passed in.
bool IsRotorUsed(const ModelRecord& m, int slot) {
    return slot >= 0 && slot < MODEL_ROTORS && m.rotors[slot].inUse;
}

// An out-of-range slot is ignored. On a helicopter, a point outside 0..pointCount-1 can never
// count as main, so it always yields a tail rotor.
void SetRotorDefaults(ModelRecord& m, int slot, int point) {
    if (slot < 0 || slot >= MODEL_ROTORS) return;
    ModelRotor& r = m.rotors[slot];
    r.inUse = 1;
    r.colour = 1;
    r.centre = point;
    r.sideTilt = r.camber = 0;
    if (Aeroplane(m)) {
        r.type = 2;
        r.radius = r.radiusAsRead = 0.1f;
    } else {
        r.secondColour = 0;
        const bool main = point >= 0 && point < m.pointCount && m.points[point].z > -0.3f;
        r.type = main ? 0 : 1;
        r.radius = r.radiusAsRead = main ? 0.5f : 0.095f;
    }
}

// Types 0 to 2 start from a fixed pair of axes. Any other type starts from its base axes while no
// object owns the rotor, and from its current axes otherwise.
void ComputeRotorAxes(ModelRecord& m) {
    for (int s = 0; s < MODEL_ROTORS; ++s) {
        ModelRotor& r = m.rotors[s];
        if (!r.inUse) continue;
        Vector3 a, b;
        switch (r.type) {
        case 0:
            a = {-1, 0, 0}, b = {0, 0, 1};
            break;
        case 1:
            a = {0, 0, 1}, b = {0, 1, 0};
            break;
        case 2:
            a = {1, 0, 0}, b = {0, 1, 0};
            break;
        default:
            if (FindObjectOfRotor(m, s) < 0) {
                a = r.baseAxes[0];
                b = r.baseAxes[1];
            } else {
                a = r.axes[0];
                b = r.axes[1];
            }
            break;
        }
        // Angles are cut to whole degrees and then converted to radians: 30.7 becomes 30, which
        // gives about 0.5236 rad. Both axes are turned about Y by the tilt and then about X by the
        // camber, and the third axis is their cross product.
        const float tilt = std::trunc(r.sideTilt) * 0.01745329f, camber = std::trunc(r.camber) * 0.01745329f;
        for (Vector3* v : {&a, &b}) {
            RotateAboutY(v, tilt);
            RotateAboutX(v, camber);
        }
        r.axes[0] = a;
        r.axes[1] = b;
        VecCross(&r.axes[2], &a, &b);
    }
}

// Equal or out-of-range slots leave the model untouched.
void ExchangeRotors(ModelRecord& m, int a, int b) {
    if (a == b || a < 0 || b < 0 || a >= MODEL_ROTORS || b >= MODEL_ROTORS) return;
    std::swap(m.rotors[a], m.rotors[b]);
    // The points' rotor numbers follow their rotor to its new slot: left as they were, the blade
    // points would turn with the other rotor.
    for (int p = 0; p < m.pointCount; ++p) {
        std::int32_t& code = m.points[p].SpecialFunction;
        const int r = RotorOfCode(code);
        // The index lives in the bits under mask 0x3000 and all other bits are kept. Moving a
        // point to slot 2, for example, writes 2 << 12, which is 0x2000.
        if (r == a)
            code = (code & ~0x3000) | (b << 12);
        else if (r == b)
            code = (code & ~0x3000) | (a << 12);
    }
}

// The insert is refused when a used rotor already has the point as its centre; the message names
// that rotor's slot. It is also refused when there is no free slot or the point is invalid.
int InsertRotor(EditorProject& app, int point) {
    ModelRecord& m = app.Model();
    for (int s = 0; s < MODEL_ROTORS; ++s)
        if (m.rotors[s].inUse && m.rotors[s].centre == point && point >= 0) {
            Services().Message(
                61363,
                FormatModelText(61363,
                                "Der Rotor kann nicht eingefügt werden,\r\nda der Rotor T%d den "
                                "selektierten Punkt\r\nbereits als Bezugspunkt verwendet.",
                                s),
                MB_OK | MB_ICONSTOP);
            return -1;
        }
    int slot = FindFreeRotor(m);
    if (slot < 0 || point < 0 || point >= m.pointCount) {
        Services().Message(61365, ModelText(61365, "Es können keine weiteren Rotoren eingefügt werden."),
                           MB_OK | MB_ICONSTOP);
        return -1;
    }
    // The edit is opened before the first change, so one step covers the defaults, a possible
    // exchange and the new axes.
    ModelEdit edit(app);
    SetRotorDefaults(m, slot, point);
    // A new helicopter main rotor moves into slot 0 whenever slot 0 does not hold a main rotor.
    // The returned slot is the one it ends up in.
    if (!Aeroplane(m) && m.rotors[slot].type == 0 && slot > 0 && m.rotors[0].type != 0) {
        ExchangeRotors(m, 0, slot);
        slot = 0;
    }
    ComputeRotorAxes(m);
    edit.Commit(61364);
    return slot;
}

// Deletion is refused while any point's code still names the slot; only the first such point is
// reported. The pages are updated before the step is committed.
bool DeleteRotor(EditorProject& app, int slot) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot)) return false;
    for (int p = 0; p < m.pointCount; ++p)
        if (RotorOfCode(m.points[p].SpecialFunction) == slot) {
            Services().Message(
                61367,
                FormatModelText(61367,
                                "Der Rotor kann nicht gelöscht werden, da der\r\nPunkt .%d ein "
                                "Bestandteil dieses Rotors ist.\r\n\r\nZum Löschen des Rotors muß "
                                "die Sonderfunktion\r\ndieses Punktes entfernt werden.",
                                p),
                MB_OK | MB_ICONSTOP);
            return false;
        }
    ModelEdit edit(app);
    RemoveRotor(m, slot);
    Services().UpdateAllPages();
    edit.Commit(61368);
    return true;
}

int SetRotorType(EditorProject& app, int slot, int type) {
    ModelRecord& m = app.Model();
    // A type outside 0..2 is rejected before the aeroplane override is applied. If the type is
    // unchanged, no step is recorded.
    if (!IsRotorUsed(m, slot) || type < 0 || type > 2) return -1;
    if (Aeroplane(m)) type = 2;
    if (type == m.rotors[slot].type) return slot;
    ModelEdit edit(app);
    ModelRotor& r = m.rotors[slot];
    r.type = type;
    // Only main and tail types reset the radius; a change to type 2 keeps the current one.
    if (type == 0) r.radius = r.radiusAsRead = 0.5f;
    if (type == 1) r.radius = r.radiusAsRead = 0.095f;
    if (!Aeroplane(m)) {
        // Slot 0 is kept for the main rotor. A slot 1 that becomes main trades places with a tail
        // rotor in slot 0, and a slot 0 that becomes tail trades places with a main rotor in slot
        // 1.
        if (type == 0 && slot == 1 && m.rotors[0].inUse && m.rotors[0].type == 1) {
            ExchangeRotors(m, 0, 1);
            slot = 0;
        } else if (type == 1 && slot == 0 && m.rotors[1].inUse && m.rotors[1].type == 0) {
            ExchangeRotors(m, 0, 1);
            slot = 1;
        }
    }
    ComputeRotorAxes(m);
    edit.Commit(61358);
    return slot;
}

bool SetRotorCentre(EditorProject& app, int slot, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot) || m.pointCount <= 0) return false;
    int p = ReadInt(text);
    // Out-of-range numbers are clamped: "999" with 40 points gives 39. The page is refused when
    // the model has no points.
    ClampInt(&p, 0, m.pointCount - 1);
    ModelEdit edit(app);
    m.rotors[slot].centre = p;
    edit.Keep();
    return true;
}

bool SetRotorDiameter(EditorProject& app, int slot, const std::string& millimetres) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot)) return false;
    int mm = ReadInt(millimetres);
    ClampInt(&mm, 10, 1000);
    ModelEdit edit(app);
    // A diameter in millimetres times 0.0005 is the radius in metres: 300 mm gives 0.15 m.
    StoreRadius(m, slot, static_cast<float>(mm) * 0.0005f);
    edit.Keep();
    return true;
}

namespace {

// This is shared by side tilt and camber. The typed degrees are clamped to -90..90, and the axes
// are recomputed inside a live edit.
bool SetAngle(EditorProject& app, int slot, const std::string& degrees, bool tilt) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot)) return false;
    int v = ReadInt(degrees);
    ClampInt(&v, -90, 90);
    ModelEdit edit(app);
    (tilt ? m.rotors[slot].sideTilt : m.rotors[slot].camber) = static_cast<float>(v);
    ComputeRotorAxes(m);
    edit.Keep();
    return true;
}

bool SpinAngle(EditorProject& app, int slot, int delta, bool tilt, int stepId) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot)) return false;
    float& a = tilt ? m.rotors[slot].sideTilt : m.rotors[slot].camber;
    // A positive delta lowers the angle, and the stored float is cut to an integer first: 12 with
    // delta 1 gives 11, and -90 with delta 1 stays at -90.
    int v = static_cast<int>(a) - delta;
    ClampInt(&v, -90, 90);
    ModelEdit edit(app);
    a = static_cast<float>(v);
    ComputeRotorAxes(m);
    edit.CommitMerged(stepId);
    return true;
}

} // namespace

bool SetRotorSideTilt(EditorProject& app, int slot, const std::string& degrees) {
    return SetAngle(app, slot, degrees, true);
}

bool SetRotorCamber(EditorProject& app, int slot, const std::string& degrees) {
    return SetAngle(app, slot, degrees, false);
}

bool SpinRotorSideTilt(EditorProject& app, int slot, int delta) {
    return SpinAngle(app, slot, delta, true, 61361);
}

bool SpinRotorCamber(EditorProject& app, int slot, int delta) {
    return SpinAngle(app, slot, delta, false, 61360);
}

bool SpinRotorDiameter(EditorProject& app, int slot, int delta) {
    ModelRecord& m = app.Model();
    if (!IsRotorUsed(m, slot)) return false;
    // Each delta unit changes the radius by 0.0005 m, which is 1 mm of diameter. The clamp
    // 0.005..0.5 m matches the 10..1000 mm of text entry.
    float r = m.rotors[slot].radius - 0.0005f * static_cast<float>(delta);
    Clamp(&r, 0.005f, 0.5f);
    ModelEdit edit(app);
    StoreRadius(m, slot, r);
    edit.CommitMerged(61362);
    return true;
}

bool SetRotorColour(EditorProject& app, int slot, int colour) {
    ModelRecord& m = app.Model();
    // The colour must lie below both the model's colour count and MODEL_MAX_COLOURS.
    if (!IsRotorUsed(m, slot) || colour < 0 || colour >= m.colourCount || colour >= MODEL_MAX_COLOURS)
        return false;
    ModelEdit edit(app);
    m.rotors[slot].colour = static_cast<std::uint8_t>(colour);
    edit.Commit(61366);
    return true;
}

// With no selection, all MODEL_ROTORS slots are written, used or not. The slider position becomes
// the test speed directly, and no step is recorded.
void ApplySpinSpeed(ModelRecord& m, int selected, int sliderPosition) {
    for (int s = 0; s < MODEL_ROTORS; ++s)
        if (selected < 0 || s == selected) m.rotors[s].testSpeed = static_cast<float>(sliderPosition);
}
