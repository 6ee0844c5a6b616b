/*
 * Builds small RIFF/WAVE files byte by byte and checks that the wave parser walks padded chunks
 * and refuses malformed or truncated files, and that only mono PCM becomes a sound buffer. The
 * engine-sound tests load the name.wav and name_.wav pair per engine, keep names inside the sound
 * folders, and forward frequency, volume and mute to the buffers. Two tests run the harness with a
 * recording sound device to see that the listener sits at the pilot's eye and is committed with
 * the camera direction of the same frame. The last test bounds how deep a missing file is searched
 * for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "flight/EngineSound.h"
#include "flight/WaveFile.h"
#include "flight/tests/Harness.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"

namespace {

// Little-endian: 0x1234 appends 0x34 then 0x12; Put32 does the same over four bytes.
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, unsigned v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length field holds the unpadded body size, while the pad byte follows odd bodies: "odd"
// gives an 8-byte header, 3 body bytes and 1 pad, 12 bytes in all, with length 3.
std::string Chunk(const char* id, const std::string& body, bool pad = true) {
    std::string s(id, 4);
    Put32(s, static_cast<unsigned>(body.size()));
    s += body;
    if (pad && body.size() % 2) s += '\0';
    return s;
}

// Byte rate and block align follow from the other fields: mono 16-bit at 22050 gives 44100 bytes
// per second and 2 per block. A length of 18 adds two zero bytes; 14 cuts off the bits-per-sample
// field.
std::string Fmt(unsigned tag, unsigned channels, unsigned rate, unsigned bits, int length = 16) {
    std::string f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, channels * bits / 8);
    Put16(f, bits);
    f.resize(length, '\0');
    return f;
}

// The size counts "WAVE" plus all chunks; sizeAdjust makes it disagree with the bytes that follow.
std::string Riff(const std::string& chunks, int sizeAdjust = 0) {
    std::string s = "RIFF";
    Put32(s, static_cast<unsigned>(4 + chunks.size() + sizeAdjust));
    return s + "WAVE" + chunks;
}

std::span<const std::uint8_t> View(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A sine of amplitude 8000, two bytes per sample, so Samples(10) is the 20-byte data checked
// below.
std::string Samples(int n) {
    std::string d;
    for (int i = 0; i < n; ++i)
        Put16(d, static_cast<unsigned>(static_cast<std::int16_t>(8000 * std::sin(i * 0.3))));
    return d;
}

} // namespace

// The odd LIST chunk comes first, so fmt is only found if its pad byte is skipped; the 18-byte
// format shows bytes past 16 are accepted.
TEST(WaveFile, WalksChunksWithPaddingAndFindsFormatAndData) {
    std::string file =
        Riff(Chunk("LIST", "odd") + Chunk("fmt ", Fmt(1, 1, 22050, 16, 18)) + Chunk("data", Samples(10)));
    WaveFormat f;
    std::span<const std::uint8_t> data;
    std::uint32_t size = 0;
    ASSERT_TRUE(ParseWaveFile(View(file), &f, &data, &size));
    EXPECT_EQ(1, f.formatTag);
    EXPECT_EQ(1, f.channels);
    EXPECT_EQ(22050u, f.samplesPerSec);
    EXPECT_EQ(16, f.bitsPerSample);
    EXPECT_EQ(20u, size);
    EXPECT_EQ(20u, data.size());
}

TEST(WaveFile, RefusesBrokenFiles) {
    const std::string data = Chunk("data", Samples(10));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no RIFF", "RIFX" + Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + data).substr(4)},
        {"format below 16 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16, 14)) + data)},
        {"no data", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)))},
        {"data past the file", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + data).substr(0, 60)},
        {"data past the RIFF size", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + data, -8)},
        {"huge chunk length",
         Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + "data\xff\xff\xff\xff" + Samples(10))},
        {"header only", "RIFF"},
    };
    // In "data past the file" the whole file is 12 + 24 + 28 = 64 bytes, so cutting it to 60
    // leaves the data chunk 4 bytes short. With -8 the declared RIFF ends before the data does.
    for (const Case& c : cases) {
        WaveFormat f;
        std::span<const std::uint8_t> d;
        std::uint32_t n = 0;
        EXPECT_FALSE(ParseWaveFile(View(c.bytes), &f, &d, &n)) << c.what;
    }
}

// Files are written under upper-case folders with slashes and asked for with backslashes and other
// case, so the lookup has to match across both. Format tag 3 with 32 bits and two channels are
// both refused.
TEST(WaveFile, OnlyMonoPcmBecomesASoundBuffer) {
    auto device = platform::sound::OpenLoopbackSoundDevice();
    if (!device) GTEST_SKIP() << "no loopback device";
    testing_support::TempDir dir;
    dir.Write("HELI/mono.wav", Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", Samples(100))));
    dir.Write("HELI/stereo.wav", Riff(Chunk("fmt ", Fmt(1, 2, 22050, 16)) + Chunk("data", Samples(100))));
    dir.Write("HELI/float.wav", Riff(Chunk("fmt ", Fmt(3, 1, 22050, 32)) + Chunk("data", Samples(100))));
    EXPECT_TRUE(LoadWaveSoundBuffer(device.get(), "heli\\MONO.WAV"));
    EXPECT_FALSE(LoadWaveSoundBuffer(device.get(), "heli\\stereo.wav"));
    EXPECT_FALSE(LoadWaveSoundBuffer(device.get(), "heli\\float.wav"));
    EXPECT_FALSE(LoadWaveSoundBuffer(device.get(), "heli\\missing.wav"));
    EXPECT_FALSE(LoadWaveSoundBuffer(nullptr, "heli\\mono.wav"));
}

// Load returns how many engines got a sound. No files exist for "lautlos" or "elektro", so both
// give 0, and the first also drops the sound engine 0 had.
TEST(EngineSounds, LoadsAPairPerEngineAndNothingWhenSilentOrMissing) {
    auto device = platform::sound::OpenLoopbackSoundDevice();
    if (!device) GTEST_SKIP() << "no loopback device";
    testing_support::TempDir dir;
    const std::string wav = Riff(Chunk("fmt ", Fmt(1, 1, 22050, 16)) + Chunk("data", Samples(2000)));
    dir.Write("HELI/zweitakt.wav", wav);
    dir.Write("HELI/zweitakt_.wav", wav);
    dir.Write("FLUGZEUG/Motoren/viertakt.wav", wav); // found by its name below the folder
    dir.Write("FLUGZEUG/Motoren/viertakt_.wav", wav);
    EngineSounds s;
    s.device = device.get();
    float waited = 0;
    s.wait = [&](float t) { waited += t; };
    SimBody body;
    EXPECT_EQ(1, s.Load(0, "zweitakt", body));
    EXPECT_TRUE(s.HasEngineSound(0));
    EXPECT_EQ(0, s.Load(0, "lautlos", body));
    EXPECT_FALSE(s.HasEngineSound(0));
    EXPECT_EQ(0, s.Load(0, "elektro", body));
    // A name from a parameter file or a demo stays inside the sound folders.
    dir.Write("outside.wav", wav);
    dir.Write("outside_.wav", wav);
    // outside.wav exists at the top, yet both separator forms of ".." give 0.
    EXPECT_EQ(0, s.Load(0, "..\\outside", body));
    EXPECT_EQ(0, s.Load(0, "../outside", body));
    // With all four rotors on engine 1, loading engine 1 fills four rotors.
    for (int r = 0; r < 4; ++r)
        body.rotors[r].engine = 1;
    EXPECT_EQ(4, s.Load(1, "viertakt", body));
    // Four starts have three 0.3 s gaps between them, 0.9 s in all.
    EXPECT_NEAR(0.9f, waited, 1e-5f); // the loops of four engines start 0.3 s apart
    s.SetEngine(2, 0, 30000, -500);
    EXPECT_EQ(30000, s.rotors[2].buffer[0]->Frequency());
    EXPECT_EQ(-500, s.rotors[2].buffer[0]->Volume());
    s.Mute();
    EXPECT_EQ(platform::sound::VOLUME_SILENT, s.rotors[2].buffer[0]->Volume());
    s.Release();
    EXPECT_FALSE(s.HasEngineSound(2));
    // Without a device Load gives 0 even though the files exist.
    EngineSounds none; // no device: silent, nothing loaded
    EXPECT_EQ(0, none.Load(0, "zweitakt", body));
}

// Each shipped sound is mono 16-bit at 22050 Hz with at least 4000 bytes, that is 2000 samples.
TEST(EngineSounds, ShippedSoundsAreSeamlessMonoLoops) {
    for (const char* folder : {"HELI", "FLUGZEUG"})
        for (const char* name : {"zweitakt", "zweitakt_", "viertakt", "viertakt_", "elektro", "elektro_"}) {
            std::string path = std::string(TALVER_BUILT_DATA) + "/" + folder + "/" + name + ".wav";
            std::vector<std::uint8_t> bytes = MapWaveFile(path);
            ASSERT_FALSE(bytes.empty()) << path;
            WaveFormat f;
            std::span<const std::uint8_t> d;
            ASSERT_TRUE(ParseWaveFile(bytes, &f, &d, nullptr));
            EXPECT_EQ(1, f.channels);
            EXPECT_EQ(22050u, f.samplesPerSec);
            EXPECT_EQ(16, f.bitsPerSample);
            ASSERT_GE(d.size(), 4000u);
            auto at = [&](std::size_t i) {
                // Joins two little-endian bytes into signed sample i.
                return static_cast<std::int16_t>(d[2 * i] | (d[2 * i + 1] << 8));
            };
            std::size_t n = d.size() / 2;
            // The jump from the last sample back to the first is no larger than the usual step.
            double maxStep = 0;
            for (std::size_t i = 1; i < n; ++i)
                maxStep = std::max(maxStep, std::fabs(static_cast<double>(at(i)) - at(i - 1)));
            // The loop's seam is judged against the largest neighbour step inside the sound.
            EXPECT_LE(std::fabs(static_cast<double>(at(0)) - at(n - 1)), maxStep) << path;
        }
}

namespace {
// Records what the listener was last given and what was committed.
struct ListenerRecorder : platform::sound::SoundDevice {
    // pos and front change on every call; the committed copies change only on commit, so the tests
    // see what the frame actually committed.
    platform::sound::Vec3 pos, front, top, committedPos, committedFront;
    int commits = 0;
    // Gives no buffer, so no engine sound plays; these tests look only at the listener.
    std::unique_ptr<platform::sound::SoundBuffer3D> CreateBuffer(const platform::sound::PcmFormat&,
                                                                 std::span<const std::uint8_t>) override {
        return nullptr;
    }
    void SetListenerPosition(const platform::sound::Vec3& p) override { pos = p; }
    void SetListenerVelocity(const platform::sound::Vec3&) override {}
    void SetListenerOrientation(const platform::sound::Vec3& f, const platform::sound::Vec3& t) override {
        front = f;
        top = t;
    }
    void CommitDeferredSettings() override {
        committedPos = pos;
        committedFront = front;
        ++commits;
    }
};
} // namespace

// DeviceReady returning true lets the frame reach the sound and drawing path.
TEST(EngineSounds, TheListenerFollowsThePilotsEye) {
    Harness h;
    struct Drawing : HarnessServices {
        bool DeviceReady() override { return true; }
    } drawing;
    h.sim.services = &drawing;
    ListenerRecorder device;
    EngineSounds sounds;
    sounds.device = &device;
    h.sim.sounds = &sounds;
    h.sim.sp.SimSound = 1;
    h.Start();
    h.Run(0.5f);
    // The eye in engine axes (x mirrored), committed with the frame; the listener looks at the model.
    const Vector3& eye = h.sim.pilotPosition;
    EXPECT_GT(device.commits, 0);
    // x is negated because engine axes mirror x; y and z pass through.
    EXPECT_NEAR(-eye.x, device.committedPos.x, 1e-4f);
    EXPECT_NEAR(eye.y, device.committedPos.y, 1e-4f);
    EXPECT_NEAR(eye.z, device.committedPos.z, 1e-4f);
    const Vector3 toModel = simv::Sub(h.sim.model.position, eye);
    const float len = simv::Length(toModel);
    // Only the horizontal parts of the looking direction are checked, with a loose 0.1 tolerance.
    EXPECT_NEAR(-toModel.x / len, device.committedFront.x, 0.1f);
    EXPECT_NEAR(toModel.z / len, device.committedFront.z, 0.1f);
    h.sim.sounds = nullptr;
}

// The listener commits each frame looking where that frame's camera looks, not where the last one did.
TEST(EngineSounds, TheListenerTurnsWithTheCameraOfTheSameFrame) {
    Harness h;
    ListenerRecorder device;
    struct Drawing : HarnessServices {
        ListenerRecorder* device = nullptr;
        Vector3 camera{0, 0, 0};
        int frames = 0, behind = 0;
        bool DeviceReady() override { return true; }
        void SetCameraOrientation(const Vector3& dir, const Vector3&) override { camera = dir; }
        // Counts frames drawn after a commit whose front differs from the camera direction set for
        // this frame.
        void RenderFrame(const SimBody&, const FlightState&) override {
            ++frames;
            const platform::sound::Vec3& f = device->committedFront;
            if (std::fabs(f.x - camera.x) + std::fabs(f.y - camera.y) + std::fabs(f.z - camera.z) > 1e-6f)
                ++behind;
        }
    } drawing;
    drawing.device = &device;
    h.sim.services = &drawing;
    EngineSounds sounds;
    sounds.device = &device;
    h.sim.sounds = &sounds;
    h.sim.sp.SimSound = 1;
    // Without camera inertia the direction changes every frame, so a listener one frame late would
    // show up in behind.
    h.sim.sp.K_TRAEGHEIT = 0; // the camera follows the rising model at once, so every frame turns it
    h.Start();
    h.Run(3);
    // More than 100 frames in 3 s makes sure many frames were compared.
    EXPECT_GT(drawing.frames, 100);
    EXPECT_EQ(0, drawing.behind);
    h.sim.sounds = nullptr;
}

// A missing sound is looked for below its folder as deep as the model lists look, and no deeper: a
// tree of a thousand levels cost seconds and a hundred MB at every flight start.
TEST(EngineSounds, TheSearchBelowTheFolderStopsAtTheModelListsDepth) {
    testing_support::TempDir dir;
    std::string within = "HELI", below = "FLUGZEUG";
    // within sits exactly kFolderSearchDepth levels below HELI and must be found; one level more
    // must not.
    for (int i = 0; i < platform::kFolderSearchDepth; ++i)
        within += "/d";
    for (int i = 0; i < 300; ++i)
        below += "/d";
    dir.Write(within + "/near.wav", "x");
    dir.Write(below + "/far.wav", "x");
    // The located path uses backslashes and keeps the case on disk, not the case asked for.
    std::string expected = within + "\\near.wav";
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(LocateFileBelow("HELI", "NEAR.WAV"), expected);
    dir.Write(within + "/d/deeper.wav", "x");
    EXPECT_EQ(LocateFileBelow("HELI", "deeper.wav"), "");
    // 300 levels below FLUGZEUG lie beyond the limit, so far.wav is reported missing.
    EXPECT_EQ(LocateFileBelow("FLUGZEUG", "far.wav"), "");
}
