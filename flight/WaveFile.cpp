/*
 * Reads a WAV file whole into memory, walks its RIFF chunks for the format and the sample data,
 * and fills a 3D sound buffer from them. MapWaveFile checks only the header, by calling
 * ParseWaveFile with no outputs. LoadWaveSoundBuffer then parses the same bytes again for the "fmt
 * " fields and the data span, which points into that vector and lives only as long as it does.
 */
#include "flight/WaveFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/FileRead.h"

namespace {

// 64 << 20 is 67,108,864 bytes; the bounded read refuses larger files.
constexpr std::uint64_t MaxWaveBytes = 64u << 20;

// Little-endian, as RIFF stores integers; the top byte is widened first so the shift by 24 is
// unsigned.
std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Shared by all loads; the atomic exchange lets only the first refusal print.
std::atomic<bool> formatLogged{false};

} // namespace

// The file is read whole rather than mapped: engine samples are tens of kilobytes. It is opened the one
// way files are, so a pipe or a device named like a sound is refused, never waited on.
std::vector<std::uint8_t> MapWaveFile(std::string_view windowsPath) {
    std::string text;
    if (platform::ReadFileBounded(windowsPath, text, MaxWaveBytes) != platform::ReadStatus::Ok) return {};
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // No output is requested, so this checks only the RIFF/WAVE header.
    if (!ParseWaveFile(bytes, nullptr, nullptr, nullptr)) return {};
    return bytes;
}

bool ParseWaveFile(std::span<const std::uint8_t> view, WaveFormat* format,
                   std::span<const std::uint8_t>* data, std::uint32_t* size) {
    // Outputs are reset first so a failed parse leaves them empty rather than stale.
    if (format) *format = WaveFormat{};
    if (data) *data = {};
    if (size) *size = 0;
    if (view.size() < 12 || std::memcmp(view.data(), "RIFF", 4) != 0 ||
        std::memcmp(view.data() + 8, "WAVE", 4) != 0)
        return false;
    bool wantFormat = format != nullptr, wantData = data != nullptr || size != nullptr;
    if (!wantFormat && !wantData) return true;
    // The walk ends at the RIFF size or the end of the file, whichever comes first.
    std::uint64_t end = std::min<std::uint64_t>(8ull + U32(view.data() + 4), view.size());
    std::uint64_t at = 12;
    // Each chunk starts with an 8-byte header: a four-byte id, then a little-endian length.
    while (at + 8 <= end) {
        const std::uint8_t* chunk = view.data() + at;
        std::uint64_t length = U32(chunk + 4);
        std::uint64_t body = at + 8;
        // Fails only while a wanted chunk is still missing; chunks found earlier already returned.
        if (body + length > end) return false;
        if (wantFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            // Bytes beyond the first 16 are ignored.
            if (length < 16) return false;
            const std::uint8_t* f = chunk + 8;
            format->formatTag = U16(f);
            format->channels = U16(f + 2);
            format->samplesPerSec = U32(f + 4);
            format->avgBytesPerSec = U32(f + 8);
            format->blockAlign = U16(f + 12);
            format->bitsPerSample = U16(f + 14);
            wantFormat = false;
        } else if (wantData && std::memcmp(chunk, "data", 4) == 0) {
            // A view into `view`, not a copy.
            if (data) *data = view.subspan(static_cast<std::size_t>(body), static_cast<std::size_t>(length));
            if (size) *size = static_cast<std::uint32_t>(length);
            wantData = false;
        }
        if (!wantFormat && !wantData) return true;
        // Bodies are padded to even length: a 9-byte chunk at 12 puts the next at 12 + 8 + 9 + 1 =
        // 30.
        at = body + length + (length & 1);
    }
    // The chunks ran out before every wanted one was found.
    return false;
}

std::unique_ptr<platform::sound::SoundBuffer3D> LoadWaveSoundBuffer(platform::sound::SoundDevice* device,
                                                                    std::string_view windowsPath) {
    if (!device) return nullptr;
    std::vector<std::uint8_t> view = MapWaveFile(windowsPath);
    if (view.empty()) return nullptr;
    WaveFormat f;
    std::span<const std::uint8_t> samples;
    std::uint32_t size = 0;
    // Parsed again, now for the format and the sample span within `view`, which must outlive the
    // call below.
    if (!ParseWaveFile(view, &f, &samples, &size)) return nullptr;
    platform::sound::PcmFormat pcm{f.channels, static_cast<int>(f.samplesPerSec), f.bitsPerSample};
    // Tag 1 is PCM; channels and bits are left to CanBe3D; rates above 192000 are refused as well.
    if (f.formatTag != 1 || !pcm.CanBe3D() || f.samplesPerSec > 192000) {
        if (!formatLogged.exchange(true))
            std::fprintf(stderr,
                         "Engine sound %.*s is silent: only mono PCM of 8 or 16 bits can be played in 3D "
                         "(this file: format %u, %u channels, %u bits).\n",
                         static_cast<int>(windowsPath.size()), windowsPath.data(), f.formatTag, f.channels,
                         f.bitsPerSample);
        return nullptr;
    }
    return device->CreateBuffer(pcm, samples);
}
