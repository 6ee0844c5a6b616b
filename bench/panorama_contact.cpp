// A panorama's contact geometry and queries: the build of its contact polygons, folds and scenery edges at
// load, and one physics sub-step's queries (the ground below the model, then a point contact for each model
// point near the ground) on a field of flat tiles of growing size and on the shipped panorama. The sub-step
// should cost what the polygons near the model cost, whatever the scenery holds; the build should grow
// with the polygons, not with their square.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scenery/Pano.h"
#include "scenery/tests/PanoFixture.h"

namespace {

// side x side tiles of 2 m, sharing their corners (so every inner edge is held by two polygons), with the
// tiles' rims along one row as scenery edges.
WlpFile TileField(int side) {
    WlpFile f = MakeTestWlp();
    f.vertices.clear();
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            f.vertices.push_back(
                {2.0f * static_cast<float>(x - side / 2), 0, 2.0f * static_cast<float>(z - side / 2)});
    f.polygons.clear();
    auto at = [side](int x, int z) { return z * (side + 1) + x; };
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x)
            f.polygons.push_back(Quad(at(x, z), at(x + 1, z), at(x + 1, z + 1), at(x, z + 1), (x + z) % 2));
    f.edges.clear();
    for (int x = 0; x < side && static_cast<int>(f.edges.size()) < kPanoMaxEdges; ++x)
        f.edges.push_back({at(x, side / 2), at(x + 1, side / 2)});
    return f;
}

bool ShippedPanorama(WlpFile& f) {
    const std::string path = std::string(TALVER_BUILT_DATA) + "/UMWELT/Wlp/Am Helipad/Am Helipad.wlp";
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    return ReadWlp(bytes, f);
}

// One sub-step's queries for a model of 0.8 m at `at`: the ground below it, then 200 points around it that
// touch nothing (the search's longest way) and 8 skid points through the ground.
void SubStep(benchmark::State& state, CDXPano& pano, const Vector3& at) {
    const Basis axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::vector<PanoContactPoint> points(208);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float a = 0.03f * static_cast<float>(i), r = 0.8f * static_cast<float>(i % 13) / 12;
        PanoContactPoint& p = points[i];
        const float x = at.x + r * std::cos(a), z = at.z + r * std::sin(a);
        const bool skid = i >= 200;
        p.p0 = {x, skid ? at.y - 0.28f : at.y + 0.2f, z};
        p.p1 = {x, skid ? at.y - 0.31f : at.y + 0.15f, z};
    }
    int touching = 0;
    const std::uint64_t visitsBefore = pano.pointSearchVisits;
    for (auto _ : state) {
        int nearest = -1;
        float height = 0, excess = 0, octants[8];
        pano.GroundBelow(at, 0.8f, nearest, height, excess, &axes, octants);
        touching = 0;
        for (PanoContactPoint& p : points) {
            Vector3 n;
            const GroundSurface* s = nullptr;
            touching += pano.PointContact(p, n, s) < 0.1f;
        }
        benchmark::DoNotOptimize(touching);
    }
    state.counters["polygons"] = static_cast<double>(pano.contacts.size());
    state.counters["in reach"] = static_cast<double>(pano.inReach.size());
    state.counters["touching"] = touching;
    // Polygons a point's search tried, on the average.
    state.counters["tried"] = static_cast<double>(pano.pointSearchVisits - visitsBefore) /
                              static_cast<double>(state.iterations() * points.size());
}

void BM_SubStepQueries(benchmark::State& state) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\B\\B.wlp", TileField(static_cast<int>(state.range(0))))) {
        state.SkipWithError("no scenery");
        return;
    }
    SubStep(state, pano, {0, 0.3f, 0}); // over a corner of four tiles
}
BENCHMARK(BM_SubStepQueries)->Arg(8)->Arg(16)->Arg(24)->Arg(37);

void BM_SubStepQueriesShipped(benchmark::State& state) {
    WlpFile f;
    CDXPano pano;
    if (!ShippedPanorama(f) || f.starts.empty() || !pano.Assign("Umwelt\\Wlp\\B\\B.wlp", std::move(f))) {
        state.SkipWithError("no shipped panorama");
        return;
    }
    Vector3 at = pano.file.starts[0].position;
    at.y += 0.3f;
    SubStep(state, pano, at);
}
BENCHMARK(BM_SubStepQueriesShipped);

// The dense patches of ground around the start places: every polygon of a patch stays in reach.
void BM_SubStepQueriesDense(benchmark::State& state) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\B\\B.wlp", MakeDenseWlp())) {
        state.SkipWithError("no scenery");
        return;
    }
    SubStep(state, pano, {0, 0.3f, 0});
}
BENCHMARK(BM_SubStepQueriesDense);

void BuildAll(benchmark::State& state, CDXPano& pano) {
    for (auto _ : state) {
        pano.BuildGeometry();
        benchmark::DoNotOptimize(pano.edges.data());
    }
    state.counters["polygons"] = static_cast<double>(pano.contacts.size());
    state.counters["scenery edges"] = static_cast<double>(pano.edges.size());
}

void BM_BuildGeometry(benchmark::State& state) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\B\\B.wlp", TileField(static_cast<int>(state.range(0))))) {
        state.SkipWithError("no scenery");
        return;
    }
    BuildAll(state, pano);
}
BENCHMARK(BM_BuildGeometry)->Arg(8)->Arg(16)->Arg(24)->Arg(37)->Unit(benchmark::kMicrosecond);

// The largest scenery a file may hold: 1500 polygons of 8 corners, 500 scenery edges.
void BM_BuildGeometryLargest(benchmark::State& state) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\B\\B.wlp", MakeLargestWlp())) {
        state.SkipWithError("no scenery");
        return;
    }
    BuildAll(state, pano);
}
BENCHMARK(BM_BuildGeometryLargest)->Unit(benchmark::kMicrosecond);

void BM_BuildGeometryShipped(benchmark::State& state) {
    WlpFile f;
    CDXPano pano;
    if (!ShippedPanorama(f) || !pano.Assign("Umwelt\\Wlp\\B\\B.wlp", std::move(f))) {
        state.SkipWithError("no shipped panorama");
        return;
    }
    BuildAll(state, pano);
}
BENCHMARK(BM_BuildGeometryShipped)->Unit(benchmark::kMicrosecond);

void BM_BuildGeometryDense(benchmark::State& state) {
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\B\\B.wlp", MakeDenseWlp())) {
        state.SkipWithError("no scenery");
        return;
    }
    BuildAll(state, pano);
}
BENCHMARK(BM_BuildGeometryDense)->Unit(benchmark::kMicrosecond);

} // namespace
