/*
 * Keeps the control-surface records in line with the points' special-function codes, and computes
 * each surface's geometry and test deflection. UpdateRudderRecords gives each kind with three or
 * more points a record and a trailing point. Hinge points come from typed text or from a two-click
 * definition (Begin, AddAxisPoint, End). CheckRudder validates and orders them and rewires the
 * references. ComputeRudderAxis then derives the hinge, normal and third axis that
 * RudderDeflection and RudderFrameOrientation use.
 */
#include "modeldata/RudderOps.h"

#include <cmath>

#include "modeldata/ModText.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Numbers.h"

namespace {

bool ValidPoint(const ModelRecord& m, int p) {
    return p >= 0 && p < m.pointCount;
}

bool ValidRecord(int r) {
    return r >= 0 && r < MODEL_RUDDERS;
}

// Clearing trailing to -1 frees the record: UpdateRudderRecords takes free records by that value.
void Clear(ModelRudder& r) {
    r.hinge1 = r.hinge2 = r.trailing = -1;
    r.defined = 0;
}

Vector3 Pos(const ModelPoint& p) {
    return {p.x, p.y, p.z};
}

} // namespace

std::vector<int> UpdateRudderRecords(ModelRecord& m) {
    // IsRudderCode allows only multiples of 256 from 256 to 3072, so code >> 8 is a kind from 1 to
    // 12 and index 0 stays unused.
    int count[13] = {}, lowest[13];
    for (int& l : lowest)
        l = -1;
    for (int p = 0; p < m.pointCount; ++p) {
        const int code = m.points[p].SpecialFunction;
        if (!IsRudderCode(code)) continue;
        const int kind = code >> 8;
        ++count[kind];
        // Among points with equal z, the lowest point index is kept.
        if (lowest[kind] < 0 || m.points[p].z < m.points[lowest[kind]].z) lowest[kind] = p;
    }
    // A record with an invalid trailing point only has its trailing point reset. A record whose
    // trailing point has lost its rudder code, or whose kind now has fewer than three points, is
    // cleared whole.
    for (ModelRudder& r : m.rudders) {
        if (!ValidPoint(m, r.trailing)) {
            if (r.trailing != -1) r.trailing = -1;
            continue;
        }
        const int code = m.points[r.trailing].SpecialFunction;
        if (!IsRudderCode(code) || count[code >> 8] < 3) Clear(r);
    }
    std::vector<int> rows;
    // Kinds are visited from 1 to 12. A kind first reuses the record whose trailing point carries
    // its code, and otherwise takes the first free record. If all records are taken, the kind gets
    // no row.
    for (int kind = 1; kind <= 12; ++kind) {
        if (count[kind] < 3) continue;
        const int code = kind << 8;
        int record = -1;
        for (int i = 0; i < MODEL_RUDDERS && record < 0; ++i) {
            const int t = m.rudders[i].trailing;
            if (t >= 0 && t < REF_GEAR && ValidPoint(m, t) && m.points[t].SpecialFunction == code) record = i;
        }
        for (int i = 0; i < MODEL_RUDDERS && record < 0; ++i)
            if (m.rudders[i].trailing == -1) record = i;
        if (record < 0) continue;
        // A reused record also moves its trailing point to the kind's current lowest point.
        m.rudders[record].trailing = lowest[kind];
        rows.push_back(record);
    }
    return rows;
}

bool CheckRudder(ModelRecord& m, int record) {
    if (!ValidRecord(record)) return false;
    ModelRudder& r = m.rudders[record];
    if (!ValidPoint(m, r.trailing)) {
        Clear(r);
        return false;
    }
    const int code = m.points[r.trailing].SpecialFunction;
    // Both hinge points must be the surface's own: a hinge of another kind would hand every point of
    // that kind the hinge as its reference below.
    auto own = [&](int p) { return ValidPoint(m, p) && m.points[p].SpecialFunction == code; };
    // This check also rejects a hinge used twice, or a hinge that is the trailing point itself;
    // the hinges are then cleared.
    if (!own(r.hinge1) || !own(r.hinge2) || r.hinge1 == r.hinge2 || r.hinge1 == r.trailing ||
        r.hinge2 == r.trailing) {
        r.defined = 0;
        r.hinge1 = r.hinge2 = -1;
        return false;
    }
    const ModelPoint& a = m.points[r.hinge1];
    const ModelPoint& b = m.points[r.hinge2];
    // The squared distance from the z axis decides the order, and hinge 1 becomes the farther
    // point. For a at x 1 and b at x 2 on y 0, d1 is 1 and d2 is 4, so the two are swapped. Within
    // 1e-8 of each other, the point with the larger x goes first.
    const float d1 = a.x * a.x + a.y * a.y, d2 = b.x * b.x + b.y * b.y;
    const bool swap = std::fabs(d1 - d2) < 1e-8f ? b.x > a.x : d1 < d2;
    if (swap) std::swap(r.hinge1, r.hinge2);
    r.defined = 1;
    // All points of the surface's code take hinge 1 as reference, the hinges and the trailing
    // point included.
    for (int p = 0; p < m.pointCount; ++p)
        if (m.points[p].SpecialFunction == code) m.points[p].reference = r.hinge1;
    return true;
}

// Hinge is the unit vector from hinge 1 to hinge 2, and normal is hinge × (trailing − hinge 2),
// normalized. The third axis is hinge × normal. With any point invalid, the old axes stay; the
// defined flag is not looked at.
void ComputeRudderAxis(ModelRecord& m, int record) {
    if (!ValidRecord(record)) return;
    ModelRudder& r = m.rudders[record];
    if (!ValidPoint(m, r.hinge1) || !ValidPoint(m, r.hinge2) || !ValidPoint(m, r.trailing)) return;
    const Vector3 h1 = Pos(m.points[r.hinge1]), h2 = Pos(m.points[r.hinge2]), t = Pos(m.points[r.trailing]);
    Vector3 axis, toTrailing, n, normal;
    VecSub(&axis, &h2, &h1);
    VecNormalize(&r.hinge, &axis);
    VecSub(&toTrailing, &t, &h2);
    VecCross(&n, &r.hinge, &toTrailing);
    VecNormalize(&normal, &n);
    r.normal = normal;
    VecCross(&r.third, &r.hinge, &r.normal);
}

std::string HingeText(const ModelRecord& m, int record, bool defining) {
    if (!ValidRecord(record)) return {};
    const ModelRudder& r = m.rudders[record];
    // While an axis is being defined, an undefined hinge shows as empty text. Hinge 2 is shown
    // only when it is in range, so hinge 1 of 5 and hinge 2 of 9 give " .5 .9".
    if (r.hinge1 < 0 || r.hinge1 >= REF_GEAR)
        return defining ? std::string() : ModelText(61317, " undefiniert");
    std::string text = platform::FormatC(" .%d", r.hinge1);
    if (r.hinge2 >= 0 && r.hinge2 < REF_GEAR) text += platform::FormatC(" .%d", r.hinge2);
    return text;
}

bool SetHingePoints(EditorProject& app, int record, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!ValidRecord(record) || !ValidPoint(m, m.rudders[record].trailing)) return false;
    std::string t = text;
    for (char& c : t)
        if (c == '.') c = ' ';
    // Trailing characters that are not digits are cut off, so no text after the last number
    // reaches ParseInt.
    while (!t.empty() && !(t.back() >= '0' && t.back() <= '9'))
        t.pop_back();
    int read[2] = {-1, -1};
    const char* cursor = t.c_str();
    bool error = false;
    for (int k = 0; k < 2; ++k) {
        while (*cursor == ' ')
            ++cursor;
        if (!*cursor) break;
        const int v = ParseInt(cursor, " ", error);
        // Reading stops at the first value that fails to parse or is not a point number; earlier
        // values are kept.
        if (error || !ValidPoint(m, v)) break;
        read[k] = v;
    }
    ModelEdit edit(app);
    m.rudders[record].hinge1 = read[0];
    // Hinge 2 is kept only when hinge 1 was read. The record is not checked here, so its defined
    // flag is left as it was.
    m.rudders[record].hinge2 = read[0] < 0 ? -1 : read[1];
    edit.Keep();
    return true;
}

bool BeginAxisDefinition(EditorProject& app, int record, RudderAxisDefinition& def) {
    ModelRecord& m = app.Model();
    if (!ValidRecord(record) || !ValidPoint(m, m.rudders[record].trailing)) return false;
    ModelEdit edit(app);
    ModelRudder& r = m.rudders[record];
    def.record = record;
    def.clicks = 0;
    // The trailing point's code is kept, so only points of the same surface are accepted as
    // clicks.
    def.code = m.points[r.trailing].SpecialFunction;
    r.hinge1 = r.hinge2 = -1;
    r.defined = 0;
    edit.Keep();
    return true;
}

bool AddAxisPoint(EditorProject& app, RudderAxisDefinition& def, int point) {
    ModelRecord& m = app.Model();
    if (!def.Active() || !ValidPoint(m, point) || m.points[point].SpecialFunction != def.code) return false;
    ModelEdit edit(app);
    ModelRudder& r = m.rudders[def.record];
    // The first click sets hinge 1, stays inside the live edit and reports that the definition has
    // not ended.
    if (def.clicks == 0) {
        r.hinge1 = point;
        ++def.clicks;
        edit.Keep();
        return false;
    }
    r.hinge2 = point;
    // The second click always ends the definition, even when the check fails; for example,
    // clicking the same point twice clears both hinges.
    CheckRudder(m, def.record);
    if (r.defined) ComputeRudderAxis(m, def.record);
    def = RudderAxisDefinition{};
    edit.Commit(61332);
    return true;
}

void EndAxisDefinition(EditorProject& app, RudderAxisDefinition& def) {
    // Without an active definition, nothing is changed and no step is recorded.
    if (!def.Active()) return;
    ModelRecord& m = app.Model();
    ModelEdit edit(app);
    m.rudders[def.record].hinge1 = m.rudders[def.record].hinge2 = -1;
    def = RudderAxisDefinition{};
    edit.Commit(61332);
}

bool RudderDeflection(const ModelRecord& m, int record, float yaw, float pitch, float roll, float flap,
                      float k, float* angle) {
    if (!ValidRecord(record)) return false;
    const ModelRudder& r = m.rudders[record];
    if (!r.defined || !ValidPoint(m, r.hinge1)) return false;
    const float Y = yaw * 0.01745329f, P = pitch * 0.01745329f, R = roll * 0.01745329f,
                F = flap * 0.01745329f;
    const float z = m.points[r.hinge1].z;
    // The differential k scales only positive roll for the left side and only negative roll for
    // the right. With R 0.2 rad and k 0.5, rollLeft is 0.1 and rollRight is 0.2.
    const float rollLeft = R > 0 ? R * k : R, rollRight = R < 0 ? R * k : R;
    // The kind is read from hinge 1's code. For kinds 3 and 4, the sign of the pitch term depends
    // on hinge 1's z.
    switch (m.points[r.hinge1].SpecialFunction >> 8) {
    case 1:
    case 2:
        *angle = -Y;
        return true;
    case 3:
        *angle = z < 0 ? -P : P;
        return true;
    case 4:
        *angle = z > 0 ? -P : P;
        return true;
    case 5:
        *angle = rollLeft;
        return true;
    case 6:
        *angle = rollRight;
        return true;
    // Kinds 7 and 8 move only for positive flap values; negative flap leaves them at 0.
    case 7:
        *angle = F < 0 ? 0 : F;
        return true;
    case 8:
        *angle = F < 0 ? 0 : -F;
        return true;
    case 9:
        *angle = -Y - P;
        return true;
    case 10:
        *angle = P - Y;
        return true;
    case 11:
        *angle = rollLeft + F;
        return true;
    case 12:
        *angle = rollRight - F;
        return true;
    default:
        return false;
    }
}

// For an invalid record, both outputs are left untouched. An angle of 0 gives up equal to the
// normal, and π/2 gives the third axis.
void RudderFrameOrientation(const ModelRecord& m, int record, float angle, Vector3* direction, Vector3* up) {
    if (!ValidRecord(record)) return;
    const ModelRudder& r = m.rudders[record];
    *direction = r.hinge;
    const float c = std::cos(angle), s = std::sin(angle);
    *up = {c * r.normal.x + s * r.third.x, c * r.normal.y + s * r.third.y, c * r.normal.z + s * r.third.z};
}

RudderTestAxis RudderTestAxisOf(int kind) {
    switch (kind) {
    case 1:
    case 2:
    case 9:
    case 10:
        return RudderTestAxis::Yaw;
    case 3:
    case 4:
        return RudderTestAxis::Pitch;
    case 5:
    case 6:
    case 11:
    case 12:
        return RudderTestAxis::Roll;
    case 7:
    case 8:
        return RudderTestAxis::Flap;
    default:
        return RudderTestAxis::None;
    }
}

void SetRudderTestValue(RudderTestValues& v, int kind, int sliderPosition) {
    // Slider position 49 gives 0 degrees and 100 gives 30.6; kinds without a group change nothing.
    const float degrees = static_cast<float>(sliderPosition - 49) * 0.6f;
    switch (RudderTestAxisOf(kind)) {
    case RudderTestAxis::Yaw:
        v.yaw = degrees;
        break;
    case RudderTestAxis::Pitch:
        v.pitch = degrees;
        break;
    case RudderTestAxis::Roll:
        v.roll = degrees;
        break;
    case RudderTestAxis::Flap:
        v.flap = degrees;
        break;
    case RudderTestAxis::None:
        break;
    }
}
