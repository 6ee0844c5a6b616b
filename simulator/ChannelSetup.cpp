/*
 * Holds the transmitter set-up logic, working only on the transmitter globals. The monitor maps
 * each channel value to a slider position and decides, tick by tick, which sliders the pilot has
 * taken over. The calibration flow drives a CalibrationUi through a backup, repeated measuring
 * passes, and then keeping or restoring the calibration. ChannelAssignment edits a private copy of
 * FunktionTable's channels and reverse flags, moves through the rows as sticks are detected, and
 * writes back only in Apply.
 */
#include "simulator/ChannelSetup.h"

#include "platform/base/Numbers.h"
#include "platform/ui/MessageService.h"
#include "simulator/DialogTexts.h"
#include "transmitter/Kalibrierung.h"
#include "transmitter/Transmitter.h"

#include <algorithm>
#include <cmath>

// Truncates toward zero and then clamps. For example, 0.456 gives 45 and -1.2 gives -120, which
// becomes -110. A NaN fails the comparison and also gives -110.
int MonitorSliderPosition(float v) {
    const double p = std::trunc(static_cast<double>(v) * 100.0);
    if (!(p >= -110.0)) return -110;
    return static_cast<int>(std::min(p, 110.0));
}

std::string MonitorPercentText(int position) {
    return platform::FormatC("% 4d %%", position);
}

// g counts the grabbed sliders among channels 1 to 6 once, before the loop, so a slider grabbed in
// this tick does not raise it until the next tick. A free slider that still sits where the monitor
// left it follows the channel. A slider the pilot has moved becomes grabbed, or is snapped back if
// the limit has been reached. All eight positions are then copied into ChannelMonitor.
void MonitorTick(int slider[8], int lastPos[8]) {
    int g = 0;
    for (int i = 0; i < 6; ++i)
        g += ChannelMonitor.grabbed[i] != 0;
    for (int i = 0; i < 8; ++i) {
        if (!ChannelMonitor.grabbed[i]) {
            // At most two of channels 1 to 6 can be taken over; 7 and 8 always can.
            if (slider[i] == lastPos[i] || (g >= 2 && i < 6)) {
                slider[i] = MonitorSliderPosition(GetChannelValue(i));
                lastPos[i] = slider[i];
            } else {
                ChannelMonitor.grabbed[i] = 1;
            }
        }
        ChannelMonitor.slider[i] = slider[i];
    }
}

namespace {

// The string table's formats with their one number put in, without handing a translated text
// to printf.
std::string FillFormat(std::string format, int channel, float ms) {
    // Only the first "%d" and the first "%1.2f" are filled; any further placeholders stay as they
    // are.
    if (auto at = format.find("%d"); at != std::string::npos) format.replace(at, 2, std::to_string(channel));
    if (auto at = format.find("%1.2f"); at != std::string::npos)
        format.replace(at, 5, platform::FormatC("%1.2f", static_cast<double>(ms)));
    return format;
}

} // namespace

std::string CalibrationLine(int channel, float ms, bool& bad) {
    bad = true;
    if (ms < -100.0f) return FillFormat(DlgFormat(13), channel, ms);
    if (ms < 1.25f || ms > 1.85f) return FillFormat(DlgFormat(15), channel, ms);
    bad = false;
    return FillFormat(DlgFormat(16), channel, ms);
}

void CalibrateNeutralFlow(CalibrationUi& ui) {
    if (!ui.ConfirmStart()) return;
    BackupCalibration();
    bool lastGood = false;
    for (;;) {
        if (InterfaceType == INTERFACE_USB && !UsbChannels.transmitterOn && !ui.WaitTransmitterOn()) {
            RestoreCalibration();
            return;
        }
        // Every pass, including a repeat, measures from the default calibration and not from the
        // previous pass.
        SetDefaultCalibration();
        std::string report;
        float sum = 0;
        const int count = std::clamp(ChannelCount, 0, 8);
        ui.ProgressBegin(count);
        float spread = 0;
        // Channel 0 is measured once before the counted loop, and that result and its spread are
        // discarded.
        CalibrateCentre(0, spread);
        int bad = 0;
        for (int c = 1; c <= count; ++c) {
            spread = 0;
            const float ms = CalibrateCentre(c - 1, spread);
            bool isBad = false;
            report += CalibrationLine(c, ms, isBad);
            bad += isBad;
            sum += spread;
            ui.Progress(c);
        }
        ui.ProgressEnd();
        // After an interface error the backup is restored at once, but the report is still shown.
        if (InterfaceError != 0) RestoreCalibration();
        // A pass is good when at least three channels are in range, the summed spread is at least
        // 0.0001, and flags 0 and 1 are set. For example, 8 channels with 6 bad leaves 2, so the
        // pass fails.
        lastGood = count - bad >= 3 && sum >= 0.0001f && KanalKalibrierung.flags[0] != 0 &&
                   KanalKalibrierung.flags[1] != 0;
        const int answer = ui.Result(report, !lastGood);
        // A repeat searches port interfaces again, but not USB ones, and starts a fresh pass,
        // which overwrites lastGood.
        if (answer == kCalibrationRepeat) {
            if (InterfaceType != INTERFACE_USB) ui.SearchInterfaceAgain();
            continue;
        }
        // Any answer other than OK, including Cancel, restores the backup.
        if (answer != platform::IDOK) RestoreCalibration();
        break;
    }
    // Also after Cancel in the result: a good last pass counts as calibrated.
    if (lastGood) KalibriertFlag = 1;
    ui.SaveSettings();
}

int ChannelAssignment::NextRow(int row) {
    // Rows 0 to 7 step to the next row. Row 8 jumps to 10, 10 goes back to 9, 9 goes to 11, and 11
    // stays on 11. Rows out of range are clamped first.
    static const int next[FUNKTION_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 11};
    return next[std::clamp(row, 0, FUNKTION_COUNT - 1)];
}

int ChannelAssignment::HintId(int row) {
    static const int hint[FUNKTION_COUNT] = {61249, 61250, 61251, 61252, 61253, 61254,
                                             61255, 61256, 61257, 61259, 61258, 61260};
    return hint[std::clamp(row, 0, FUNKTION_COUNT - 1)];
}

void ChannelAssignment::Init(int startRow, int modelType) {
    for (int r = 0; r < FUNKTION_COUNT; ++r) {
        channel_[r] = FunktionTable[r].channel;
        reverse_[r] = FunktionTable[r].reverse;
    }
    // For example, startRow 12 with model type 1 starts on FN_QUERRUDER, and any other model type
    // starts on FN_HECKROTOR.
    row_ = (startRow >= 0 && startRow <= 9) ? startRow : (modelType == 1 ? FN_QUERRUDER : FN_HECKROTOR);
}

void ChannelAssignment::SetRow(int row) {
    if (row >= 0 && row < FUNKTION_COUNT) row_ = row;
}

void ChannelAssignment::ClickChannel(int row, int channel) {
    if (row < 0 || row >= FUNKTION_COUNT || channel < 0 || channel > 7) return;
    // Clicking the channel a row already has clears it to NO_CHANNEL; clicking any other channel
    // replaces it.
    channel_[row] = channel_[row] == channel ? NO_CHANNEL : static_cast<std::uint8_t>(channel);
}

void ChannelAssignment::ClickReverse(int row) {
    if (row >= 0 && row < FUNKTION_COUNT) reverse_[row] = reverse_[row] ? 0 : 1;
}

ChannelAssignment::Tick ChannelAssignment::OnTimer(const std::function<int(int&, bool&)>& detect,
                                                   const std::function<bool()>& armed) {
    Tick t;
    // The hint is chosen before any row advance, so it names the row that was current when the
    // tick began.
    t.hintId = armed() ? HintId(row_) : kCentreHint;
    int channel = 0;
    bool reversed = false;
    // A detection with a channel outside 0 to 7 is ignored and the row stays where it is.
    if (detect(channel, reversed) == STICK_DETECTED && channel >= 0 && channel <= 7) {
        t.detected = true;
        t.detectedRow = row_;
        channel_[row_] = static_cast<std::uint8_t>(channel);
        reverse_[row_] = reversed ? 1 : 0;
        row_ = NextRow(row_);
    }
    return t;
}

void ChannelAssignment::Apply() const {
    for (int r = 0; r < FUNKTION_COUNT; ++r) {
        FunktionTable[r].channel = channel_[r];
        FunktionTable[r].reverse = reverse_[r];
    }
}
