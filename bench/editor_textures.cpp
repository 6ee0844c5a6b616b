// Models with many object textures in the editor, over 50, 100 and 250 textures of 257 x 257 (32 bits,
// 66 MB of model file at 250): opening one of which a single texture is used (the import, the scene
// build that drops the unused ones, the undo step), and exporting one whose textures come in pairs of
// copies (the merge drops every second). Beside the time, the bytes the process wrote (its write calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "editor/Scene3D.h"
#include "editor/View3D.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ObjectOps.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

class Services : public ModelServices {
  public:
    int Message(int, const std::string&, unsigned) override { return ModelBox::IDYES; }
    void RmRelease(platform::rm::RmObject* o) override { SceneRmRelease(o); }
    void RmDeleteVisual(platform::rm::RmFrame* f, platform::rm::RmVisual* v) override {
        SceneRmDeleteVisual(f, v);
    }
    void RmDeleteChildFrame(platform::rm::RmFrame* p, platform::rm::RmFrame* c) override {
        SceneRmDeleteChildFrame(p, c);
    }
    bool RmLoadTexture(const std::string& path, bool t, std::uint32_t key,
                       platform::rm::RmTexture** tex) override {
        return SceneRmLoadTexture(path, t, key, tex);
    }
    bool RmLoadWrittenTexture(const std::string&, std::string_view bytes, bool t, std::uint32_t key,
                              platform::rm::RmTexture** tex) override {
        return SceneRmDecodeTexture(bytes, t, key, tex);
    }
    bool View3DExists() override { return true; }
    void ReleaseAxes() override { theView3D->ReleaseAxes(); }
    void RefreshModel3D() override { ::RefreshModel3D(); }
};

int viewFlags = 287;

// What the process has written so far, in bytes (all its write calls).
double BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return 0;
}

std::string Picture(int seed) {
    platform::Image image;
    image.width = image.height = 257;
    image.bgra.resize(static_cast<std::size_t>(257) * 257 * 4);
    for (std::size_t i = 0; i < image.bgra.size(); ++i)
        image.bgra[i] = static_cast<unsigned char>(seed * 31 + i * 7 + i / 1028);
    std::vector<std::uint8_t> bytes;
    platform::EncodeBmp(image, 32, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A square with one face per texture in `used` (texture k: seed `seed(k)`), the textures embedded.
std::string ModelFile(int textures, const std::vector<int>& used, int (*seed)(int)) {
    std::string text = "FLUGZEUG\nMAXCOLOR 255\nRGBAM 0, 200, 200, 200, 1.00, 0\nP 0,0,0, 0\nP 0,1,0, 0\n"
                       "P 0,1,1, 0\nP 0,0,1, 0\n";
    for (int k : used) {
        const std::string t = std::to_string(k);
        text += "F 4, 0,1,2,3, 0,-1\nTEX 0,0, " + t + "\nTEX 256,0, " + t + "\nTEX 256,256, " + t +
                "\nTEX 0,256, " + t + "\n";
    }
    for (int k = 0; k < textures; ++k) {
        const std::string bmp = Picture(seed(k));
        text += "TEXDATA " + std::to_string(bmp.size()) + ", 257, 257, 0\n" + bmp + ";\n";
    }
    return text;
}

// A working folder of its own with the 3D view on the null backend.
struct Editor {
    Services services;
    CView3D view{false};
    EditorProject app;
    std::filesystem::path dir, old;
    Editor() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "talver-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::filesystem::create_directory("FLUGZEUG");
        SetServices(&services);
        theView3D = &view;
        view.CreateScene();
        view.CreateDeviceAndViewport(640, 480);
        sceneTarget.viewFlags = &viewFlags;
        ModelReady = 1;
    }
    ~Editor() {
        New();
        sceneTarget.viewFlags = nullptr;
        theView3D = nullptr;
        SetServices(nullptr);
        std::filesystem::current_path(old);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // A new model of one point, nothing under TEX\ or Undo\.
    void New() {
        for (int t = 0; t < model.textureCount; ++t)
            if (model.textures[t].texture) SceneRmRelease(model.textures[t].texture);
        ReleaseModel3D(model);
        ClearModel(model);
        modelSnapshot.pointCount = -1;
        std::error_code ec;
        std::filesystem::remove_all("TEX", ec);
        std::filesystem::remove_all("Undo", ec);
        ModelPoint& p = model.points[0];
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.reference = REF_NONE;
        p.marker = p.pickIndex = -1;
        model.pointCount = 1;
    }
    // As the editor opens a model file: imported as an object at the one point.
    bool Open(const std::string& file) { return ImportObject(app, file, 0).ok; }
};

void BM_OpenOneTextureUsed(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Editor editor;
    {
        std::ofstream(editor.dir / "M.MOD", std::ios::binary)
            << ModelFile(n, {n - 1}, [](int k) { return k; });
    }
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.New();
        const double before = BytesWritten();
        state.ResumeTiming();
        if (!editor.Open("M.MOD")) state.SkipWithError("the model did not open");
        state.PauseTiming();
        written += BytesWritten() - before;
        state.ResumeTiming();
    }
    state.counters["textures_kept"] = model.textureCount;
    state.counters["MB_written"] = written / state.iterations() / 1e6;
}
BENCHMARK(BM_OpenOneTextureUsed)
    ->Arg(50)
    ->Arg(100)
    ->Arg(250)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ExportPairsOfCopies(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Editor editor;
    std::vector<int> all;
    for (int k = 0; k < n; ++k)
        all.push_back(k);
    {
        std::ofstream(editor.dir / "M.MOD", std::ios::binary)
            << ModelFile(n, all, [](int k) { return k / 2; });
    }
    editor.New();
    if (!editor.Open("M.MOD")) {
        state.SkipWithError("the model did not open");
        return;
    }
    double written = 0;
    bool ok = true;
    for (auto _ : state) {
        const double before = BytesWritten();
        ok = editor.app.ExportMod("FLUGZEUG\\X.MOD") && ok;
        state.PauseTiming();
        written += BytesWritten() - before;
        state.ResumeTiming();
    }
    if (!ok) state.SkipWithError("the export failed");
    std::string head;
    std::uint64_t size = 0;
    platform::ReadFilePrefix("FLUGZEUG\\X.MOD", 1, head, size);
    state.counters["MB_model_file"] = static_cast<double>(size) / 1e6;
    state.counters["MB_written"] = written / state.iterations() / 1e6;
}
BENCHMARK(BM_ExportPairsOfCopies)
    ->Arg(50)
    ->Arg(100)
    ->Arg(250)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
