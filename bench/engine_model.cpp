// Reading and building a maximal model (about 2000 points, 2200 groups, wheels, rotors, textures)
// into meshes and contact data, and drawing it alone at 1280x720 offscreen.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "platform/gfx/NullDevice.h"
#include "platform/image/Image.h"
#ifdef TALVER_HAVE_GL
#include "platform/gfx/GLDirect3D.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The body grid and how much of it is textured or bumpy; chosen so that every table is (nearly) full.
constexpr int kRings = 41, kAround = 48, kTexturedQuads = 1535;
// The first 40 filler groups are written under STEPS 4 and the rest under STEPS 3.
constexpr int kFourStepCylinders = 40;
// Scales the radius noise: the radius is multiplied by 1 + 0.5 * Noise, which gives between half
// and one and a half times the smooth profile.
constexpr float kBump = 0.5f;

// A small deterministic noise in [-1, 1] per grid point.
float Noise(int i, int j) {
    // Mixes i and j into one 32-bit value; only its low 16 bits are used, mapped so that 0 gives
    // -1 and 65535 gives 1.
    std::uint32_t h = static_cast<std::uint32_t>(i) * 73856093u ^ static_cast<std::uint32_t>(j) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFF) / 32767.5f - 1.0f;
}

// As large as the simulator takes: 1974 points in the file (2002 with the wheels' generated points), 2200
// groups, the whole index pool, 10,240 of the 10,250 vertices, and a bumpy body whose silhouettes select the
// full 400 contact edges (389 after merging).
std::string MaximalModel() {
    std::string t = "HELI\nEDEF 1\n";
    for (int c = 1; c <= 12; ++c)
        t += "RGBAM " + std::to_string(c) + "," + std::to_string(5 * c) + ",30,40,1," + std::to_string(c) + "\n";
    // One 64 x 64 BMP with every byte set to 128, embedded as five TEXDATA blocks, matching the
    // five values j % 5 takes in the TEX lines below.
    Image im;
    im.width = im.height = 64;
    im.bgra.assign(64 * 64 * 4, 128);
    std::vector<std::uint8_t> bmp;
    EncodeBmp(im, 24, bmp);
    for (int k = 0; k < 5; ++k) {
        t += "TEXDATA " + std::to_string(bmp.size()) + ",64,64,1,255,0,255\n";
        t.append(bmp.begin(), bmp.end());
        t += "\n;\n";
    }
    const int rings = kRings, around = kAround;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < around; ++j) {
            // The angle is shifted by up to 0.4 of a step, and z spans -1 to 1, so ring 20 sits at
            // z = 0.
            float a = 6.2831853f * (j + 0.4f * Noise(j, i)) / around, z = -1.0f + 2.0f * i / (rings - 1);
            float r = (0.2f + 0.1f * std::sin(3.0f * z)) * (1.0f + kBump * Noise(i, j));
            t += "P " + std::to_string(r * std::cos(a)) + "," + std::to_string(r * std::sin(a)) + "," +
                 std::to_string(z) + ",0\n";
        }
    // These are running tallies of point indices, groups and index-pool entries, used below to
    // number new points and to size the filler groups.
    int points = rings * around;
    int groups = 0, pool = 0;
    for (int i = 0; i + 1 < rings; ++i)
        for (int j = 0; j < around; ++j) {
            // a and b lie on ring i, and c and d on ring i + 1; the modulo closes each ring, so j
            // = 47 joins j = 0.
            int a = i * around + j, b = i * around + (j + 1) % around, c = (i + 1) * around + (j + 1) % around,
                d = (i + 1) * around + j;
            int colour = 1 + (i / 4) % 12;
            t += "F 4," + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                 std::to_string(d) + "," + std::to_string(colour) + ",-1\n";
            pool += 4;
            // Only the first 1535 of the 40 x 48 = 1920 quads get texture lines, each adding 8
            // pool entries beyond its 4 corners: 1920 x 4 + 1535 x 8 = 19960.
            if (i * around + j < kTexturedQuads) {
                for (int k = 0; k < 4; ++k)
                    t += "TEX " + std::to_string(16 * k) + "," + std::to_string(8 * k) + "," +
                         std::to_string(j % 5) + "\n";
                pool += 8;
            }
            ++groups;
        }
    // wheels
    for (int w = 0; w < 4; ++w) {
        t += "P " + std::to_string(w < 2 ? 0.3f : -0.3f) + ",-0.4," + std::to_string(w % 2 ? 0.5f : -0.5f) + ",0\n";
        // REIFEN names the wheel point just written by its index, the tally before it advances;
        // points then moves on by 7 and pool by 10 per wheel, which takes pool to 20000.
        t += "REIFEN " + std::to_string(points) + ",0.08,0.04,0.04,1,2,32,0\n";
        points += 7;
        pool += 10;
        ++groups;
    }
    // rotors
    t += "P 0,0.5,0,0\nP 0,0.4,-1.2,0\nHAUPTROTOR " + std::to_string(points) + ",3,4\nHECKROTOR " +
         std::to_string(points + 1) + ",3,4\n";
    // The two rotor points were written at indices points and points + 1, which the rotor lines
    // name; the tally then moves past them.
    points += 2;
    // tubes, then cylinders, up to 2200 groups; the tubes fill what the pool has left
    t += "STEPS 4\n";
    const int body = rings * around;
    for (int k = 0; groups < 2200; ++k, ++groups) {
        if (k == kFourStepCylinders) t += "STEPS 3\n";
        int a = (k * 7) % body, b = (a + 41) % body;
        // n is the pool left per group left, at most 15: 300 entries for 100 groups gives a
        // 3-point Y line, and anything below 3 gives an L line. With the tallies above, left is 0
        // from the start, so every filler group is an L line.
        const int left = 20000 - pool, groupsLeft = 2200 - groups;
        const int n = std::clamp(left / groupsLeft, 0, 15);
        if (n >= 3) {
            t += "Y " + std::to_string(n);
            for (int q = 0; q < n; ++q)
                t += "," + std::to_string((a + 41 * q) % body);
            t += ",0.01,5,-1,-1\n";
            pool += n;
        } else {
            t += "L " + std::to_string(a) + "," + std::to_string(b) + ",0.01,6,6,-1\n";
        }
    }
    return t;
}

// Runs in a fresh temporary folder holding HELI/MAX.MOD, with the parameter source installed
// before the model records are created; the destructor undoes each step in reverse.
struct Scene {
    fs::path old = fs::current_path();
    fs::path dir;
    DefaultModelParamSource params;
    Scene() {
        std::string tmpl = (fs::temp_directory_path() / "engine_bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data()); // its own folder: two runs at once must not share it
        fs::create_directories(dir / "HELI");
        fs::current_path(dir);
        std::ofstream("HELI/MAX.MOD", std::ios::binary) << MaximalModel();
        params.params.size = 1.4f;
        params.params.tailRotorDiameter = 0.25f;
        SetModelParamSource(&params);
        CreateModelRecords();
    }
    ~Scene() {
        DestroyModelRecords();
        SetModelParamSource(nullptr);
        fs::current_path(old);
        fs::remove_all(dir);
    }
};

void BM_ReadAndBuildMaximalModel(benchmark::State& state) {
    Scene scene;
    // A null device whose caps are copied into the renderer before any read, so the reads build
    // everything while drawing nothing.
    auto device = RefPtr<DeviceBase>::Adopt(CreateNullDevice(1280, 720));
    device->SetCallLogging(false);
    Renderer.SetDevice(device);
    device->GetDeviceCaps(&Renderer.caps);
    for (auto _ : state) {
        // Each iteration reads into the same CurrentModel; a nonzero result is the line the read
        // failed at.
        int r = ReadModelText(*CurrentModel, "HELI\\MAX.MOD");
        if (r != 0) state.SkipWithError(("read failed at line " + std::to_string(r)).c_str());
    }
    state.counters["points"] = CurrentModel->pointCount;
    state.counters["groups"] = CurrentModel->groupCount;
    state.counters["vertices"] = CurrentModel->nxt_vertices_indx;
    state.counters["edges"] = CurrentModel->contactEdgeCount;
    state.counters["pool"] = CurrentModel->poolCount;
    // The model objects are released while the device is still set.
    ReleaseModelObjects(*CurrentModel);
    Renderer.SetDevice(nullptr);
}
BENCHMARK(BM_ReadAndBuildMaximalModel)->Unit(benchmark::kMillisecond);

#ifdef TALVER_HAVE_GL
// Binds the renderer to a 1280 x 720 GL device with a 24-bit depth and 8-bit stencil buffer; if
// creation fails, device stays null, error may hold the reason, and the renderer is left unbound.
struct GLDevice {
    RefPtr<Direct3D> d3d;
    RefPtr<Device> device;
    std::string error;
    GLDevice() {
        d3d = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
        if (!d3d) return;
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 1280;
        pp.BackBufferHeight = 720;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device.Put()))) device = nullptr;
        if (device) {
            Renderer.SetDevice(device);
            Renderer.SetDefaultRenderStates();
        }
    }
    ~GLDevice() { Renderer.SetDevice(nullptr); }
};

// The same on a GL device: includes rendering the rotor-disc textures (4700 passes a disc).
void BM_ReadAndBuildMaximalModelOnGL(benchmark::State& state) {
    Scene scene;
    GLDevice gl;
    if (!gl.device) {
        state.SkipWithError(("no GL device: " + gl.error).c_str());
        return;
    }
    for (auto _ : state)
        if (ReadModelText(*CurrentModel, "HELI\\MAX.MOD") != 0) state.SkipWithError("read failed");
    ReleaseModelObjects(*CurrentModel);
}
BENCHMARK(BM_ReadAndBuildMaximalModelOnGL)->Unit(benchmark::kMillisecond);

void BM_DrawMaximalModel1280x720(benchmark::State& state) {
    Scene scene;
    GLDevice gl;
    if (!gl.device) {
        state.SkipWithError(("no GL device: " + gl.error).c_str());
        return;
    }
    Device* device = gl.device;
    // The view and camera are set before the read, and the model is read only once, outside the
    // timed loop.
    RenderViewRect = {0, 0, 1280, 720, 1280, 720};
    Renderer.SetAmbientLight(0.4f, 0.4f, 0.4f);
    Renderer.SetDirectionalLight(0.3f, 1, 0.2f, 0.8f, 0.8f, 0.8f);
    Renderer.SetFov(1.0f);
    Renderer.SetCameraPosition(0, 0.5f, -4);
    Renderer.SetCameraOrientation(0, -0.1f, 1, 0, 1, 0.1f);
    if (ReadModelText(*CurrentModel, "HELI\\MAX.MOD") != 0) state.SkipWithError("read failed");
    // DeviceReady is raised only around the timed frames and lowered before the model is released.
    DeviceReady = 1;
    for (auto _ : state) {
        Renderer.RenderFrame(1);
        D3DLOCKED_RECT lr{};
        RefPtr<Surface> bb;
        device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put()); // reading back waits for the frame
        if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) bb->UnlockRect();
    }
    DeviceReady = 0;
    ReleaseModelObjects(*CurrentModel);
}
BENCHMARK(BM_DrawMaximalModel1280x720)->Unit(benchmark::kMillisecond);
#endif

} // namespace
