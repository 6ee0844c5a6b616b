/*
 * Declares the Qt dialogs for transmitter set-up and QtCalibrationUi, which carries out the
 * CalibrationUi steps through caller-supplied callbacks and the progress and result dialogs. The
 * channel monitor is modeless and is reached through a pointer the caller owns; the dialog clears
 * that pointer when it closes. QtCalibrationUi keeps its progress dialog between ProgressBegin and
 * ProgressEnd, and Progress updates that dialog in between. CKanalzuordnungDlg keeps its own
 * ChannelAssignment copy, State() exposes it, and a timer drives its stick detection through Tick.
 */
#pragma once
// The transmitter set-up dialogs: channel monitor (134), calibration instruction (175), progress
// (136), result (135) and channel assignment (137).
#include "simulator/ChannelSetup.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

class CKanalanzeigeDlg : public QDialog {
    Q_OBJECT
  public:
    // Modeless; `owner` is cleared when the window closes.
    CKanalanzeigeDlg(QWidget* parent, CKanalanzeigeDlg** owner);
    ~CKanalanzeigeDlg() override;
    void Tick();
    // Neither accessor checks its index, so the channel must be 0 to 7.
    QSlider* Slider(int channel) const { return sliders_[channel]; }
    QLabel* Percent(int channel) const { return percent_[channel]; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QSlider* sliders_[8] = {};
    QLabel* percent_[8] = {};
    // One entry per monitored channel, all zero at construction, kept between Tick calls.
    int lastPos_[8] = {};
    CKanalanzeigeDlg** owner_;
};

class CKalibrierungDlg : public QDialog {
  public:
    CKalibrierungDlg(QWidget* parent, std::function<void(const std::string&)> help);
};

class CNullstellungDlg : public QDialog {
  public:
    explicit CNullstellungDlg(QWidget* parent = nullptr);
    // Public, so the calibration adapter can set the bar's position directly.
    QProgressBar* progress;
};

class CKalibErgebnisDlg : public QDialog {
  public:
    CKalibErgebnisDlg(const std::string& report, bool failed, QWidget* parent = nullptr);
    QPushButton *retry, *ok, *cancel;
};

// The calibration windows for the flow (the "switch the transmitter on" wait comes from the caller).
class QtCalibrationUi : public CalibrationUi {
  public:
    QtCalibrationUi(QWidget* parent, std::function<bool()> waitTransmitterOn,
                    std::function<void()> searchAgain, std::function<void()> saveSettings,
                    std::function<void(const std::string&)> help);
    bool ConfirmStart() override;
    // With no callback the wait counts as cancelled, so the flow stops before any pass.
    bool WaitTransmitterOn() override { return wait_ ? wait_() : false; }
    void ProgressBegin(int count) override;
    void Progress(int done) override;
    void ProgressEnd() override;
    int Result(const std::string& report, bool failed) override;
    // An empty callback makes this step do nothing.
    void SearchInterfaceAgain() override {
        if (search_) search_();
    }
    void SaveSettings() override {
        if (save_) save_();
    }

  private:
    QWidget* parent_;
    std::function<bool()> wait_;
    std::function<void()> search_, save_;
    std::function<void(const std::string&)> help_;
    // Owns the progress dialog, so it is destroyed at the latest with this adapter.
    std::unique_ptr<CNullstellungDlg> progress_;
};

class CKanalzuordnungDlg : public QDialog {
    Q_OBJECT
  public:
    // `waitTransmitterOn`: the USB transmitter is off; true once it is on, false cancels the dialog.
    CKanalzuordnungDlg(QWidget* parent, int startRow, int modelType, std::function<bool()> waitTransmitterOn,
                       std::function<void(const std::string&)> help);
    int exec() override;
    void accept() override;
    // One tick of the stick detection (the timer calls it every 100 ms).
    void Tick();
    QPushButton* ChannelButton(int row, int channel) const { return channelButtons_[row][channel]; }
    QPushButton* ReverseButton(int row) const { return reverseButtons_[row]; }
    QPushButton* FunctionButton(int row) const { return functionButtons_[row]; }
    const ChannelAssignment& State() const { return state_; }

  private:
    void ShowRow();
    void ShowChannels(int row);
    ChannelAssignment state_;
    // Indexed [row][channel]: one row per function, eight channel buttons each. The accessors
    // above do no bounds checks.
    QPushButton* channelButtons_[FUNKTION_COUNT][8] = {};
    QPushButton* reverseButtons_[FUNKTION_COUNT] = {};
    QPushButton* functionButtons_[FUNKTION_COUNT] = {};
    QLabel* hint_ = nullptr;
    std::function<bool()> waitOn_;
    // Zero until a timer has been started.
    int timer_ = 0;

  protected:
    void timerEvent(QTimerEvent* event) override;
};
