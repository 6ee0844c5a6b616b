// Opening the largest photo the editor takes, 16384 x 12288 (201 million pixels, a 24-bit BMP of 604 MB),
// the way the multi-view bitmap window reads it: the picture it draws and the 3D view's texture. The figure
// is the peak memory the load adds (the high-water mark of a child process that loads the file once, less
// its size before), against the decoded size of 4 bytes a pixel.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/TextureWnd.h"

namespace {

constexpr int kWidth = 16384, kHeight = 12288;

// A bottom-up 24-bit BMP written row by row, so the writer never holds the picture.
std::string WriteLargestPhoto() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("editor_photo_bench_" + std::to_string(getpid()) + ".bmp"))
            .string();
    const std::uint32_t stride = kWidth * 3, pixels = stride * static_cast<std::uint32_t>(kHeight);
    std::vector<std::uint8_t> h(54, 0);
    auto put = [&h](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    h[0] = 'B', h[1] = 'M';
    put(2, 54 + pixels, 4), put(10, 54, 4), put(14, 40, 4), put(18, kWidth, 4), put(22, kHeight, 4);
    put(26, 1, 2), put(28, 24, 2), put(34, pixels, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    std::vector<char> row(stride);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            row[x * 3] = static_cast<char>(x);
            row[x * 3 + 1] = static_cast<char>(y);
            row[x * 3 + 2] = static_cast<char>(x ^ y);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    return out ? path : std::string();
}

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

struct Figures {
    long baseKb = 0, peakKb = 0;
    double seconds = 0;
    int ok = 0;
};

// One load in a child process: its memory before and its high-water mark after.
Figures LoadInChild(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f;
        f.baseKb = StatusKb("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        {
            PhotoFile photo;
            std::string error;
            f.ok = LoadPhotoFile(path, photo, true, &error) && photo.picture.width() == kWidth &&
                   photo.picture.height() == kHeight && !photo.texture.Empty();
            if (!f.ok) std::fprintf(stderr, "load failed: %s\n", error.c_str());
            f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            f.peakKb = StatusKb("VmHWM");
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

void BM_OpenLargestPhoto(benchmark::State& state) {
    const std::string path = WriteLargestPhoto();
    if (path.empty()) {
        state.SkipWithError("cannot write the photo");
        return;
    }
    const double decodedMb = static_cast<double>(kWidth) * kHeight * 4 / (1024 * 1024);
    double peakMb = 0;
    for (auto _ : state) {
        const Figures f = LoadInChild(path);
        if (!f.ok) {
            state.SkipWithError("the photo was not loaded");
            break;
        }
        state.SetIterationTime(f.seconds);
        peakMb = std::max(peakMb, static_cast<double>(f.peakKb - f.baseKb) / 1024);
    }
    std::filesystem::remove(path);
    state.counters["decoded_MB"] = decodedMb;
    state.counters["peak_added_MB"] = peakMb;
    state.counters["peak_per_decoded"] = peakMb / decodedMb;
}
BENCHMARK(BM_OpenLargestPhoto)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
