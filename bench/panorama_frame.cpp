// A panorama frame at 1280x720: the shipped photo panorama (eight tiles) from the pilot's place toward the
// club hut, the shipped helicopter hovering in front of it with its shadow on the hut, drawn on the software
// renderer (with the scenery's soft shadow, and with the 3D world's hard one) and on the null device (our
// own code alone). The 3D world's frame is world_bench's.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "flight/ParamTable.h"
#include "flight/SimModelLink.h"
#include "platform/base/Rand.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"
#include "scenery/PanoScenery.h"
#include "scenery/SceneryValues.h"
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

struct PanoRig {
    fs::path old, work;
    Direct3D* d3d = nullptr;
    Device* device = nullptr;
    TableModelParamSource params;
    bool ok = false;

    explicit PanoRig(bool gl) {
        old = fs::current_path();
        work = fs::temp_directory_path() / ("talver_pano_bench_" + std::to_string(::getpid()));
        fs::remove_all(work);
        std::string error;
        if (!CopyMissingFiles(TALVER_BUILT_DATA, work, &error)) return;
        fs::current_path(work);
        if (gl) {
#ifdef TALVER_HAVE_GL
            d3d = CreateGLDirect3D(&error);
            if (!d3d) return;
            D3DPRESENT_PARAMETERS pp;
            pp.BackBufferWidth = 1280;
            pp.BackBufferHeight = 720;
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
            pp.Windowed = TRUE;
            pp.EnableAutoDepthStencil = TRUE;
            pp.AutoDepthStencilFormat = D3DFMT_D24S8;
            if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device))) return;
#else
            return;
#endif
        } else {
            device = CreateNullDevice(1280, 720);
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
        InstallPanoramaScenery(nullptr);
        Pano = "UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp";
        PanoramaMode = 1;
        Panoaufloesung = 8;
        InitWorld(device); // the first load cuts the tiles
        ok = ActivePano && CurrentModel && CurrentModel->pointCount > 0;
        if (!ok) return;
        // The helicopter hovering 2 m high in front of the hut, its shadow on the hut's front.
        SimModel& m = *CurrentModel;
        m.attitude = Basis{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
        FlownModelPosition = {-11, 2.0f - m.lowestY, 22};
        if (CDXFrame* root = m.frames[0]) {
            root->SetPosition(nullptr, 11, FlownModelPosition.y, 22);
            root->SetOrientation(nullptr, -1, 0, 0, 0, 1, 0);
        }
        PilotPosition = {0, 1.7f, 0};
        Renderer.SetCameraPosition(0, 1.7f, 0);
        Renderer.SetCameraOrientation(11, -0.45f, 24, 0, 1, 0);
        Renderer.SetFov(1.0f);
    }
    ~PanoRig() {
        DeviceReady = 0;
        ReleaseWorld();
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        SetPanoramaScenery(nullptr);
        PanoramaMode = 0;
        Renderer.SetDevice(nullptr);
        SafeRelease(device);
        SafeRelease(d3d);
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(work, ec);
    }
};

void PanoFrame(benchmark::State& state, bool gl, bool hardShadow = false) {
    PanoRig rig(gl);
    if (!rig.ok) return state.SkipWithError("no panorama");
    // The 3D world's hard shadow instead of the scenery's soft one: what the soft shadow's blur costs.
    if (hardShadow) CurrentModel->shadow->SetDefaultColour();
    Renderer.RenderFrame(1); // textures and buffers made once, the shadow linked
    double cpu = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        Renderer.RenderFrame(1);
        if (gl) { // wait for the picture: read one row back
            Surface* bb = nullptr;
            rig.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
            D3DLOCKED_RECT lr{};
            RECT row{0, 0, 1280, 1};
            if (bb && SUCCEEDED(bb->LockRect(&lr, &row, D3DLOCK_READONLY))) bb->UnlockRect();
            SafeRelease(bb);
        }
        cpu += ThreadCpuSeconds() - c0;
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["main_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    state.counters["shadow_on_hut"] =
        ActivePano->shadowSlots.empty() ? 0 : ActivePano->shadowSlots[0].triangleCount;
    int drawn = 0;
    for (const PanoOccluder& o : ActivePano->occluderData)
        drawn += o.drawnThisFrame;
    state.counters["occluders_drawn"] = drawn;
}

void BM_PanoFrameGL(benchmark::State& s) {
    PanoFrame(s, true);
}
void BM_PanoFrameGLHardShadow(benchmark::State& s) {
    PanoFrame(s, true, true);
}
void BM_PanoFrameNull(benchmark::State& s) {
    PanoFrame(s, false);
}

} // namespace

BENCHMARK(BM_PanoFrameGL)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_PanoFrameGLHardShadow)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK(BM_PanoFrameNull)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
