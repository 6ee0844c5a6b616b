// What the simulator holds for the textures a model names, for models past the bound of what a model's
// textures may come to (counted as the programs hold them): one picture of 4096 x 4096 named on 48 lines (a
// model file of 3 KB), 8 different pictures of that size at 24 bits, and 24 at 8 bits. Each read runs in a
// child process on the null device (the textures' pixels and mip levels in memory, no GL copy); the figure
// is its high-water mark less its size before the read.
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "modeldata/TextureRoom.h"
#include "platform/gfx/NullDevice.h"
#include "platform/image/Image.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// A picture of 4096 x 4096 in two colours, `k` making it one of its own: a PNG at 24 bits, or an
// uncompressed BMP at 8 bits (kept as the file it is).
void WritePicture(const std::string& name, int k, bool eightBits) {
    Image im;
    im.width = im.height = 4096;
    im.bgra.resize(static_cast<std::size_t>(im.width) * im.height * 4);
    for (std::size_t i = 0; i < im.bgra.size(); i += 4) {
        const bool left = (i / 4) % 4096 < 2048;
        im.bgra[i] = static_cast<std::uint8_t>(left ? 255 : k);
        im.bgra[i + 1] = static_cast<std::uint8_t>(left ? k : 255);
        im.bgra[i + 2] = 255;
        im.bgra[i + 3] = 255;
    }
    if (eightBits) {
        im.palette = {0xFFFF00u | static_cast<std::uint32_t>(k), 0xFF00FFu | static_cast<std::uint32_t>(k)
                                                                                 << 8};
        im.indices.resize(static_cast<std::size_t>(im.width) * im.height);
        for (std::size_t i = 0; i < im.indices.size(); ++i)
            im.indices[i] = (i % 4096) < 2048 ? 1 : 0;
    }
    SaveImageFile(name, im, eightBits ? ImageFileType::Bmp : ImageFileType::Png, eightBits ? 8 : 24);
}

// A box of one face whose 48 (or `count`) texture lines name `names(k)`.
template <class Name> std::string ModelNaming(int count, Name names) {
    std::string t = "HELI\nRGBAM 0, 60, 60, 60, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n";
    for (int k = 0; k < count; ++k)
        t += "TEXTUR \"" + names(k) + "\", 0\n";
    return t + "F 3, 0,1,2, 0,-1\nTEX 0,0, 0\nTEX 255,0, 0\nTEX 0,255, 0\n";
}

struct Figures {
    long baseKb = 0, peakKb = 0;
    std::uint64_t held = 0;
    int textures = 0, distinct = 0, reduced = 0, result = -100;
};

// One read of HELI\T.MOD in a child process: its memory before and its high-water mark after.
Figures ReadInChild() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f;
        DefaultModelParamSource params;
        SetModelParamSource(&params);
        auto device = RefPtr<DeviceBase>::Adopt(CreateNullDevice(1280, 720));
        device->SetCallLogging(false);
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        CreateModelRecords();
        f.baseKb = StatusKb("VmHWM");
        f.result = ReadModelText(*CurrentModel, "HELI\\T.MOD");
        f.peakKb = StatusKb("VmHWM");
        f.textures = CurrentModel->textureCount;
        f.reduced = static_cast<int>(CurrentModel->texturesReduced.size());
        const platform::Texture* last = nullptr;
        for (int k = 0; k < f.textures; ++k) {
            const SimTexture& t = CurrentModel->textures[k];
            f.held += static_cast<std::uint64_t>(t.byteSize);
            if (t.texture.Get() != last) ++f.distinct;
            last = t.texture.Get();
        }
        [[maybe_unused]] const ssize_t n = write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    if (pid < 0 || read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = {};
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return f;
}

// The model of `kind` in a folder of its own, read once.
void BM_TexturesAtTheBound(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const fs::path old = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "engine_textures_bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "HELI");
    fs::current_path(dir);
    std::string model;
    if (kind == 0) {
        WritePicture("HELI\\HAUT.PNG", 0, false);
        model = ModelNaming(48, [](int) { return std::string("HAUT.PNG"); });
    } else {
        const bool eight = kind == 2;
        const int count = eight ? 24 : 8;
        for (int k = 0; k < count; ++k)
            WritePicture("HELI\\P" + std::to_string(k) + (eight ? ".BMP" : ".PNG"), k, eight);
        model = ModelNaming(count,
                            [eight](int k) { return "P" + std::to_string(k) + (eight ? ".BMP" : ".PNG"); });
    }
    std::ofstream("HELI/T.MOD", std::ios::binary) << model;
    Figures f;
    for (auto _ : state)
        f = ReadInChild();
    if (f.result != 0) state.SkipWithError(("read failed: " + std::to_string(f.result)).c_str());
    state.counters["file_KB"] = static_cast<double>(model.size()) / 1024;
    state.counters["held_MiB"] = static_cast<double>(f.held) / (1 << 20);
    state.counters["bound_MiB"] = static_cast<double>(texroom::kMaxBytes) / (1 << 20);
    state.counters["peak_MiB"] = static_cast<double>(f.peakKb - f.baseKb) / 1024;
    state.counters["textures"] = f.textures;
    state.counters["made"] = f.distinct;
    state.counters["reduced"] = f.reduced;
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_TexturesAtTheBound)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
