/*
 * Checks how ListUnassignedFunctions reports the functions still without a channel: a German list,
 * joined by commas with "und" before the last, and the index of the first one, or -1 when there is
 * none. Mode 0 is used with helicopter slots and mode 1 with aeroplane slots. The fixture sets the
 * global interface, channel and parameter state that the function reads.
 */
#include "flight/FunctionCheck.h"
#include "flight/ParamTable.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <gtest/gtest.h>

namespace {

class FunctionCheckTest : public ::testing::Test {
  protected:
    // Each test starts with a fresh function table, an 8-channel USB transmitter switched on with
    // every raw channel at 1500, and every parameter slot reset, so only the slots a test sets
    // take effect.
    void SetUp() override {
        InitFunktionTable();
        InterfaceType = INTERFACE_USB;
        InterfacePort = 1;
        ChannelCount = 8;
        SetDefaultCalibration();
        UsbChannels.transmitterOn = 1;
        for (auto& r : UsbChannels.raw)
            r = 1500;
        for (auto& s : PhysikParamTable)
            s = ParamSlot{};
    }
    // The table is re-initialised so channels a test assigns do not carry into the next test.
    void TearDown() override {
        InterfaceType = 0;
        InterfacePort = 0;
        ChannelCount = 0;
        InitFunktionTable();
    }
};

TEST_F(FunctionCheckTest, UnassignedListFollowsModelHoldsAndParameters) {
    PhysikParamTable[HelSlot::MAX_PITCH].value = 10.0f;
    PhysikParamTable[HelSlot::MIN_PITCH].value = -3.0f;
    PhysikParamTable[HelSlot::RC_GAS].intValue = 1;
    struct Case {
        HoverHoldView holds;
        float maxPitch;
        const char* text;
        int first;
    };
    // A maximum pitch of -3, below the minimum, drops Pitch from the list; the holds can narrow it
    // to Roll alone.
    const Case cases[] = {
        {{}, 10.0f, "Heckrotor, Nick, Roll, Pitch und Motordrossel", FN_HECKROTOR},
        {{}, -3.0f, "Heckrotor, Nick, Roll und Motordrossel", FN_HECKROTOR},          // no collective range
        {{true, true, false, true}, 10.0f, "Roll", FN_ROLL},                          // hover phase 0
        {{true, true, false, false}, 10.0f, "Roll, Pitch und Motordrossel", FN_ROLL}, // hover phase 1
    };
    for (const Case& c : cases) {
        PhysikParamTable[HelSlot::MAX_PITCH].value = c.maxPitch;
        std::string text;
        int first = 99;
        ListUnassignedFunctions(0, FunktionTable, text, first, c.holds);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(first, c.first);
    }

    // f % 8 keeps every channel within the eight set up, so each function counts as assigned.
    for (int f = 0; f < FUNKTION_COUNT; ++f)
        FunktionTable[f].channel = static_cast<std::uint8_t>(f % 8);
    std::string text;
    int first = 99;
    ListUnassignedFunctions(0, FunktionTable, text, first);
    EXPECT_EQ(text, "");
    EXPECT_EQ(first, -1);
}

TEST_F(FunctionCheckTest, AeroplaneNeedsOnlyTheSurfacesItHas) {
    PhysikParamTable[FluSlot::QUERRUDER_W].isFloat = 1;
    PhysikParamTable[FluSlot::QUERRUDER_W].value = 100.0f;
    PhysikParamTable[FluSlot::W_ROLL].isFloat = 1;
    PhysikParamTable[FluSlot::W_ROLL].value = 15.0f;
    PhysikParamTable[FluSlot::POWER].isFloat = 1;
    PhysikParamTable[FluSlot::POWER].value = 100.0f;
    PhysikParamTable[FluSlot::SCHUB_MASSE].isFloat = 1;
    PhysikParamTable[FluSlot::SCHUB_MASSE].value = 0.0f; // a glider
    std::string text;
    int first = 99;
    // With a thrust mass of 0 the engine function is not asked for, and only the aileron is
    // listed.
    ListUnassignedFunctions(1, FunktionTable, text, first);
    EXPECT_EQ(text, "Querruder");
    EXPECT_EQ(first, FN_QUERRUDER);
}

} // namespace
