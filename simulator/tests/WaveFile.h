#pragma once
// What OpenAL Soft's wave-file backend writes while the program under test plays: WAVE_FORMAT_EXTENSIBLE,
// 32-bit float samples. The program is pointed at it by an ALSOFT_CONF file; the test reads the file as
// it grows.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim_test {

struct Wave {
    std::uint64_t dataStart = 0;
    int rate = 0, channels = 0;
};

// The environment entry that has OpenAL Soft write what it plays into `wave` (its configuration file
// `conf` written here); a path that cannot be written means no sound device.
inline std::string SoundTo(const std::filesystem::path& wave, const std::filesystem::path& conf) {
    std::ofstream(conf) << "drivers = wave\n[wave]\nfile = " << wave.string() << "\n";
    return "ALSOFT_CONF=" + conf.string();
}

inline std::uint64_t FileSize(const std::filesystem::path& file) {
    std::error_code ec;
    const auto s = std::filesystem::file_size(file, ec);
    return ec ? 0 : s;
}

// The header's rate and channels and where the samples begin; dataStart 0 when there is no wave file yet.
inline Wave ReadWaveHeader(const std::filesystem::path& file) {
    Wave w;
    std::string bytes(4096, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return w;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 16 <= bytes.size()) {
            w.channels = static_cast<unsigned char>(bytes[at + 10]);
            w.rate = static_cast<int>(u32(at + 12));
        }
        if (bytes.compare(at, 4, "data") == 0) {
            w.dataStart = at + 8;
            return w;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

// The mono mix of the frames written between the file sizes `from` and `to`.
inline std::vector<float> Samples(const std::filesystem::path& file, const Wave& w, std::uint64_t from,
                                  std::uint64_t to) {
    const std::uint64_t frame = 4u * static_cast<unsigned>(w.channels);
    from = std::max(from, w.dataStart);
    if (frame == 0) return {};
    from = w.dataStart + (from - w.dataStart) / frame * frame;
    std::vector<float> out;
    if (to <= from) return out;
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    std::vector<float> raw((to - from) / 4);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 4));
    raw.resize(static_cast<std::size_t>(in.gcount()) / 4);
    for (std::size_t i = 0; i + static_cast<std::size_t>(w.channels) <= raw.size(); i += w.channels) {
        float sum = 0;
        for (int c = 0; c < w.channels; ++c)
            sum += raw[i + static_cast<std::size_t>(c)];
        out.push_back(sum / static_cast<float>(w.channels));
    }
    return out;
}

inline double Rms(const std::vector<float>& x) {
    double s = 0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Waits (a minute at most) for the file to grow by `seconds` of stereo float sound at `rate`; the sizes
// before and after.
inline std::pair<std::uint64_t, std::uint64_t> Listen(const std::filesystem::path& wave, double seconds,
                                                      int rate) {
    const std::uint64_t from = FileSize(wave), want = static_cast<std::uint64_t>(seconds * rate * 8);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FileSize(wave) < from + want && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return {from, FileSize(wave)};
}

// The loudness of the next `seconds` the program plays.
inline double LoudnessAhead(const std::filesystem::path& wave, double seconds) {
    const Wave w = ReadWaveHeader(wave);
    if (w.dataStart == 0 || w.rate <= 0) return -1;
    const auto [from, to] = Listen(wave, seconds, w.rate);
    return Rms(Samples(wave, w, from, to));
}

} // namespace sim_test
