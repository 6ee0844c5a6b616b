/*
 * Casts a lattice of parallel rays at the model from each direction of a fixed walk over the
 * sphere, marking every group whose triangle some ray meets first and, per direction, the nearest
 * point without a special function; the marks then become the model's hidden flags. Walk gives
 * (elevation, azimuth) pairs, FrameFor turns one into an eye, a direction and two spanning axes
 * bounded by the points' projection, and CastIndexed or CastBrute picks each ray's winner.
 * CastVisibility hands directions to threads through an atomic counter, each thread filling its
 * own OptimizeResult and publishing it into OptimizeProgress under seenLock. VisibilityOptimizer
 * needs Start, then polling, then Finish, which joins the worker and applies the marks.
 */
#include "modeldata/Optimizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Numbers.h"

namespace {

// Index i runs 0..40, so 40 × 0.025 = 1 puts the last ray on the far edge of the extent.
constexpr int kRays = 41; // 41 × 41 rays per direction, 0.025 apart across the model's extent

struct Frame {
    Vector3 d, eye, u, v;
    float umin, umax, vmin, vmax;
};

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The frame of a direction given by elevation and azimuth, as the walk makes it.
Frame FrameFor(const OptimizeInput& in, float e, float a) {
    // Elevation is measured from +y: e = 0 gives (0, 1, 0), e = π/2 lies in the x–z plane at
    // azimuth a.
    Vector3 raw{std::sin(e) * std::cos(a), std::cos(e), std::sin(e) * std::sin(a)};
    Vector3 d;
    VecNormalize(&d, &raw);
    Frame f;
    f.d = d;
    f.eye = {-10.0f * d.x, -10.0f * d.y, -10.0f * d.z};
    // Near either pole d is close to ±y and (−d.z, 0, d.x) is close to zero, so the fixed x axis
    // is used instead. For example, e = 0 gives d = (0, 1, 0) and w = (0, 0, 0).
    if (e < 0.0001f || e > 3.1414926f) {
        f.u = {1, 0, 0};
    } else {
        // w·d = −d.z·d.x + d.x·d.z = 0, so u is horizontal and perpendicular to the ray direction.
        Vector3 w{-d.z, 0, d.x};
        VecNormalize(&f.u, &w);
    }
    VecCross(&f.v, &f.d, &f.u);
    // With no points the bounds stay at ±max; OptimizeDirections relies on this and uses only d.
    f.umin = f.vmin = std::numeric_limits<float>::max();
    f.umax = f.vmax = -std::numeric_limits<float>::max();
    for (const Vector3& p : in.points) {
        const float pu = Dot(f.u, p), pv = Dot(f.v, p);
        f.umin = std::min(f.umin, pu);
        f.umax = std::max(f.umax, pu);
        f.vmin = std::min(f.vmin, pv);
        f.vmax = std::max(f.vmax, pv);
    }
    return f;
}

struct Angles {
    float e, a;
};

// Elevation steps of 10° from 0 to π give 19 rings. The azimuth count shrinks with sin e: at 90°
// the step is 2π/36, giving 36 directions; at 10° it is about 1.005 rad, giving 7; each pole gives
// just a = 0.
std::vector<Angles> Walk() {
    std::vector<Angles> out;
    const float pi = 3.14159265f, twoPi = 6.2831853f;
    for (int k = 0;; ++k) {
        const float e = static_cast<float>(k) * 0.17453292f;
        if (e > pi + 0.0001f) break;
        const float s = std::fabs(std::sin(e));
        const float step = s <= 0.0001f ? twoPi : twoPi / (36.0f * s);
        for (int j = 0;; ++j) {
            const float a = static_cast<float>(j) * step;
            if (!(a < twoPi - 0.0001f)) break;
            out.push_back({e, a});
        }
    }
    return out;
}

Vector3 RayOrigin(const Frame& f, int i, int j) {
    const float a = f.umin + static_cast<float>(i) * 0.025f * (f.umax - f.umin);
    const float b = f.vmin + static_cast<float>(j) * 0.025f * (f.vmax - f.vmin);
    return {f.eye.x + a * f.u.x + b * f.v.x, f.eye.y + a * f.u.y + b * f.v.y,
            f.eye.z + a * f.u.z + b * f.v.z};
}

// The ray test of one triangle: the distance along the ray, or false when the ray misses it.
bool Hit(const CaptureTriangle& t, float facing, const Vector3& o, const Vector3& d, float* dist) {
    // Solving n·(o + s·d) = d for s gives the distance along the ray to the triangle's plane.
    // Callers only pass facing > 0, so the division has a nonzero divisor.
    const float s = (t.d - Dot(t.normal, o)) / facing;
    const Vector3 p{o.x + s * d.x, o.y + s * d.y, o.z + s * d.z};
    // A point on an edge counts as inside. A NaN fails the negated comparison and counts as a
    // miss.
    for (int k = 0; k < 3; ++k)
        if (!(Dot(t.edgeNormal[k], p) - t.edgeD[k] <= 0.0f)) return false;
    *dist = s;
    return true;
}

// The winner has the smallest depth along d, which makes it the nearest to the eye. The strict <
// keeps the lowest index on ties. Points with a special function never compete, so if all points
// have one, nothing is marked.
void SeePoint(const OptimizeInput& in, const Frame& f, std::vector<char>& pointSeen) {
    int best = -1;
    float bestValue = 0;
    const float eyeDot = Dot(f.d, f.eye);
    for (std::size_t i = 0; i < in.points.size(); ++i) {
        if (in.pointHasFunction[i]) continue;
        const float value = Dot(f.d, in.points[i]) - eyeDot;
        if (best < 0 || value < bestValue) {
            best = static_cast<int>(i);
            bestValue = value;
        }
    }
    if (best >= 0) pointSeen[best] = 1;
}

void MarkGroup(const OptimizeInput& in, int triangle, std::vector<char>& groupSeen) {
    // −1 means the ray met no triangle. Groups outside groupSeen are ignored.
    if (triangle < 0) return;
    const int g = in.triangles[triangle].group;
    if (g >= 0 && g < static_cast<int>(groupSeen.size())) groupSeen[g] = 1;
}

// Every triangle against every ray, in triangle order: the first of the nearest wins.
void CastBrute(const OptimizeInput& in, const Frame& f, std::vector<char>& groupSeen) {
    std::vector<float> facing(in.triangles.size());
    for (std::size_t k = 0; k < in.triangles.size(); ++k)
        facing[k] = Dot(in.triangles[k].normal, f.d);
    for (int i = 0; i < kRays; ++i)
        for (int j = 0; j < kRays; ++j) {
            const Vector3 o = RayOrigin(f, i, j);
            int best = -1;
            float bestT = 0;
            for (std::size_t k = 0; k < in.triangles.size(); ++k) {
                float t;
                if (facing[k] > 0 && Hit(in.triangles[k], facing[k], o, f.d, &t) && (best < 0 || t < bestT)) {
                    best = static_cast<int>(k);
                    bestT = t;
                }
            }
            MarkGroup(in, best, groupSeen);
        }
}

// The same result through the ray lattice: each facing triangle is tested only against the rays
// inside its projected bounding box (widened so that rounding never drops a hit), in triangle
// order, so every ray ends with the same winner as the full test.
void CastIndexed(const OptimizeInput& in, const Frame& f, std::vector<char>& groupSeen) {
    // The three arrays are on the stack with 1681 entries each. bestT[r] is only read once best[r]
    // ≥ 0 has set it, so it needs no fill.
    int best[kRays * kRays];
    float bestT[kRays * kRays];
    std::fill(best, best + kRays * kRays, -1);
    Vector3 origin[kRays * kRays];
    for (int i = 0; i < kRays; ++i)
        for (int j = 0; j < kRays; ++j)
            origin[i * kRays + j] = RayOrigin(f, i, j);
    // du and dv are the spacing between neighbouring rays, the same as RayOrigin's.
    const float du = 0.025f * (f.umax - f.umin), dv = 0.025f * (f.vmax - f.vmin);
    const float extent = std::max({f.umax - f.umin, f.vmax - f.vmin, 1.0f});
    const float margin = 1e-4f + 1e-5f * extent;
    // Turns a projected extent into an index range. For example, min 0, step 0.1 (extent 4) and u
    // from 0.23 to 0.31 give margin 1.4e-4, first = floor(2.2986) = 2 and last = ceil(3.1014) = 4,
    // clamped to 0..40. A step of zero or NaN, where all points project alike, tests every column.
    auto range = [&](float lo, float hi, float min, float step, int& first, int& last) {
        if (!(step > 1e-12f)) {
            first = 0;
            last = kRays - 1;
            return;
        }
        first = std::max(0, static_cast<int>(std::floor((lo - margin - min) / step)));
        last = std::min(kRays - 1, static_cast<int>(std::ceil((hi + margin - min) / step)));
    };
    for (std::size_t k = 0; k < in.triangles.size(); ++k) {
        const CaptureTriangle& t = in.triangles[k];
        const float facing = Dot(t.normal, f.d);
        if (!(facing > 0)) continue;
        float ulo = std::numeric_limits<float>::max(), uhi = -ulo, vlo = ulo, vhi = -ulo;
        for (const Vector3& c : t.corner) {
            const float pu = Dot(f.u, c), pv = Dot(f.v, c);
            ulo = std::min(ulo, pu);
            uhi = std::max(uhi, pu);
            vlo = std::min(vlo, pv);
            vhi = std::max(vhi, pv);
        }
        int i0, i1, j0, j1;
        range(ulo, uhi, f.umin, du, i0, i1);
        range(vlo, vhi, f.vmin, dv, j0, j1);
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j) {
                const int r = i * kRays + j;
                float s;
                if (Hit(t, facing, origin[r], f.d, &s) && (best[r] < 0 || s < bestT[r])) {
                    best[r] = static_cast<int>(k);
                    bestT[r] = s;
                }
            }
    }
    for (int r = 0; r < kRays * kRays; ++r)
        MarkGroup(in, best[r], groupSeen);
}

// Each part is sized to the group count and the point count. CastVisibility's merge and progress
// reset rely on all parts sharing these sizes.
OptimizeResult EmptyResult(const OptimizeInput& in) {
    OptimizeResult r;
    r.groupSeen.assign(in.groupCount, 0);
    r.pointSeen.assign(in.points.size(), 0);
    return r;
}

// Adds what one worker has seen so far to the shared picture of the work.
void Publish(OptimizeProgress& progress, const OptimizeResult& part) {
    std::lock_guard<std::mutex> lock(progress.seenLock);
    // groupsSeen counts only 0→1 changes, so it equals the number of distinct groups seen by all
    // workers together; MarksSoFar measures its steps on it.
    for (std::size_t g = 0; g < part.groupSeen.size() && g < progress.groupSeen.size(); ++g)
        if (part.groupSeen[g] && !progress.groupSeen[g]) {
            progress.groupSeen[g] = 1;
            ++progress.groupsSeen;
        }
    for (std::size_t i = 0; i < part.pointSeen.size() && i < progress.pointSeen.size(); ++i)
        progress.pointSeen[i] |= part.pointSeen[i];
}

} // namespace

CaptureTriangle MakeCaptureTriangle(const Vector3& a, const Vector3& b, const Vector3& c, int group) {
    CaptureTriangle t{};
    Vector3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z}, front, n;
    // For a = 0, b = x, c = y this gives front = (0, 0, 1). The stored normal is its negation,
    // pointing the way the viewer looks.
    VecCross(&front, &ab, &ac); // toward the viewer who sees a, b, c counter-clockwise
    VecNormalize(&n, &front);
    t.normal = {-n.x, -n.y, -n.z};
    t.d = Dot(t.normal, a);
    const Vector3 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const Vector3& p = corners[k];
        const Vector3& q = corners[(k + 1) % 3];
        Vector3 edge{q.x - p.x, q.y - p.y, q.z - p.z}, inward, outward;
        // n × edge points into the triangle for counter-clockwise corners: edge ab = (1, 0, 0)
        // gives (0, 1, 0), toward c. The outward plane (0, −1, 0) with edgeD 0 then gives −y ≤ 0
        // for inside points.
        VecCross(&inward, &n, &edge);
        Vector3 negated{-inward.x, -inward.y, -inward.z};
        VecNormalize(&outward, &negated);
        t.edgeNormal[k] = outward;
        t.edgeD[k] = Dot(outward, p);
        t.corner[k] = p;
    }
    t.group = group;
    return t;
}

std::vector<Vector3> OptimizeDirections() {
    // An empty input is enough because only each frame's direction is wanted.
    OptimizeInput none;
    std::vector<Vector3> out;
    for (const Angles& w : Walk())
        out.push_back(FrameFor(none, w.e, w.a).d);
    return out;
}

OptimizeResult CastVisibility(const OptimizeInput& in, int threads, OptimizeProgress& progress) {
    const std::vector<Angles> walk = Walk();
    const int n = static_cast<int>(walk.size());
    // hardware_concurrency may return 0, so the default count is clamped to 1..8. There are never
    // more threads than directions.
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    threads = std::min(threads, n);
    // Each fetch_add hands out one direction, so each direction is cast by exactly one worker.
    std::atomic<int> next{0};
    std::vector<OptimizeResult> parts(threads, EmptyResult(in));
    {
        // Reset under the lock, because MarksSoFar may read these while a job starts.
        std::lock_guard<std::mutex> lock(progress.seenLock);
        progress.groupSeen.assign(parts[0].groupSeen.size(), 0);
        progress.pointSeen.assign(parts[0].pointSeen.size(), 0);
        progress.groupsSeen = 0;
    }
    auto work = [&](OptimizeResult& part) {
        for (int k = next.fetch_add(1); k < n; k = next.fetch_add(1)) {
            // Checked before each direction, so a direction already being cast still finishes.
            if (progress.cancel.load()) {
                part.cancelled = true;
                return;
            }
            const Frame f = FrameFor(in, walk[k].e, walk[k].a);
            SeePoint(in, f, part.pointSeen);
            CastIndexed(in, f, part.groupSeen);
            Publish(progress, part);
            const int done = progress.directionsDone.fetch_add(1) + 1;
            // Integer division: 100 appears only once the last direction is done.
            progress.percent.store(done * 100 / n);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, std::ref(parts[t]));
    work(parts[0]);
    // Every part must be finished before the merge reads it.
    for (std::thread& t : pool)
        t.join();
    OptimizeResult r = EmptyResult(in);
    // OR is order-free, so the result is the same however the directions were shared out.
    for (const OptimizeResult& p : parts) {
        r.cancelled |= p.cancelled;
        for (std::size_t g = 0; g < r.groupSeen.size(); ++g)
            r.groupSeen[g] |= p.groupSeen[g];
        for (std::size_t i = 0; i < r.pointSeen.size(); ++i)
            r.pointSeen[i] |= p.pointSeen[i];
    }
    // This also catches a cancel that arrived after the last direction was handed out.
    r.cancelled |= progress.cancel.load() != 0;
    return r;
}

OptimizeResult CastVisibilityBruteForce(const OptimizeInput& in) {
    OptimizeResult r = EmptyResult(in);
    for (const Angles& w : Walk()) {
        const Frame f = FrameFor(in, w.e, w.a);
        SeePoint(in, f, r.pointSeen);
        CastBrute(in, f, r.groupSeen);
    }
    return r;
}

OptimizeInput MakeOptimizeInput(const ModelRecord& m, std::vector<CaptureTriangle> triangles, int viewFlags) {
    OptimizeInput in;
    for (int i = 0; i < m.pointCount; ++i) {
        in.points.push_back({m.points[i].x, m.points[i].y, m.points[i].z});
        // Only nonzero versus zero is kept; SeePoint skips the points marked 1.
        in.pointHasFunction.push_back(m.points[i].SpecialFunction != 0 ? 1 : 0);
    }
    // Triangles beyond the cap are dropped from the end of the list.
    if (triangles.size() > static_cast<std::size_t>(kMaxCaptureTriangles))
        triangles.resize(kMaxCaptureTriangles);
    in.triangles = std::move(triangles);
    in.groupCount = m.groupCount;
    in.viewFlags = viewFlags;
    return in;
}

OptimizeMarks OptimizeResultMarks(const ModelRecord& m, const OptimizeResult& r) {
    OptimizeMarks marks;
    for (int g = 0; g < m.groupCount; ++g) {
        const int t = m.groups[g].GroupType;
        const bool seen = g < static_cast<int>(r.groupSeen.size()) && r.groupSeen[g];
        // Groups whose type lies outside GROUP_TUBE..GROUP_CYLINDER keep their current flag. A
        // group without an entry in groupSeen counts as unseen and is hidden.
        marks.groupHidden.push_back(t < GROUP_TUBE || t > GROUP_CYLINDER ? m.groups[g].hidden : !seen);
    }
    for (int i = 0; i < m.pointCount; ++i) {
        const bool seen = i < static_cast<int>(r.pointSeen.size()) && r.pointSeen[i];
        // Points with a special function are never marked seen, so they come out hidden.
        // OptimizeReport leaves them out of its hidden count, but they still count in the total.
        marks.pointHidden.push_back(!seen);
    }
    return marks;
}

void ApplyOptimizeResult(ModelRecord& m, const OptimizeResult& r) {
    const OptimizeMarks marks = OptimizeResultMarks(m, r);
    for (int g = 0; g < m.groupCount; ++g)
        m.groups[g].hidden = static_cast<std::uint8_t>(marks.groupHidden[g]);
    for (int i = 0; i < m.pointCount; ++i)
        m.points[i].hidden = static_cast<std::uint8_t>(marks.pointHidden[i]);
}

std::string OptimizeReport(const ModelRecord& m) {
    int points = 0, hiddenPoints = 0, faces = 0, hiddenFaces = 0, cylinders = 0, hiddenCylinders = 0;
    for (int i = 0; i < m.pointCount; ++i) {
        ++points;
        hiddenPoints += m.points[i].hidden && m.points[i].SpecialFunction == 0 ? 1 : 0;
    }
    for (int g = 0; g < m.groupCount; ++g) {
        const ModelGroup& gr = m.groups[g];
        if (IsFaceType(gr.GroupType)) {
            ++faces;
            hiddenFaces += gr.hidden ? 1 : 0;
        } else if (gr.GroupType == GROUP_TUBE || gr.GroupType == GROUP_CYLINDER) {
            ++cylinders;
            hiddenCylinders += gr.hidden ? 1 : 0;
        }
    }
    // An empty kind has nothing hidden: 0 %, never a division by zero.
    auto share = [](int part, int all) { return all > 0 ? 100.0 * part / all : 0.0; };
    return FormatModelText(61480,
                           "Die Optimierung wurde mit folgendem Ergebnis    \r\nerfolgreich beendet:\r\n\r\n"
                           "Punkte %.0f%%, Flächen %.0f%%, Zylinder %.0f%%.",
                           share(hiddenPoints, points), share(hiddenFaces, faces),
                           share(hiddenCylinders, cylinders));
}

VisibilityOptimizer::~VisibilityOptimizer() {
    // Only joinable after a Start without Finish. The cancel stops the worker at its next
    // direction. Destroying a joinable std::thread would end the program.
    if (worker_.joinable()) {
        progress_.cancel.store(1);
        worker_.join();
    }
}

bool VisibilityOptimizer::Start(EditorProject& app, OptimizerCapture& capture, int threads) {
    if (running_) return false;
    savedViewFlags_ = app.data.ViewFlags;
    std::vector<CaptureTriangle> triangles;
    // A failed capture leaves the view flags unchanged and starts no worker.
    if (!capture.Capture(app.Model(), 0, triangles)) return false;
    // The copy is made before the worker starts. The worker then reads only input_ and progress_,
    // and result_ is read only after the join in Finish.
    input_ = MakeOptimizeInput(app.Model(), std::move(triangles), savedViewFlags_);
    app.data.ViewFlags = 0x210; // points and the optimisation result shown while it runs
    // Reset so that MarksSoFar counts its steps from zero for this job.
    groupsShown_ = 0;
    running_ = true;
    worker_ = std::thread([this, threads] {
        result_ = CastVisibility(input_, threads, progress_);
        progress_.done.store(1);
    });
    return true;
}

bool VisibilityOptimizer::MarksSoFar(const ModelRecord& m, OptimizeMarks& out) {
    OptimizeResult seen;
    {
        std::lock_guard<std::mutex> lock(progress_.seenLock);
        // With kPictureStep 21, the first picture comes at 21 groups seen, the next at 42 or more.
        // The copy is made under the lock, but the marks are built after it, so the workers are
        // not held up.
        if (progress_.groupsSeen < groupsShown_ + kPictureStep) return false;
        groupsShown_ = progress_.groupsSeen;
        seen.groupSeen = progress_.groupSeen;
        seen.pointSeen = progress_.pointSeen;
    }
    out = OptimizeResultMarks(m, seen);
    return true;
}

bool VisibilityOptimizer::Finish(EditorProject& app, std::string* report) {
    if (!running_) return false;
    // Blocks until the worker ends, even when Done is still false.
    worker_.join();
    running_ = false;
    // Restored on both paths, replacing the flags Start set for the run.
    app.data.ViewFlags = savedViewFlags_;
    if (result_.cancelled || progress_.cancel.load()) {
        // The model is untouched after a cancel; only the view is redrawn under the restored
        // flags.
        Services().RefreshModel3D();
        return false;
    }
    // The edit is opened before the marks are written and committed as step 61479 after. The
    // report is built from the updated model.
    ModelEdit edit(app);
    ApplyOptimizeResult(app.Model(), result_);
    edit.Commit(61479);
    if (report) *report = OptimizeReport(app.Model());
    return true;
}
