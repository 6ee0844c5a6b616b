// The panorama tile cache: cutting an 8160x3060 photo into its tiles with the resampler (threads splitting
// the rows, and one thread for comparison), and a whole load of a scenery whose tiles are cached.
#include "platform/base/Paths.h"
#include "scenery/Pano.h"
#include "scenery/PanoTiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

const platform::Image& Photo() {
    static platform::Image im = [] {
        platform::Image p;
        p.width = 8160;
        p.height = 3060;
        p.bgra.resize(static_cast<std::size_t>(p.width) * p.height * 4);
        std::mt19937 rng(3);
        for (auto& b : p.bgra)
            b = static_cast<std::uint8_t>(rng());
        return p;
    }();
    return im;
}

// All tiles of a tile count, as the worker makes them.
void BM_CutPhoto(benchmark::State& state) {
    const int tiles = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    const platform::Image& photo = Photo();
    for (auto _ : state) {
        for (int i = 0; i < tiles; ++i) {
            auto t = SplitBitmapTiles(photo, TileLayoutFor(tiles, i), 3, nullptr, nullptr, 0, threads);
            benchmark::DoNotOptimize(t.data());
        }
    }
}
BENCHMARK(BM_CutPhoto)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Loading a scenery whose eight tiles are already cached: file times, headers and the tile decode.
void BM_LoadCachedTiles(benchmark::State& state) {
    std::string tmpl = (fs::temp_directory_path() / "talver-pano-bench-XXXXXX").string();
    fs::path dir = ::mkdtemp(tmpl.data());
    fs::path old = fs::current_path();
    fs::current_path(dir);
    fs::create_directories("Umwelt/Wlp/B");
    std::vector<std::uint8_t> jpeg;
    platform::EncodeJpeg(Photo(), 80, jpeg);
    platform::WriteFileAtomic("Umwelt\\Wlp\\B\\b.jpg", jpeg);
    WlpFile f;
    PanoImage im;
    im.name = "b.bmp";
    f.images.push_back(im);
    platform::WriteFileAtomic("Umwelt\\Wlp\\B\\B.wlp", WriteWlp(f));
    PanoHost host;
    {
        CDXPano first; // makes the tiles
        first.Load("Umwelt\\Wlp\\B\\B.wlp", 8, host);
    }
    for (auto _ : state) {
        CDXPano p;
        if (p.Load("Umwelt\\Wlp\\B\\B.wlp", 8, host) != 0) state.SkipWithError("load failed");
    }
    fs::current_path(old);
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadCachedTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
