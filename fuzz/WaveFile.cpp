// The engine sound's WAV walk on arbitrary bytes: format and samples must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "flight/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> view(data, size);
    WaveFormat f;
    std::span<const std::uint8_t> samples;
    std::uint32_t length = 0;
    if (ParseWaveFile(view, &f, &samples, &length)) {
        if (samples.data() < data || samples.data() + samples.size() > data + size ||
            samples.size() != length)
            __builtin_trap();
    }
    return 0;
}
