/*
 * Keeps the landing-gear legs of the model record and edits them: a leg slot counts as used while
 * its retractFunction is 0 or more, and Leg() guards every slot access. ReconcileGearLegs keeps
 * the legs matched to the points whose reference is REF_GEAR. Each edit opens a ModelEdit and ends
 * with Commit (one step), CommitMerged (spins) or Keep (live text edits). For the angle text, the
 * step is recorded afterwards by EndGearAngleEdit. Angles are stored in radians and shown in
 * degrees, and GearLegOrientation scales them by the gear position.
 */
#include "modeldata/GearOps.h"

#include <cmath>
#include <cstring>

#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Numbers.h"

namespace {

// Combo items map to codes by position, so item 9 is code 99; kTexts runs in parallel with kCodes.
constexpr int kCodes[kRetractItems] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 99};
constexpr int kTexts[kRetractItems] = {61224, 61241, 61242, 61243, 61244, 61245, 61246, 61247, 61248, 61249};
// kDeg converts degrees to radians, and dividing by it gives degrees back for the angle text;
// kQuarter is a quarter turn, used by the presets whatever side the pivot is on.
constexpr float kDeg = 0.01745329f;
constexpr float kQuarter = 1.5707964f;

// A slot is a leg only when its index is in range and its retractFunction is not negative; -1
// marks a free slot.
bool Leg(const ModelRecord& m, int slot) {
    return slot >= 0 && slot < MODEL_GEARS && m.gears[slot].retractFunction >= 0;
}

// The value written into every slot that is freed or left over, with no point and function -1.
ModelGear FreeLeg() {
    ModelGear g{};
    g.point = GEAR_POINT_NONE;
    g.retractFunction = -1;
    return g;
}

// The preset rotation for a pivot on side s (+1, -1, 0).
void Preset(int code, float s, ModelGear& g) {
    // q is a quarter turn signed by the pivot's side: s = 1 gives about 1.5708, s = -1 gives
    // -1.5708 and s = 0 gives 0. For a pivot at x = 0, the y and z parts of the presets vanish
    // while the kQuarter parts stay. Example: code 4 with s = -1 gives rotX = 1.5708 and rotY =
    // -1.5708.
    const float q = 90.0f * kDeg * s;
    g.rotX = g.rotY = g.rotZ = 0;
    switch (code) {
    case 1:
        g.rotZ = -q;
        break;
    case 2:
        g.rotZ = q;
        break;
    case 3:
        g.rotX = kQuarter;
        break;
    case 4:
        g.rotX = kQuarter;
        g.rotY = q;
        break;
    case 5:
        g.rotX = kQuarter;
        g.rotY = -q;
        break;
    case 6:
        g.rotX = -kQuarter;
        break;
    case 7:
        g.rotX = -kQuarter;
        g.rotY = -q;
        break;
    case 8:
        g.rotX = -kQuarter;
        g.rotY = q;
        break;
    default:
        break;
    }
    g.twist = 0;
}

} // namespace

// First pass: keeps used legs whose point is still a valid REF_GEAR point, in slot order. Second
// pass: appends a function-0 leg for each unheld gear point in point order until all MODEL_GEARS
// slots are taken; further gear points get no leg. When nothing was dropped or added, memcmp still
// catches packing. Example: slots [p3, free, p7] give kept [p3, p7], and kept[1] differs from the
// free gears[1], so the array is rewritten.
bool ReconcileGearLegs(ModelRecord& m) {
    ModelGear kept[MODEL_GEARS];
    int n = 0;
    bool changed = false;
    for (const ModelGear& g : m.gears) {
        if (g.retractFunction < 0) continue;
        if (g.point >= 0 && g.point < m.pointCount && m.points[g.point].reference == REF_GEAR)
            kept[n++] = g;
        else
            changed = true;
    }
    for (int p = 0; p < m.pointCount && n < MODEL_GEARS; ++p) {
        if (m.points[p].reference != REF_GEAR) continue;
        bool held = false;
        for (int i = 0; i < n; ++i)
            held |= kept[i].point == p;
        if (held) continue;
        kept[n] = FreeLeg();
        kept[n].point = p;
        kept[n].retractFunction = 0;
        ++n;
        changed = true;
    }
    for (int i = 0; i < n && !changed; ++i)
        changed = std::memcmp(&kept[i], &m.gears[i], sizeof(ModelGear)) != 0;
    if (!changed) return false;
    // Slots after the kept legs are reset to free legs, keeping used legs packed at the front.
    for (int i = 0; i < MODEL_GEARS; ++i)
        m.gears[i] = i < n ? kept[i] : FreeLeg();
    return true;
}

int UsedGearLegs(const ModelRecord& m) {
    int n = 0;
    for (const ModelGear& g : m.gears)
        n += g.retractFunction >= 0 ? 1 : 0;
    return n;
}

bool IsGearLegUsed(const ModelRecord& m, int slot) {
    return Leg(m, slot);
}

bool AnyRetractingLeg(const ModelRecord& m) {
    for (const ModelGear& g : m.gears)
        if (g.retractFunction >= 1) return true;
    return false;
}

int RetractFunctionOfItem(int item) {
    return item >= 0 && item < kRetractItems ? kCodes[item] : -1;
}

int ItemOfRetractFunction(int code) {
    for (int i = 0; i < kRetractItems; ++i)
        if (kCodes[i] == code) return i;
    return -1;
}

int RetractFunctionTextId(int code) {
    const int item = ItemOfRetractFunction(code);
    return item >= 0 ? kTexts[item] : 0;
}

// Refuses a free slot or a code that is not a combo item. The side comes from the sign of the
// pivot's x, and a pivot index out of range counts as side 0. Code 0 leaves the angles as they
// are.
bool SetRetractFunction(EditorProject& app, int slot, int code) {
    ModelRecord& m = app.Model();
    if (!Leg(m, slot) || ItemOfRetractFunction(code) < 0) return false;
    ModelEdit edit(app);
    ModelGear& g = m.gears[slot];
    if (code >= 1 && code <= 8) {
        float s = 0;
        if (g.point >= 0 && g.point < m.pointCount)
            s = m.points[g.point].x > 0 ? 1.0f : m.points[g.point].x < 0 ? -1.0f : 0.0f;
        Preset(code, s, g);
    } else if (code == 99) {
        g.rotX = g.rotY = g.rotZ = g.twist = 0;
    }
    g.retractFunction = code;
    edit.Commit(61250);
    return true;
}

// Any nonzero value becomes 0, and 0 becomes 1.
bool ToggleHandLaunch(EditorProject& app) {
    ModelEdit edit(app);
    app.Model().handLaunch = app.Model().handLaunch ? 0 : 1;
    edit.Commit(61251);
    return true;
}

// All four numbers are needed, or nothing changes. Each is clamped and then converted. Example:
// "200 -10 0 0" gives rotX 180° ≈ 3.1416 and rotY ≈ -0.1745. The retract function stays as it is
// until EndGearAngleEdit.
bool SetGearAngles(EditorProject& app, int slot, const std::string& degrees) {
    ModelRecord& m = app.Model();
    if (!Leg(m, slot)) return false;
    float v[4];
    if (platform::ScanC(degrees.c_str(), "%f %f %f %f ", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    ModelEdit edit(app);
    for (float& a : v) {
        if (!std::isfinite(a)) return false;
        Clamp(&a, -180.0f, 180.0f);
        a *= kDeg;
    }
    ModelGear& g = m.gears[slot];
    g.rotX = v[0];
    g.rotY = v[1];
    g.rotZ = v[2];
    g.twist = v[3];
    edit.Keep();
    return true;
}

// Runs only for a used leg whose text changed. The function becomes 99 directly, without a
// ModelEdit, and the step is recorded after the live edits.
void EndGearAngleEdit(EditorProject& app, int slot, bool textChanged) {
    ModelRecord& m = app.Model();
    if (!Leg(m, slot) || !textChanged) return;
    m.gears[slot].retractFunction = 99;
    RecordStep(app, 61252);
}

// The step is subtracted, so delta 3 on rotY = 0 gives about -0.0524. The clamp keeps the angle
// within ±π. Unlike the text edit, the retract function stays as it is.
bool SpinGearAngle(EditorProject& app, int slot, int angle, int delta) {
    ModelRecord& m = app.Model();
    if (!Leg(m, slot) || angle < 0 || angle > 3) return false;
    ModelEdit edit(app);
    ModelGear& g = m.gears[slot];
    float* a[4] = {&g.rotX, &g.rotY, &g.rotZ, &g.twist};
    *a[angle] -= static_cast<float>(delta) * 0.017453292522222223f;
    Clamp(a[angle], -3.1415927f, 3.1415927f);
    edit.CommitMerged(61252);
    return true;
}

// Refuses an empty or all-blank text, one that does not parse, or a non-finite value. Example: "0"
// becomes 0.01 and "25" becomes 10.
bool SetRetractDuration(EditorProject& app, const std::string& seconds) {
    ModelRecord& m = app.Model();
    if (!AnyRetractingLeg(m) || seconds.find_first_not_of(' ') == std::string::npos) return false;
    float v;
    if (platform::ScanC(seconds.c_str(), "%f", &v) != 1 || !std::isfinite(v)) return false;
    Clamp(&v, 0.01f, 10.0f);
    ModelEdit edit(app);
    m.retractDuration = v;
    edit.Keep();
    return true;
}

// A free slot gives an empty string; each angle prints as whole degrees.
std::string GearAngleText(const ModelRecord& m, int slot) {
    if (!Leg(m, slot)) return {};
    const ModelGear& g = m.gears[slot];
    return platform::FormatC(" %3.0f  %3.0f  %3.0f  %3.0f", g.rotX / kDeg, g.rotY / kDeg, g.rotZ / kDeg,
                             g.twist / kDeg);
}

std::string GearCaption(const ModelRecord& m, int slot) {
    if (!Leg(m, slot)) return {};
    return FormatModelText(61238, "Fahrwerkseinstellungen für Bezugspunkt .%d", m.gears[slot].point);
}

// Each angle is multiplied by p, so p = 0 gives forward (0, 0, 1) and up (0, 1, 0). Example: rotY
// = π/2 with p = 0.5 gives ay = π/4 and forward (0.707, 0, 0.707) before the z/x rotation and the
// twist about y. A leg with function 0 returns false and leaves the outputs untouched.
bool GearLegOrientation(const ModelRecord& m, int slot, float p, Vector3* forward, Vector3* up) {
    if (!Leg(m, slot) || m.gears[slot].retractFunction < 1) return false;
    const ModelGear& g = m.gears[slot];
    const float ax = p * g.rotX, ay = p * g.rotY, az = p * g.rotZ, t = p * g.twist;
    Vector3 f{std::sin(ay), 0, std::cos(ay)}, u{0, 1, 0};
    RotationZX r;
    PrepareRotationZX(ax, az, &r); // about z first, then about x
    RotateZX(&f, &r);
    RotateZX(&u, &r);
    RotateAboutY(&f, t);
    RotateAboutY(&u, t);
    *forward = f;
    *up = u;
    return true;
}

// Example: 0.7 heads to 0 and 0.3 heads to 1.
float GearTestTarget(float position) {
    return position >= 0.5f ? 0.0f : 1.0f;
}
