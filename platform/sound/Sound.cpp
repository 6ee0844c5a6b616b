/*
 * Puts 3D sound buffers and a listener on OpenAL Soft, both for the default output and for a
 * loopback device that renders into memory. AlDevice owns one ALC device and context, makes the
 * context current and keeps a list of the buffers it made. 3D setters only store values and set a
 * dirty flag; AlDevice::Commit pushes the listener and then every listed buffer to OpenAL. Play,
 * stop, volume and frequency go to OpenAL at once. A buffer and its device point at each other,
 * and whichever is destroyed first undoes that link, so either may outlive the other. OutputDevice
 * and Loopback only forward to their AlDevice.
 */
#include "platform/sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace platform::sound {

float GainFromVolume(int volume) {
    // Hundredths of a decibel: gain = 10^(v/100/20) = 10^(v/2000), so -2000 gives 0.1. Values
    // above 0 clamp to full gain 1.
    volume = std::clamp(volume, VOLUME_SILENT, VOLUME_FULL);
    // -10000 would give 10^-5; it is made exactly 0 so silence is silent.
    if (volume == VOLUME_SILENT) return 0.0f;
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

namespace {

// Left-handed system axes to OpenAL's right-handed ones: z turns round, x stays.
void ToAl(const Vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Only z is negated, which turns the handedness round while left stays left.
    out[2] = -v.z;
}

class AlBuffer : public SoundBuffer3D {
  public:
    // Starts at the sample rate, so pitch 1 until SetFrequency is called.
    AlBuffer(ALuint buffer, ALuint source, int sampleRate)
        : buffer_(buffer), source_(source), sampleRate_(sampleRate), frequency_(sampleRate) {
        alSourcef(source_, AL_REFERENCE_DISTANCE, minDistance_);
        alSourcef(source_, AL_MAX_DISTANCE, maxDistance_);
        alSourcef(source_, AL_ROLLOFF_FACTOR, 1.0f);
        alSourcef(source_, AL_GAIN, 1.0f);
    }
    ~AlBuffer() override;
    void Release() {
        // A zero source marks a buffer already released, so a second Release does nothing.
        if (!source_) return;
        alSourceStop(source_);
        // The buffer is detached from the source before either is deleted.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(1, &buffer_);
        source_ = buffer_ = 0;
    }
    void Play(bool looping) override {
        alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        alSourcePlay(source_);
    }
    void Stop() override { alSourceStop(source_); }
    bool IsPlaying() const override {
        ALint state = 0;
        alGetSourcei(source_, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }
    void SetVolume(int volume) override {
        volume_ = std::clamp(volume, VOLUME_SILENT, VOLUME_FULL);
        alSourcef(source_, AL_GAIN, GainFromVolume(volume_));
    }
    void SetFrequency(int hz) override {
        frequency_ = std::clamp(hz, FREQUENCY_MIN, FREQUENCY_MAX);
        // Pitch is the requested rate over the data's own rate: 33075 Hz on 22050 Hz data is 1.5.
        alSourcef(source_, AL_PITCH, static_cast<float>(frequency_) / static_cast<float>(sampleRate_));
    }
    int Frequency() const override { return frequency_; }
    int Volume() const override { return volume_; }
    void SetPosition(const Vec3& p) override {
        position_ = p;
        dirty_ = true;
    }
    void SetVelocity(const Vec3& v) override {
        velocity_ = v;
        dirty_ = true;
    }
    void SetMinDistance(float m) override {
        // Zero, negative or non-finite distances are ignored, yet the flag is still set and the
        // next commit resends the stored values.
        if (std::isfinite(m) && m > 0) minDistance_ = m;
        dirty_ = true;
    }
    void SetMaxDistance(float m) override {
        if (std::isfinite(m) && m > 0) maxDistance_ = m;
        dirty_ = true;
    }
    void Commit() {
        // dirty_ starts true, so the first commit always sends the defaults.
        if (!dirty_) return;
        ALfloat v[3];
        ToAl(position_, v);
        alSourcefv(source_, AL_POSITION, v);
        ToAl(velocity_, v);
        alSourcefv(source_, AL_VELOCITY, v);
        alSourcef(source_, AL_REFERENCE_DISTANCE, minDistance_);
        // Never sends a maximum below the minimum: min 7 with max 5 goes out as 7.
        alSourcef(source_, AL_MAX_DISTANCE, std::max(maxDistance_, minDistance_));
        dirty_ = false;
    }
    // The device that lists this buffer for its commits; cleared when the device goes first.
    class AlDevice* device = nullptr;

  private:
    ALuint buffer_ = 0, source_ = 0;
    int sampleRate_ = 22050, frequency_ = 22050, volume_ = VOLUME_FULL;
    Vec3 position_, velocity_;
    float minDistance_ = 1.0f, maxDistance_ = 1e9f;
    bool dirty_ = true;
};

// Both the output and the loopback device: one OpenAL context made current while it lives.
class AlDevice {
  public:
    AlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
        // The context is made current here, and every later al* call of this device and its
        // buffers acts on it.
        alcMakeContextCurrent(context_);
        // With rolloff 1, gain is the minimum distance over the distance, clamped between the two
        // distances: 7 m over 14 m gives 0.5.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }
    ~AlDevice() {
        for (AlBuffer* b : buffers_) {
            b->Release();
            // Released buffers forget this device, so their own destructors later neither call
            // Forget nor free the OpenAL names again.
            b->device = nullptr;
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }
    std::unique_ptr<SoundBuffer3D> CreateBuffer(const PcmFormat& f, std::span<const std::uint8_t> data);
    void SetListenerPosition(const Vec3& p) {
        listenerPosition_ = p;
        listenerDirty_ = true;
    }
    void SetListenerVelocity(const Vec3& v) {
        listenerVelocity_ = v;
        listenerDirty_ = true;
    }
    void SetListenerOrientation(const Vec3& front, const Vec3& top) {
        front_ = front;
        top_ = top;
        listenerDirty_ = true;
    }
    void Commit() {
        if (listenerDirty_) {
            ALfloat v[3];
            ToAl(listenerPosition_, v);
            alListenerfv(AL_POSITION, v);
            ToAl(listenerVelocity_, v);
            alListenerfv(AL_VELOCITY, v);
            ALfloat o[6];
            ToAl(front_, o);
            ToAl(top_, o + 3);
            // Six floats, the front and then the top, each mapped like positions.
            alListenerfv(AL_ORIENTATION, o);
            listenerDirty_ = false;
        }
        for (AlBuffer* b : buffers_)
            b->Commit();
    }
    void Forget(AlBuffer* b) {
        // Removes every entry equal to b.
        buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), b), buffers_.end());
    }
    ALCdevice* Device() const { return device_; }

  private:
    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<AlBuffer*> buffers_;
    Vec3 listenerPosition_, listenerVelocity_, front_{0, 0, 1}, top_{0, 1, 0};
    bool listenerDirty_ = true;
};

AlBuffer::~AlBuffer() {
    if (device) device->Forget(this);
    Release();
}

std::unique_ptr<SoundBuffer3D> AlDevice::CreateBuffer(const PcmFormat& f,
                                                      std::span<const std::uint8_t> data) {
    if (!f.CanBe3D() || data.empty()) return nullptr;
    // Mono, so one frame is one sample: 1 byte at 8 bits, 2 at 16.
    const std::size_t frameBytes = f.bitsPerSample / 8;
    // A trailing partial frame is dropped: 5 bytes at 16 bits keep 4, and 1 byte keeps 0 and is
    // refused.
    const std::size_t usable = data.size() - data.size() % frameBytes;
    // ALsizei is a signed 32-bit size, so larger data is refused.
    if (usable == 0 || usable > 0x7FFFFFFF) return nullptr;
    // Clears any earlier error, so the checks below see only these calls.
    alGetError();
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alBufferData(buffer, f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16, data.data(),
                 static_cast<ALsizei>(usable), f.sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        // Nothing is kept on failure: the buffer made above is deleted before returning null.
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    auto b = std::make_unique<AlBuffer>(buffer, source, f.sampleRate);
    b->device = this;
    // Listed so that Commit reaches it and the destructor can release it.
    buffers_.push_back(b.get());
    return b;
}

class OutputDevice : public SoundDevice {
  public:
    explicit OutputDevice(std::unique_ptr<AlDevice> d) : d_(std::move(d)) {}
    std::unique_ptr<SoundBuffer3D> CreateBuffer(const PcmFormat& f,
                                                std::span<const std::uint8_t> data) override {
        return d_->CreateBuffer(f, data);
    }
    void SetListenerPosition(const Vec3& p) override { d_->SetListenerPosition(p); }
    void SetListenerVelocity(const Vec3& v) override { d_->SetListenerVelocity(v); }
    void SetListenerOrientation(const Vec3& f, const Vec3& t) override { d_->SetListenerOrientation(f, t); }
    void CommitDeferredSettings() override { d_->Commit(); }

  private:
    std::unique_ptr<AlDevice> d_;
};

class Loopback : public LoopbackSoundDevice {
  public:
    Loopback(std::unique_ptr<AlDevice> d, int rate) : d_(std::move(d)), rate_(rate) {}
    std::unique_ptr<SoundBuffer3D> CreateBuffer(const PcmFormat& f,
                                                std::span<const std::uint8_t> data) override {
        return d_->CreateBuffer(f, data);
    }
    void SetListenerPosition(const Vec3& p) override { d_->SetListenerPosition(p); }
    void SetListenerVelocity(const Vec3& v) override { d_->SetListenerVelocity(v); }
    void SetListenerOrientation(const Vec3& f, const Vec3& t) override { d_->SetListenerOrientation(f, t); }
    void CommitDeferredSettings() override { d_->Commit(); }
    std::vector<float> Render(int frames) override {
        // Two floats per frame, left then right, as the loopback context is set up; zero or
        // negative frames give an empty vector without rendering.
        std::vector<float> out(static_cast<std::size_t>(std::max(frames, 0)) * 2);
        if (frames > 0) alcRenderSamplesSOFT(d_->Device(), out.data(), frames);
        return out;
    }
    int SampleRate() const override { return rate_; }

  private:
    std::unique_ptr<AlDevice> d_;
    int rate_;
};

} // namespace

std::unique_ptr<SoundDevice> OpenSoundDevice() {
    // A null name opens the default device.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return nullptr;
    // OpenAL Soft's null backend plays into nothing: no sound device for the user.
    const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    // A device reporting this name is closed, and null is returned as if there were none.
    if (name && std::string_view(name) == "No Output") {
        alcCloseDevice(device);
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<OutputDevice>(std::make_unique<AlDevice>(device, context));
}

std::unique_ptr<LoopbackSoundDevice> OpenLoopbackSoundDevice(int sampleRate) {
    // A null device asks whether the extension is there at all.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device) return nullptr;
    // The format is checked before a context is made with it, and the device is closed if it is
    // not supported.
    if (!alcIsRenderFormatSupportedSOFT(device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        return nullptr;
    }
    // No HRTF and no limiter, so levels and panning are plain and measurable.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,
                            ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,
                            sampleRate,
                            ALC_HRTF_SOFT,
                            ALC_FALSE,
                            ALC_OUTPUT_LIMITER_SOFT,
                            ALC_FALSE,
                            0};
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context) {
        alcCloseDevice(device);
        return nullptr;
    }
    return std::make_unique<Loopback>(std::make_unique<AlDevice>(device, context), sampleRate);
}

} // namespace platform::sound
