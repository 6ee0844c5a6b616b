#pragma once
// The rotor page: up to four rotors in slots 0 to n-1 (row i is slot i), each on a centre point
// with type, diameter, side tilt, camber and colour; insertion at the selected point, deletion,
// and the test speed at which the 3D view spins them. The operations are the rotor operations of
// the model data.
#include <QStringList>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "modeldata/RotorOps.h"

class CColorPickerCB;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
namespace platform {
class UpDownControl;
}

QString RotorTypeText(int type);
QStringList RotorRowTexts(const ModelRecord& m, int slot);

class CModRot : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModRot(QWidget* parent = nullptr);
    QString Title() const override;

    int RowOfElement(int slot) const override;
    int ElementOfRow(int row) const override;
    void SelectRotor(int slot) { SelectElement(slot); }
    int SelectedRotor() const { return m_nSelected; }

    void OnInsertRotor();
    void DeleteRotor(int slot);
    void OnSelChangeType(int item);
    void OnSelChangeColour(int item);
    void ApplySpinSpeed();

    // The 3D build's questions.
    void SetRotorDefaults(ModelRecord& m, int slot, int point) override;
    void ComputeRotorAxes(ModelRecord& m) override;
    // The command set.
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;
    void OnSetActive() override;
    void OnKillActive() override;

    // Controls, for the tests.
    QGroupBox* caption;
    QLineEdit *centre, *diameter, *sideTilt, *camber;
    platform::UpDownControl *spinDiameter, *spinTilt, *spinCamber;
    QComboBox* type;
    CColorPickerCB* colour;
    QSlider* speed;
    QPushButton *remove, *insert;

  protected:
    void FillList() override;
    void ShowValues(int row) override;

  private:
    void FillTypes();
    void RewriteRow(int slot);
    void WriteEdits(int slot);
    void UpdateInsertButton();
    std::vector<QWidget*> controls_;
};
