#pragma once
// The transmitter set-up without windows: the channel monitor's tick, the neutral calibration flow
// and the channel assignment's rows, each against the transmitter's globals.
#include "transmitter/Funktion.h"

#include <functional>
#include <string>

// Channel monitor: a channel value as the slider's position (-110 .. 110) and its percent text.
int MonitorSliderPosition(float channelValue);
std::string MonitorPercentText(int position);

// One tick of the monitor over ChannelMonitor (the sliders' positions and grabbed flags). `slider`
// holds what the pilot left on each slider; `lastPos` what the monitor last gave it.
void MonitorTick(int slider[8], int lastPos[8]);

// The windows of the neutral calibration.
class CalibrationUi {
  public:
    virtual ~CalibrationUi() = default;
    virtual bool ConfirmStart() = 0;      // the instruction; false: nothing happens
    virtual bool WaitTransmitterOn() = 0; // USB transmitter off: true once on, false cancelled
    virtual void ProgressBegin(int channelCount) = 0;
    virtual void Progress(int channelsDone) = 0;
    virtual void ProgressEnd() = 0;
    virtual int Result(const std::string& report, bool failed) = 0; // IDOK, IDCANCEL or 4 (repeat)
    virtual void SearchInterfaceAgain() = 0;                        // a port interface before a repeat
    virtual void SaveSettings() = 0;
};
constexpr int kCalibrationRepeat = 4;

// The report line of one measured channel (1-based) and whether it counts as bad.
std::string CalibrationLine(int channel, float centreMs, bool& bad);
// The flow: instruction, backup, measuring passes until OK or Cancel, the flag and the settings.
void CalibrateNeutralFlow(CalibrationUi& ui);

// The channel assignment dialog's state: a row per control function.
class ChannelAssignment {
  public:
    static int NextRow(int row);
    static int HintId(int row); // the row's instruction string
    static constexpr int kCentreHint = 61261;

    // Copies FunktionTable; the start row when it is 0 to 9, else by the model type.
    void Init(int startRow, int modelType);
    int Row() const { return row_; }
    int Channel(int row) const { return channel_[row]; }
    bool Reversed(int row) const { return reverse_[row] != 0; }
    void SetRow(int row);
    // A click on channel button `channel` (0 to 7) of a row: toggles the channel.
    void ClickChannel(int row, int channel);
    void ClickReverse(int row);
    // One timer tick after the focus was taken into account: the hint to show, and the detection.
    struct Tick {
        int hintId = kCentreHint;
        bool detected = false;
        int detectedRow = -1;
    };
    Tick OnTimer(const std::function<int(int& channel, bool& reversed)>& detect,
                 const std::function<bool()>& armed);
    // OK: into FunktionTable.
    void Apply() const;

  private:
    std::uint8_t channel_[FUNKTION_COUNT] = {};
    std::uint8_t reverse_[FUNKTION_COUNT] = {};
    int row_ = 0;
};
