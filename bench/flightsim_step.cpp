// Cost of the helicopter's physics sub-step and of a headless flight.
#include <benchmark/benchmark.h>

#include <cmath>

#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"

namespace {

struct BenchFlight : Harness {
    TestAutopilot ap;
    explicit BenchFlight(int extraPoints = 0) {
        AddShellPoints(extraPoints);
        LoadShippedHelicopter(sim.hel.p);
        sim.hel.p.T_MOTOR = 1e6f;   // the tank would run dry during a long benchmark
        services.pilot = [this](FunctionValues& fv) { ap.Fly(sim, fv); };
    }
    // Points on the fuselage's surface, as a fully built model has them: every one a contact point.
    void AddShellPoints(int n) {
        for (int i = 0; i < n; ++i) {
            const float t = (i + 0.5f) / n, a = 2.399963f * i; // spread evenly along and around
            SimBodyPoint p;
            p.model = Vector3{0.12f * std::cos(a), 0.03f + 0.12f * std::sin(a), 0.45f - 1.5f * t};
            sim.model.points.push_back(p);
        }
        sim.model.ComputeRadii();
    }
    void Begin()
    {
        Start();
        ap.heading = ModelHeading(sim.model.attitude);
        ap.target = sim.model.position;
        ap.target.y = 3;
    }
};

// A sub-step in a steady hover (the autopilot holds it; ground contact is not reached).
void BM_SubStepHover(benchmark::State& state)
{
    BenchFlight f;
    f.Begin();
    f.Run(8);
    for (auto _ : state) {
        f.sim.SimulationStep();
        benchmark::DoNotOptimize(f.sim.model.position);
    }
    state.counters["y"] = f.sim.model.position.y;
}
BENCHMARK(BM_SubStepHover);

// The same with as many points as the largest model the simulator reads (2050): the per-point work of a
// sub-step (contact pass, leg updates) at its worst.
void BM_SubStepHoverMaximalModel(benchmark::State& state) {
    BenchFlight f(2050 - static_cast<int>(MakeTrainerBody().points.size()));
    f.Begin();
    f.Run(8);
    for (auto _ : state) {
        f.sim.SimulationStep();
        benchmark::DoNotOptimize(f.sim.model.position);
    }
    state.counters["points"] = static_cast<double>(f.sim.model.points.size());
    state.counters["y"] = f.sim.model.position.y;
}
BENCHMARK(BM_SubStepHoverMaximalModel);

// A sub-step in fast forward flight: the target runs ahead at about 15 m/s.
void BM_SubStepForward(benchmark::State& state)
{
    BenchFlight f;
    f.Begin();
    f.Run(6);
    f.ap.maxTilt = 0.6f;
    const Vector3& z = f.sim.model.attitude.axis[2];
    Vector3 dir = simv::Normalize(Vector3{z.x, 0, z.z});
    f.Run(4, [&] {
        f.ap.target = simv::Add(f.sim.model.position, simv::Scale(60, dir));
        f.ap.target.y = 8;
    });
    for (auto _ : state) {
        f.ap.target = simv::Add(f.sim.model.position, simv::Scale(60, dir));
        f.ap.target.y = 8;
        f.sim.SimulationStep();
        benchmark::DoNotOptimize(f.sim.model.position);
    }
    state.counters["speed"] = simv::Length(f.sim.fs.worldVelocity);
}
BENCHMARK(BM_SubStepForward);

// 60 s of flight at 60 frames per second: lift-off, hover, landing.
void BM_Flight60s(benchmark::State& state)
{
    for (auto _ : state) {
        BenchFlight f;
        f.services.frameTime = 1.0f / 60;
        f.Begin();
        f.Run(40);
        f.ap.target.y = -0.5f;
        f.Run(20);
        benchmark::DoNotOptimize(f.sim.model.position);
    }
}
BENCHMARK(BM_Flight60s)->Unit(benchmark::kMillisecond);

} // namespace
