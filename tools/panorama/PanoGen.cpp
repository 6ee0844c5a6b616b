// The shipped panorama sceneries, photographed in our own 3D world: the world is built by the scenery's
// own builder on the GL device (sky, terrain with its hills, trees, windsock, runways and helipad), the
// club hut, the fence, the table with its benches and the trees by the hut are added, and the engine
// renders six cube faces from the pilot's eye; those are resampled into the 8160 x 3060 photo. The .wlp
// carries what the photo shows: the ground the model touches, the foreground objects (their polygons and
// overlays) that hide it and that it crashes into, the table's and benches' rims, the start places and the
// world's light with a soft shadow.
// Usage: talver_panorama <share dir> <data dir>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "PanoSite.h"
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GLDirect3D.h"

namespace fs = std::filesystem;
using namespace pano;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A working folder with what the world builder reads: the sky files (hand-written data) and the world's
// bitmaps (made by the world's texture generator).
bool MakeWorkFolder(const fs::path& share, const fs::path& data, const fs::path& work, std::string* error) {
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "UMWELT", ec);
    auto copy = [&](const fs::path& folder, const char* extension) {
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            if (e.path().extension() != extension) continue;
            if (!fs::copy_file(e.path(), work / "UMWELT" / e.path().filename(),
                               fs::copy_options::overwrite_existing, ec))
                return;
        }
    };
    copy(share / "UMWELT", ".bmp");
    if (!ec) copy(data / "UMWELT", ".sky");
    if (ec) *error = ec.message();
    return !ec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: talver_panorama <share dir> <data dir>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const fs::path share = fs::absolute(argv[1]), data = fs::absolute(argv[2]);
    const fs::path work = share.parent_path() / "panorama-work";
    std::string error;
    if (!MakeWorkFolder(share, data, work, &error)) {
        std::fprintf(stderr, "talver_panorama: %s\n", error.c_str());
        return 1;
    }
    // Back to the old folder and the work folder gone, on every way out.
    struct WorkFolder {
        fs::path old, work;
        ~WorkFolder() {
            std::error_code ec;
            fs::current_path(old, ec);
            fs::remove_all(work, ec);
        }
    } workFolder{fs::current_path(), work};
    fs::current_path(work);

    // The device: a square back buffer as large as a cube face.
    using namespace platform;
    const auto d3d = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
    if (!d3d) {
        std::fprintf(stderr, "talver_panorama: no OpenGL device: %s\n", error.c_str());
        return 1;
    }
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = pp.BackBufferHeight = kCubeFaceSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    RefPtr<Device> device;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device.Put()))) {
        std::fprintf(stderr, "talver_panorama: no %d x %d device\n", kCubeFaceSize, kCubeFaceSize);
        return 1;
    }
    Renderer.SetDevice(device);
    device->GetDeviceCaps(&Renderer.caps);
    RenderViewRect = {0, 0, kCubeFaceSize, kCubeFaceSize, kCubeFaceSize, kCubeFaceSize};
    Renderer.SetDefaultRenderStates();
    DeviceReady = 1;

    CreateModelRecords();
    SimModel& w = *WorldModel;
    w.modelType = kModelWorld;
    Renderer.CreateFrame(nullptr, &w.sceneryRoot);
    Renderer.CreateFrame(nullptr, &w.placementFrame);
    const double built = Seconds(start);

    const int threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    int result = 0;
    for (const Site& site : Sites()) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!MakePanorama(site, device, share, threads, &error)) {
            std::fprintf(stderr, "talver_panorama: %s: %s\n", site.name.c_str(), error.c_str());
            result = 1;
            break;
        }
        std::printf("talver_panorama: %s in %.1f s\n", site.name.c_str(), Seconds(t0));
        std::fflush(stdout);
    }

    DeviceReady = 0;
    ReleaseWorldObjects();
    w.placementFrame = nullptr;
    w.sceneryRoot = nullptr;
    DestroyModelRecords();
    Renderer.SetDevice(nullptr);
    std::printf("talver_panorama: set up in %.1f s, all done in %.1f s (%d threads)\n", built, Seconds(start),
                threads);
    return result;
}
