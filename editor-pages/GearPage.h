#pragma once
// The landing-gear page: the gear legs that follow the gear reference points, their retract
// functions and angles, the hand launch, the retract duration and the retract test in the 3D view.
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include "editor-pages/ModPage.h"
#include "modeldata/GearOps.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace platform {
class UpDownControl;
}

QStringList GearRowTexts(const ModelRecord& m, int slot);

class CModG : public CModPage {
    Q_OBJECT
  public:
    explicit CModG(QWidget* parent = nullptr);
    QString Title() const override;

    int RowOfElement(int slot) const override;
    int ElementOfRow(int row) const override;
    void OnSetActive() override;
    void OnKillActive() override;
    // Turns the legs' frames for the model's gear position.
    void ApplyGearRetraction(ModelRecord& m) override { OrientGearLegs(m, m.gearPosition); }
    // Extended, whatever the model's gear position.
    void ResetAnimations(ModelRecord& m) override { OrientGearLegs(m, 0.0f); }
    // The retract test: runs to its target on a timer; Finish ends it at once.
    void StartTest();
    void FinishTest();
    bool Testing() const { return test_.isActive(); }

    QCheckBox* handLaunch;
    QLineEdit* duration;
    QComboBox* function;
    QLineEdit* angles;
    platform::UpDownControl* spins[4];
    QPushButton* testButton;

  protected:
    void FillList() override;
    void ShowValues(int row) override;

  private:
    void OrientGearLegs(ModelRecord& m, float position);
    void FillRow(int row);
    void ShowAngles(int slot);
    void Render();
    void TestStep();

    QGroupBox* box_;
    std::vector<int> rowSlot_;
    QTimer caption_;
    QTimer test_;
    QElapsedTimer testClock_;
    float testStart_ = 0, testTarget_ = 0;
};
