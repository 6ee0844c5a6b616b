#pragma once
// A USB transmitter for tests: the interface state of a connected box with every channel at its
// default centre, and a clock whose every nap lets the test move the sticks (the calibration and the
// stick detection sample on it).
#include "platform/base/Clock.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <gtest/gtest.h>

#include <functional>

namespace testing_support {

class ScriptedClock final : public platform::Clock {
  public:
    double Seconds() const override { return now; }
    void Sleep(double s) override {
        if (s > 0) now += s;
        if (onTick) onTick(now);
    }
    double now = 100.0;
    std::function<void(double)> onTick;
};

class FakeUsbTransmitter : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetCurrentClock(&clock);
        InterfaceType = INTERFACE_USB;
        InterfacePort = 1;
        InterfaceError = 0;
        ChannelCount = 8;
        UsbChannels.transmitterOn = 1;
        for (auto& r : UsbChannels.raw)
            r = 1500;
        KanalKalibrierung = {};
        SetDefaultCalibration();
    }
    void TearDown() override {
        platform::SetCurrentClock(nullptr);
        InterfaceType = 0;
        InterfacePort = 0;
        ChannelCount = 0;
        KanalKalibrierung = {};
    }
    ScriptedClock clock;
};

} // namespace testing_support
