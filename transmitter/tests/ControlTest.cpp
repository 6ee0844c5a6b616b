#include "platform/base/tests/ScopedGlobal.h"
#include "transmitter/Funktion.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Shaping.h"
#include "transmitter/Transmitter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Expo, StraightAtZeroFixedAtTheEndsAndShapedBetween) {
    for (float expo : {-100.0f, -40.0f, 0.0f, 30.0f, 100.0f}) {
        EXPECT_NEAR(ApplyExpo(1.0f, expo), 1.0f, 1e-5f) << expo;
        EXPECT_NEAR(ApplyExpo(-1.0f, expo), -1.0f, 1e-5f) << expo;
        EXPECT_EQ(ApplyExpo(0.0f, expo), 0.0f) << expo;
    }
    for (float x : {-0.7f, -0.2f, 0.3f, 0.9f})
        EXPECT_FLOAT_EQ(ApplyExpo(x, 0.0f), x);
    // Positive expo is more sensitive about the centre, negative less; the sign of x is kept.
    EXPECT_GT(ApplyExpo(0.2f, 50.0f), 0.2f);
    EXPECT_LT(ApplyExpo(0.2f, -50.0f), 0.2f);
    EXPECT_FLOAT_EQ(ApplyExpo(-0.2f, -50.0f), -ApplyExpo(0.2f, -50.0f));
    // Full negative expo is the pure exponential branch: (65^0.5 - 1) / 64.
    EXPECT_NEAR(ApplyExpo(0.5f, -100.0f), (std::sqrt(65.0f) - 1.0f) / 64.0f, 1e-6f);
}

TEST(Backlash, LagsByThePlayOnReversalAndPassesThroughWithoutPlay) {
    Backlash none;
    none.Init(0.0f);
    for (float x : {0.3f, -0.5f, 0.1f, 0.1f, 1.0f}) {
        none.Step(x);
        EXPECT_FLOAT_EQ(none.output, x);
    }

    Backlash b;
    b.Init(0.1f);
    EXPECT_FLOAT_EQ(b.output, -0.1f);
    b.Step(0.5f);
    EXPECT_FLOAT_EQ(b.output, 0.4f);
    EXPECT_FLOAT_EQ(b.direction, 1.0f);
    b.Step(0.35f); // inside the band: the output stays
    EXPECT_FLOAT_EQ(b.output, 0.4f);
    b.Step(0.2f);
    EXPECT_FLOAT_EQ(b.output, 0.3f);
    EXPECT_FLOAT_EQ(b.direction, -1.0f);
}

TEST(DelayLine, ReturnsThePastInputAndExtrapolatesBeyondTheRing) {
    DelayLine d;
    d.Init();
    EXPECT_FLOAT_EQ(d.Step(0.7f, 0.001f, 0.0f), 0.7f); // offset 0: the value just stored

    // A ramp of slope 1 per second, 1 ms sub-steps: the delayed value is the ramp 10 ms ago.
    d.Init();
    float t = 0.0f, out = 0.0f;
    for (int i = 0; i < 200; ++i) {
        t += 0.001f;
        out = d.Step(t, 0.001f, -0.010f);
    }
    EXPECT_NEAR(out, t - 0.010f, 0.0015f);

    // An offset beyond what 15 slots of about 2 ms hold follows the oldest pair's line.
    d.Init();
    for (int i = 0; i < 200; ++i) {
        t += 0.001f;
        out = d.Step(t, 0.001f, -0.100f);
    }
    EXPECT_NEAR(out, t - 0.100f, 0.01f);
}

class FunctionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitFunktionTable();
        InterfaceType = INTERFACE_USB;
        InterfacePort = 1;
        ChannelCount = 8;
        SetDefaultCalibration();
        UsbChannels.transmitterOn = 1;
        for (auto& r : UsbChannels.raw)
            r = 1500;
    }
    void TearDown() override {
        InterfaceType = 0;
        InterfacePort = 0;
        ChannelCount = 0;
        InitFunktionTable();
    }
};

TEST_F(FunctionTest, ReverseNegatesAndUnassignedReadsZero) {
    UsbChannels.raw[3] = 1720; // +0.5 with the default range 440
    FunktionTable[FN_PITCH].channel = 3;
    EXPECT_FLOAT_EQ(GetFunctionValue(FN_PITCH), 0.5f);
    FunktionTable[FN_PITCH].reverse = 1;
    EXPECT_FLOAT_EQ(GetFunctionValue(FN_PITCH), -0.5f);
    FunktionTable[FN_PITCH].channel = NO_CHANNEL;
    EXPECT_EQ(GetFunctionValue(FN_PITCH), 0.0f);
    EXPECT_EQ(FunktionName(FunktionTable[FN_KREISEL]), "Kreiselsensibilität");

    // A language pack's long name is cut to 23 characters, never inside a character.
    {
        ScopedFlightStringSource pack([](int id) {
            return id == FlightStringId::FirstFunctionName + int{FN_HECKROTOR}
                       ? std::string(22, 'a') + "\U0001F681x"
                       : std::string();
        });
        LoadFunktionNames();
        EXPECT_EQ(FunktionName(FunktionTable[FN_HECKROTOR]), std::string(22, 'a'));
    }

    // The unassigned list takes up to 29 characters of a name, not 29 bytes of its UTF-8.
    const std::string cyrillic =
        "\u0420\u0443\u043b\u044c \u0445\u0432\u043e\u0441\u0442\u043e\u0432\u043e\u0433\u043e "
        "\u0432\u0438\u043d\u0442\u0430";
    {
        ScopeExit names([] { LoadFunktionNames(); }); // after the pack is gone
        ScopedFlightStringSource pack([&](int id) {
            return id == FlightStringId::FirstFunctionName + int{FN_HECKROTOR} ? cyrillic : std::string();
        });
        LoadFunktionNames();
        std::vector<std::string> items;
        int first = -1;
        AppendUnassignedFunction(FunktionTable, FN_HECKROTOR, items, first);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0], cyrillic);
    }
    EXPECT_EQ(FunktionName(FunktionTable[FN_HECKROTOR]), "Heckrotor");
}

TEST_F(FunctionTest, SharedChannelsAreListedOneBased) {
    FunktionTable[FN_QUERRUDER].channel = 3;
    FunktionTable[FN_HOEHENRUDER].channel = 3;
    FunktionTable[FN_SEITENRUDER].channel = 5;
    FunktionTable[FN_LANDEKLAPPEN].channel = 5;
    FunktionTable[FN_FAHRWERK].channel = 1;
    std::string text;
    int first = -1;
    ListSharedChannels(1, FunktionTable, text, first);
    EXPECT_EQ(text, "4 und 6");
    EXPECT_EQ(first, FN_QUERRUDER);

    // The helicopter's throttle (function 9) is not part of its check.
    FunktionTable[FN_HECKROTOR].channel = 2;
    FunktionTable[FN_MOTORDROSSEL].channel = 2;
    text.clear();
    ListSharedChannels(0, FunktionTable, text, first);
    EXPECT_EQ(text, "");
    EXPECT_EQ(first, FN_HECKROTOR);
}

} // namespace
