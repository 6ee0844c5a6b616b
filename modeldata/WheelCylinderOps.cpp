/*
 * Edits the wheel groups and the cylinder or tube groups of a model record on behalf of the editor
 * project. Each public edit checks the group's kind, opens a ModelEdit, changes the group or its
 * pool data, and ends with Commit, CommitMerged or Keep on that edit. A wheel owns a ten-int pool
 * block whose fourth entry is its centre point, and each size is kept together with a copy divided
 * by the owning object's mean scale. A cylinder holds its two end points in the group. With enough
 * points WritePoints turns it into a tube whose point list lives in the pool, stored last first.
 * The row helpers count groups of a kind to give list positions.
 */
#include "modeldata/WheelCylinderOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "modeldata/ModText.h"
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

bool IsWheel(const ModelRecord& m, int g) {
    return g >= 0 && g < m.groupCount && m.groups[g].GroupType == GROUP_WHEEL;
}

bool IsCylinderKind(int t) {
    return t == GROUP_CYLINDER || t == GROUP_TUBE;
}

bool IsCylinder(const ModelRecord& m, int g) {
    return g >= 0 && g < m.groupCount && IsCylinderKind(m.groups[g].GroupType);
}

// Counts the groups of the kind before group, giving its zero-based position among them. Example:
// wheels at groups 1 and 4 are rows 0 and 1.
int RowOf(const ModelRecord& m, int group, bool (*kind)(int)) {
    int row = 0;
    for (int i = 0; i < group; ++i)
        row += kind(m.groups[i].GroupType) ? 1 : 0;
    return row;
}

bool WheelKind(int t) {
    return t == GROUP_WHEEL;
}

int Rows(const ModelRecord& m, bool (*kind)(int)) {
    int n = 0;
    for (int i = 0; i < m.groupCount; ++i)
        n += kind(m.groups[i].GroupType) ? 1 : 0;
    return n;
}

int ReadInt(const std::string& text) {
    std::string t = text;
    for (char& c : t)
        if (c == '.') c = ' ';
    return platform::AtoiC(t.c_str());
}

// Returns the owning object through object, which StoreWheel treats as absent when negative, and
// that object's mean scale.
float MeanScaleOf(const ModelRecord& m, int group, int* object) {
    *object = FindObjectOfGroup(m, group);
    return GetMeanScale(m, *object);
}

// Stores a wheel size and, for a wheel of an object, its unscaled value.
void StoreWheel(ModelRecord& m, int group, float WheelData::*field, float WheelData::*asRead, float value) {
    WheelData& w = m.groups[group].g.w;
    w.*field = value;
    int object;
    const float mean = MeanScaleOf(m, group, &object);
    // Without an owning object or with a scale near zero, the unscaled copy keeps its earlier
    // value. Example: 0.03 with mean 1.5 stores 0.02.
    if (object >= 0 && mean > 1e-6f) w.*asRead = value / mean;
}

} // namespace

int WheelRowOfGroup(const ModelRecord& m, int group) {
    return IsWheel(m, group) ? RowOf(m, group, WheelKind) : -1;
}

int WheelCentreOf(const ModelRecord& m, int group) {
    // The centre is the fourth int of the wheel's pool block.
    return IsWheel(m, group) ? m.pool.data[m.groups[group].g.w.block.Index() + 3] : -1;
}

// Needs a valid point, room for another point and group, and a pool with at least 11 free ints.
bool CanInsertWheel(const ModelRecord& m, int point) {
    return point >= 0 && point < m.pointCount && m.pointCount < MAX_MODEL_P && m.groupCount < MAX_MODEL_G &&
           m.pool.count <= MODEL_POOL_SIZE - 11;
}

// Returns -1 before anything changes when there is no room or the point is bad. The block's fourth
// entry is the point. The new group is zeroed and then given default sizes. The width's sign
// follows the side: x below -0.02 gives -0.015, any other x gives 0.015.
int AddWheelGroup(ModelRecord& m, int point) {
    if (m.groupCount >= MAX_MODEL_G || m.pool.count + 10 > MODEL_POOL_SIZE || point < 0 ||
        point >= m.pointCount)
        return -1;
    const int at = m.pool.count;
    const int block[10] = {-1, -1, -1, point, -1, -1, -1, 0, 0, 0};
    std::memcpy(&m.pool.data[at], block, sizeof block);
    m.pool.count += 10;
    const int gi = m.groupCount++;
    ModelGroup& g = m.groups[gi];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_WHEEL;
    g.g.w.block = PoolRef::At(at);
    g.g.w.rimColour = 1;
    g.g.w.radius = g.g.w.radiusAsRead = 0.024f;
    g.g.w.rimRadius = g.g.w.rimRadiusAsRead = 0.009f;
    g.g.w.width = g.g.w.widthAsRead = m.points[point].x < -0.02f ? -0.015f : 0.015f;
    return gi;
}

int InsertWheel(EditorProject& app, int point) {
    ModelRecord& m = app.Model();
    // Without a selected point there is no point to carry the gear code: refused.
    if (!CanInsertWheel(m, point)) {
        Services().Message(61373, ModelText(61373, "Es können keine weiteren Objekte eingefügt werden."),
                           MB_OK | MB_ICONSTOP);
        return -1;
    }
    ModelEdit edit(app);
    m.points[point].SpecialFunction =
        std::fabs(m.points[point].x) >= 0.02f ? SF_MAIN_GEAR_LOWEST : SF_NOSE_GEAR_LOWEST;
    const int g = AddWheelGroup(m, point);
    if (g < 0) return -1;
    edit.Commit(61372);
    return g;
}

// The row is read before deletion. The same row is returned afterwards, or the last row if the
// deleted wheel was last, or -1 when no wheels remain. Example: deleting row 2 of three returns 1.
int DeleteWheel(EditorProject& app, int group) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return -1;
    const int row = WheelRowOfGroup(m, group);
    ModelEdit edit(app);
    DeleteModelGroup(m, group);
    Services().UpdateAllPages();
    edit.Commit(61379);
    const int rows = Rows(m, WheelKind);
    return rows == 0 ? -1 : std::min(row, rows - 1);
}

// Refused without points, since then no valid range exists. The number read is clamped to
// 0..pointCount-1 and written to the centre entry.
bool SetWheelCentre(EditorProject& app, int group, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group) || m.pointCount <= 0) return false;
    int p = ReadInt(text);
    ClampInt(&p, 0, m.pointCount - 1);
    ModelEdit edit(app);
    m.pool.data[m.groups[group].g.w.block.Index() + 3] = p;
    edit.Keep();
    return true;
}

namespace {

bool ApplyWheelRadius(ModelRecord& m, int group, float radius) {
    WheelData& w = m.groups[group].g.w;
    // old must be read before StoreWheel overwrites radius. Example: radius 0.02 changed to 0.03
    // turns a rim radius of 0.008 into 0.012.
    const float old = w.radius;
    StoreWheel(m, group, &WheelData::radius, &WheelData::radiusAsRead, radius);
    // The rim and the width keep their ratio to the radius; a wheel read with radius 0 has none.
    if (old > 1e-6f) {
        StoreWheel(m, group, &WheelData::rimRadius, &WheelData::rimRadiusAsRead, w.rimRadius * radius / old);
        StoreWheel(m, group, &WheelData::width, &WheelData::widthAsRead, w.width * radius / old);
    }
    return true;
}

} // namespace

// The clamped millimetres are multiplied by 0.0005 to give the radius, so 48 gives 0.024, the
// default of a new wheel.
bool SetWheelDiameter(EditorProject& app, int group, const std::string& millimetres) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    int mm = ReadInt(millimetres);
    ClampInt(&mm, 10, 200);
    ModelEdit edit(app);
    ApplyWheelRadius(m, group, static_cast<float>(mm) * 0.0005f);
    edit.Keep();
    return true;
}

// The rim is at least 1 and at most radius × 1900, truncated. Example: radius 0.024 allows 45,
// giving rim radius 0.0225.
bool SetWheelRimDiameter(EditorProject& app, int group, const std::string& millimetres) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    int mm = std::max(1, ReadInt(millimetres));
    mm = std::min(mm, static_cast<int>(m.groups[group].g.w.radius * 1900.0f));
    if (mm < 1) return false; // a wheel without radius has no room for a rim
    ModelEdit edit(app);
    StoreWheel(m, group, &WheelData::rimRadius, &WheelData::rimRadiusAsRead,
               static_cast<float>(mm) * 0.0005f);
    edit.Keep();
    return true;
}

// The width is taken in millimetres from -500 to 500 and multiplied by 0.001. A zero becomes 1, so
// the stored width is never 0 and its sign is kept.
bool SetWheelWidth(EditorProject& app, int group, const std::string& millimetres) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    int mm = ReadInt(millimetres);
    ClampInt(&mm, -500, 500);
    if (mm == 0) mm = 1;
    ModelEdit edit(app);
    StoreWheel(m, group, &WheelData::width, &WheelData::widthAsRead, static_cast<float>(mm) * 0.001f);
    edit.Keep();
    return true;
}

bool SpinWheelDiameter(EditorProject& app, int group, int delta) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    // A positive delta shrinks the radius by 0.0005 per unit. Rim and width follow through
    // ApplyWheelRadius.
    float r = m.groups[group].g.w.radius - 0.0005f * static_cast<float>(delta);
    Clamp(&r, 0.005f, 0.1f);
    ModelEdit edit(app);
    ApplyWheelRadius(m, group, r);
    edit.CommitMerged(61376);
    return true;
}

bool SpinWheelRimDiameter(EditorProject& app, int group, int delta) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    const WheelData& w = m.groups[group].g.w;
    float r = w.rimRadius - 0.0005f * static_cast<float>(delta);
    // The upper bound is 0.95 of the radius, but never below the 0.0005 floor.
    Clamp(&r, 0.0005f, std::max(0.0005f, 0.95f * w.radius));
    ModelEdit edit(app);
    StoreWheel(m, group, &WheelData::rimRadius, &WheelData::rimRadiusAsRead, r);
    edit.CommitMerged(61375);
    return true;
}

bool SpinWheelWidth(EditorProject& app, int group, int delta) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group)) return false;
    float w = m.groups[group].g.w.width;
    // A positive delta narrows the width by 0.001 per unit. A step toward zero from exactly ±0.001
    // jumps to the other sign instead of reaching 0. Example: 0.001 with delta 1 becomes -0.001.
    if (std::fabs(w - 0.001f) < 0.0001f && delta > 0)
        w = -0.001f;
    else if (std::fabs(w + 0.001f) < 0.0001f && delta < 0)
        w = 0.001f;
    else
        w -= static_cast<float>(delta) * 0.001f;
    Clamp(&w, -0.5f, 0.5f);
    ModelEdit edit(app);
    StoreWheel(m, group, &WheelData::width, &WheelData::widthAsRead, w);
    edit.CommitMerged(61377);
    return true;
}

// The colour must lie within the model's colour table. The wheel's texture source is recoloured
// too, but only when both callbacks are set and that source has a colour.
bool SetWheelRimColour(EditorProject& app, int group, int colour, const ViewByCode& views) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group) || colour < 0 || colour >= m.colourCount || colour >= MODEL_MAX_COLOURS)
        return false;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    g.g.w.rimColour = static_cast<std::uint8_t>(colour);
    if (views.colourOf && views.setColourOf && views.colourOf(g.g.w.texture) >= 0)
        views.setColourOf(g.g.w.texture, colour);
    edit.Commit(61378);
    return true;
}

// TextureSourceFits must accept the source. When the source has a colour inside the table, the
// group and rim colours follow it. A source without a colour sets the group colour to 0 and keeps
// the rim colour.
bool SetWheelTexture(EditorProject& app, int group, int source, const ViewByCode& views) {
    ModelRecord& m = app.Model();
    if (!IsWheel(m, group) || source < 0) return false; // "Objekttextur" changes nothing
    if (!TextureSourceFits(m, source)) return false;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    g.g.w.texture = source;
    const int colour = views.colourOf ? views.colourOf(source) : -1;
    if (colour >= 0) {
        // A view's colour index out of the table (a damaged project) is not taken over.
        if (colour < m.colourCount) g.colour = g.g.w.rimColour = static_cast<std::uint8_t>(colour);
    } else {
        g.colour = 0;
    }
    edit.Commit(61380);
    return true;
}

int CylinderRowOfGroup(const ModelRecord& m, int group) {
    return IsCylinder(m, group) ? RowOf(m, group, IsCylinderKind) : -1;
}

// Needs at least two points to join, a free group, and a pool with at least 11 free ints.
bool CanAddCylinder(const ModelRecord& m) {
    return m.pointCount >= 2 && m.groupCount < MAX_MODEL_G && m.pool.count <= MODEL_POOL_SIZE - 11;
}

// Example: radius 0.005 gives 0.0045 × 600 + 3 = 5.7, so 5 segments. The count is capped at 10.
int CylinderSegments(float radius) {
    const int n = static_cast<int>((radius - 0.0005f) * 600.0f + 3.0f);
    return std::min(n, 10);
}

// The memset leaves both end points 0 until AddCylinderPoint sets them. The page's shell, lid and
// radius settings seed the group, and the definition starts at zero clicks.
int StartNewCylinder(EditorProject& app, const CylinderPageState& page, CylinderDefinition& def) {
    ModelRecord& m = app.Model();
    if (m.groupCount >= MAX_MODEL_G) {
        Services().Message(61392, ModelText(61392, "Es können keine weiteren Zylinder eingefügt werden."),
                           MB_OK | MB_ICONSTOP);
        return -1;
    }
    ModelEdit edit(app);
    const int gi = m.groupCount++;
    ModelGroup& g = m.groups[gi];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_CYLINDER;
    g.colour = static_cast<std::uint8_t>(page.shell);
    g.g.c.radius = g.g.c.radiusAsRead = page.radius;
    g.g.c.lid1 = static_cast<std::uint8_t>(page.lid1);
    g.g.c.lid2 = static_cast<std::uint8_t>(page.lid2);
    g.g.c.segments = static_cast<std::uint8_t>(CylinderSegments(page.radius));
    def.group = gi;
    def.clicks = 0;
    edit.Commit(61391);
    return gi;
}

namespace {

// Turns a cylinder into a tube through `points`, or rewrites a tube's list, or turns a tube into a
// cylinder; the list is moved to the pool's end first. False (nothing changed) without room.
bool WritePoints(ModelRecord& m, int group, const std::vector<int>& points) {
    ModelGroup& g = m.groups[group];
    const int n = static_cast<int>(points.size());
    const int old = g.GroupType == GROUP_TUBE ? g.g.y.count : 0;
    const int need = n >= MIN_POLYECKEN ? n : 0;
    // Room is checked as if the old list were already gone, so a tube rewriting its own list needs
    // only the difference.
    if (m.pool.count - old + need > MODEL_POOL_SIZE) return false;
    if (old > 0) {
        RemoveGroupFromPool(m, g); // the list may lie anywhere: it goes to the end before it changes
        m.pool.count -= old;
    }
    // Fewer than MIN_POLYECKEN points make a plain cylinder from the first two. Radius, lids and
    // segments are saved before the memset of g.g and restored after.
    if (n < MIN_POLYECKEN) {
        const float radius = g.g.y.radius, asRead = g.g.y.radiusAsRead;
        const std::uint8_t lid1 = g.g.y.lid1, lid2 = g.g.y.lid2, segments = g.g.y.segments;
        std::memset(static_cast<void*>(&g.g), 0, sizeof g.g);
        g.GroupType = GROUP_CYLINDER;
        g.g.c.radius = radius;
        g.g.c.radiusAsRead = asRead;
        g.g.c.lid1 = lid1;
        g.g.c.lid2 = lid2;
        g.g.c.segments = segments;
        g.g.c.end1 = points[0];
        g.g.c.end2 = points[1];
        return true;
    }
    const float radius = g.g.c.radius, asRead = g.g.c.radiusAsRead;
    const std::uint8_t lid1 = g.g.c.lid1, lid2 = g.g.c.lid2, segments = g.g.c.segments;
    std::memset(static_cast<void*>(&g.g), 0, sizeof g.g);
    g.GroupType = GROUP_TUBE;
    g.g.y.radius = radius;
    g.g.y.radiusAsRead = asRead;
    g.g.y.lid1 = lid1;
    g.g.y.lid2 = lid2;
    g.g.y.segments = segments;
    // The new list starts at the pool end and is written last first. CylinderPoints reads it back
    // in click order.
    g.g.y.points = PoolRef::At(m.pool.count);
    for (int k = 0; k < n; ++k)
        m.pool.data[m.pool.count + k] = points[n - 1 - k]; // stored last first
    m.pool.count += n;
    g.g.y.count = static_cast<std::uint8_t>(n);
    return true;
}

// Returns points in click order: the two ends of a cylinder, or the tube's pool list read
// backwards.
std::vector<int> CylinderPoints(const ModelRecord& m, int group) {
    const ModelGroup& g = m.groups[group];
    if (g.GroupType == GROUP_CYLINDER) return {g.g.c.end1, g.g.c.end2};
    std::vector<int> out(g.g.y.count);
    for (int k = 0; k < g.g.y.count; ++k)
        out[k] = m.pool.data[g.g.y.points.Index() + g.g.y.count - 1 - k];
    return out;
}

} // namespace

// The first click sets both ends to the point, the second sets end 2, and later clicks append and
// make a tube. Returns true once the definition is finished. Example: clicks 5, 8, 5 give the list
// 5, 8, 5, a ring, which finishes.
bool AddCylinderPoint(EditorProject& app, CylinderDefinition& def, int point) {
    ModelRecord& m = app.Model();
    if (!def.Active() || !IsCylinder(m, def.group) || point < 0 || point >= m.pointCount) return false;
    ModelGroup& g = m.groups[def.group];
    std::vector<int> points = CylinderPoints(m, def.group);
    // The last point clicked again ends the definition as it stands.
    bool finish =
        g.GroupType == GROUP_CYLINDER ? def.clicks >= 2 && point == g.g.c.end2 : point == points.back();
    ModelEdit edit(app);
    if (!finish) {
        if (g.GroupType == GROUP_CYLINDER && def.clicks == 0)
            points = {point, point};
        else if (g.GroupType == GROUP_CYLINDER && def.clicks == 1)
            points[1] = point;
        else
            points.push_back(point);
        // From the third click on it is a tube: the first point again closes it into a ring, also
        // on the click that made the tube.
        finish = points.size() > 2 &&
                 (point == points.front() || static_cast<int>(points.size()) >= MAX_POLYECKEN);
        // Without pool room the click is refused and not counted, and nothing has changed.
        if (!WritePoints(m, def.group, points)) return false;
        ++def.clicks;
    }
    if (finish) {
        // A finished cylinder or tube has no lids (the same place for both kinds).
        ModelGroup& t = m.groups[def.group];
        t.g.c.lid1 = t.g.c.lid2 = COLOUR_NONE;
    }
    edit.Keep();
    return finish;
}

// Does nothing unless a definition is active. Otherwise it resets the definition and records step
// 61393.
void EndNewCylinder(EditorProject& app, CylinderDefinition& def) {
    if (!def.Active()) return;
    def = CylinderDefinition{};
    RecordStep(app, 61393);
}

// Dots count as separators and trailing non-digits are dropped. Reading stops at the first
// unreadable or out-of-range number, or at MAX_POLYECKEN numbers.
bool SetCylinderPoints(EditorProject& app, int group, const std::string& text) {
    ModelRecord& m = app.Model();
    if (!IsCylinder(m, group)) return false;
    std::string t = text;
    for (char& c : t)
        if (c == '.') c = ' ';
    while (!t.empty() && !(t.back() >= '0' && t.back() <= '9'))
        t.pop_back();
    std::vector<int> points;
    const char* cursor = t.c_str();
    while (*cursor == ' ')
        ++cursor;
    bool error = false;
    while (*cursor && points.size() < static_cast<std::size_t>(MAX_POLYECKEN)) {
        const int v = ParseInt(cursor, " ", error);
        if (error || v < 0 || v >= m.pointCount) break;
        points.push_back(v);
        while (*cursor == ' ')
            ++cursor;
    }
    // No valid number gives 0,0, and a single number is doubled, so WritePoints always gets two
    // ends.
    if (points.empty()) points = {0, 0};
    if (points.size() == 1) points.push_back(points[0]);
    ModelEdit edit(app);
    if (!WritePoints(m, group, points)) return false;
    edit.Keep();
    return true;
}

// Millimetres clamped to 1..250, times 0.0005, give the radius. The page keeps it, so
// StartNewCylinder seeds the next cylinder with it. Segments are recomputed from the new radius.
bool SetCylinderDiameter(EditorProject& app, int group, const std::string& millimetres,
                         CylinderPageState& page) {
    ModelRecord& m = app.Model();
    if (!IsCylinder(m, group)) return false;
    int mm = ReadInt(millimetres);
    ClampInt(&mm, 1, 250);
    const float r = static_cast<float>(mm) * 0.0005f;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    g.g.c.radius = g.g.c.radiusAsRead = r; // the same place for a tube
    int object;
    const float mean = MeanScaleOf(m, group, &object);
    if (object >= 0 && mean > 1e-6f) g.g.c.radiusAsRead = r / mean;
    g.g.c.segments = static_cast<std::uint8_t>(CylinderSegments(r));
    page.radius = r;
    edit.Keep();
    return true;
}

// The spun radius is rounded to whole millimetres and passed through SetCylinderDiameter, so the
// same clamping and scaling apply. Example: 0.0125 minus one step gives 0.012, so 24.
bool SpinCylinderDiameter(EditorProject& app, int group, int delta, CylinderPageState& page) {
    ModelRecord& m = app.Model();
    if (!IsCylinder(m, group)) return false;
    float r = m.groups[group].g.c.radius - 0.0005f * static_cast<float>(delta);
    Clamp(&r, 0.0005f, 0.125f);
    const int mm = static_cast<int>(std::floor(r * 2000.0f + 0.5f));
    if (!SetCylinderDiameter(app, group, std::to_string(mm), page)) return false;
    RecordMergedStep(app, 61390);
    return true;
}

// which selects the shell (0), lid 1 or lid 2. For lids, item 0 means none and item k means colour
// k-1; the shell list has no none entry. Example: item 3 on a lid gives colour 2. The step's text
// id is 61386 plus which.
bool SetCylinderColour(EditorProject& app, int group, int which, int item, CylinderPageState& page) {
    ModelRecord& m = app.Model();
    if (!IsCylinder(m, group) || which < 0 || which > 2) return false;
    const int colour = which == 0 ? item : item - 1;
    if (colour >= m.colourCount || colour >= MODEL_MAX_COLOURS || colour < (which == 0 ? 0 : -1))
        return false;
    ModelEdit edit(app);
    ModelGroup& g = m.groups[group];
    const std::uint8_t v = colour < 0 ? COLOUR_NONE : static_cast<std::uint8_t>(colour);
    if (which == 0) {
        g.colour = v;
        page.shell = colour;
    } else if (which == 1) {
        g.g.c.lid1 = v; // the same place for a tube
        page.lid1 = colour < 0 ? COLOUR_NONE : colour;
    } else {
        g.g.c.lid2 = v;
        page.lid2 = colour < 0 ? COLOUR_NONE : colour;
    }
    edit.Commit(61386 + which);
    return true;
}

// As with DeleteWheel, the result is the same row, clamped to the last row remaining, or -1 when
// no cylinders or tubes are left.
int DeleteCylinder(EditorProject& app, int group) {
    ModelRecord& m = app.Model();
    if (!IsCylinder(m, group)) return -1;
    const int row = CylinderRowOfGroup(m, group);
    ModelEdit edit(app);
    DeleteModelGroup(m, group);
    Services().UpdateAllPages();
    edit.Commit(61394);
    const int rows = Rows(m, IsCylinderKind);
    return rows == 0 ? -1 : std::min(row, rows - 1);
}
