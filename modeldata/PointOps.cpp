/*
 * Edits the points of the model record for the point page: appending and copying points, refusing
 * or carrying out a deletion, moving a point together with the points and object points that
 * follow it, typed coordinates, spin steps, references and special functions, and the texts shown
 * for a point. Each editing function opens a ModelEdit on the project. It then commits an undo
 * step, keeps the change without a step, or returns early so that the edit's end puts the record
 * back. kItemCodes and kItemText are indexed by the same combo item, one giving the code and the
 * other its string id. CoordinateTyping snapshots all points and rudders so that every text of one
 * typing run starts from the same state.
 */
#include "modeldata/PointOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modeldata/EdgeRounding.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Numbers.h"

using namespace ModelBox;

namespace {

// Special-function code of each combo item. Item 1 holds -1, which SetSpecialFunction never stores
// in a point, because the smoke outlet lives in smokePoint instead.
constexpr int kItemCodes[kSpecialFunctionItems] = {
    0,      -1,     32,     96,     64,     256,    512,    768,    1024,   1280,
    1536,   1792,   2048,   2304,   2560,   2816,   3072,   0x4000, 0x8000, 0xC000,
    0x5000, 0x9000, 0xD000, 0x6000, 0xA000, 0xE000, 0x7000, 0xB000, 0xF000};
// String id of each item's text, indexed like kItemCodes.
constexpr int kItemText[kSpecialFunctionItems] = {
    61224, 61265, 61266, 61267, 61268, 61269, 61270, 61271, 61272, 61273, 61274, 61275, 61276, 61277, 61278,
    61279, 61280, 61281, 61282, 61283, 61284, 61285, 61286, 61287, 61288, 61289, 61290, 61291, 61292};

// Counts the groups before `group` whose type passes `kind`, which gives the group's zero-based
// row in its own list: with groups face, tube, face, group 2 is face row 1.
int RowAmong(const ModelRecord& m, int group, bool (*kind)(int)) {
    int row = 0;
    for (int i = 0; i < group; ++i)
        row += kind(m.groups[i].GroupType) ? 1 : 0;
    return row;
}
bool FaceKind(int t) {
    return t == GROUP_FACE || t == GROUP_THICK_FACE;
}
bool CylinderKind(int t) {
    return t == GROUP_TUBE || t == GROUP_CYLINDER;
}
bool WheelKind(int t) {
    return t == GROUP_WHEEL;
}

// Adds delta, rounds the result with RoundVector at factor 1000 (the step the tip text shows as
// one millimetre), refreshes the point's local coordinates and records the index in `moved`.
void MoveOne(ModelRecord& m, int p, const Vector3& delta, std::vector<int>& moved) {
    ModelPoint& pt = m.points[p];
    Vector3 v{pt.x + delta.x, pt.y + delta.y, pt.z + delta.z};
    RoundVector(&v, 1000.0f);
    pt.x = v.x;
    pt.y = v.y;
    pt.z = v.z;
    UpdateLocalCoords(m, p);
    moved.push_back(p);
}

} // namespace

// Items out of range give code 0, the same as item 0.
int SpecialFunctionOfItem(int item) {
    return item >= 0 && item < kSpecialFunctionItems ? kItemCodes[item] : 0;
}

// The search starts at item 2, so neither code 0 (item 0) nor -1 (item 1) can match. A listed code
// wins over smoke, and the smoke point with code 0 gets item 1. Example: code 96 gives item 3.
int ItemOfPoint(const ModelRecord& m, int point) {
    if (!IsValidPoint(m, point)) return 0;
    const int code = m.points[point].SpecialFunction;
    for (int i = 2; i < kSpecialFunctionItems; ++i)
        if (kItemCodes[i] == code) return i;
    return m.smokePoint == point ? 1 : 0;
}

// Item 1 is skipped, so code -1 has no text and gives 0; code 0 finds item 0.
int SpecialFunctionTextId(int code) {
    for (int i = 0; i < kSpecialFunctionItems; ++i)
        if (i != 1 && kItemCodes[i] == code) return kItemText[i];
    return 0;
}

bool IsValidPoint(const ModelRecord& m, int point) {
    return point >= 0 && point < m.pointCount;
}

// Returns the lowest matching index, so when several points mirror the position the first one is
// the partner.
int FindMirrorPoint(const ModelRecord& m, const Vector3& position) {
    for (int i = 0; i < m.pointCount; ++i)
        if (PointsAreMirrored(position, m.points[i])) return i;
    return -1;
}

// Any other count, zero included, allows inserting.
bool CanInsertPoint(int definedViews) {
    return definedViews != 1;
}

int InsertPoint(EditorProject& app, const Vector3& at) {
    ModelRecord& m = app.Model();
    // A full table is refused before the ModelEdit opens, so there is nothing to undo.
    if (m.pointCount >= MAX_MODEL_P) {
        Services().Message(61310, ModelText(61310, "Es können keine weiteren Punkte eingefügt werden."),
                           MB_OK | MB_ICONSTOP);
        return -1;
    }
    ModelEdit edit(app);
    // The new point takes the next free slot; the count rises before its fields are filled.
    const int p = m.pointCount++;
    ModelPoint& pt = m.points[p];
    // Zeroing clears every field, including special function and hidden state, before the few
    // non-zero defaults are set below.
    std::memset(static_cast<void*>(&pt), 0, sizeof pt);
    pt.x = at.x;
    pt.y = at.y;
    pt.z = at.z;
    pt.marker = -1;
    pt.reference = REF_NONE;
    pt.pickIndex = -1;
    // Sets the same view flag bit that DuplicatePoint sets after adding a point.
    app.data.ViewFlags |= 0x10;
    app.modified = 1;
    // Keep retains the change without pushing an undo step here.
    edit.Keep();
    return p;
}

int DuplicatePoint(EditorProject& app, int point, int factor, bool* mirrorMoveOff) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, point)) return -1;
    if (m.pointCount >= MAX_MODEL_P) {
        Services().Message(61310, ModelText(61310, "Es können keine weiteren Punkte eingefügt werden."),
                           MB_OK | MB_ICONSTOP);
        return -1;
    }
    ModelEdit edit(app);
    const int p = m.pointCount++;
    // The copy takes every field of the source, so its special function, reference and marker come
    // along. Only x is scaled, so factor -1 mirrors the copy across x = 0.
    m.points[p] = m.points[point];
    m.points[p].x *= static_cast<float>(factor);
    app.data.ViewFlags |= 0x10;
    // Only a plain copy (factor 1) is checked for a mirror partner that should turn mirror moving
    // off; a null pointer skips the check.
    if (factor == 1 && mirrorMoveOff) {
        const ModelPoint& c = m.points[p];
        *mirrorMoveOff = FindMirrorPoint(m, {c.x, c.y, c.z}) >= 0;
    }
    // Step text 61311 for a copy, 61312 for a mirrored copy.
    edit.Commit(factor == 1 ? 61311 : 61312);
    return p;
}

// Reports only the first user found. Groups are searched in order, then points referring to P,
// then rotors centred on P, and each later loop runs only while `user` is still empty.
std::string GetPointUsageText(const ModelRecord& m, int P) {
    if (!IsValidPoint(m, P)) return {};
    std::string user;
    for (int i = 0; i < m.groupCount && user.empty(); ++i) {
        const ModelGroup& g = m.groups[i];
        bool uses = false;
        switch (g.GroupType) {
        case GROUP_TUBE:
            // Tube points and face corners are lists in the pool. Every entry is compared, and
            // `uses` collects any match.
            for (int k = 0; k < g.g.y.count; ++k)
                uses |= m.pool.data[g.g.y.points.Index() + k] == P;
            // Tubes and cylinders share one numbering, so CylinderKind counts both types.
            if (uses) user = FormatModelText(61303, "dem Zylinder Z%d", RowAmong(m, i, CylinderKind));
            break;
        case GROUP_CYLINDER:
            if (g.g.c.end1 == P || g.g.c.end2 == P)
                user = FormatModelText(61303, "dem Zylinder Z%d", RowAmong(m, i, CylinderKind));
            break;
        case GROUP_FACE:
        case GROUP_THICK_FACE:
            for (int k = 0; k < g.g.f.count; ++k)
                uses |= m.pool.data[g.g.f.corners.Index() + k] == P;
            if (uses) user = FormatModelText(61304, "der Fläche F%d", RowAmong(m, i, FaceKind));
            break;
        case GROUP_WHEEL:
            // The wheel's fourth pool entry holds its centre point, the only entry checked here.
            if (m.pool.data[g.g.w.block.Index() + 3] == P)
                user = FormatModelText(61305, "dem Rad R%d", RowAmong(m, i, WheelKind));
            break;
        default:
            break;
        }
    }
    for (int i = 0; i < m.pointCount && user.empty(); ++i)
        if (m.points[i].reference == P) user = FormatModelText(61306, "dem Punkt .%d als Bezugspunkt", i);
    for (int r = 0; r < MODEL_ROTORS && user.empty(); ++r)
        if (m.rotors[r].inUse && m.rotors[r].centre == P)
            user = FormatModelText(61307, "dem Rotor T%d als Mittelpunkt", r);
    if (user.empty()) return {};
    return ModelText(61301, "Der Punkt kann nicht gelöscht werden,  \r\nda er von ") + user +
           ModelText(61302, " verwendet wird.  \r\n");
}

int DeletePointChecked(EditorProject& app, int P, bool insertingPoint) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, P)) return -1;
    // A used point is refused before any edit is opened, so the record stays untouched.
    std::string usage = GetPointUsageText(m, P);
    if (!usage.empty()) {
        Services().Message(61301, usage, MB_OK | MB_ICONSTOP);
        return -1;
    }
    ModelEdit edit(app);
    // DeletePointRenumbered deletes and renumbers. It calls the callback for each object anchored
    // on P, and the callback answers true on Yes.
    bool done = DeletePointRenumbered(m, P, [](int object) {
        std::string q = FormatModelText(61308,
                                        "Dieser Punkt dient dem Objekt J%d als Bezugspunkt.  \r\n\r\nWenn "
                                        "Sie den Punkt löschen, wird das "
                                        "Objekt in\r\naktueller Skalierung und Rotation fixiert, "
                                        "sowie\r\naus der Objektliste entfernt.\r\n\r\n"
                                        "Möchten diese Löschoperation ausführen ?\r\n\r\n",
                                        object);
        return Services().Message(61308, q, MB_YESNO | MB_ICONQUESTION) == IDYES;
    });
    if (!done) return -1; // the rollback puts back an object fixed before the No
    Services().UpdateAllPages();
    // During an insert the deletion is kept without a step of its own; otherwise it becomes step
    // 61309.
    if (insertingPoint) {
        app.modified = 1;
        edit.Keep();
    } else {
        edit.Commit(61309);
    }
    // The next selection is the same index, which now holds the following point, or the new last
    // point when P was last. Example: deleting point 4 of 5 selects 3.
    if (m.pointCount == 0) return -1;
    return P < m.pointCount ? P : m.pointCount - 1;
}

std::vector<int> MovePoint(ModelRecord& m, const Vector3& delta, int P, int partner, bool mirrorMove) {
    std::vector<int> moved;
    if (!IsValidPoint(m, P)) return moved;
    // P moves first, then everything that follows it.
    MoveOne(m, P, delta, moved);
    // Followers are points with a special function whose reference is P. A point without a special
    // function stays put even when its reference names P.
    for (int i = 0; i < m.pointCount; ++i)
        if (i != P && m.points[i].SpecialFunction != 0 && m.points[i].reference == P)
            MoveOne(m, i, delta, moved);
    // Every point in the range of an object anchored on P moves too. The range is cut at
    // pointCount, and P is skipped because it has already moved.
    for (int o = 0; o < m.objectCount; ++o) {
        const ModelObject& ob = m.objects[o];
        if (ob.reference != P) continue;
        for (int i = ob.firstPoint; i < ob.firstPoint + ob.pointCount && i < m.pointCount; ++i)
            if (i != P) MoveOne(m, i, delta, moved);
    }
    const ModelPoint& p = m.points[P];
    // The partner is not shifted by delta but set exactly to P's mirror, so the pair cannot drift
    // apart through rounding. A P on the plane x = 0 (within 0.0001) moves alone.
    if (mirrorMove && IsValidPoint(m, partner) && partner != P && std::fabs(p.x) > 0.0001f) {
        ModelPoint& q = m.points[partner];
        q.x = -p.x;
        q.y = p.y;
        q.z = p.z;
        UpdateLocalCoords(m, partner);
        moved.push_back(partner);
        // Points following the partner get delta with x negated, the mirror of P's move; the
        // objects anchored on the partner do not move.
        const Vector3 mirrored{-delta.x, delta.y, delta.z};
        for (int i = 0; i < m.pointCount; ++i)
            if (i != partner && m.points[i].SpecialFunction != 0 && m.points[i].reference == partner)
                MoveOne(m, i, mirrored, moved);
    }
    // A point reached by more than one rule appears more than once.
    return moved;
}

// A run continues only for the same point and the same point count, and only while every point is
// still within 0.0001 of where the last text left it.
bool CoordinateTyping::Continues(const ModelRecord& m, int P) const {
    if (point_ != P || static_cast<int>(left_.size()) != m.pointCount) return false;
    // Anything else that moved a point since (the build places an object's points anew, within
    // far less than this) starts a new run from where the points are now.
    for (int i = 0; i < m.pointCount; ++i) {
        const ModelPoint& p = m.points[i];
        if (std::fabs(p.x - left_[i].x) > 0.0001f || std::fabs(p.y - left_[i].y) > 0.0001f ||
            std::fabs(p.z - left_[i].z) > 0.0001f)
            return false;
    }
    return true;
}

bool CoordinateTyping::Apply(EditorProject& app, int P, const std::string& millimetres) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, P)) return false;
    float x, y, z;
    // The text must hold three numbers; anything else changes nothing.
    if (platform::ScanC(millimetres.c_str(), "%f %f %f ", &x, &y, &z) != 3) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
    // A new run snapshots every point and every rudder before any text of it is applied.
    if (!Continues(m, P)) {
        point_ = P;
        start_.assign(m.points, m.points + m.pointCount);
        std::copy(std::begin(m.rudders), std::end(m.rudders), std::begin(rudders_));
    }
    ModelEdit edit(app);
    // Back to the start: the points, the references and the hinges as the typing found them.
    bool changed = false;
    // Undoes whatever the earlier texts of the run did; `changed` notes whether this restore alone
    // differs from the current record.
    for (int i = 0; i < m.pointCount; ++i) {
        ModelPoint& p = m.points[i];
        const ModelPoint& s = start_[static_cast<std::size_t>(i)];
        changed |= p.x != s.x || p.y != s.y || p.z != s.z || p.reference != s.reference;
        p.x = s.x;
        p.y = s.y;
        p.z = s.z;
        p.localX = s.localX;
        p.localY = s.localY;
        p.localZ = s.localZ;
        p.reference = s.reference;
    }
    // Rudders are compared byte by byte, so any differing byte counts as a change.
    for (int r = 0; r < MODEL_RUDDERS; ++r) {
        changed |= std::memcmp(&m.rudders[r], &rudders_[r], sizeof(ModelRudder)) != 0;
        m.rudders[r] = rudders_[r];
    }
    const ModelPoint& p = m.points[P];
    // The target in metres is the typed millimetres times 0.001. Example: a point at x 0.05 and
    // the text "120 0 0" give d.x = 0.12 - 0.05 = 0.07.
    Vector3 d{x * 0.001f - p.x, y * 0.001f - p.y, z * 0.001f - p.z};
    // A target within 0.0001 of the restored position skips the move.
    if (VecLength(&d) > 0.0001f) {
        // No partner and no mirror move: typed coordinates move only P and what follows it.
        MovePoint(m, d, P, -1, false);
        changed = true;
    }
    // Saved after every text, even one that changed nothing, so that the next Continues compares
    // against this state.
    left_.resize(static_cast<std::size_t>(m.pointCount));
    for (int i = 0; i < m.pointCount; ++i)
        left_[static_cast<std::size_t>(i)] = {m.points[i].x, m.points[i].y, m.points[i].z};
    if (!changed) return false; // the edit's end puts back the untouched record
    edit.Keep();
    return true;
}

bool SetPointCoordinates(EditorProject& app, int P, const std::string& millimetres,
                         CoordinateTyping& typing) {
    return typing.Apply(app, P, millimetres);
}

bool SpinPoint(EditorProject& app, int P, int axis, int delta, bool mirrorMove) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, P) || axis < 0 || axis > 2) return false;
    const ModelPoint& p = m.points[P];
    // The partner is looked up before the move, while P still mirrors it.
    const int partner = mirrorMove ? FindMirrorPoint(m, {p.x, p.y, p.z}) : -1;
    Vector3 d{0, 0, 0};
    (&d.x)[axis] = -0.001f * static_cast<float>(delta);
    ModelEdit edit(app);
    MovePoint(m, d, P, partner, mirrorMove);
    // The same text is given for the step and for the merge test, so that successive spins of one
    // point fold into one step.
    edit.CommitMerged(FormatModelText(61313, "Punkt .%d verschieben", P),
                      [P] { return FormatModelText(61313, "Punkt .%d verschieben", P); });
    return true;
}

bool SetPointReference(EditorProject& app, int P, const std::string& text, PointPageState& page) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, P)) return false;
    std::string digits = text;
    // Dots become blanks, so a reference typed as ".12" reads as 12.
    for (char& c : digits)
        if (c == '.') c = ' ';
    int r = platform::AtoiC(digits.c_str());
    // Clamping keeps the number inside the point range: 99 in a model of 20 points becomes 19, and
    // a negative number becomes 0.
    ClampInt(&r, 0, m.pointCount - 1);
    // Only points with a special function take a reference. The check comes after parsing but
    // before the edit opens.
    if (m.points[P].SpecialFunction == 0) return false;
    ModelEdit edit(app);
    m.points[P].reference = r;
    // A text of only blanks or dots still sets the clamped reference but leaves the page's
    // remembered one alone.
    if (digits.find_first_not_of(' ') != std::string::npos) page.lastReference = r;
    edit.Keep();
    return true;
}

SpecialFunctionResult SetSpecialFunction(EditorProject& app, int P, int item, PointPageState& page) {
    ModelRecord& m = app.Model();
    if (!IsValidPoint(m, P) || item < 0 || item >= kSpecialFunctionItems)
        return SpecialFunctionResult::Invalid;
    ModelServices& s = Services();
    // The page's last reference may name a point that was deleted since, or was undone.
    if (page.lastReference < 0 || (page.lastReference < REF_GEAR && page.lastReference >= m.pointCount))
        page.lastReference = REF_NONE;
    ModelEdit edit(app);
    ModelPoint& p = m.points[P];
    // Item 0 clears the function and the reference and gives up the smoke role.
    if (item == 0) {
        p.SpecialFunction = 0;
        p.reference = REF_NONE;
        if (m.smokePoint == P) m.smokePoint = -1;
    } else if (item == 1) {
        // Only one point may be the smoke outlet; choosing it again for the same point is allowed.
        if (m.smokePoint >= 0 && m.smokePoint != P) {
            s.Message(61295,
                      FormatModelText(
                          61295, "Als Rauchaustrittspunkt ist bereits\r\nder Punkt .%d definiert worden !",
                          m.smokePoint),
                      MB_OK | MB_ICONSTOP);
            return SpecialFunctionResult::SmokeTaken;
        }
        // The smoke outlet is stored in smokePoint, so the point's own code becomes 0.
        p.SpecialFunction = 0;
        m.smokePoint = P;
    } else {
        const int code = kItemCodes[item];
        // A rotor code needs every lower rotor in use first; for a negative rotor this loop does
        // not run.
        const int rotor = RotorOfCode(code);
        for (int r = 0; r < rotor; ++r)
            if (!m.rotors[r].inUse) {
                s.Message(61296,
                          FormatModelText(
                              61296, "Verwenden Sie zunächst den noch   \r\nundefinierten Rotor %d.\r\n", r),
                          MB_OK | MB_ICONSTOP);
                return SpecialFunctionResult::LowerRotorFirst;
            }
        if (m.smokePoint == P) m.smokePoint = -1;
        // E is the first point already carrying this code, and it can be P itself when P's code is
        // chosen again.
        int E = -1;
        for (int i = 0; i < m.pointCount && E < 0; ++i)
            if (m.points[i].SpecialFunction == code) E = i;
        // The first point with a code refers to itself and becomes the page's remembered
        // reference.
        if (E < 0) {
            p.reference = P;
            page.lastReference = P;
        } else {
            // A remembered value from REF_GEAR up is replaced by E. A point that already refers to
            // itself keeps that reference.
            if (page.lastReference >= REF_GEAR) page.lastReference = E;
            if (p.reference != P) p.reference = page.lastReference;
        }
        p.SpecialFunction = code;
        // For a rotor point referring to itself, H counts the other points with this code and J
        // the other points referring to P.
        if (rotor >= 0 && p.reference == P) {
            int H = 0, J = 0;
            for (int i = 0; i < m.pointCount; ++i) {
                if (i == P) continue;
                H += m.points[i].SpecialFunction == code ? 1 : 0;
                J += m.points[i].reference == P ? 1 : 0;
            }
            if (J >= 1) {
                std::string q = FormatModelText(61297,
                                                "Es gibt %d Punkte, die diesen Punkt als      "
                                                "\r\nBezugspunkt verwenden.                       "
                                                "\r\n\r\nMöchten Sie all diesen Punkten die neue      "
                                                "\r\nSonderfunktion zuordnen ?\r\n\r\n",
                                                J);
                // On Yes every point referring to P takes the code. When other points already
                // carry it and E's reference is a valid point, those points and P also take E's
                // reference.
                if (s.Message(61297, q, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    const bool eValid = E >= 0 && IsValidPoint(m, m.points[E].reference);
                    const int eRef = E >= 0 ? m.points[E].reference : REF_NONE;
                    for (int i = 0; i < m.pointCount; ++i) {
                        if (i == P || m.points[i].reference != P) continue;
                        m.points[i].SpecialFunction = code;
                        if (H >= 1 && eValid) m.points[i].reference = eRef;
                    }
                    if (H >= 1 && eValid) p.reference = eRef;
                }
            }
        }
    }
    edit.Commit(61298);
    return SpecialFunctionResult::Changed;
}

// Coordinates are shown in whole millimetres, and the smoke text takes precedence over a special
// function.
std::string GetPointTipText(const ModelRecord& m, int point) {
    if (!IsValidPoint(m, point)) return {};
    const ModelPoint& p = m.points[point];
    std::string head =
        platform::FormatC(".%d = (%1.0f, %1.0f, %1.0f)", point, p.x * 1000.0, p.y * 1000.0, p.z * 1000.0);
    if (m.smokePoint == point) return head + "\n" + Services().LoadString(61265);
    if (p.SpecialFunction != 0) {
        std::string text = head + "\n" + Services().LoadString(SpecialFunctionTextId(p.SpecialFunction));
        // A reference is appended only when it lies from 0 up to below REF_GEAR.
        if (p.reference >= 0 && p.reference < REF_GEAR) text += platform::FormatC(" (.%d)", p.reference);
        return text;
    }
    return head;
}

// Empty for a point without a function or with a reference outside 0 to REF_GEAR - 1.
std::string PointReferenceText(const ModelRecord& m, int point) {
    if (!IsValidPoint(m, point)) return {};
    const ModelPoint& p = m.points[point];
    if (p.SpecialFunction == 0 || p.reference < 0 || p.reference >= REF_GEAR) return {};
    return platform::FormatC(" .%d", p.reference);
}
