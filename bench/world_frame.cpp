// The 3D world: building it (sky, airfield, terrain, trees, circuits, windsock, receivers) and drawing a
// whole world frame at 1280x720 (world, the shipped helicopter, its soft shadow, trees, windsock), on the
// software renderer and on the null device (our own code alone).
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "flight/ParamTable.h"
#include "flight/SimModelLink.h"
#include "platform/base/Rand.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"
#include "scenery/SceneryValues.h"
#include "scenery/Trees.h"
#include "scenery/Windsock.h"
#include "scenery/WorldSetup.h"
#ifdef TALVER_HAVE_GL
#include "platform/gfx/GLDirect3D.h"
#endif

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A working folder with the built data, the shipped parameters and a device of 1280x720.
struct WorldRig {
    fs::path old, work;
    RefPtr<Direct3D> d3d;
    RefPtr<Device> device;
    TableModelParamSource params;
    bool ok = false;

    explicit WorldRig(bool gl) {
        old = fs::current_path();
        work = fs::temp_directory_path() / ("talver_world_bench_" + std::to_string(::getpid()));
        fs::remove_all(work);
        std::string error;
        if (!CopyMissingFiles(TALVER_BUILT_DATA, work, &error)) return;
        fs::current_path(work);
        if (gl) {
#ifdef TALVER_HAVE_GL
            d3d = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
            if (!d3d) return;
            D3DPRESENT_PARAMETERS pp;
            pp.BackBufferWidth = 1280;
            pp.BackBufferHeight = 720;
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
            pp.Windowed = TRUE;
            pp.EnableAutoDepthStencil = TRUE;
            pp.AutoDepthStencilFormat = D3DFMT_D24S8;
            if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device.Put()))) return;
#else
            return;
#endif
        } else {
            device = RefPtr<Device>::Adopt(CreateNullDevice(1280, 720));
        }
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        RenderViewRect = {0, 0, 1280, 720, 1280, 720};
        if (!ReadSimParaIni().ok || !LoadDefaultParameters(PhysikParamTable, 0).ok) return;
        SetModelParamSource(&params);
        Renderer.SetDefaultRenderStates();
        DeviceReady = 1;
        ResetSceneryValues();
        Srand(1);
        InitWorld(device);
        ok = CurrentModel && CurrentModel->pointCount > 0 && WorldModel->airfieldMesh;
        // The helicopter on the mown field, seen by the pilot beside the runway.
        SimModel& m = *CurrentModel;
        m.attitude = Basis{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
        FlownModelPosition = {6, -m.lowestY, -15};
        if (CDXFrame* root = m.frames[0]) {
            root->SetPosition(nullptr, -6, FlownModelPosition.y, -15);
            root->SetOrientation(nullptr, -1, 0, 0, 0, 1, 0);
        }
        PilotPosition = {-3, 1.7f, -2};
        Renderer.SetCameraPosition(3, 1.7f, -2);
        Renderer.SetCameraOrientation(-9.5f, -0.9f, -28, 0, 1, 0);
        Renderer.SetFov(1.2f);
    }
    ~WorldRig() {
        DeviceReady = 0;
        ReleaseWorld();
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    // One frame as the step draws it: the windsock in the wind, the billboards to the eye, the frame.
    void Frame(int i) {
        AnimateWindIndicator(3.0f + (i % 7) * 0.2f, 0.1f, 0.02f);
        UpdateTreeBillboards();
        Renderer.RenderFrame(1);
    }
};

void BuildWorld(benchmark::State& state, bool gl) {
    WorldRig rig(gl);
    if (!rig.ok) return state.SkipWithError("no world");
    // Argument: the hill amplitude (0 = the shipped flat field; hills make ten terrain rings).
    SimParamTable[SimSlot::GELAENDEERHEBUNGEN].value = static_cast<float>(state.range(0));
    for (auto _ : state) {
        SceneryRebuild = 1;
        if (BuildScenery() != kSceneryOk) return state.SkipWithError("build failed");
    }
    state.counters["trees"] = static_cast<double>(WorldModel->trees.size());
    state.counters["receivers"] = WorldModel->shadowTarget ? WorldModel->shadowTarget->polygonCount : 0;
}

void WorldFrame(benchmark::State& state, bool gl) {
    WorldRig rig(gl);
    if (!rig.ok) return state.SkipWithError("no world");
    int i = 0;
    rig.Frame(i++); // textures and buffers made once
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        rig.Frame(i++);
        if (gl) { // wait for the picture: read one row back
            RefPtr<Surface> bb;
            rig.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
            D3DLOCKED_RECT lr{};
            RECT row{0, 0, 1280, 1};
            if (bb && SUCCEEDED(bb->LockRect(&lr, &row, D3DLOCK_READONLY))) bb->UnlockRect();
        }
        cpu += ThreadCpuSeconds() - c0;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["shadow"] = CurrentModel->shadow ? CurrentModel->shadow->hasReceivers : 0;
}

void BM_WorldBuildGL(benchmark::State& s) {
    BuildWorld(s, true);
}
void BM_WorldBuildNull(benchmark::State& s) {
    BuildWorld(s, false);
}
void BM_WorldFrameGL(benchmark::State& s) {
    WorldFrame(s, true);
}
void BM_WorldFrameNull(benchmark::State& s) {
    WorldFrame(s, false);
}

} // namespace

BENCHMARK(BM_WorldBuildGL)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_WorldBuildNull)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_WorldFrameGL)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_WorldFrameNull)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
