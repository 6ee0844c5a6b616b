// The settings file as the simulator reads it at start and writes it at every save: TALVER.INI as the
// program writes it from the shipped defaults, the same file grown by keys of other programs to just
// under the settings' ceiling (the largest the program reads), and one of 60 MB, which is refused.
#include "flight/ParamTable.h"
#include "platform/base/FileRead.h"
#include "platform/base/Profile.h"
#include "scenery/SceneryValues.h"
#include "simulator/AppState.h"
#include "simulator/Settings.h"
#include "transmitter/Funktion.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A working folder with the shipped parameter descriptor and a TALVER.INI written by the program,
// followed by `extraBytes` of keys in a section of its own.
struct Folder {
    explicit Folder(std::size_t extraBytes) {
        char tmpl[] = "/tmp/talver-settingsbench-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::copy_file(fs::path(TALVER_SOURCE_DATA) / "SIMPARA.INI", dir / "SIMPARA.INI");
        fs::current_path(dir);
        ResetAppState();
        ResetSceneryValues();
        InitFunktionTable();
        ReadSimParaIni();
        LoadDefaultParameters(PhysikParamTable, 0);
        platform::Profile profile(kSettingsFile);
        SaveSettings(profile, Context());
        if (extraBytes > 0) {
            std::string extra = "[Fremd]\r\n";
            for (int i = 0; extra.size() < extraBytes; ++i) {
                char line[64];
                std::snprintf(line, sizeof line, "Schluessel_%06d=Wert %d,%d,%d\r\n", i, i, i * 7, i * 13);
                extra += line;
            }
            std::ofstream(dir / "TALVER.INI", std::ios::binary | std::ios::app) << extra;
        }
        bytes = ReadAll(dir / "TALVER.INI").size();
    }
    ~Folder() {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(dir, ec);
    }
    static SettingsSaveContext Context() {
        SettingsSaveContext ctx;
        ctx.placement.left = 10, ctx.placement.top = 10, ctx.placement.right = 790, ctx.placement.bottom = 590;
        ctx.placementKnown = true;
        ctx.language = "Deutsch";
        return ctx;
    }
    fs::path dir;
    std::size_t bytes = 0;
};

void BM_LoadSettings(benchmark::State& state) {
    Folder folder(static_cast<std::size_t>(state.range(0)));
    bool read = true;
    for (auto _ : state) {
        const platform::Profile profile(kSettingsFile);
        read = LoadSettings(profile, true) == platform::ReadStatus::Ok;
        benchmark::DoNotOptimize(Himmel);
    }
    state.counters["file bytes"] = static_cast<double>(folder.bytes);
    state.counters["read"] = read ? 1 : 0;
}

void BM_SaveSettings(benchmark::State& state) {
    Folder folder(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        platform::Profile profile(kSettingsFile);
        if (!SaveSettings(profile, Folder::Context())) state.SkipWithError("save failed");
    }
    state.counters["file bytes"] = static_cast<double>(folder.bytes);
}

} // namespace

// Extra bytes: none; as many as leave the file some KB under the ceiling; 60 MB (refused from its size).
constexpr long long kUnderCeiling = static_cast<long long>(platform::kMaxSettingsFileBytes) - (8 << 10);
BENCHMARK(BM_LoadSettings)->Arg(0)->Arg(kUnderCeiling)->Arg(60 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettings)->Arg(0)->Arg(kUnderCeiling)->Unit(benchmark::kMillisecond);
