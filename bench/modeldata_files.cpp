// Reading and writing a maximal model: 2000 points, 2200 groups, a nearly full index pool and
// ten embedded textures; plus one undo push, which writes the whole project.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelRecord.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

// Fills w × h × 4 bytes with seed + 7i, wrapping at 256 (seed 2 gives 2, 9, 16, …), and returns
// the image encoded as a 24-bit BMP, byte for byte, in a string.
std::string Bmp(int w, int h, unsigned char seed)
{
    platform::Image image;
    image.width = w;
    image.height = h;
    image.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < image.bgra.size(); ++i) image.bgra[i] = static_cast<unsigned char>(seed + i * 7);
    std::vector<std::uint8_t> bytes;
    platform::EncodeBmp(image, 24, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// Builds the maximal model in `model` with its TEX files in the current folder.
void BuildMaximal()
{
    // pool.count is used below as the next free pool slot, so the model must start from what
    // ClearModel leaves.
    ClearModel(model);
    ModelRecord& m = model;
    // A fixed seed, so every call builds the same point cloud and runs stay comparable.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f);
    m.pointCount = MAX_MODEL_P;
    for (int i = 0; i < MAX_MODEL_P; ++i) {
        ModelPoint& p = m.points[i];
        p.x = p.localX = pos(rng);
        p.y = p.localY = pos(rng);
        p.z = p.localZ = pos(rng);
        p.reference = REF_NONE;
        p.marker = p.pickIndex = -1;
    }
    m.colourCount = 40;
    m.textureCount = 10;
    platform::CreateFolder("TEX");
    for (int t = 0; t < 10; ++t) {
        m.textures[t] = {1, 0, 0, 0, 0, 64, 64, 64, 64, 0, nullptr};
        std::string bmp = Bmp(64, 64, static_cast<unsigned char>(t));
        // The recorded size is the length of the BMP written next, so record and file agree.
        m.textures[t].fileSize = static_cast<int>(bmp.size());
        // Written into the current folder, which is the temporary one Folder has changed into.
        platform::WriteFileAtomic(TexFileName(t), std::string_view(bmp));
    }
    // 1100 textured quads (12 ints each) and 1100 hexagons (6 ints): 19800 pool entries.
    for (int g = 0; g < MAX_MODEL_G; ++g) {
        ModelGroup& gr = m.groups[g];
        std::memset(static_cast<void*>(&gr), 0, sizeof gr);
        gr.GroupType = GROUP_FACE;
        gr.colour = static_cast<std::uint8_t>(g % 40);
        gr.g.f.secondColour = COLOUR_NONE;
        // Even groups are quads and odd groups hexagons, 1100 of each.
        int n = g % 2 == 0 ? 4 : 6;
        gr.g.f.count = static_cast<std::uint8_t>(n);
        gr.g.f.corners = PoolRef::At(m.pool.count);
        // Corner indices wrap at MAX_MODEL_P, so they always name an existing point; g = 1, k = 2
        // gives 7 + 26 = 33.
        for (int k = 0; k < n; ++k) m.pool.data[m.pool.count++] = (g * 7 + k * 13) % MAX_MODEL_P;
        if (n == 4) {
            // Only the quads are textured, with textures numbered 1 to 10 in turn.
            gr.g.f.texture = 1 + g % 10;
            gr.g.f.tu = PoolRef::At(m.pool.count);
            gr.g.f.tv = PoolRef::At(m.pool.count + n);
            // Eight entries follow the corners: four for tu, then four for tv at count + n; each
            // is 50 × ((g + k) % 64), from 0 to 3150.
            for (int k = 0; k < 2 * n; ++k) m.pool.data[m.pool.count++] = 50 * ((g + k) % 64);
        }
    }
    m.groupCount = MAX_MODEL_G;
}

// Creates a folder of its own, changes into it and builds the model there; the destructor returns
// to the old folder and removes everything in it.
struct Folder {
    Folder()
    {
        old = std::filesystem::current_path();
        // A folder of its own: two runs at once must not share it.
        std::string tmpl = (std::filesystem::temp_directory_path() / "modeldata-bench-XXXXXX").string();
        // mkdtemp replaces the X characters of the template in place, so the string's own buffer
        // is passed.
        dir = ::mkdtemp(tmpl.data());
        std::filesystem::current_path(dir);
        BuildMaximal();
    }
    ~Folder()
    {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path old, dir;
};

// A function-local static: built by the first benchmark that runs, shared by all of them, and
// removed at program exit.
Folder& Scratch()
{
    static Folder f;
    return f;
}

void BM_ModWrite(benchmark::State& state)
{
    Scratch();
    // Rebuilt in each benchmark because the global model is shared and BM_UndoPush changes it.
    BuildMaximal();
    std::string text;
    for (auto _ : state) {
        WriteModText(model, "max.mod", "", text);
        platform::WriteFileAtomic("max.mod", std::string_view(text));
    }
    // Each iteration writes the same text, so the last one's length times the iteration count is
    // the total.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ModWrite)->Unit(benchmark::kMillisecond);

void BM_ModRead(benchmark::State& state)
{
    Scratch();
    BuildMaximal();
    std::string text;
    WriteModText(model, "max.mod", "", text);
    platform::WriteFileAtomic("max.mod", std::string_view(text));
    // A separate record on the heap, so reading leaves the global model that wrote the file
    // untouched.
    auto record = std::make_unique<ModelRecord>();
    for (auto _ : state) {
        state.PauseTiming();
        ClearModel(*record);
        for (int t = 0; t < 10; ++t) platform::DeleteFileAt(TexFileName(t)); // every texture is really written
        state.ResumeTiming();
        // Any non-zero result counts as a failed read.
        if (ReadModFile(*record, "max.mod") != 0) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ModRead)->Unit(benchmark::kMillisecond);

void BM_MopWrite(benchmark::State& state)
{
    Scratch();
    BuildMaximal();
    EditorProject app;
    for (auto _ : state)
        if (!app.WriteProject("max.mop")) state.SkipWithError("write failed");
}
BENCHMARK(BM_MopWrite)->Unit(benchmark::kMillisecond);

void BM_MopRead(benchmark::State& state)
{
    Scratch();
    BuildMaximal();
    EditorProject app;
    app.WriteProject("max.mop");
    for (auto _ : state)
        if (!app.ReadProject("max.mop")) state.SkipWithError("read failed");
}
BENCHMARK(BM_MopRead)->Unit(benchmark::kMillisecond);

void BM_UndoPush(benchmark::State& state)
{
    Scratch();
    BuildMaximal();
    EditorProject app;
    // Pushes start from an empty history.
    app.undo.Reset();
    for (auto _ : state) {
        // Moving a point before each push makes every snapshot differ from the one before.
        model.points[0].x += 0.001f;
        app.undo.Push("Punkt verschieben");
    }
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

} // namespace
