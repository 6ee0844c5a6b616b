#pragma once
// The visibility optimisation: hides every group and point that cannot be seen from outside the
// model. The triangles come from the editor's scene build (the capture, on the user-interface
// thread); the ray casts run on worker threads against a copy of what they need, so the model
// is only written when the result is applied on the user-interface thread.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

inline constexpr int kMaxCaptureTriangles = 44000;

// One captured triangle: three edge planes (a point p is inside when n·p − d ≤ 0 for all three),
// its plane (the normal points away from the side the triangle shows), its corners and its group.
struct CaptureTriangle {
    Vector3 edgeNormal[3];
    float edgeD[3];
    Vector3 normal;
    float d;
    Vector3 corner[3];
    int group;
};

// A triangle whose front is seen where a, b, c run counter-clockwise (right-handed model axes).
CaptureTriangle MakeCaptureTriangle(const Vector3& a, const Vector3& b, const Vector3& c, int group);

// What the editor's scene provides: one triangle per drawn triangle of a full build made with
// the given view flags (hidden groups drawn too), at most kMaxCaptureTriangles.
class OptimizerCapture {
  public:
    virtual ~OptimizerCapture() = default;
    virtual bool Capture(ModelRecord& m, int viewFlags, std::vector<CaptureTriangle>& out) = 0;
};

// Shared between the worker threads and the user-interface thread, which polls it.
struct OptimizeProgress {
    std::atomic<int> percent{0};
    std::atomic<int> cancel{0};
    std::atomic<int> done{0};
    std::atomic<int> directionsDone{0};
    // What the workers have seen so far, published after each direction, so that the user-interface
    // thread can show the result growing; guarded by seenLock.
    std::mutex seenLock;
    std::vector<char> groupSeen, pointSeen;
    int groupsSeen = 0;
};

// The part of the model the rays need, copied when the job starts.
struct OptimizeInput {
    std::vector<Vector3> points;
    std::vector<char> pointHasFunction;
    std::vector<CaptureTriangle> triangles;
    int groupCount = 0;
    int viewFlags = 0; // the flags as they were when the job started
};

struct OptimizeResult {
    std::vector<char> groupSeen; // per group: some ray met one of its triangles first
    std::vector<char> pointSeen; // per point: the outermost in some direction
    bool cancelled = false;
};

// The directions of the walk (elevation in 10° steps, azimuth steps of 2π / (36 |sin e|)).
std::vector<Vector3> OptimizeDirections();
// Casts the rays with `threads` workers (0: one per core). The result does not depend on the
// number of threads.
OptimizeResult CastVisibility(const OptimizeInput& input, int threads, OptimizeProgress& progress);
// The same by testing every triangle against every ray in one thread (the reference).
OptimizeResult CastVisibilityBruteForce(const OptimizeInput& input);

OptimizeInput MakeOptimizeInput(const ModelRecord& m, std::vector<CaptureTriangle> triangles, int viewFlags);

// Hidden marks of every group and point, as the model would hold them.
struct OptimizeMarks {
    std::vector<char> groupHidden, pointHidden;
};
// Groups of types 0 to 3 and all points hidden, then the seen ones shown; other groups keep theirs.
OptimizeMarks OptimizeResultMarks(const ModelRecord& m, const OptimizeResult& r);
void ApplyOptimizeResult(ModelRecord& m, const OptimizeResult& r);
// The message 61480 with the hidden shares of points, faces and cylinders (0 % for an empty kind).
std::string OptimizeReport(const ModelRecord& m);

// The command "Modell optimieren" on the user-interface thread: Start captures and starts the
// workers, the progress dialog polls Percent and Done every 500 ms and may Cancel, then Finish
// joins the workers, applies the result (not after a cancel) and pushes "Optimierung" (61479).
class VisibilityOptimizer {
  public:
    // The picture of the work is renewed after this many more groups were seen.
    static constexpr int kPictureStep = 21;

    ~VisibilityOptimizer();
    bool Start(EditorProject& app, OptimizerCapture& capture, int threads = 0);
    int Percent() const { return progress_.percent.load(); }
    bool Done() const { return progress_.done.load() != 0; }
    void Cancel() { progress_.cancel.store(1); }
    // The marks of what was seen so far (the model's own are written only by Finish), when at least
    // kPictureStep more groups were seen since they were last given; false otherwise.
    bool MarksSoFar(const ModelRecord& m, OptimizeMarks& out);
    // True when the result was applied; `report` then holds the message text.
    bool Finish(EditorProject& app, std::string* report = nullptr);

  private:
    OptimizeProgress progress_;
    OptimizeInput input_;
    OptimizeResult result_;
    std::thread worker_;
    int savedViewFlags_ = 0;
    int groupsShown_ = 0;
    bool running_ = false;
};
