/*
 * Tests CalibrateNeutralFlow against a fake USB transmitter and a scripted CalibrationUi, then the
 * channel monitor's slider maths and grabbing, then ChannelAssignment's rows, clicks and stick
 * detection. The fixture resets the global calibration flag, the monitor state and the function
 * table before each test, because every test shares these globals. Sticks installs a clock hook
 * that writes raw channel values whenever the fake clock ticks.
 */
#include "simulator/ChannelSetup.h"

#include "platform/ui/MessageService.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"
#include "transmitter/tests/FakeTransmitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class Transmitter : public testing_support::FakeUsbTransmitter {
  protected:
    void SetUp() override {
        FakeUsbTransmitter::SetUp();
        // Cleared so that a pass from an earlier test cannot count as calibrated.
        KalibriertFlag = 0;
        ChannelMonitor = {};
        InitFunktionTable();
    }
    void TearDown() override {
        FakeUsbTransmitter::TearDown();
        // Clears the monitor again so that an open or grabbed channel does not reach the next
        // test.
        ChannelMonitor = {};
    }
    // Every channel jitters by one unit around its centre, channels in `silent` never move.
    void Sticks(std::vector<int> centre, std::vector<int> silent = {}) {
        // odd is the 10 ms step's parity: t = 0.013 gives 1 and t = 0.02 gives 0. Each moving
        // channel therefore alternates between centre and centre + 1, while a silent channel stays
        // constant and is reported as "Kein Signal". centre must hold at least eight values.
        clock.onTick = [centre, silent](double t) {
            const int odd = static_cast<long>(t * 100.0) % 2;
            for (int c = 0; c < 8; ++c) {
                bool quiet = false;
                for (int s : silent)
                    quiet |= s == c;
                UsbChannels.raw[c] = centre[c] + (quiet ? 0 : odd);
            }
        };
    }
};

class FakeUi : public CalibrationUi {
  public:
    bool ConfirmStart() override { return confirm; }
    // Always cancels, so counting the calls shows whether the flow waited.
    bool WaitTransmitterOn() override {
        ++waits;
        return false;
    }
    // Negated so that the begin call stays distinct in the same vector: a full eight-channel pass
    // reads -8 first and 8 last.
    void ProgressBegin(int n) override { progress.push_back(-n); }
    void Progress(int c) override { progress.push_back(c); }
    void ProgressEnd() override {}
    int Result(const std::string& r, bool f) override {
        reports.push_back(r);
        failed.push_back(f);
        // Answers are used in order; once none are left, every result dialog is answered with OK.
        const int a = answers.empty() ? platform::IDOK : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    }
    void SearchInterfaceAgain() override { ++searches; }
    void SaveSettings() override { ++saves; }
    bool confirm = true;
    int waits = 0, searches = 0, saves = 0;
    std::vector<int> progress, answers;
    std::vector<std::string> reports;
    std::vector<bool> failed;
};

TEST_F(Transmitter, CalibrationStickHeldStill) {
    // USB, 8 channels, 7 and 8 without signal: still a good pass.
    Sticks({1520, 1500, 1500, 1800, 1500, 1500, 1500, 1500}, {6, 7});
    FakeUi ui;
    CalibrateNeutralFlow(ui);
    ASSERT_EQ(ui.reports.size(), 1u);
    EXPECT_FALSE(ui.failed[0]);
    const std::string& r = ui.reports[0];
    EXPECT_NE(r.find("Kanal 1: Kalibrierter Neutralimpuls 1.52 ms.\r\n"), std::string::npos);
    EXPECT_NE(r.find("Kanal 4: Kalibrierter Neutralimpuls 1.80 ms."),
              std::string::npos); // above 1.75 is fine
    EXPECT_NE(r.find("Kanal 7: Kein Signal."), std::string::npos);
    EXPECT_NE(r.find("Kanal 8: Kein Signal."), std::string::npos);
    EXPECT_EQ(KalibriertFlag, 1);
    EXPECT_EQ(ui.saves, 1);
    EXPECT_EQ(ui.progress.front(), -8);
    EXPECT_EQ(ui.progress.back(), 8);
}

TEST_F(Transmitter, CalibrationStickMovedFailsAndRepeats) {
    // 6 channels, 4 of them far from neutral: the pass fails; centred for the repeat, it is good.
    ChannelCount = 6;
    SetDefaultCalibration();
    Sticks({1500, 1500, 1000, 1000, 1000, 1000, 0, 0});
    FakeUi ui;
    // Repeat starts a second pass and Cancel ends the flow, so two reports are expected. The
    // settings are still saved once.
    ui.answers = {kCalibrationRepeat, platform::IDCANCEL};
    CalibrateNeutralFlow(ui);
    ASSERT_EQ(ui.reports.size(), 2u);
    EXPECT_TRUE(ui.failed[0]);
    EXPECT_TRUE(ui.failed[1]);
    EXPECT_EQ(ui.searches, 0); // the USB box is not searched again
    EXPECT_NE(ui.reports[0].find("Kanal 3: Kanal nicht in Mittelstellung."), std::string::npos);
    EXPECT_EQ(KalibriertFlag, 0);
    EXPECT_EQ(ui.saves, 1);

    // A port interface is searched again before the repeat.
    InterfaceType = INTERFACE_PARALLEL;
    FakeUi port;
    port.answers = {kCalibrationRepeat, platform::IDOK};
    CalibrateNeutralFlow(port);
    EXPECT_EQ(port.searches, 1);
    EXPECT_EQ(KalibriertFlag, 0);
}

TEST_F(Transmitter, CalibrationCancelRestoresButKeepsTheFlag) {
    // A value that lets the test see whether Cancel puts the old calibration back.
    KanalKalibrierung.centre[0] = 1234.0f;
    Sticks({1520, 1510, 1500, 1500, 1500, 1500, 1500, 1500});
    FakeUi ui;
    ui.answers = {platform::IDCANCEL};
    CalibrateNeutralFlow(ui);
    EXPECT_FLOAT_EQ(KanalKalibrierung.centre[0], 1234.0f);
    // The pass itself was good, so the flag stays set even though Cancel restores the old centres.
    EXPECT_EQ(KalibriertFlag, 1);
    EXPECT_EQ(ui.saves, 1);
}

TEST_F(Transmitter, CalibrationWithoutInterfaceOrConfirmation) {
    KanalKalibrierung.centre[0] = 1234.0f;
    FakeUi declined;
    declined.confirm = false;
    CalibrateNeutralFlow(declined);
    EXPECT_TRUE(declined.reports.empty());
    EXPECT_EQ(declined.saves, 0);

    // USB transmitter off and the waiting dialog cancelled: the old calibration, nothing saved.
    UsbChannels.transmitterOn = 0;
    FakeUi off;
    CalibrateNeutralFlow(off);
    EXPECT_EQ(off.waits, 1);
    EXPECT_TRUE(off.reports.empty());
    EXPECT_EQ(off.saves, 0);
    EXPECT_FLOAT_EQ(KanalKalibrierung.centre[0], 1234.0f);

    // No interface at all: no channel gives a signal, the pass fails.
    InterfaceType = 0;
    InterfacePort = 0;
    ChannelCount = 6;
    FakeUi none;
    CalibrateNeutralFlow(none);
    ASSERT_EQ(none.failed.size(), 1u);
    EXPECT_TRUE(none.failed[0]);
    EXPECT_EQ(KalibriertFlag, 0);
}

TEST_F(Transmitter, MonitorBarsAndGrabbing) {
    // The value is scaled by 100, truncated toward zero (-0.999 gives -99) and clamped to plus or
    // minus 110. The percent text is right-aligned in four places and followed by " %".
    EXPECT_EQ(MonitorSliderPosition(0.456f), 45);
    EXPECT_EQ(MonitorSliderPosition(-0.999f), -99);
    EXPECT_EQ(MonitorSliderPosition(1.5f), 110);
    EXPECT_EQ(MonitorSliderPosition(-3.0f), -110);
    EXPECT_EQ(MonitorPercentText(-5), "  -5 %");
    EXPECT_EQ(MonitorPercentText(100), " 100 %");

    ChannelMonitor.open = true;
    // A raw value 220 above 1500 gives slider 50, so full travel is 440 raw units.
    UsbChannels.raw[2] = 1500 + 220; // half travel
    int slider[8] = {}, last[8] = {};
    MonitorTick(slider, last);
    EXPECT_EQ(slider[2], 50);
    // A slider that differs from what the last tick wrote counts as grabbed; the channel then
    // reads slider / 100, here -0.3.
    slider[2] = -30; // the pilot drags channel 3
    MonitorTick(slider, last);
    EXPECT_EQ(ChannelMonitor.grabbed[2], 1);
    EXPECT_FLOAT_EQ(GetChannelValue(2), -0.3f); // the slider flies the model
    slider[0] = 20;
    MonitorTick(slider, last);
    EXPECT_EQ(ChannelMonitor.grabbed[0], 1);
    // Channels 1 and 3 are already held, so this third grab among channels 1 to 6 is refused and
    // the slider reset to 0.
    slider[3] = 70; // a third of channels 1 to 6: snaps back
    MonitorTick(slider, last);
    EXPECT_EQ(ChannelMonitor.grabbed[3], 0);
    EXPECT_EQ(slider[3], 0);
    slider[6] = 40; // channels 7 and 8 are not counted
    MonitorTick(slider, last);
    EXPECT_EQ(ChannelMonitor.grabbed[6], 1);
}

TEST_F(Transmitter, AssignmentRowsAndButtons) {
    ChannelAssignment a;
    // Init takes a start row and a model type. An out-of-range row such as 10 or -1 falls back to
    // that model type's default row.
    a.Init(10, 0);
    EXPECT_EQ(a.Row(), FN_HECKROTOR); // 10 and 11 fall back to the model type's row
    a.Init(-1, 1);
    EXPECT_EQ(a.Row(), FN_QUERRUDER);
    a.Init(4, 1);
    EXPECT_EQ(a.Row(), 4);
    a.ClickChannel(FN_NICK, 2);
    EXPECT_EQ(a.Channel(FN_NICK), 2);
    a.ClickChannel(FN_NICK, 2); // twice: no channel
    EXPECT_EQ(a.Channel(FN_NICK), NO_CHANNEL);
    // Reversing changes only the assignment's own state until Apply copies it into FunktionTable.
    a.ClickReverse(FN_ROLL);
    EXPECT_TRUE(a.Reversed(FN_ROLL));
    EXPECT_EQ(FunktionTable[FN_ROLL].reverse, 0); // only OK writes
    a.Apply();
    EXPECT_EQ(FunktionTable[FN_ROLL].reverse, 1);
}

TEST_F(Transmitter, AssignmentByMovingEachStick) {
    // Scripted input: the detector itself, sticks centred, then each function's stick in turn.
    const int order[] = {FN_SEITENRUDER, FN_LANDEKLAPPEN, FN_MOTORDROSSEL, FN_FAHRWERK};
    const int moved[] = {3, 5, 2, 4};
    // The offset of 440 is full travel; a raw value below centre is expected to come out as
    // reversed.
    const int raw[] = {1500 + 440, 1500 + 400, 1500 - 440, 1500 + 440}; // throttle to its low end
    ChannelAssignment a;
    a.Init(FN_SEITENRUDER, 1);
    std::vector<int> hints;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(a.Row(), order[i]);
        Sticks({1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500});
        // Lets the fake clock run its hook, so the centred values are in place before the timer
        // tick.
        clock.Sleep(0);
        auto detect = [](int& c, bool& r) { return DetectStickMove(c, r); };
        auto armed = [] { return IsStickDetectionArmed(); };
        // Each row starts disarmed, so the first tick must see centred sticks and return the
        // centring hint without detecting.
        DisarmStickDetection();
        ChannelAssignment::Tick t = a.OnTimer(detect, armed); // centred: arms
        hints.push_back(t.hintId);
        EXPECT_FALSE(t.detected);
        std::vector<int> c(8, 1500);
        c[moved[i]] = raw[i];
        // The jitter's parity now changes every millisecond, so the channels keep showing a
        // signal.
        clock.onTick = [c](double t) {
            for (int k = 0; k < 8; ++k)
                UsbChannels.raw[k] = c[k] + static_cast<int>(static_cast<long>(t * 1000.0) % 2);
        };
        clock.Sleep(0);
        // The moved channel is detected, and the assignment moves on to the next function in
        // order.
        t = a.OnTimer(detect, armed);
        hints.push_back(t.hintId);
        ASSERT_TRUE(t.detected) << i;
        EXPECT_EQ(a.Channel(order[i]), moved[i]);
        EXPECT_EQ(a.Reversed(order[i]), raw[i] < 1500);
    }
    EXPECT_EQ(a.Row(), FN_FAHRWERK); // stays on the last row
    EXPECT_EQ(hints[0], ChannelAssignment::kCentreHint);
    // Odd entries are the hints returned on detection; the test expects consecutive ids for the
    // four rows.
    EXPECT_EQ(hints[1], 61257);
    EXPECT_EQ(hints[3], 61258);
    EXPECT_EQ(hints[5], 61259);
    EXPECT_EQ(hints[7], 61260);
}

} // namespace
