// The idle watch on the flown model's file: what one look costs (the file's time through the
// case-insensitive path mapping, and the watch's decision). An idle pass looks at most every 250 ms;
// the passes in between only compare the clock.
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "simulator/ShellLogic.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A working folder with the shipped helicopter, as the program runs in it.
struct Folder {
    Folder() {
        char tmpl[] = "/tmp/talver-watchbench-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "HELI");
        fs::copy_file(fs::path(TALVER_BUILT_DATA) / "HELI" / "TRAINER.MOD", dir / "HELI" / "TRAINER.MOD");
        fs::current_path(dir);
        params.params.modelType = 0;
        params.params.heliName = "TRAINER";
        SetModelParamSource(&params);
    }
    ~Folder() {
        SetModelParamSource(nullptr);
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(dir, ec);
    }
    fs::path dir;
    DefaultModelParamSource params;
};

void BM_ModelFileCheck(benchmark::State& state) {
    Folder folder;
    ModelFileWatch watch;
    const long long loaded = ModelFileTime();
    if (loaded == 0) state.SkipWithError("no model file");
    std::uint32_t ms = 0;
    for (auto _ : state) {
        const bool changed = watch.Changed(loaded, ModelFileTime(), ms += 250);
        benchmark::DoNotOptimize(changed);
    }
}
BENCHMARK(BM_ModelFileCheck)->Unit(benchmark::kMicrosecond);

} // namespace
