#pragma once
// The wheel page: the model's wheels (groups of type 6 centred on a point) with diameter, rim
// diameter, width, rim colour and texture source; insertion at the selected point and deletion.
// The operations are the wheel operations of the model data.
#include <QStringList>

#include <vector>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "modeldata/WheelCylinderOps.h"

class CColorPickerCB;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace platform {
class UpDownControl;
}

QStringList WheelRowTexts(const ModelRecord& m, int row, int group);

class CModT : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModT(QWidget* parent = nullptr);
    QString Title() const override;

    int RowOfElement(int group) const override;
    int ElementOfRow(int row) const override;
    bool IsWheelRow(int row) const { return ElementOfRow(row) >= 0; }
    void SelectWheel(int group) { SelectElement(group); }

    void OnInsertWheel();
    void OnDeleteWheel();
    void OnSelChangeRimColour(int item);
    void OnSelChangeTexture(int item);
    // The command set.
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;
    void OnSetActive() override;
    void OnKillActive() override;

    // Controls, for the tests.
    QGroupBox* caption;
    QLineEdit *centre, *diameter, *rim, *width;
    platform::UpDownControl *spinDiameter, *spinRim, *spinWidth;
    CColorPickerCB* rimColour;
    QComboBox* texture;
    QPushButton *remove, *insert;

  protected:
    void FillList() override;
    void ShowValues(int row) override;

  private:
    void FillTextures(int shownSource);
    void RewriteRow(int row);
    void WriteEdits(int group, bool onlyChanged);
    void UpdateInsertButton();
    std::vector<int> groups_; // group of each row
    std::vector<QWidget*> controls_;
};
