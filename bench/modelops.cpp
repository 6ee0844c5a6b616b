// The model tools on maximal models: the visibility optimisation of a model whose capture fills
// the 44000-triangle buffer, and the mirror completion of a half model that grows to the full
// 2000 points and 2200 groups.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/MirrorTools.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ModelServices.h"
#include "modeldata/Optimizer.h"

namespace {

// A working folder of its own for the undo files.
struct Folder {
    Folder() {
        old = std::filesystem::current_path();
        // A random number in the name keeps concurrent runs apart; create_directories does not
        // fail if the folder already exists.
        dir = std::filesystem::temp_directory_path() /
              ("modelops-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    ~Folder() {
        std::filesystem::current_path(old);
        std::error_code ec;
        // The error_code form, so a failed removal does not throw from the destructor.
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path old, dir;
};

// e is the angle from the +y axis and a the angle around it: e = 0 gives the top point (0, r, 0).
Vector3 Sphere(float r, float e, float a) {
    return {r * std::sin(e) * std::cos(a), r * std::cos(e), r * std::sin(e) * std::sin(a)};
}

// Two spheres of 22000 triangles each, the inner one hidden by the outer; 2200 groups of 20
// triangles; 2000 points on the outer sphere.
OptimizeInput MaximalCapture() {
    OptimizeInput in;
    const int stacks = 100, slices = 110; // 2 × 100 × 110 = 22000 triangles a sphere
    int group = 0, inGroup = 0;
    for (float r : {1.0f, 0.6f}) {
        for (int i = 0; i < stacks; ++i)
            for (int j = 0; j < slices; ++j) {
                // e runs from 0 to π and a from 0 to 2π, so the last slice ends where the first
                // begins and each sphere closes.
                const float e0 = 3.14159265f * i / stacks, e1 = 3.14159265f * (i + 1) / stacks;
                const float a0 = 6.2831853f * j / slices, a1 = 6.2831853f * (j + 1) / slices;
                Vector3 p00 = Sphere(r, e0, a0), p01 = Sphere(r, e0, a1), p10 = Sphere(r, e1, a0),
                        p11 = Sphere(r, e1, a1);
                for (int t = 0; t < 2; ++t) {
                    in.triangles.push_back(t == 0 ? MakeCaptureTriangle(p00, p01, p11, group)
                                                  : MakeCaptureTriangle(p00, p11, p10, group));
                    // A new group starts every 20 triangles, 44000 / 20 = 2200 groups in all;
                    // numbering runs on across both spheres, so the inner sphere holds groups 1100
                    // to 2199.
                    if (++inGroup == 20) {
                        inGroup = 0;
                        ++group;
                    }
                }
            }
    }
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int i = 0; i < MAX_MODEL_P; ++i) {
        // Taking e = acos(1 − 2u) makes cos e uniform, which spreads the points evenly over the
        // sphere's surface rather than bunching them at the poles.
        in.points.push_back(Sphere(1.0f, std::acos(1 - 2 * u(rng)), 6.2831853f * u(rng)));
        in.pointHasFunction.push_back(0);
    }
    // After both spheres group equals the number of groups made, 2200.
    in.groupCount = group;
    return in;
}

void BM_OptimiseMaximalModel(benchmark::State& state) {
    const OptimizeInput in = MaximalCapture();
    for (auto _ : state) {
        OptimizeProgress progress;
        // Each of the two arguments registered below, 1 and 0, is passed as the second parameter.
        OptimizeResult r = CastVisibility(in, static_cast<int>(state.range(0)), progress);
        benchmark::DoNotOptimize(r.groupSeen.data());
    }
    state.counters["triangles"] = static_cast<double>(in.triangles.size());
}
// Real time, since CPU time of the calling thread alone need not cover the whole cast.
BENCHMARK(BM_OptimiseMaximalModel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The half model: 1000 points at x > 0 on a quarter-cylinder shell, 1100 quads and hexagon-like
// faces between them, 500 rounding pairs.
void BuildHalfModel(ModelRecord& m) {
    ClearModel(m);
    const int rows = 40, cols = 25; // 1000 points
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            ModelPoint& p = m.points[m.pointCount++];
            const float a = 0.05f + 1.5f * j / cols;
            // Rounded to millimetres; a stays between 0.05 and 1.55, so cos a > 0 and every x is
            // at least 0.01, keeping the whole half at x > 0.
            p.x = p.localX = std::round(1000.0f * (0.01f + 0.3f * std::cos(a))) / 1000.0f;
            p.y = p.localY = std::round(1000.0f * 0.3f * std::sin(a)) / 1000.0f;
            // Forty rows 0.02 apart, z from 0 to 0.78.
            p.z = p.localZ = 0.02f * i;
            p.reference = REF_NONE;
            p.marker = p.pickIndex = -1;
        }
    auto at = [&](int i, int j) { return i * cols + j; };
    for (int g = 0; g < 1100; ++g) {
        // The first 39 × 24 = 936 groups are quads covering the grid once; later groups wrap to
        // the start (g = 936 gives i = 0, j = 0) and take three corners of the cell, 164 triangles
        // in all.
        const int i = (g / (cols - 1)) % (rows - 1), j = g % (cols - 1);
        const bool tri = g >= (rows - 1) * (cols - 1);
        int corners[4] = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
        const int n = tri ? 3 : 4;
        ModelGroup& gr = m.groups[m.groupCount++];
        std::memset(static_cast<void*>(&gr), 0, sizeof gr);
        gr.GroupType = GROUP_FACE;
        gr.g.f.corners = PoolRef::At(m.pool.count);
        gr.g.f.count = static_cast<std::uint8_t>(n);
        gr.g.f.secondColour = COLOUR_NONE;
        gr.colour = 1;
        for (int k = 0; k < n; ++k)
            m.pool.data[m.pool.count++] = corners[tri ? (k + 1) % 4 : n - 1 - k];
    }
    for (int k = 0; k < 500; ++k) {
        // Pairs (1, 0), (3, 2), … (999, 998): every point appears in exactly one pair.
        m.rounding[m.roundingCount++] = {2 * k + 1, 2 * k};
    }
}

void BM_CompleteMirrorOfMaximalHalf(benchmark::State& state) {
    // Its own folder for the undo files, removed when the benchmark returns.
    Folder folder;
    EditorProject app;
    for (auto _ : state) {
        state.PauseTiming();
        // CompleteMirror grows the model, so each iteration rebuilds the half model outside the
        // timing and starts from the same state.
        BuildHalfModel(model);
        app.undo.Reset();
        state.ResumeTiming();
        int added = CompleteMirror(app);
        benchmark::DoNotOptimize(added);
    }
    // The sizes reached by the last iteration's completion.
    state.counters["points"] = model.pointCount;
    state.counters["groups"] = model.groupCount;
}
BENCHMARK(BM_CompleteMirrorOfMaximalHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
