// The engine sound's buffer made from a WAV file of arbitrary bytes, as the flight makes it: the file read,
// the format check, the buffer created on a device that renders into memory, played looping at the
// frequencies the engine sets and listened to for a moment. Without OpenAL's loopback device a checking
// device takes its place: what reaches it must be a 3D format and samples inside the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzSupport.h"
#include "flight/WaveFile.h"
#include "platform/sound/Sound.h"

namespace {

using namespace platform::sound;

struct QuietBuffer : SoundBuffer3D {
    void Play(bool) override {}
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    void SetVolume(int) override {}
    void SetFrequency(int) override {}
    int Frequency() const override { return 0; }
    int Volume() const override { return 0; }
    void SetPosition(const Vec3&) override {}
    void SetVelocity(const Vec3&) override {}
    void SetMinDistance(float) override {}
    void SetMaxDistance(float) override {}
};

struct CheckingDevice : SoundDevice {
    std::unique_ptr<SoundBuffer3D> CreateBuffer(const PcmFormat& format, std::span<const std::uint8_t> data) override {
        if (!format.CanBe3D()) __builtin_trap();
        volatile std::uint8_t sum = 0;
        for (std::uint8_t b : data) sum = sum + b; // every sample byte is readable
        return std::make_unique<QuietBuffer>();
    }
    void SetListenerPosition(const Vec3&) override {}
    void SetListenerVelocity(const Vec3&) override {}
    void SetListenerOrientation(const Vec3&, const Vec3&) override {}
    void CommitDeferredSettings() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    static std::unique_ptr<LoopbackSoundDevice> loopback = OpenLoopbackSoundDevice(22050);
    static CheckingDevice checking;
    fuzzsupport::WriteInput("HELI/F.wav", data, size);
    SoundDevice* device = loopback ? static_cast<SoundDevice*>(loopback.get()) : &checking;
    std::unique_ptr<SoundBuffer3D> buffer = LoadWaveSoundBuffer(device, "HELI\\F.wav");
    if (buffer) {
        buffer->SetMinDistance(1);
        buffer->SetMaxDistance(1000);
        buffer->Play(true);
        for (int hz : {100, 22050, 100000}) {
            buffer->SetFrequency(hz);
            device->CommitDeferredSettings();
            if (loopback) loopback->Render(64);
        }
        buffer->Stop();
    }
    return 0;
}
