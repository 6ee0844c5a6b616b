/*
 * Places model files into a model as objects and keeps them consistent. Each object owns a
 * contiguous run of points, groups and colours and hangs on a reference point, with its scale and
 * rotation held apart from the local coordinates its points were read with. ApplyObjectTransform
 * derives world positions, scaled sizes and rotor axes from those local values, and
 * UpdateLocalCoords runs the inverse for a moved point. ImportObject saves the project first and
 * reloads it when reading fails. DeleteObject removes groups, rotors, colours and points from the
 * back so that lower indices stay valid.
 */
#include "modeldata/ObjectOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "modeldata/ModFile.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"

using namespace ModelBox;

namespace {

// Radians per degree: the turn one spin unit adds to or takes from a rotation.
constexpr float kDegree = 0.017453292522222223f;

// The range is half-open: first is inside, first + count is not, and a count of 0 holds nothing.
bool InRange(int v, int first, int count) {
    return v >= first && v < first + count;
}

// A model file opened as a model: a new model that holds only the point the file hangs on, its two colours
// the untouched defaults that nothing uses (no view keeps one either).
bool OpensAsNewModel(EditorProject& app) {
    const ModelRecord& m = app.Model();
    if (m.pointCount != 1 || m.groupCount != 0 || m.objectCount != 0 || m.colourCount != 2 ||
        app.m_Views.CountDefined() != 0)
        return false;
    // Colour 0 must be black (every channel 0) and colour 1 white (every channel 255), both fully
    // opaque, with material 50, not imported and not in use.
    for (int c = 0; c < 2; ++c) {
        const ModelColour& k = m.colours[c];
        const std::uint8_t v = c == 0 ? 0 : 255;
        if (k.r != v || k.g != v || k.b != v || k.alpha != 1.0f || k.material != 50.0f || k.imported != 0 ||
            ModelIsColourUsed(m, c))
            return false;
    }
    return true;
}

Vector3 Scaled(const Vector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

// The three axes act as matrix columns, so the result is local.x·a1 + local.y·a2 + local.z·a3; a
// local value of (1,0,0) gives a1 itself.
Vector3 Combine(const ObjectAxes& a, const Vector3& local) {
    return {a.a1.x * local.x + a.a2.x * local.y + a.a3.x * local.z,
            a.a1.y * local.x + a.a2.y * local.y + a.a3.y * local.z,
            a.a1.z * local.x + a.a2.z * local.y + a.a3.z * local.z};
}

bool Differs(float a, float b, float eps) {
    return std::fabs(a - b) > eps;
}

// Writes `value` when it differs from the field by more than the tolerance.
// Deletes the colours of the list that nothing uses any more (never colour 0, never "none"), the
// highest first, so that the lower indices of the list stay valid.
void DropUnusedColours(ModelRecord& m, std::vector<int> colours) {
    // Duplicates, such as a group whose lid repeats its colour, are removed after sorting.
    // Otherwise a second entry could delete the colour that moved down into the index just freed.
    std::sort(colours.begin(), colours.end(), std::greater<int>());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    for (int c : colours)
        if (c != COLOUR_NONE && c > 0 && c < m.colourCount && !ModelIsColourUsed(m, c))
            ModelDeleteColour(m, c);
}

// With a tolerance of 0.0001, a value of 2.00005 over a field holding 2.0 leaves the field alone
// and reports no change, so recomputing the same value is not counted as an edit.
bool SetIfDiffers(float& field, float value) {
    if (!Differs(field, value, 0.0001f)) return false;
    field = value;
    return true;
}

} // namespace

// The index is bounded by both the record's count and the fixed array size.
bool IsValidObject(const ModelRecord& m, int object) {
    return object >= 0 && object < m.objectCount && object < MODEL_MAX_OBJECTS;
}

// Starts from the unit axes and turns them about X, then Y, then Z by the object's rotation in
// radians; a1 is not given the X turn. An invalid object gets the unit axes.
ObjectAxes ComputeObjectAxes(const ModelRecord& m, int object) {
    ObjectAxes a{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (!IsValidObject(m, object)) return a;
    const Vector3& r = m.objects[object].rotation;
    RotateAboutX(&a.a2, r.x);
    RotateAboutX(&a.a3, r.x);
    for (Vector3* v : {&a.a1, &a.a2, &a.a3})
        RotateAboutY(v, r.y);
    for (Vector3* v : {&a.a1, &a.a2, &a.a3})
        RotateAboutZ(v, r.z);
    return a;
}

// Absolute values keep a mirrored axis from shrinking the mean: a scale of (1, -2, 0.5) gives
// (1+2+0.5)/3 ≈ 1.17.
float GetMeanScale(const ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return 1.0f;
    const Vector3& s = m.objects[object].scale;
    return (std::fabs(s.x) + std::fabs(s.y) + std::fabs(s.z)) / 3.0f;
}

// Returns the first object whose point range holds the point, or -1 when the point lies in no
// object.
int FindObjectOfPoint(const ModelRecord& m, int point) {
    for (int i = 0; i < m.objectCount && i < MODEL_MAX_OBJECTS; ++i)
        if (InRange(point, m.objects[i].firstPoint, m.objects[i].pointCount)) return i;
    return -1;
}

// A rotor belongs to an object when it is in use and its centre point lies in that object's point
// range.
bool RotorBelongsToObject(const ModelRecord& m, int rotor, int object) {
    if (rotor < 0 || rotor >= MODEL_ROTORS || !IsValidObject(m, object)) return false;
    const ModelRotor& r = m.rotors[rotor];
    return r.inUse && InRange(r.centre, m.objects[object].firstPoint, m.objects[object].pointCount);
}

int FindObjectOfRotor(const ModelRecord& m, int rotor) {
    for (int i = 0; i < m.objectCount && i < MODEL_MAX_OBJECTS; ++i)
        if (RotorBelongsToObject(m, rotor, i)) return i;
    return -1;
}

// Returns the first object whose reference point lies inside this object's point range, which
// means it hangs on one of this object's parts, or -1. The object itself counts when it hangs on
// one of its own points.
int FindObjectUsingPart(const ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return -1;
    const ModelObject& o = m.objects[object];
    for (int i = 0; i < m.objectCount && i < MODEL_MAX_OBJECTS; ++i)
        if (InRange(m.objects[i].reference, o.firstPoint, o.pointCount)) return i;
    return -1;
}

bool ObjectBoundingBox(const ModelRecord& m, int object, Vector3& lo, Vector3& hi) {
    lo = {100, 100, 100};
    hi = {-100, -100, -100};
    if (!IsValidObject(m, object)) return false;
    const ModelObject& o = m.objects[object];
    auto take = [&](float x0, float x1, float y0, float y1, float z0, float z1) {
        lo = {std::min(lo.x, x0), std::min(lo.y, y0), std::min(lo.z, z0)};
        hi = {std::max(hi.x, x1), std::max(hi.y, y1), std::max(hi.z, z1)};
    };
    for (int p = o.firstPoint; p < o.firstPoint + o.pointCount && p < m.pointCount; ++p) {
        const ModelPoint& pt = m.points[p];
        const float x = o.scale.x * pt.localX, y = o.scale.y * pt.localY, z = o.scale.z * pt.localZ;
        const ModelGroup* wheel = nullptr;
        for (int i = o.firstGroup; i < o.firstGroup + o.groupCount && i < m.groupCount && !wheel; ++i)
            if (m.groups[i].GroupType == GROUP_WHEEL && m.pool.data[m.groups[i].g.w.block.Index() + 3] == p)
                wheel = &m.groups[i];
        if (wheel) {
            const float w = wheel->g.w.width, r = wheel->g.w.radius;
            take(x + std::min(w, 0.0f), x + std::max(w, 0.0f), y - r, y + r, z - r, z + r);
        } else {
            take(x, x, y, y, z, z);
        }
    }
    return lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
}

// Derives every scale-dependent value from its value as read: radii, thickness and wheel sizes
// times the mean scale, point positions from the reference plus their turned and scaled local
// offsets, and rotor axes from their base axes. The result is true only when a size or rotor value
// moved; point positions are rewritten without affecting it.
bool ApplyObjectTransform(ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return false;
    const ModelObject& o = m.objects[object];
    const float mean = GetMeanScale(m, object);
    bool changed = false;
    for (int i = o.firstGroup; i < o.firstGroup + o.groupCount && i < m.groupCount; ++i) {
        ModelGroup& g = m.groups[i];
        switch (g.GroupType) {
        case GROUP_CYLINDER:
            changed |= SetIfDiffers(g.g.c.radius, mean * g.g.c.radiusAsRead);
            break;
        case GROUP_TUBE:
            changed |= SetIfDiffers(g.g.y.radius, mean * g.g.y.radiusAsRead);
            break;
        case GROUP_THICK_FACE:
            changed |= SetIfDiffers(g.g.b.thickness, mean * g.g.b.thicknessAsRead);
            break;
        case GROUP_WHEEL:
            changed |= SetIfDiffers(g.g.w.rimRadius, mean * g.g.w.rimRadiusAsRead);
            changed |= SetIfDiffers(g.g.w.radius, mean * g.g.w.radiusAsRead);
            changed |= SetIfDiffers(g.g.w.width, mean * g.g.w.widthAsRead);
            break;
        default:
            break;
        }
    }
    // Each turned axis is multiplied by the scale along it, so a local offset of (1,0,0) with x
    // scale 2 lands at 2·a1 from the reference.
    ObjectAxes a = ComputeObjectAxes(m, object);
    ObjectAxes s{Scaled(a.a1, o.scale.x), Scaled(a.a2, o.scale.y), Scaled(a.a3, o.scale.z)};
    // When the reference lies outside the points, the point positions are left as they were.
    if (o.reference >= 0 && o.reference < m.pointCount) {
        const ModelPoint& ref = m.points[o.reference];
        const Vector3 origin{ref.x, ref.y, ref.z};
        for (int p = o.firstPoint; p < o.firstPoint + o.pointCount && p < m.pointCount; ++p) {
            if (p == o.reference) continue; // an object hanging on its own point keeps it
            ModelPoint& pt = m.points[p];
            Vector3 d = Combine(s, {pt.localX, pt.localY, pt.localZ});
            pt.x = origin.x + d.x;
            pt.y = origin.y + d.y;
            pt.z = origin.z + d.z;
        }
    }
    // Rotor axes use the turned axes without scale; only the radius follows the mean scale.
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        if (!RotorBelongsToObject(m, r, object)) continue;
        ModelRotor& ro = m.rotors[r];
        Vector3 ax1 = Combine(a, ro.baseAxes[0]), ax2 = Combine(a, ro.baseAxes[1]);
        const float radius = mean * ro.radiusAsRead;
        // The radius and all six axis components are each compared at 1e-6, and all are written
        // together once any one differs.
        bool differs = Differs(ro.radius, radius, 1e-6f);
        for (int k = 0; k < 3; ++k) {
            differs |= Differs((&ro.axes[0].x)[k], (&ax1.x)[k], 1e-6f);
            differs |= Differs((&ro.axes[1].x)[k], (&ax2.x)[k], 1e-6f);
        }
        if (differs) {
            ro.radius = radius;
            ro.axes[0] = ax1;
            ro.axes[1] = ax2;
            changed = true;
        }
        // The third axis is the cross product of the first two and is recomputed even when nothing
        // changed.
        VecCross(&ro.axes[2], &ro.axes[0], &ro.axes[1]);
    }
    return changed;
}

// Inverts ApplyObjectTransform for one point by solving ref + localX·s1 + localY·s2 + localZ·s3 =
// p with Cramer's rule. For scale (2,1,1), no rotation and an offset of (4,0,0), det is 2 and
// localX is 4/2 = 2. A point in no object needs nothing and returns true. A bad reference or a
// frame with a zero determinant leaves the local values untouched and returns false.
bool UpdateLocalCoords(ModelRecord& m, int point) {
    const int object = FindObjectOfPoint(m, point);
    if (object < 0) return true;
    const ModelObject& o = m.objects[object];
    if (o.reference < 0 || o.reference >= m.pointCount) return false;
    ObjectAxes a = ComputeObjectAxes(m, object);
    Vector3 s1 = Scaled(a.a1, o.scale.x), s2 = Scaled(a.a2, o.scale.y), s3 = Scaled(a.a3, o.scale.z);
    const float det = Determinant3(&s1, &s2, &s3);
    if (std::fabs(det) < 1e-12f) return false;
    ModelPoint& p = m.points[point];
    const ModelPoint& ref = m.points[o.reference];
    Vector3 d{p.x - ref.x, p.y - ref.y, p.z - ref.z};
    p.localX = Determinant3(&d, &s2, &s3) / det;
    p.localY = Determinant3(&s1, &d, &s3) / det;
    p.localZ = Determinant3(&s1, &s2, &d) / det;
    return true;
}

// Dissolves the object record while keeping its points and groups. Type 3 rotors in the object get
// its current rotation folded into their base axes. The later records then move down one, and the
// freed last slot is zeroed.
void FixObject(ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return;
    ObjectAxes a = ComputeObjectAxes(m, object);
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        if (!RotorBelongsToObject(m, r, object) || m.rotors[r].type != 3) continue;
        ModelRotor& ro = m.rotors[r];
        ro.baseAxes[0] = Combine(a, ro.baseAxes[0]);
        ro.baseAxes[1] = Combine(a, ro.baseAxes[1]);
        VecCross(&ro.baseAxes[2], &ro.baseAxes[0], &ro.baseAxes[1]);
    }
    // This moves objectCount - object - 1 records, which is none for the last object.
    std::memmove(static_cast<void*>(&m.objects[object]), &m.objects[object + 1],
                 sizeof(ModelObject) * (m.objectCount - object - 1));
    --m.objectCount;
    std::memset(static_cast<void*>(&m.objects[m.objectCount]), 0, sizeof(ModelObject));
}

// Keeps object group ranges in step after group `group` was removed. An object starting past it
// moves down one, and the object holding it shrinks by one. With firstGroup 5 and count 3,
// removing group 6 leaves a count of 2, and removing group 2 makes firstGroup 4.
void ShiftGroupRanges(ModelRecord& m, int group) {
    for (int o = 0; o < m.objectCount; ++o) {
        ModelObject& ob = m.objects[o];
        if (ob.firstGroup > group)
            --ob.firstGroup;
        else if (InRange(group, ob.firstGroup, ob.groupCount))
            --ob.groupCount;
    }
}

std::string ObjectNameOfPath(const std::string& path) {
    // Every way in comes here with the path as it was given: native from a file dialog or the
    // command line, Windows-style from the recent-file list. A file in the working folder is named
    // relative to it, as the object page names it.
    namespace fs = std::filesystem;
    std::string name = platform::ToWindowsSeparators(path);
    const fs::path native(path);
    if (native.is_absolute()) {
        std::error_code ec;
        const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
        const fs::path rel = fs::weakly_canonical(native, ec).lexically_relative(here);
        // Only a relative path that does not climb out of the current folder replaces the name; on
        // a filesystem error the Windows-style path given is kept.
        if (!ec && !rel.empty() && *rel.begin() != "..")
            name = ".\\" + platform::ToWindowsSeparators(rel.generic_string());
    }
    std::string lower = "\\" + name; // "Objekte\a.mod" is below the folder too
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string key = "\\objekte\\";
    auto at = lower.find(key);
    // Everything after the first objekte folder is kept, matched without case:
    // C:\Sim\Objekte\Cars\a.mod and .\Objekte\Cars\a.mod both give Cars\a.mod.
    if (at != std::string::npos) name = name.substr(at + key.size() - 1);
    // The name is cut to the fileName field less one byte. A cut that would fall inside a UTF-8
    // sequence steps back to that character's lead byte, so the whole character goes. The zeroed
    // record then keeps a terminator after the copy.
    std::size_t room = sizeof(ModelObject::fileName) - 1;
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room; // never half a character
        name.resize(room);
    }
    return name;
}

bool CanInsertObject(const ModelRecord& m, int selectedPoint) {
    return m.objectCount < MODEL_MAX_OBJECTS && selectedPoint >= 0 && selectedPoint < m.pointCount;
}

// Each refusal (object array full, no valid point, or a lowest gear point as reference) shows its
// message and returns the default result before anything is written.
ImportResult ImportObject(EditorProject& app, const std::string& path, int point) {
    ImportResult result;
    ModelRecord& m = app.Model();
    ModelServices& s = Services();
    if (m.objectCount >= MODEL_MAX_OBJECTS) {
        s.Message(mtext::ObjectsFull,
                  ModelText(mtext::ObjectsFull, "Es können keine weiteren Objekte eingefügt werden."),
                  MB_OK | MB_ICONSTOP);
        return result;
    }
    if (point < 0 || point >= m.pointCount) {
        s.Message(mtext::ObjectNeedsPoint,
                  ModelText(mtext::ObjectNeedsPoint,
                            "Wählen Sie zuerst den Punkt, an dem das Objekt eingefügt werden soll."),
                  MB_OK | MB_ICONSTOP);
        return result;
    }
    const int sf = m.points[point].SpecialFunction;
    if (sf == SF_MAIN_GEAR_LOWEST || sf == SF_NOSE_GEAR_LOWEST) {
        s.Message(
            61259,
            ModelText(61259,
                      "Der tiefste Fahrwerkspunkt kann nicht als  \r\nObjektbezugspunkt verwendet werden."),
            MB_OK | MB_ICONSTOP);
        return result;
    }
    // The whole project is saved here so that a failed read can reload it; the file is deleted on
    // both paths.
    const std::string tmp = "Undo\\tmp.mop";
    platform::CreateFolder("Undo");
    if (!app.WriteProject(tmp)) return result; // no restore point, no import
    s.WaitCursor(true);
    // The texture files that exist now: a failed read may only remove the ones it wrote itself.
    std::set<int> texBefore;
    for (int k = 0; k < MODEL_MAX_TEXTURES; ++k)
        if (platform::FileExists(TexFileName(k))) texBefore.insert(k);
    // These counts are taken before reading. The new object's ranges start at them, and its sizes
    // are what the reading adds; onePoint decides addToRecent.
    const int points = m.pointCount, groups = m.groupCount, colours = m.colourCount;
    const bool onePoint = points == 1;
    const int o = m.objectCount;
    ModelObject& ob = m.objects[o];
    // The record past objectCount is filled before reading, and the count is raised only on
    // success.
    std::memset(static_cast<void*>(&ob), 0, sizeof ob);
    const std::string name = ObjectNameOfPath(path);
    std::memcpy(ob.fileName, name.data(), name.size());
    ob.reference = point;
    ob.scale = {1, 1, 1};
    ob.rotation = {0, 0, 0};
    ob.firstPoint = points;
    ob.firstGroup = groups;
    ob.firstColour = colours;
    ob.defaultEdge = 1;
    ModReadOptions read;
    read.defaultColoursSpare = OpensAsNewModel(app);
    const int line = ReadModFile(m, path, read);
    // Any nonzero line means failure. The saved project is reloaded, texture files created past
    // the model's texture count are deleted while those present before are kept, and then one
    // message is shown.
    if (line != 0) {
        if (!app.ReloadProject(tmp))
            s.Message(mtext::RestoreFailed,
                      ModelText(mtext::RestoreFailed, "Das Projekt konnte nicht wiederhergestellt werden."),
                      MB_OK);
        // The reading counts its textures only once it is through: every slot past the model's may hold a copy.
        for (int k = m.textureCount; k < MODEL_MAX_TEXTURES; ++k)
            if (!texBefore.count(k) && platform::FileExists(TexFileName(k)))
                platform::DeleteFileAt(TexFileName(k));
        platform::DeleteFileAt(tmp);
        s.WaitCursor(false);
        // A file refused for its size gets the size message, which is checked before the line
        // message.
        if (line == ModFileLimits::kReadTooLarge)
            s.Message(mtext::ModelFileRefused,
                      FormatModelText(mtext::ModelFileRefused,
                                      "Die Modelldatei %s\r\nkann nicht gelesen werden (%s).", path.c_str(),
                                      platform::SizeOverCeiling(path, ModFileLimits::kMaxFileBytes).c_str()),
                      MB_OK | MB_ICONSTOP);
        else if (!read.failureTold) // else the reading's own message already named the line and why
            s.Message(
                61262,
                FormatModelText(61262,
                                "Beim importieren des Objektes ist ein Fehler   \r\nin Zeile %d aufgetreten.",
                                line),
                MB_OK | MB_ICONSTOP);
        return result;
    }
    platform::DeleteFileAt(tmp);
    ob.pointCount = m.pointCount - points;
    ob.groupCount = m.groupCount - groups;
    // firstColour comes from the reading rather than from the colour count taken before it, so the
    // object's colours run from there to the end.
    ob.firstColour = read.firstColour;
    ob.colourCount = m.colourCount - read.firstColour;
    ++m.objectCount;
    // The new object has scale 1 and no rotation, so its points land at the reference plus their
    // local coordinates.
    ApplyObjectTransform(m, o);
    s.RefreshModel3D();
    // Every object's defaultEdge is set to 1, not only the new one's.
    for (int i = 0; i < m.objectCount; ++i)
        m.objects[i].defaultEdge = 1;
    s.RefreshModel3D();
    s.UpdateAllPages();
    s.WaitCursor(false);
    app.modified = 1;
    // The undo step is pushed by id only after the model has changed.
    app.undo.PushId(61261);
    result.ok = true;
    result.object = o;
    result.addToRecent = onePoint;
    return result;
}

// Refused while any object hangs on one of this object's points. Otherwise the groups go from last
// to first, each followed by deleting those of its colours that nothing uses any more. Next go the
// rotors centred in its points, then its remaining unused colours, then its points from last to
// first. The ModelEdit commits step 61264 at the end.
bool DeleteObject(EditorProject& app, int object) {
    ModelRecord& m = app.Model();
    if (!IsValidObject(m, object)) return false;
    const int user = FindObjectUsingPart(m, object);
    if (user >= 0) {
        Services().Message(61263,
                           FormatModelText(61263,
                                           "Das Objekt kann nicht gelöscht werden, da eines seiner\r\n"
                                           "Bestandteile dem Objekt J%d als Bezugspunkt dient.",
                                           user),
                           MB_OK | MB_ICONSTOP);
        return false;
    }
    ModelEdit edit(app);
    Services().WaitCursor(true);
    const ModelObject ob = m.objects[object];
    // Going backwards means deleting group i shifts no group still to come; an index past
    // groupCount is skipped.
    for (int i = ob.firstGroup + ob.groupCount - 1; i >= ob.firstGroup; --i) {
        if (i >= m.groupCount) continue;
        // The group is copied before deletion so its colours can still be read afterwards.
        const ModelGroup g = m.groups[i];
        DeleteModelGroup(m, i);
        std::vector<int> used{g.colour};
        if (g.GroupType == GROUP_FACE) used.push_back(g.g.f.secondColour);
        if (g.GroupType == GROUP_TUBE) used.insert(used.end(), {g.g.y.lid1, g.g.y.lid2});
        if (g.GroupType == GROUP_CYLINDER) used.insert(used.end(), {g.g.c.lid1, g.g.c.lid2});
        if (g.GroupType == GROUP_WHEEL) used.push_back(g.g.w.rimColour);
        DropUnusedColours(m, used);
    }
    // The record is read again because the deletions above may have changed its ranges.
    const ModelObject now = m.objects[object];
    for (int r = MODEL_ROTORS - 1; r >= 0; --r) {
        if (!RotorBelongsToObject(m, r, object)) continue;
        for (int p = now.firstPoint; p < now.firstPoint + now.pointCount; ++p)
            if (RotorOfCode(m.points[p].SpecialFunction) == r) {
                m.points[p].SpecialFunction = 0;
                m.points[p].reference = 0;
            }
        std::vector<int> used{m.rotors[r].colour, m.rotors[r].secondColour};
        RemoveRotor(m, r);
        DropUnusedColours(m, used);
    }
    std::vector<int> range;
    for (int c = now.firstColour; c < now.firstColour + now.colourCount; ++c)
        range.push_back(c);
    DropUnusedColours(m, range);
    // Deleting from the highest point down leaves the indices of the points still to be deleted
    // unchanged.
    for (int p = now.firstPoint + now.pointCount - 1; p >= now.firstPoint; --p)
        DeletePointRenumbered(m, p, [](int) { return true; });
    Services().WaitCursor(false);
    Services().UpdateAllPages();
    edit.Commit(61264);
    return true;
}

namespace {

// Live edit: the model and the 3D view change; the step follows at the end of the edit.
template <class F> bool LiveObjectEdit(EditorProject& app, int object, F change) {
    // A change that returns false refuses the edit: the transform is not applied and Keep is never
    // called.
    if (!IsValidObject(app.Model(), object)) return false;
    ModelEdit edit(app);
    if (!change(app.Model().objects[object])) return false;
    ApplyObjectTransform(app.Model(), object);
    edit.Keep();
    return true;
}

} // namespace

bool SetObjectReference(EditorProject& app, int object, int point) {
    const int count = app.Model().pointCount;
    if (count <= 0) return false;
    // The point is clamped rather than refused, so 12 with 10 points becomes 9.
    ClampInt(&point, 0, count - 1);
    return LiveObjectEdit(app, object, [&](ModelObject& o) {
        o.reference = point;
        return true;
    });
}

bool SetObjectScale(EditorProject& app, int object, const Vector3& percent) {
    // Percent becomes a factor, so 150 gives 1.5. A zero or non-finite factor is refused because
    // UpdateLocalCoords needs a nonzero determinant to recover local coordinates.
    Vector3 f{percent.x * 0.01f, percent.y * 0.01f, percent.z * 0.01f};
    if (f.x == 0 || f.y == 0 || f.z == 0 || !std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z))
        return false;
    return LiveObjectEdit(app, object, [&](ModelObject& o) {
        o.scale = f;
        return true;
    });
}

bool SetObjectRotation(EditorProject& app, int object, const Vector3& degrees) {
    if (!std::isfinite(degrees.x) || !std::isfinite(degrees.y) || !std::isfinite(degrees.z)) return false;
    return LiveObjectEdit(app, object, [&](ModelObject& o) {
        // Degrees are converted to radians.
        o.rotation = {degrees.x * 0.01745329f, degrees.y * 0.01745329f, degrees.z * 0.01745329f};
        return true;
    });
}

// Axis 0 to 2 spins one factor and axis 3 all three. Each unit of delta lowers a factor by 0.01,
// clamped to ±100, so 1.00 with delta 3 gives 0.97. Landing on zero refuses the whole step.
bool SpinObjectScale(EditorProject& app, int object, int axis, int delta) {
    if (axis < 0 || axis > 3) return false;
    bool ok = LiveObjectEdit(app, object, [&](ModelObject& o) {
        Vector3 s = o.scale;
        for (int k = 0; k < 3; ++k) {
            if (axis != 3 && axis != k) continue;
            float& v = (&s.x)[k];
            v -= delta * 0.01f;
            Clamp(&v, -100.0f, 100.0f);
            if (std::fabs(v) < 1e-6f) return false; // a factor of 0 is refused
        }
        o.scale = s;
        return true;
    });
    // Only an accepted spin records step 61257, through RecordMergedStep.
    if (ok) RecordMergedStep(app, 61257);
    return ok;
}

bool SpinObjectRotation(EditorProject& app, int object, int axis, int delta) {
    // Each unit of delta turns one degree the other way, clamped to ±π rather than wrapped; at
    // 179.5° a delta of -1 stops at 180°.
    if (axis < 0 || axis > 2) return false;
    bool ok = LiveObjectEdit(app, object, [&](ModelObject& o) {
        float& v = (&o.rotation.x)[axis];
        v -= delta * kDegree;
        Clamp(&v, -3.1415927f, 3.1415927f);
        return true;
    });
    if (ok) RecordMergedStep(app, 61258);
    return ok;
}

// Shows the scale as percent in space-flagged fields five wide with one decimal, so a factor of
// 1.5 gives " 150.0".
std::string ObjectScaleText(const ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return {};
    const Vector3& s = m.objects[object].scale;
    return platform::FormatC("% 5.1f % 5.1f % 5.1f", s.x * 100.0, s.y * 100.0, s.z * 100.0);
}

// Converts radians back to degrees, the reverse of SetObjectRotation.
std::string ObjectRotationText(const ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return {};
    const Vector3& r = m.objects[object].rotation;
    return platform::FormatC("% 5.1f % 5.1f % 5.1f", r.x / 0.01745329, r.y / 0.01745329, r.z / 0.01745329);
}

// Needs three numbers, with anything after the third left unchecked; out is written only when all
// three were read.
bool ParseThreeFloats(const std::string& text, Vector3& out) {
    float a, b, c;
    if (platform::ScanC(text.c_str(), "%f %f %f ", &a, &b, &c) != 3) return false;
    out = {a, b, c};
    return true;
}
