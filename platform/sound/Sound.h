#pragma once
// 3D sound buffers and a listener in the manner of DirectSound 3D, on OpenAL Soft.
//
// Units as the system uses them: volume in hundredths of a decibel (0 full, -10000 silent), frequency
// in Hz (the buffer's own sample rate plays at normal pitch), distances in metres. Positions are in
// the system's left-handed axes (x right, y up, z ahead); they are mapped to OpenAL's right-handed
// ones so that a sound on the left stays on the left.
//
// The 3D settings of buffers and listener are deferred: they take effect at the listener's
// CommitDeferredSettings, once per frame. Volume, frequency, play and stop act at once.
//
// Without a sound device (none on many desktops, none in CI) OpenSoundDevice returns null and the
// caller goes on silently.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform::sound {

constexpr int VOLUME_SILENT = -10000;
constexpr int VOLUME_FULL = 0;
constexpr int FREQUENCY_MIN = 100; // Hz, as DirectSound accepts
constexpr int FREQUENCY_MAX = 100000;

// The sample format of a buffer: only mono PCM of 8 (unsigned) or 16 (signed) bits can be 3D.
struct PcmFormat {
    int channels = 1;
    int sampleRate = 22050;
    int bitsPerSample = 16;
    bool CanBe3D() const {
        return channels == 1 && (bitsPerSample == 8 || bitsPerSample == 16) && sampleRate > 0;
    }
};

// Volume in hundredths of a decibel to a linear gain, the value clamped to -10000..0; -10000 is 0.
float GainFromVolume(int volume);

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// A static looping-capable buffer with 3D control.
class SoundBuffer3D {
  public:
    virtual ~SoundBuffer3D() = default;
    virtual void Play(bool looping) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
    // Clamped to -10000..0.
    virtual void SetVolume(int volume) = 0;
    // Clamped to FREQUENCY_MIN..FREQUENCY_MAX.
    virtual void SetFrequency(int hz) = 0;
    virtual int Frequency() const = 0;
    virtual int Volume() const = 0;
    // Deferred until the listener commits.
    virtual void SetPosition(const Vec3& p) = 0;
    virtual void SetVelocity(const Vec3& v) = 0;
    virtual void SetMinDistance(float metres) = 0;
    virtual void SetMaxDistance(float metres) = 0;
};

class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
    // A buffer holding `data` (samples of `format`), or null when the format cannot be 3D or the
    // device refuses it. Minimum distance 1 m and maximum 1e9 m until set, as DirectSound's defaults.
    virtual std::unique_ptr<SoundBuffer3D> CreateBuffer(const PcmFormat& format,
                                                        std::span<const std::uint8_t> data) = 0;
    // The listener (deferred like the buffers' 3D settings).
    virtual void SetListenerPosition(const Vec3& p) = 0;
    virtual void SetListenerVelocity(const Vec3& v) = 0;
    virtual void SetListenerOrientation(const Vec3& front, const Vec3& top) = 0;
    // Applies every deferred 3D setting of the listener and all buffers.
    virtual void CommitDeferredSettings() = 0;
};

// The default output device, or null when there is none (OpenAL Soft's null backend counts as none).
std::unique_ptr<SoundDevice> OpenSoundDevice();

// A device that renders into memory (OpenAL Soft's loopback extension): tests listen to it.
class LoopbackSoundDevice : public SoundDevice {
  public:
    // Interleaved stereo floats (left, right) of `frames` frames.
    virtual std::vector<float> Render(int frames) = 0;
    virtual int SampleRate() const = 0;
};

// A loopback device at the given output rate, or null when OpenAL Soft lacks the extension.
std::unique_ptr<LoopbackSoundDevice> OpenLoopbackSoundDevice(int sampleRate = 48000);

} // namespace platform::sound
