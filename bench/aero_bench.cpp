// Costs of the aeroplane: a physics sub-step in a level circuit, the same with the recorder running,
// and loading both engine sounds of a model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "flight/EngineSound.h"
#include "flight/tests/Autopilot.h"
#include "flight/tests/Harness.h"

namespace {

struct PlaneBench : Harness {
    PlaneAutopilot ap;
    PlaneBench() {
        sim.model = MakeTrainerPlaneBody();
        sim.modelType = 1;
        LoadShippedAeroplane(sim.flu.p);
        sim.flu.p.T_MOTOR = 60; // the tank must outlast the benchmark's simulated hour
        sim.startPlaces.assign(1, StartPlace{0, Vector3{0, 0, 0}, 0});
        sim.sp.KAMERA_X = -20;
        sim.sp.KAMERA_Z = 0;
        services.pilot = [this](FunctionValues& fv) { ap.Fly(sim, fv); };
    }
    // Into the circuit, where every sub-step is free flight.
    void Begin() {
        Start();
        ap.Begin(sim);
        Run(20);
    }
    // Keeps the pilot circling so the benchmark never lands.
    void Step() {
        if (ap.next >= 3) ap.next = 1;
        sim.SimulationStep();
    }
};

void BM_AeroplaneSubStep(benchmark::State& state) {
    PlaneBench f;
    f.Begin();
    for (auto _ : state) {
        f.Step();
        benchmark::DoNotOptimize(f.sim.model.position);
    }
    state.counters["v"] = f.sim.fs.bodyVelocity.z;
}
BENCHMARK(BM_AeroplaneSubStep);

// The same sub-step while recording (the ring is written to the temporary file in blocks).
void BM_AeroplaneSubStepRecording(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "talver-aero-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        PlaneBench f;
        CFlugrecorder rec;
        f.sim.recorder = &rec;
        rec.StartRecording();
        f.Begin();
        for (auto _ : state) {
            f.Step();
            benchmark::DoNotOptimize(f.sim.model.position);
        }
        rec.Discard();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AeroplaneSubStepRecording);

// The recorder's own share of a sub-step, alone: the slot chosen, the fields the step and the model
// write, the interval bookkeeping and, every 400 records, one block appended to the file.
void BM_RecorderPerSubStep(benchmark::State& state) {
    std::string dir = (std::filesystem::temp_directory_path() / "talver-aero-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        CFlugrecorder rec;
        rec.StartRecording();
        float t = 0;
        for (auto _ : state) {
            rec.BeginSubStep();
            float* r = rec.current->v;
            for (int f = 0; f < DEMO_RECORD_FIELDS; ++f)
                r[f] = t + static_cast<float>(f);
            rec.EndSubStep(0.0025f, true);
            t += 0.0025f;
            benchmark::DoNotOptimize(rec.current);
        }
        rec.Discard();
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecorderPerSubStep);

// LoadEngineSounds of a helicopter: both WAV files read and copied into two 3D buffers.
void BM_LoadEngineSounds(benchmark::State& state) {
    auto device = platform::sound::OpenLoopbackSoundDevice();
    if (!device) {
        state.SkipWithError("no loopback device");
        return;
    }
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(TALVER_BUILT_DATA);
    EngineSounds s;
    s.device = device.get();
    SimBody body;
    for (auto _ : state) {
        int n = s.Load(0, "zweitakt", body);
        benchmark::DoNotOptimize(n);
        s.Release();
    }
    std::filesystem::current_path(old);
}
BENCHMARK(BM_LoadEngineSounds)->Unit(benchmark::kMillisecond);

// A visual frame's sound work for the helicopter: both loops' pitch and volume from the engine, both
// buffers moved with the model, the listener turned with the camera, and the one commit of the frame.
void BM_FrameSoundUpdate(benchmark::State& state) {
    auto device = platform::sound::OpenLoopbackSoundDevice();
    if (!device) {
        state.SkipWithError("no loopback device");
        return;
    }
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(TALVER_BUILT_DATA);
    EngineSounds s;
    s.device = device.get();
    SimBody body;
    if (s.Load(0, "zweitakt", body) != 1) state.SkipWithError("no engine sound");
    std::filesystem::current_path(old);
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        const int hz = 20000 + static_cast<int>(2000 * std::sin(t));
        s.Set(0, hz, -500);
        s.Set(1, hz / 2, -1500);
        s.ListenerFacing(Vector3{std::sin(t), 0.1f, std::cos(t)}, Vector3{0, 1, 0});
        s.Position(Vector3{10 * std::sin(t), 5, 10 * std::cos(t)}, Vector3{std::cos(t), 0, -std::sin(t)});
    }
    s.Release();
}
BENCHMARK(BM_FrameSoundUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
