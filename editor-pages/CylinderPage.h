#pragma once
// The cylinder page: two-point cylinders and tubes through 3 to 15 points, each with a diameter, a
// shell colour and two optional lids; the click definition of new ones (two clicks a cylinder, a
// third a tube, ended on the first or last point or at 15 points) and deletion. The operations are
// the cylinder operations of the model data.
#include <QStringList>

#include <vector>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "editor/EditModes.h"
#include "modeldata/WheelCylinderOps.h"

class CColorPickerCB;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace platform {
class UpDownControl;
}

// The point text: ".%d .%d" for a cylinder (".%d" after the first click of its definition, nothing
// when both ends are one point), ".%d " per point for a tube.
QString CylinderPointsText(const ModelRecord& m, int group, bool firstClickOnly);
QStringList CylinderRowTexts(const ModelRecord& m, int row, int group, bool firstClickOnly);

class CModZ : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModZ(QWidget* parent = nullptr);
    QString Title() const override;

    int RowOfElement(int group) const override;
    int ElementOfRow(int row) const override;
    void SelectCylinder(int group) { SelectElement(group); }

    void StartNewCylinder();
    void AddCylinderPoint(int point);
    void EndNewCylinder();
    void OnDeleteCylinder();
    int EditMode() const { return definition_.Active() ? MODE_DEFINE_CYLINDER : 0; }
    const CylinderPageState& NewCylinderValues() const { return state_; }
    // The command set and the 3D view's clicks.
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;
    bool Defining() override { return definition_.Active(); }
    void EndDefinition() override { EndNewCylinder(); }
    void AddDefinitionPoint(int point) override { AddCylinderPoint(point); }
    void OnSetActive() override;
    void OnKillActive() override;

    // Controls, for the tests.
    QGroupBox* caption;
    QLineEdit *points, *diameter;
    platform::UpDownControl* spinDiameter;
    CColorPickerCB *lid1, *shell, *lid2;
    QPushButton *remove, *define;

  protected:
    void StartFresh() override { state_ = {}; }
    void FillList() override;
    void ShowValues(int row) override;

  private:
    void FillCombos();
    void RewriteRow(int row);
    void ShowColours(int group);
    void ColourChosen(int which, int item);
    void ReleaseDefineButton();
    bool FirstClickOnly(int group) const;
    std::vector<int> groups_; // group of each row
    std::vector<QWidget*> controls_;
    CylinderPageState state_;
    CylinderDefinition definition_;
};
