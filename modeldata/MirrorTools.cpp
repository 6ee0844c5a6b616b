/*
 * Mirrors model geometry across the plane x = 0 and deletes data the model no longer uses.
 * FindOrAddMirrorPoint finds or creates a point's image (x negated, special function swapped,
 * references rebuilt along the point's reference chain). MirrorGroup copies one group onto those
 * images, appending its pool blocks at the pool end. CompleteMirror does this for every mirrorable
 * group, then mirrors rounding pairs, gear legs, rotor points and rotors inside one ModelEdit.
 * MirrorDuplicate does this for up to three chosen groups. The delete commands mark what is
 * referenced, remove the rest and report the count.
 */
#include "modeldata/MirrorTools.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "modeldata/EdgeRounding.h"
#include "modeldata/GearOps.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelElements.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "modeldata/WheelCylinderOps.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"

using namespace ModelBox;

namespace {

// Points with |x| up to kSide count as lying on the plane in SideOf.
constexpr float kSide = 0.0001f;

Vector3 Pos(const ModelPoint& p) {
    return {p.x, p.y, p.z};
}

// The existing mirror image of point p: the same mirrored special function at (-x, y, z).
int FindMirrorOf(const ModelRecord& m, int p) {
    // A squared distance below 1e-8 allows a distance under 1e-4, and the first match wins. A
    // point at x = 0 whose code mirrors to itself finds itself.
    const ModelPoint& q = m.points[p];
    const int code = MirrorSpecialFunction(q.SpecialFunction);
    for (int i = 0; i < m.pointCount; ++i) {
        const ModelPoint& c = m.points[i];
        const float dx = c.x + q.x, dy = c.y - q.y, dz = c.z - q.z;
        if (dx * dx + dy * dy + dz * dz < 1e-8f && c.SpecialFunction == code) return i;
    }
    return -1;
}

// -1 all below the plane, 1 all above, 0 spanning or all on it.
int SideOf(const ModelRecord& m, const int* points, int n) {
    // Example: x values {0.5, 0.00005} give 1, since the second counts on neither side; {0.5,
    // -0.5} give 0; an invalid index gives 0.
    bool above = false, below = false;
    for (int k = 0; k < n; ++k) {
        const int p = points[k];
        if (p < 0 || p >= m.pointCount) return 0;
        const float x = m.points[p].x;
        above |= x > kSide;
        below |= x < -kSide;
    }
    if (above == below) return 0;
    return above ? 1 : -1;
}

bool Mirrored(const ModelRecord& m, int a, int b) {
    if (a < 0 || b < 0 || a >= m.pointCount || b >= m.pointCount) return false;
    return PointsAreMirrored(Pos(m.points[a]), m.points[b]);
}

// A tube counts as mirrored when another tube with the same count matches point for point,
// forwards or backwards. For a ring (first point equal to last), any start and either direction
// also counts, with indices taken modulo n - 1. Example: n = 5, shift 2, direction -1, k = 4 gives
// j = -2, which wraps to 2.
bool TubeHasMirror(const ModelRecord& m, int group) {
    const ModelGroup& g = m.groups[group];
    const int n = g.g.y.count;
    const int* a = &m.pool.data[g.g.y.points.Index()];
    const bool closed = n > 1 && a[0] == a[n - 1];
    for (int h = 0; h < m.groupCount; ++h) {
        const ModelGroup& o = m.groups[h];
        if (h == group || o.GroupType != GROUP_TUBE || o.g.y.count != n) continue;
        const int* b = &m.pool.data[o.g.y.points.Index()];
        auto matches = [&](int shift, int dir) {
            for (int k = 0; k < n; ++k) {
                int j = dir > 0 ? k + shift : shift - k;
                if (closed) {
                    j = ((j % (n - 1)) + (n - 1)) % (n - 1); // a ring: the last point repeats the first
                } else if (j < 0 || j >= n) {
                    return false;
                }
                if (!Mirrored(m, a[k], b[j])) return false;
            }
            return true;
        };
        if (matches(0, 1) || matches(n - 1, -1)) return true;
        if (closed)
            for (int s = 1; s < n - 1; ++s)
                if (matches(s, 1) || matches(s, -1)) return true;
    }
    return false;
}

// The ends may match either way round.
bool CylinderHasMirror(const ModelRecord& m, int group) {
    const ModelGroup& g = m.groups[group];
    for (int h = 0; h < m.groupCount; ++h) {
        const ModelGroup& o = m.groups[h];
        if (h == group || o.GroupType != GROUP_CYLINDER) continue;
        if ((Mirrored(m, g.g.c.end1, o.g.c.end1) && Mirrored(m, g.g.c.end2, o.g.c.end2)) ||
            (Mirrored(m, g.g.c.end1, o.g.c.end2) && Mirrored(m, g.g.c.end2, o.g.c.end1)))
            return true;
    }
    return false;
}

// The wheel's centre is the fourth entry of its pool block.
int WheelCentre(const ModelRecord& m, const ModelGroup& g) {
    return m.pool.data[g.g.w.block.Index() + 3];
}

// Refused when the centre is invalid or |x + width| < 0.005, for example x = -0.1 with width 0.1.
// Also refused when another wheel already has the mirrored centre, exactly the negated width and a
// radius within 0.001.
bool WheelCanMirror(const ModelRecord& m, int group) {
    const ModelGroup& g = m.groups[group];
    const int c = WheelCentre(m, g);
    if (c < 0 || c >= m.pointCount) return false;
    if (std::fabs(m.points[c].x + g.g.w.width) < 0.005f) return false;
    for (int h = 0; h < m.groupCount; ++h) {
        const ModelGroup& o = m.groups[h];
        if (h == group || o.GroupType != GROUP_WHEEL) continue;
        if (Mirrored(m, c, WheelCentre(m, o)) && o.g.w.width == -g.g.w.width &&
            std::fabs(o.g.w.radius - g.g.w.radius) <= 0.001f)
            return false;
    }
    return true;
}

void ReportPointsFull() {
    Services().Message(
        61447,
        ModelText(61447,
                  "Diese Operation wurde nicht vollständig ausgeführt,\r\nda nicht genügend Punkte eingefügt "
                  "werden konnten."),
        MB_OK | MB_ICONSTOP);
}

void ReportGroupsFull() {
    Services().Message(
        61451,
        ModelText(
            61451,
            "Diese Operation wurde nicht vollständig ausgeführt,\r\nda nicht genügend Flächen eingefügt "
            "werden konnten."),
        MB_OK | MB_ICONSTOP);
}

// Appends a block of n ints to the pool; -1 when it does not fit.
int AppendBlock(ModelRecord& m, const int* values, int n) {
    // Fails without change when count + n would exceed MODEL_POOL_SIZE; otherwise returns the
    // block's start index.
    if (n < 0 || m.pool.count + n > MODEL_POOL_SIZE) return -1;
    const int at = m.pool.count;
    std::memcpy(&m.pool.data[at], values, sizeof(int) * n);
    m.pool.count += n;
    return at;
}

// The reversed copy of n pool entries starting at `from`, each mapped through f.
template <class F> std::vector<int> Reversed(const ModelRecord& m, int from, int n, F f) {
    // Example: entries [4, 7, 9] give [f(9), f(7), f(4)].
    std::vector<int> out(n);
    for (int k = 0; k < n; ++k)
        out[k] = f(m.pool.data[from + n - 1 - k]);
    return out;
}

// Only the left and right side views swap, looked up by name. With no lookup, any other code or a
// lookup result of 0, the source code stays.
int MirrorViewCode(int source, const ViewCodeByName& views) {
    if (!views) return source;
    int code = 0;
    if (source == VIEW_LEFT) code = views("Seitenansicht rechts");
    if (source == VIEW_RIGHT) code = views("Seitenansicht links");
    return code != 0 ? code : source;
}

// Mirrors the rounding pairs that existed before `groups` whose mirror faces include a group
// added since; false when the table filled up (reported).
bool MirrorNewRoundingPairs(ModelRecord& m, int oldPairs, int oldGroups) {
    // FindMirrorGroup giving -1 or an older group means the pair is skipped. So a pair is mirrored
    // only when one of its faces' mirror groups was added since oldGroups.
    for (int i = 0; i < oldPairs && i < m.roundingCount; ++i) {
        const int c = FindMirrorGroup(m, m.rounding[i].first), d = FindMirrorGroup(m, m.rounding[i].second);
        if (c < oldGroups && d < oldGroups) continue;
        if (MirrorRoundingState(m, i) < 0) {
            ReportRoundingTableFull();
            return false;
        }
    }
    return true;
}

// Points whose code has either of bits 14 and 15 set count as rotor points.
bool HasRotorBits(int code) {
    return (code & 0xC000) != 0;
}

// Rotor points mirrored by this command get a rotor slot of their own. False when all four
// slots are taken (reported).
bool AssignMirroredRotorPoints(ModelRecord& m, int oldPoints) {
    // One new slot per mirrored rotor: the points of two different rotors never share one.
    int given[MODEL_ROTORS] = {-1, -1, -1, -1};
    // The first slot that is neither in use in the model nor already handed out in this call.
    auto freeSlot = [&] {
        for (int s = 0; s < MODEL_ROTORS; ++s) {
            bool taken = m.rotors[s].inUse != 0;
            for (int g : given)
                taken |= g == s;
            if (!taken) return s;
        }
        return -1;
    };
    // Each old rotor point off the plane (|x| ≥ 0.001) is matched to its image among the points
    // added since oldPoints. Bits 12 and 13 give the source rotor. Each new point with the image's
    // code and reference keeps bits 14 and 15 and takes the new slot in bits 12 and 13. Example:
    // source 1 with free slot 2 turns 0xC000 | 1 << 12 into 0xC000 | 2 << 12.
    for (int p = 0; p < oldPoints; ++p) {
        const ModelPoint& op = m.points[p];
        if (std::fabs(op.x) < 0.001f || !HasRotorBits(op.SpecialFunction)) continue;
        int mirror = -1;
        for (int i = oldPoints; i < m.pointCount && mirror < 0; ++i)
            if (m.points[i].SpecialFunction == op.SpecialFunction && PointsAreMirrored(Pos(op), m.points[i]))
                mirror = i;
        if (mirror < 0) continue;
        const int source = (op.SpecialFunction >> 12) & 3;
        if (given[source] < 0) given[source] = freeSlot();
        const int slot = given[source];
        if (slot < 0) {
            Services().Message(61365, ModelText(61365, "Es können keine weiteren Rotoren eingefügt werden."),
                               MB_OK | MB_ICONSTOP);
            return false;
        }
        const int code = m.points[mirror].SpecialFunction, ref = m.points[mirror].reference;
        for (int i = oldPoints; i < m.pointCount; ++i) {
            ModelPoint& np = m.points[i];
            if (np.SpecialFunction == code && np.reference == ref)
                np.SpecialFunction = (np.SpecialFunction & 0xC000) | (slot << 12);
        }
    }
    return true;
}

// A rotor is copied when its centre is an old point off the plane. A new image centre gets a free
// rotor, and a point failure stops all further rotors. A new centre that carries rotor bits names
// its target slot, which AssignMirroredRotorPoints must already have written. An image centre
// among the old points leaves target at -1, so nothing is copied.
void MirrorRotors(ModelRecord& m, int oldPoints) {
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        const ModelRotor& ro = m.rotors[r];
        if (!ro.inUse || ro.centre < 0 || ro.centre >= oldPoints) continue;
        if (std::fabs(m.points[ro.centre].x) <= 0.001f) continue;
        int target = -1;
        int centre = -1;
        const Vector3 at = Pos(m.points[ro.centre]);
        for (int i = 0; i < m.pointCount && centre < 0; ++i)
            if (PointsAreMirrored(at, m.points[i])) centre = i;
        if (centre < 0) {
            centre = FindOrAddMirrorPoint(m, ro.centre);
            if (centre < 0) return;
            target = FindFreeRotor(m);
        }
        if (centre >= oldPoints && HasRotorBits(m.points[centre].SpecialFunction))
            target = (m.points[centre].SpecialFunction >> 12) & 3;
        // Only a free slot takes the copy: a rotor in use is never overwritten.
        if (target < 0 || target >= MODEL_ROTORS || target == r || m.rotors[target].inUse) continue;
        ModelRotor& t = m.rotors[target];
        t.inUse = 1;
        t.type = ro.type;
        t.radius = ro.radius;
        t.radiusAsRead = ro.radiusAsRead;
        t.colour = ro.colour;
        t.secondColour = ro.secondColour;
        t.sideTilt = ro.sideTilt;
        t.camber = ro.camber;
        t.centre = centre;
    }
}

// An image of a gear point keeps the REF_GEAR reference it was copied with, so the first reconcile
// gives it a function-0 leg. That leg takes the source's function and rotX, with y, z and twist
// negated. The second reconcile packs the result.
void MirrorGearLegs(ModelRecord& m) {
    ReconcileGearLegs(m);
    for (const ModelGear& src : m.gears) {
        if (src.retractFunction <= 0 || src.point < 0 || src.point >= m.pointCount) continue;
        for (ModelGear& dst : m.gears) {
            if (&dst == &src || dst.retractFunction != 0 || !Mirrored(m, src.point, dst.point)) continue;
            dst.retractFunction = src.retractFunction;
            dst.rotX = src.rotX;
            dst.rotY = -src.rotY;
            dst.rotZ = -src.rotZ;
            dst.twist = -src.twist;
        }
    }
    ReconcileGearLegs(m);
}

} // namespace

// Four pairs of codes swap and every other code stays, so applying it twice gives the code back.
int MirrorSpecialFunction(int code) {
    switch (code) {
    case 1280:
        return 1536;
    case 1536:
        return 1280;
    case 1792:
        return 2048;
    case 2048:
        return 1792;
    case 2304:
        return 2560;
    case 2560:
        return 2304;
    case 2816:
        return 3072;
    case 3072:
        return 2816;
    default:
        return code;
    }
}

// The chain follows references from the point. It stops at a self reference, a reference outside
// the points or at REF_GEAR or more, a point seen before (a cycle), or a later point that has an
// image already. Example: 5 refers to 3 and 3 to itself, neither mirrored: 3' and then 5' are
// appended, 3' refers to itself and 5' to 3'. A reference with no image keeps the original's
// value.
int FindOrAddMirrorPoint(ModelRecord& m, int point) {
    if (point < 0 || point >= m.pointCount) return -1;
    int found = FindMirrorOf(m, point);
    if (found >= 0) return found;
    // The reference chain that still needs mirror images, each point once.
    std::vector<int> chain;
    std::vector<char> seen(m.pointCount, 0);
    for (int q = point; q >= 0 && q < m.pointCount && !seen[q];) {
        if (q != point && FindMirrorOf(m, q) >= 0) break;
        seen[q] = 1;
        chain.push_back(q);
        const int r = m.points[q].reference;
        if (r == q || r < 0 || r >= REF_GEAR) break;
        q = r;
    }
    // Room for the whole chain first: a chain is added whole or not at all.
    int needed = 0;
    for (int q : chain)
        needed += FindMirrorOf(m, q) < 0 ? 1 : 0;
    // Not enough room for the whole chain returns -1 before any point is added.
    if (m.pointCount + needed > MAX_MODEL_P) return -1;
    // The deepest reference first, as the references want them. The references are set after
    // all new points exist, so that a cycle can refer to a point added after it.
    const int old = m.pointCount;
    std::vector<int> image(old, -1);
    std::vector<char> added(old, 0);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const int q = *it;
        int mi = FindMirrorOf(m, q);
        if (mi < 0) {
            mi = m.pointCount++;
            ModelPoint& np = m.points[mi];
            np = m.points[q];
            np.x = -np.x;
            np.SpecialFunction = MirrorSpecialFunction(np.SpecialFunction);
            added[q] = 1;
        }
        image[q] = mi;
    }
    for (int q : chain) {
        if (!added[q]) continue;
        const int r = m.points[q].reference;
        int& ref = m.points[image[q]].reference;
        if (r == q) {
            ref = image[q];
        } else if (r >= 0 && r < old) {
            const int mr = image[r] >= 0 ? image[r] : FindMirrorOf(m, r);
            if (mr >= 0) ref = mr;
        }
    }
    return image[point];
}

// Tubes and cylinders must lie wholly on one side (not spanning, not all on the plane) and have no
// mirror yet. Faces must not span the plane and have no mirror group. Wheels follow
// WheelCanMirror; other types never mirror.
bool CanMirrorGroup(const ModelRecord& m, int group) {
    if (group < 0 || group >= m.groupCount) return false;
    const ModelGroup& g = m.groups[group];
    switch (g.GroupType) {
    case GROUP_TUBE:
        return SideOf(m, &m.pool.data[g.g.y.points.Index()], g.g.y.count) != 0 && !TubeHasMirror(m, group);
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        return !SpansSymmetryPlane(m, group) && FindMirrorGroup(m, group) < 0;
    case GROUP_CYLINDER: {
        const int ends[2] = {g.g.c.end1, g.g.c.end2};
        return SideOf(m, ends, 2) != 0 && !CylinderHasMirror(m, group);
    }
    case GROUP_WHEEL:
        return WheelCanMirror(m, group);
    default:
        return false;
    }
}

// A full group table is refused first. Point images are created one by one, so when one fails, the
// images made before it stay in the model, and showPartial refreshes the 3D view to show them.
// fail drops every pool block this call appended by restoring the pool count.
bool MirrorGroup(ModelRecord& m, int group, const ViewCodeByName& views, bool showPartial) {
    if (group < 0 || group >= m.groupCount) return false;
    if (m.groupCount >= MAX_MODEL_G) {
        ReportGroupsFull();
        return false;
    }
    const ModelGroup src = m.groups[group];
    std::vector<int> points;
    switch (src.GroupType) {
    case GROUP_TUBE:
        points.assign(&m.pool.data[src.g.y.points.Index()],
                      &m.pool.data[src.g.y.points.Index()] + src.g.y.count);
        break;
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        points.assign(&m.pool.data[src.g.f.corners.Index()],
                      &m.pool.data[src.g.f.corners.Index()] + src.g.f.count);
        break;
    case GROUP_CYLINDER:
        points = {src.g.c.end1, src.g.c.end2};
        break;
    case GROUP_WHEEL:
        points = {WheelCentre(m, src)};
        break;
    default:
        return false;
    }
    // Every point's mirror image (the same point twice maps once).
    std::vector<int> mirrored(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        mirrored[k] = FindOrAddMirrorPoint(m, points[k]);
        if (mirrored[k] < 0) {
            if (showPartial) Services().RefreshModel3D();
            ReportPointsFull();
            return false;
        }
    }
    // The first match wins, so a point that appears twice maps to the same image.
    auto map = [&](int p) {
        for (std::size_t k = 0; k < points.size(); ++k)
            if (points[k] == p) return mirrored[k];
        return p;
    };
    const int poolBefore = m.pool.count;
    auto fail = [&] {
        m.pool.count = poolBefore;
        ReportGroupsFull();
        return false;
    };
    ModelGroup g = src;
    switch (src.GroupType) {
    case GROUP_TUBE: {
        std::vector<int> list(mirrored.begin(), mirrored.end());
        const int at = AppendBlock(m, list.data(), src.g.y.count);
        if (at < 0) return fail();
        g.g.y.points = PoolRef::At(at);
        break;
    }
    case GROUP_FACE:
    case GROUP_THICK_FACE: {
        const int n = src.g.f.count;
        // Mirroring flips the winding, and reversing the corners restores it; texture blocks are
        // reversed alike.
        std::vector<int> corners = Reversed(m, src.g.f.corners.Index(), n, map);
        const int at = AppendBlock(m, corners.data(), n);
        if (at < 0) return fail();
        g.g.f.corners = PoolRef::At(at);
        const bool front = src.GroupType == GROUP_FACE ? src.g.f.texture != 0 : src.g.b.frontTexture != 0;
        if (front && src.g.f.tu.IsSet() && src.g.f.tv.IsSet()) {
            // Texture blocks are copied only when the front is textured and tu and tv are both
            // set. With a back texture, the blocks at tu + 2n and tu + 3n come too. Example: n = 4
            // reads tu, tv, tu + 8 and tu + 12, appends 16 entries, and sets tu' = t and tv' = t +
            // 4.
            const int blocks = src.GroupType == GROUP_THICK_FACE && src.g.b.backTexture != 0 ? 4 : 2;
            std::vector<int> area;
            auto same = [](int v) { return v; };
            const int tu = src.g.f.tu.Index(), tv = src.g.f.tv.Index();
            for (int b = 0; b < blocks; ++b) {
                const int from = b == 0 ? tu : b == 1 ? tv : tu + b * n;
                std::vector<int> r = Reversed(m, from, n, same);
                area.insert(area.end(), r.begin(), r.end());
            }
            const int t = AppendBlock(m, area.data(), static_cast<int>(area.size()));
            if (t < 0) return fail();
            g.g.f.tu = PoolRef::At(t);
            g.g.f.tv = PoolRef::At(t + n);
        }
        if (src.GroupType == GROUP_FACE)
            g.g.f.texture = MirrorViewCode(src.g.f.texture, views);
        else
            g.g.b.frontTexture = MirrorViewCode(src.g.b.frontTexture, views);
        break;
    }
    case GROUP_CYLINDER:
        g.g.c.end1 = mirrored[0];
        g.g.c.end2 = mirrored[1];
        break;
    case GROUP_WHEEL: {
        // AddWheelGroup creates the wheel at the mirrored centre, and the early return skips the
        // append below. Width is negated.
        const int w = AddWheelGroup(m, mirrored[0]);
        if (w < 0) return fail();
        ModelGroup& nw = m.groups[w];
        nw.g.w.rimRadius = src.g.w.rimRadius;
        nw.g.w.radius = src.g.w.radius;
        nw.g.w.rimColour = src.g.w.rimColour;
        nw.g.w.texture = src.g.w.texture;
        nw.g.w.width = -src.g.w.width;
        nw.g.w.rimRadiusAsRead = src.g.w.rimRadiusAsRead;
        nw.g.w.radiusAsRead = src.g.w.radiusAsRead;
        nw.g.w.widthAsRead = -src.g.w.widthAsRead;
        nw.colour = src.colour;
        return true;
    }
    default:
        return false;
    }
    // The copy goes last, so callers find it at groupCount - 1.
    m.groups[m.groupCount++] = g;
    return true;
}

// Only groups present at the start are visited, and the loop stops at the first failure. Rounding
// pairs need full success, but gear legs and rotors always follow. AssignMirroredRotorPoints runs
// before MirrorRotors, which reads the slot bits it writes. Returns the number of groups added.
int CompleteMirror(EditorProject& app, const ViewCodeByName& views) {
    ModelRecord& m = app.Model();
    ModelServices& s = Services();
    ModelEdit edit(app);
    s.WaitCursor(true);
    const int oldPoints = m.pointCount, oldGroups = m.groupCount, oldPairs = m.roundingCount;
    bool all = true;
    for (int g = 0; g < oldGroups && all; ++g) {
        if (!CanMirrorGroup(m, g)) continue;
        if (m.groupCount >= MAX_MODEL_G) {
            s.RefreshModel3D();
            ReportGroupsFull();
            all = false;
        } else {
            all = MirrorGroup(m, g, views);
        }
    }
    if (all) MirrorNewRoundingPairs(m, oldPairs, oldGroups);
    MirrorGearLegs(m);
    AssignMirroredRotorPoints(m, oldPoints);
    MirrorRotors(m, oldPoints);
    s.WaitCursor(false);
    s.UpdateAllPages();
    edit.Commit(61452);
    return m.groupCount - oldGroups;
}

MirrorDuplicateResult MirrorDuplicate(EditorProject& app, int wheelGroup, int faceGroup, int cylinderGroup,
                                      const ViewCodeByName& views) {
    MirrorDuplicateResult r;
    ModelRecord& m = app.Model();
    ModelEdit edit(app);
    const int oldPoints = m.pointCount, oldGroups = m.groupCount, oldPairs = m.roundingCount;
    // An index out of range or a group of the wrong type is skipped as success. The face slot
    // takes any face type, and the cylinder slot also takes tubes. The description id comes from
    // the last group mirrored.
    auto one = [&](int group, int kind, int id, int& out) {
        if (group < 0 || group >= m.groupCount) return true;
        const int t = m.groups[group].GroupType;
        const bool fits = kind == GROUP_FACE       ? IsFaceType(t)
                          : kind == GROUP_CYLINDER ? (t == GROUP_CYLINDER || t == GROUP_TUBE)
                                                   : t == kind;
        if (!fits) return true;
        if (!MirrorGroup(m, group, views, false)) return false;
        out = m.groupCount - 1;
        r.descriptionId = id;
        if (kind == GROUP_FACE) MirrorNewRoundingPairs(m, oldPairs, oldGroups);
        return true;
    };
    if (!one(wheelGroup, GROUP_WHEEL, 61437, r.wheel) || !one(faceGroup, GROUP_FACE, 61438, r.face) ||
        !one(cylinderGroup, GROUP_CYLINDER, 61439, r.cylinder))
        return MirrorDuplicateResult{}; // the edit rolls back: a failing F5 leaves no trace
    // Only rotor point slots are assigned here: no rotors or gear legs are copied. With nothing
    // mirrored, the commit gets an empty description.
    AssignMirroredRotorPoints(m, oldPoints);
    r.ok = true;
    if (r.descriptionId != 0)
        edit.Commit(r.descriptionId);
    else
        edit.Commit(std::string());
    return r;
}

// All marks are cleared first. Sources count when they fall within 1 to textureCount and are not a
// main texture. Skipped types count as their live type: 13 as a wheel, the others as type - 9.
void MarkObjectTexturesInUse(ModelRecord& m) {
    for (int t = 0; t < m.textureCount; ++t)
        m.textures[t].inUse = 0;
    auto mark = [&](int source) {
        if (source >= 1 && source <= m.textureCount && !HasMainTexture(source))
            m.textures[source - 1].inUse = 1;
    };
    for (int i = 0; i < m.groupCount; ++i) {
        const ModelGroup& g = m.groups[i];
        int type = g.GroupType;
        if (type >= GROUP_SKIPPED_FIRST && type <= GROUP_SKIPPED_LAST)
            type = type == 13 ? GROUP_WHEEL : type - 9;
        if (type == GROUP_FACE) {
            mark(g.g.f.texture);
        } else if (type == GROUP_THICK_FACE) {
            mark(g.g.b.frontTexture);
            if (g.g.b.frontTexture != 0)
                mark(g.g.b.backTexture); // the back side counts whatever the front is
        } else if (type == GROUP_WHEEL) {
            mark(g.g.w.texture);
        }
    }
}

// The number of textures removed is the count before compaction minus the count after.
int DeleteUnusedTextures(ModelRecord& m, bool release) {
    MarkObjectTexturesInUse(m);
    const int before = m.textureCount;
    CompactObjectTextures(m, release);
    return before - m.textureCount;
}

// Colours from index 2 on are candidates; with fewer than 3 colours, none is checked. A step is
// recorded only when something was deleted, and a message is always shown.
int DeleteUnusedColours(EditorProject& app) {
    ModelRecord& m = app.Model();
    ModelServices& s = Services();
    ModelEdit edit(app);
    s.WaitCursor(true);
    int deleted = 0;
    if (m.colourCount >= 3)
        for (int c = 2; c < m.colourCount;) {
            if (ModelIsColourUsed(m, c)) {
                ++c;
                continue;
            }
            ModelDeleteColour(m, c); // the later colours move down: the same index again
            ++deleted;
        }
    s.WaitCursor(false);
    if (deleted > 0) {
        s.UpdateAllPages();
        edit.Commit(61465);
    }
    if (deleted == 0)
        s.Message(61466, ModelText(61466, "Es wurden keine überflüssigen Farben gefunden.  "), MB_OK);
    else if (deleted == 1)
        s.Message(61467, ModelText(61467, "Es wurde eine Farbe gelöscht.  "), MB_OK);
    else
        s.Message(61468, FormatModelText(61468, "Es wurden %d Farben gelöscht.  ", deleted), MB_OK);
    return deleted;
}

// Marks a point when it is the reference of another point that has a special function and no self
// reference. Also marked: the smoke point, group corners, cylinder ends, wheel centres, centres of
// used rotors, object references, and the hinges and trailing point of defined rudders. References
// out of range are ignored. The result is in ascending order.
std::vector<int> UnusedPoints(const ModelRecord& m) {
    std::vector<char> used(m.pointCount, 0);
    auto mark = [&](int p) {
        if (p >= 0 && p < m.pointCount) used[p] = 1;
    };
    for (int i = 0; i < m.pointCount; ++i)
        if (m.points[i].SpecialFunction != 0 && m.points[i].reference != i) mark(m.points[i].reference);
    mark(m.smokePoint);
    for (int i = 0; i < m.groupCount; ++i) {
        const ModelGroup& g = m.groups[i];
        switch (g.GroupType) {
        case GROUP_TUBE:
        case GROUP_FACE:
        case GROUP_THICK_FACE:
            for (int k = 0; k < GroupCornerCount(g); ++k)
                mark(GroupCorner(m, g, k));
            break;
        case GROUP_CYLINDER:
            mark(g.g.c.end1);
            mark(g.g.c.end2);
            break;
        case GROUP_WHEEL:
            mark(WheelCentre(m, g));
            break;
        default:
            break;
        }
    }
    for (const ModelRotor& r : m.rotors)
        if (r.inUse) mark(r.centre);
    for (int o = 0; o < m.objectCount; ++o)
        mark(m.objects[o].reference);
    for (const ModelRudder& r : m.rudders) {
        if (!r.defined) continue;
        mark(r.hinge1);
        mark(r.hinge2);
        mark(r.trailing);
    }
    std::vector<int> out;
    for (int i = 0; i < m.pointCount; ++i)
        if (!used[i]) out.push_back(i);
    return out;
}

// Deletion runs from the highest index down, so the indices still in the list stay valid while
// points are renumbered. A second pass catches points that were kept only as references of points
// deleted in the first pass.
int DeleteUnusedPoints(EditorProject& app) {
    ModelRecord& m = app.Model();
    ModelServices& s = Services();
    ModelEdit edit(app);
    int deleted = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> unused = UnusedPoints(m);
        for (auto it = unused.rbegin(); it != unused.rend(); ++it)
            if (DeletePointRenumbered(m, *it, [](int) { return true; })) ++deleted;
    }
    if (deleted > 0) {
        s.UpdateAllPages();
        edit.Commit(61469);
    }
    if (deleted == 0)
        s.Message(61470, ModelText(61470, "Es wurden keine überflüssigen Punkte gefunden.  "), MB_OK);
    else if (deleted == 1)
        s.Message(61471, ModelText(61471, "Es wurde ein Punkt gelöscht.  "), MB_OK);
    else
        s.Message(61472, FormatModelText(61472, "Es wurden %d Punkte gelöscht.  ", deleted), MB_OK);
    return deleted;
}
