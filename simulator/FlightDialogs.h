#pragma once
// The recorded-flight dialogs: naming a recording (173), choosing flights to play (174) with the
// header editor (210), and the playback control (170).
#include "flight/Recorder.h"
#include "simulator/DemoFlights.h"
#include "simulator/DemoSpeed.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

class CFlugSpeichernDlg : public QDialog {
  public:
    CFlugSpeichernDlg(QWidget* parent, std::function<void(const std::string&)> help);
    std::string model, description, pilot; // model filled before, description and pilot read after OK
    int exec() override;
    void accept() override;
    QLineEdit *modelEdit, *descriptionEdit, *pilotEdit;
    QPushButton* ok;
    void UpdateOk();
};

class CDemoInfoDlg : public QDialog {
  public:
    // `help` runs for the help button: the application's help index.
    explicit CDemoInfoDlg(QWidget* parent = nullptr, std::function<bool(const std::string&)> fileExists = {},
                          std::function<void()> help = {});
    // The fields shown and, after OK, edited.
    DemoHeaderFields fields;
    int exec() override;
    void accept() override;
    void UpdateOk();
    QLineEdit *description, *pilot, *model, *scenery, *sound;
    QPushButton* ok;

  private:
    std::function<bool(const std::string&)> exists_;
};

class CFluegeAuswahlDlg : public QDialog {
  public:
    CFluegeAuswahlDlg(QWidget* parent, FlightListServices services,
                      std::function<void(const std::string&)> help);
    // Built when the dialog closes (OK or Cancel); the caller plays it only after OK.
    std::vector<std::string> playList;
    int exec() override;
    void ReadDemoHeaders();
    // The header editor for an item of a list (Alt + right double click).
    void EditDemoHeader(bool aeroplane, int index);
    QTreeWidget *heli, *plane;
    const std::vector<FlightListItem>& Items() const { return items_; }

  private:
    void Fill();
    void FitColumns();
    FlightListServices services_;
    QLabel* notListed_ = nullptr;
    std::vector<FlightListItem> items_;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class CDemoDlg : public QDialog {
  public:
    // Modeless; `owner` is cleared when it closes. `zeitdehnung` is the value put back on closing.
    CDemoDlg(QWidget* parent, CDemoDlg** owner, float* zeitdehnung, std::function<void()> stopPlayback);
    ~CDemoDlg() override;
    int SpeedFromSlider();
    int rewindRequest = 0;
    QSlider* slider;
    QPushButton* Button(DemoButton b) const;

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowPressed();
    DemoSlider state_;
    QPushButton *ff_, *play_, *pause_, *yalp_, *fr_;
    CDemoDlg** owner_;
    float* zeitdehnung_;
    float saved_ = 1.0f;
    std::function<void()> stop_;
};

// The playback control as the player sees it, through the owner's pointer (null while closed).
class DemoDlgControl : public DemoControl {
  public:
    explicit DemoDlgControl(CDemoDlg* const* dialog, std::function<bool()> seriesGoesOn = {})
        : dialog_(dialog), seriesGoesOn_(std::move(seriesGoesOn)) {}
    bool IsOpen() const override { return *dialog_ != nullptr; }
    int Speed() const override { return *dialog_ ? (*dialog_)->SpeedFromSlider() : 0; }
    void Pause() override;
    bool TakeRewindRequest() override;
    bool SeriesGoesOn() const override { return seriesGoesOn_ && seriesGoesOn_(); }

  private:
    CDemoDlg* const* dialog_;
    std::function<bool()> seriesGoesOn_;
};
