#include "transmitter/Kalibrierung.h"
#include "platform/base/BinaryIO.h"
#include "transmitter/Transmitter.h"

#include "platform/base/tests/TempDir.h"
#include "transmitter/tests/FakeTransmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

class Calibration : public testing_support::FakeUsbTransmitter {
  protected:
    // The channel reads `a` and `b` in turns of 10 ms (a small jitter, or noise when far apart).
    void Signal(int channel, int a, int b) {
        clock.onTick = [channel, a, b](double t) {
            UsbChannels.raw[channel] = (static_cast<long>(t * 100.0) % 2) ? a : b;
        };
    }
};

TEST_F(Calibration, NeutralMeasurementBySpreadAndChannel) {
    struct Case {
        int channel;
        int a, b;
        float ms; // returned neutral (or -101)
        std::uint8_t flags;
        float centre; // afterwards
    };
    const Case cases[] = {
        {0, 1520, 1521, 1.5205f, 1, 1520.5f}, // steady stick: the mean is the centre
        {2, 1100, 1101, 1.1005f, 1, 1100.5f}, // stick channels take any neutral
        {5, 1100, 1101, 1.1005f, 3, 1500.0f}, // switch low: flag 2, centre kept
        {6, 1900, 1901, 1.9005f, 5, 1500.0f}, // switch high: flag 4
        {4, 1600, 1601, 1.6005f, 1, 1600.5f}, // inside 1.25 .. 1.75 ms: a stick after all
        {1, 1500, 1500, -101.0f, 0, 1500.0f}, // no signal: never moves
        {3, 1300, 1700, -101.0f, 0, 1500.0f}, // noise above 0.4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        SetDefaultCalibration();
        Signal(c.channel, c.a, c.b);
        float spread = 0;
        const float ms = CalibrateCentre(c.channel, spread);
        EXPECT_NEAR(ms, c.ms, 0.0002f);
        EXPECT_EQ(KanalKalibrierung.flags[c.channel], c.flags);
        EXPECT_NEAR(KanalKalibrierung.centre[c.channel], c.centre, 0.2f);
    }

    // An interface error ends the sampling as a failure.
    SetDefaultCalibration();
    clock.onTick = [](double) { InterfaceError = 1; };
    float spread = 0;
    EXPECT_EQ(CalibrateCentre(0, spread), -101.0f);
    EXPECT_EQ(KanalKalibrierung.flags[0], 0);
    EXPECT_EQ(GetChannelValue(0), 0.0f); // an uncalibrated channel reads 0
}

TEST_F(Calibration, StickDetectionArmsDetectsAndScales) {
    clock.onTick = nullptr;
    int channel = -1;
    bool reversed = false;
    DisarmStickDetection();

    UsbChannels.raw[2] = 1940; // held at full travel: nothing until all sticks were centred
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_NOTHING);
    EXPECT_FALSE(IsStickDetectionArmed());
    UsbChannels.raw[2] = 1500;
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_ARMED);
    EXPECT_TRUE(IsStickDetectionArmed());

    UsbChannels.raw[2] = 1500 + 220; // 0.5: not yet
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_NOTHING);

    UsbChannels.raw[2] = 1500 - 352; // -0.8, held still except for a tiny jitter
    Signal(2, 1500 - 352, 1500 - 351);
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_DETECTED);
    EXPECT_EQ(channel, 2);
    EXPECT_TRUE(reversed);
    EXPECT_NEAR(KanalKalibrierung.range[2], 440.0f * 0.8f, 1.0f);
    EXPECT_FALSE(IsStickDetectionArmed());

    // Still moving, or perfectly still, gives nothing.
    UsbChannels.raw[2] = 1500;
    ArmStickDetection();
    UsbChannels.raw[1] = 1500 + 400;
    Signal(1, 1500 + 400, 1500 + 300);
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_NOTHING);
    clock.onTick = nullptr;
    UsbChannels.raw[1] = 1500 + 400;
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_NOTHING);
    UsbChannels.raw[1] = 1500;
}

TEST_F(Calibration, SwitchChannelsQualifyOnlyTowardsTheirSide) {
    clock.onTick = nullptr;
    int channel = -1;
    bool reversed = false;
    ArmStickDetection();
    KanalKalibrierung.flags[5] = KAL_CALIBRATED | KAL_SWITCH_LOW; // neutral low: only upwards counts
    UsbChannels.raw[5] = 1500 - 400;
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_NOTHING);
    UsbChannels.raw[5] = 1500 + 400;
    Signal(5, 1500 + 400, 1500 + 401);
    EXPECT_EQ(DetectStickMove(channel, reversed), STICK_DETECTED);
    EXPECT_EQ(channel, 5);
    EXPECT_FALSE(reversed);
}

TEST_F(Calibration, BackupAndRestore) {
    BackupCalibration();
    KanalKalibrierung.centre[3] = 1.0f;
    KanalKalibrierung.flags[3] = 5;
    RestoreCalibration();
    EXPECT_FLOAT_EQ(KanalKalibrierung.centre[3], 1500.0f);
    EXPECT_EQ(KanalKalibrierung.flags[3], 1);
}

// A range no transmitter gives (1e-30 turns a 100 µs stick move into 1e32, and the flight into NaN) leaves
// the channel unread; every value the USB box gives is clamped as the port interfaces' values are.
TEST_F(Calibration, ChannelValuesStayWithinWhatASticksTravelGives) {
    struct Case {
        float centre, range;
        int raw;
        float expected;
    } cases[] = {
        {1500, 440, 1940, 1.0f},   {1500, 440, 5000, 1.8f},  {1500, 440, -5000, -1.8f},
        {1500, -440, 1940, -1.0f}, {1500, 1e-30f, 1600, 0},  {1500, 9.9f, 1600, 0},
        {1500, 1e30f, 1600, 0},    {1e30f, 440, 1600, 0},    {1500, 200000, 1600, 0},
    };
    for (const Case& c : cases) {
        KanalKalibrierung.centre[2] = c.centre;
        KanalKalibrierung.range[2] = c.range;
        UsbChannels.raw[2] = c.raw;
        EXPECT_FLOAT_EQ(c.expected, GetChannelValue(2)) << c.centre << " " << c.range << " " << c.raw;
    }
}

TEST_F(Calibration, KalFileRoundTripsBothSizesAndRefusesShortFiles) {
    testing_support::TempDir dir;
    for (int c = 0; c < 8; ++c) {
        KanalKalibrierung.centre[c] = 1400.0f + c;
        KanalKalibrierung.range[c] = 400.0f + c;
        KanalKalibrierung.flags[c] = c == 5 ? 3 : 1;
    }
    const KalibData usb = KanalKalibrierung;
    ASSERT_TRUE(WriteKalFile("usb.kal"));
    const std::string bytes = dir.Read("usb.kal");
    ASSERT_EQ(bytes.size(), 96u);
    auto f32 = [&](std::size_t at) {
        return platform::LoadF32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    };
    EXPECT_FLOAT_EQ(f32(0), 1400.0f);
    EXPECT_FLOAT_EQ(f32(24), 0.0f);
    EXPECT_FLOAT_EQ(f32(48), 400.0f);
    EXPECT_EQ(bytes[72 + 5], 3);
    EXPECT_FLOAT_EQ(f32(78), 1406.0f);
    EXPECT_FLOAT_EQ(f32(86 + 4), 407.0f);
    EXPECT_EQ(bytes[95], 1);

    KanalKalibrierung = {};
    KalibriertFlag = 0;
    ASSERT_TRUE(ReadKalFile("usb.kal"));
    EXPECT_EQ(KalibriertFlag, 1);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(KanalKalibrierung.centre[c], usb.centre[c]);
        EXPECT_EQ(KanalKalibrierung.range[c], usb.range[c]);
        EXPECT_EQ(KanalKalibrierung.flags[c], usb.flags[c]);
    }

    // A port interface writes 78 bytes; read back, channels 6 and 7 get the USB defaults.
    InterfaceType = INTERFACE_PARALLEL;
    ASSERT_TRUE(WriteKalFile("port.kal"));
    EXPECT_EQ(dir.Read("port.kal").size(), 78u);
    KanalKalibrierung = {};
    ASSERT_TRUE(ReadKalFile("port.kal"));
    EXPECT_EQ(KanalKalibrierung.centre[5], usb.centre[5]);
    EXPECT_EQ(KanalKalibrierung.centre[6], 1500.0f);
    EXPECT_EQ(KanalKalibrierung.range[7], 440.0f);
    EXPECT_EQ(KanalKalibrierung.flags[7], 1);

    // A channel whose numbers no transmitter gives keeps its calibration; the others are read.
    {
        std::string odd = bytes;
        auto put = [&](std::size_t at, float v) { platform::StoreF32(reinterpret_cast<std::uint8_t*>(odd.data() + at), v); };
        put(48 + 4 * 1, 1e-30f); // range of channel 1
        put(0 + 4 * 3, 1e30f);   // centre of channel 3
        odd[72 + 4] = 9;         // flags of channel 4
        put(86 + 4, 0.0f);       // range of channel 7
        for (int c = 0; c < 8; ++c) {
            KanalKalibrierung.centre[c] = 1500.0f;
            KanalKalibrierung.range[c] = 440.0f;
            KanalKalibrierung.flags[c] = 1;
        }
        dir.Write("odd.kal", odd);
        ASSERT_TRUE(ReadKalFile("odd.kal"));
        for (int c = 0; c < 8; ++c) {
            const bool kept = c == 1 || c == 3 || c == 4 || c == 7;
            EXPECT_EQ(KanalKalibrierung.centre[c], kept ? 1500.0f : usb.centre[c]) << c;
            EXPECT_EQ(KanalKalibrierung.range[c], kept ? 440.0f : usb.range[c]) << c;
            EXPECT_EQ(KanalKalibrierung.flags[c], kept ? 1 : usb.flags[c]) << c;
        }
    }

    // Short or missing: refused, nothing changed.
    dir.Write("short.kal", bytes.substr(0, 77));
    const KalibData before = KanalKalibrierung;
    KalibriertFlag = 0;
    EXPECT_FALSE(ReadKalFile("short.kal"));
    EXPECT_FALSE(ReadKalFile("missing.kal"));
    EXPECT_EQ(KalibriertFlag, 0);
    EXPECT_EQ(KanalKalibrierung.centre[0], before.centre[0]);
    EXPECT_EQ(KanalKalibrierung.range[6], before.range[6]);

    // A file that cannot be written says so.
    std::string error;
    EXPECT_FALSE(WriteKalFile("no\\such\\folder\\x.kal", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
