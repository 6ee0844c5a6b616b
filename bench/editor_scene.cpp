// The editor's 3D scene on a maximal model (2000 points, 2200 faces, markers and face edges on):
// a full rebuild, moving one point without a rebuild, and a pick in the middle of the view.
// The view draws nothing (null backend), so the figures are the build's own cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "editor/Scene3D.h"
#include "editor/View3D.h"
#include "modeldata/ModelServices.h"

namespace {

// Routes the model code's release and delete calls to the scene's own Scene functions and always
// reports a 3D view; ReleaseAxes goes through theView3D, which Scene sets before any build.
class Services : public ModelServices {
  public:
    void RmRelease(platform::rm::RmObject* o) override { SceneRmRelease(o); }
    void RmDeleteVisual(platform::rm::RmFrame* f, platform::rm::RmVisual* v) override { SceneRmDeleteVisual(f, v); }
    void RmDeleteChildFrame(platform::rm::RmFrame* p, platform::rm::RmFrame* c) override { SceneRmDeleteChildFrame(p, c); }
    bool View3DExists() override { return true; }
    void ReleaseAxes() override { theView3D->ReleaseAxes(); }
};

// Scene points sceneTarget.viewFlags at this global, so it has to live for the whole run;
// VF_FACE_EDGES is added so the build includes face edges.
int viewFlags = 287 | VF_FACE_EDGES;

// A 40 x 50 grid of points on a half cylinder, quads between them and triangles to fill 2200 groups.
void MaximalModel() {
    ClearModel(model);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 50; ++j) {
            ModelPoint& p = model.points[model.pointCount++];
            std::memset(static_cast<void*>(&p), 0, sizeof p);
            // a runs from 0 at i = 0 to about pi at i = 39, and z from -0.8 at j = 0 to 0.768 at j
            // = 49.
            const float a = static_cast<float>(i) / 39.0f * 3.14159f;
            p.x = 0.3f * std::cos(a);
            p.y = 0.3f * std::sin(a);
            p.z = -0.8f + static_cast<float>(j) * 0.032f;
            p.reference = REF_NONE;
            p.marker = p.pickIndex = -1;
        }
    auto face = [](std::initializer_list<int> corners, int colour) {
        ModelGroup& g = model.groups[model.groupCount++];
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        g.GroupType = GROUP_FACE;
        g.colour = static_cast<std::uint8_t>(colour);
        // The corners are appended to the shared pool and the group keeps where they start; count
        // is a byte, so at most 255 corners fit.
        g.g.f.corners = PoolRef::At(model.pool.count);
        for (int c : corners)
            model.pool.data[model.pool.count++] = c;
        g.g.f.count = static_cast<std::uint8_t>(corners.size());
        g.g.f.secondColour = COLOUR_NONE;
    };
    for (int i = 0; i + 1 < 40; ++i)
        for (int j = 0; j + 1 < 50; ++j) {
            const int a = i * 50 + j;
            // 39 x 49 = 1911 quads, with corners a, a+1, a+51, a+50 going round one grid cell; the
            // colour switches between 0 and 1 every four columns.
            face({a, a + 1, a + 51, a + 50}, (i / 4) % 2);
        }
    for (int k = 0; model.groupCount < MAX_MODEL_G; ++k) {
        // k % 39 and (k / 39) % 49 keep a below the last row and column, so a + 51 stays in the
        // grid; k = 40 gives a = 51 and the triangle 51, 102, 101.
        const int a = (k % 39) * 50 + (k / 39) % 49;
        face({a, a + 51, a + 50}, 1);
    }
}

struct Scene {
    Services services;
    CView3D view{false};
    Scene() {
        SetServices(&services);
        theView3D = &view;
        view.CreateScene();
        view.CreateDeviceAndViewport(640, 480);
        sceneTarget.viewFlags = &viewFlags;
        ModelReady = 1;
        MaximalModel();
        // A point count of -1 makes the next RefreshModel3D do the full build, here and in every
        // BM_FullRebuild iteration.
        modelSnapshot.pointCount = -1;
        RefreshModel3D();
        view.RenderScene();
    }
    ~Scene() {
        sceneTarget.viewFlags = nullptr;
        theView3D = nullptr;
    }
};

void BM_FullRebuild(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        modelSnapshot.pointCount = -1;
        RefreshModel3D();
    }
    state.counters["vertices"] = static_cast<double>(theScene.vertices.size());
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond);

void BM_MovePoint(benchmark::State& state) {
    Scene scene;
    const int p = 20 * 50 + 25;
    float dx = 0.001f;
    for (auto _ : state) {
        model.points[p].x += dx;
        // Flipping the sign moves the point out and back, so it never drifts more than 0.001 from
        // its start.
        dx = -dx;
        MovePointVisuals(p, model);
    }
    int uses = 0;
    // Walks the point's list of vertex uses until a negative link, to report how many vertices one
    // move updates.
    for (int u = theScene.firstUse[p]; u >= 0; u = theScene.vertexUse[u].next)
        ++uses;
    state.counters["vertices moved"] = uses;
}
BENCHMARK(BM_MovePoint)->Unit(benchmark::kMicrosecond);

void BM_Pick(benchmark::State& state) {
    Scene scene;
    int group = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(group = scene.view.PickGroup(320, 240));
    state.counters["group"] = group;
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

} // namespace
