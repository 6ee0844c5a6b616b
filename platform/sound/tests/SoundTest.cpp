/*
 * Tests the sound layer by ear: buffers play a one-second 440 Hz sine into a loopback device at
 * 48000 Hz, and the rendered stereo is measured as RMS levels, decibel ratios, zero crossings and
 * left/right balance. The fixture skips every test when the loopback extension is missing and puts
 * the listener at the origin facing +z with +y up. Listen sets the distances and position,
 * commits, plays, throws away a settling stretch and keeps a quarter second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/Sound.h"

using namespace platform::sound;

namespace {

// The rate of the buffers' data, distinct from the device's 48000 Hz output.
constexpr int kRate = 22050;

// One second of a sine, a whole number of cycles so it loops without a click.
std::vector<std::uint8_t> Sine16(float hz, float amplitude = 0.5f) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < kRate; ++i) {
        auto s =
            static_cast<std::int16_t>(std::lround(32767 * amplitude * std::sin(2 * M_PI * hz * i / kRate)));
        bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
        // Little-endian: low byte first.
        bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

struct Levels {
    double left = 0, right = 0;
    // The RMS of both channels together, so panning does not change the level.
    double Both() const { return std::sqrt((left * left + right * right) / 2); }
};

Levels Rms(const std::vector<float>& st) {
    double l = 0, r = 0;
    std::size_t n = st.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        l += st[2 * i] * st[2 * i];
        r += st[2 * i + 1] * st[2 * i + 1];
    }
    return {std::sqrt(l / n), std::sqrt(r / n)};
}

// An amplitude ratio in decibels: half gives about -6.02, a tenth -20.
double Db(double a, double b) {
    return 20 * std::log10(a / b);
}

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dev = OpenLoopbackSoundDevice(48000);
        if (!dev) GTEST_SKIP() << "OpenAL Soft without the loopback extension";
        dev->SetListenerPosition({0, 0, 0});
        dev->SetListenerOrientation({0, 0, 1}, {0, 1, 0});
    }
    // Plays `b` from `where`, lets it settle and renders a quarter second.
    std::vector<float> Listen(SoundBuffer3D& b, Vec3 where) {
        b.SetMinDistance(7);
        b.SetMaxDistance(150);
        b.SetPosition(where);
        dev->CommitDeferredSettings();
        b.Play(true);
        // 4800 frames, 0.1 s at 48000 Hz, are discarded; the 12000 kept are 0.25 s.
        dev->Render(4800);
        auto out = dev->Render(12000);
        b.Stop();
        return out;
    }
    std::unique_ptr<LoopbackSoundDevice> dev;
};

} // namespace

TEST(SoundVolume, HundredthsOfADecibelToGain) {
    EXPECT_FLOAT_EQ(1.0f, GainFromVolume(0));
    EXPECT_NEAR(0.1f, GainFromVolume(-2000), 1e-6f);
    EXPECT_EQ(0.0f, GainFromVolume(-10000));
    EXPECT_EQ(0.0f, GainFromVolume(-20000)); // clamped
    EXPECT_FLOAT_EQ(1.0f, GainFromVolume(500));
}

TEST_F(SoundTest, OnlyMonoPcmBecomesA3DBuffer) {
    auto data = Sine16(440);
    EXPECT_NE(nullptr, dev->CreateBuffer({1, kRate, 16}, data));
    // The same bytes are accepted as 8-bit samples; only the format decides.
    EXPECT_NE(nullptr, dev->CreateBuffer({1, kRate, 8}, data));
    EXPECT_EQ(nullptr, dev->CreateBuffer({2, kRate, 16}, data));
    EXPECT_EQ(nullptr, dev->CreateBuffer({1, kRate, 24}, data));
    EXPECT_EQ(nullptr, dev->CreateBuffer({1, 0, 16}, data));
    // An empty span is refused.
    EXPECT_EQ(nullptr, dev->CreateBuffer({1, kRate, 16}, {}));
}

TEST_F(SoundTest, FrequencyIsHertzOverTheSampleRate) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    b->SetFrequency(kRate * 3 / 2);
    auto out = Listen(*b, {0, 0, 1});
    int crossings = 0;
    for (std::size_t i = 1; i < out.size() / 2; ++i)
        if ((out[2 * i - 2] < 0) != (out[2 * i] < 0)) ++crossings;
    // Two crossings per cycle over 0.25 s: 330 crossings give 330 / 2 / 0.25 = 660 Hz, which is
    // 440 × 1.5.
    double hz = crossings / 2.0 / (12000.0 / 48000.0);
    EXPECT_NEAR(660, hz, 8);
    b->SetFrequency(-5);
    // A negative rate is clamped up to FREQUENCY_MIN.
    EXPECT_EQ(FREQUENCY_MIN, b->Frequency());
}

TEST_F(SoundTest, VolumeIsHundredthsOfADecibel) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    double full = Rms(Listen(*b, {0, 0, 1})).Both();
    b->SetVolume(-2000);
    double low = Rms(Listen(*b, {0, 0, 1})).Both();
    // -2000 hundredths is -20 dB, a gain of 0.1.
    EXPECT_NEAR(-20, Db(low, full), 0.5);
    b->SetVolume(-10000);
    EXPECT_LT(Rms(Listen(*b, {0, 0, 1})).Both(), 1e-6);
}

TEST_F(SoundTest, DistanceBeyondTheMinimumHalvesPerDoubling) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    double at3 = Rms(Listen(*b, {0, 0, 3})).Both();
    double at7 = Rms(Listen(*b, {0, 0, 7})).Both();
    double at14 = Rms(Listen(*b, {0, 0, 14})).Both();
    // At 3 m the distance is clamped to the 7 m minimum, so 3 m and 7 m are equally loud.
    EXPECT_NEAR(0, Db(at3, at7), 0.3); // inside the minimum distance: no attenuation
    // Twice the minimum distance gives a gain of 7 / 14 = 0.5, about -6.02 dB.
    EXPECT_NEAR(-6.02, Db(at14, at7), 0.3);
}

TEST_F(SoundTest, TheDeferredPositionWaitsForTheCommit) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    double near = Rms(Listen(*b, {0, 0, 7})).Both();
    b->SetPosition({0, 0, 70});
    b->Play(true);
    dev->Render(4800);
    // Without a commit the source still plays from 7 m.
    double before = Rms(dev->Render(4800)).Both();
    dev->CommitDeferredSettings();
    dev->Render(4800);
    double after = Rms(dev->Render(4800)).Both();
    EXPECT_NEAR(0, Db(before, near), 0.5);
    // After the commit it is at 70 m: 7 / 70 = 0.1, -20 dB.
    EXPECT_NEAR(-20, Db(after, near), 0.5);
}

TEST_F(SoundTest, ASoundOnTheLeftIsLouderOnTheLeft) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    // Left-handed axes: x is to the right of a listener looking along +z.
    Levels left = Rms(Listen(*b, {-10, 0, 0}));
    EXPECT_GT(Db(left.left, left.right), 6);
    Levels right = Rms(Listen(*b, {10, 0, 0}));
    EXPECT_GT(Db(right.right, right.left), 6);
    // Turned round, the same source is on the other side.
    dev->SetListenerOrientation({0, 0, -1}, {0, 1, 0});
    Levels turned = Rms(Listen(*b, {-10, 0, 0}));
    EXPECT_GT(Db(turned.right, turned.left), 6);
}

TEST_F(SoundTest, ABufferMayOutliveItsDevice) {
    auto data = Sine16(440);
    auto b = dev->CreateBuffer({1, kRate, 16}, data);
    ASSERT_TRUE(b);
    // Destroying the device releases the buffer's OpenAL names; the calls that follow and the
    // buffer's destructor must not reach the device.
    dev.reset();
    b->SetVolume(-100);
    b.reset();
}
