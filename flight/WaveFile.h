#pragma once
// The WAV reading of the engine sound: the RIFF walk over a whole file in memory, the "fmt " chunk
// read field by field, and a 3D sound buffer filled from the samples.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/sound/Sound.h"

struct WaveFormat {
    std::uint16_t formatTag = 0; // 1 = PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// The whole file at `windowsPath`; empty when it cannot be read, is larger than 64 MiB, or is no WAV.
std::vector<std::uint8_t> MapWaveFile(std::string_view windowsPath);

// Walks the chunks of `view`. Each requested output (non-null) is set when found; true when every
// requested one was. A chunk reaching past the file or the RIFF size ends the walk; a "fmt " chunk
// below 16 bytes fails.
bool ParseWaveFile(std::span<const std::uint8_t> view, WaveFormat* format,
                   std::span<const std::uint8_t>* data, std::uint32_t* size);

// Copies the samples into a new buffer of `device`. Null when the file is unusable, when its format
// is not mono PCM of 8 or 16 bits (logged once per run) or the device refuses it.
std::unique_ptr<platform::sound::SoundBuffer3D> LoadWaveSoundBuffer(platform::sound::SoundDevice* device,
                                                                    std::string_view windowsPath);
