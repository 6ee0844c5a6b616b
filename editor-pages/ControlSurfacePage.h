#pragma once
// The control-surface page: one row per surface kind with at least three points, its hinge axis
// (clicked in a view or typed) and trailing-edge point, and the test slider that deflects the
// surfaces in the 3D view. The operations are the control-surface operations of the model data.
#include <QStringList>

#include <vector>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "editor/EditModes.h"
#include "modeldata/RudderOps.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The kind name of a control-surface code (the point page's special-function text).
QString RudderKindName(int code);
// Column texts of a record's row.
QStringList RudderRowTexts(const ModelRecord& m, int record, bool defining);

class CModR : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModR(QWidget* parent = nullptr);
    QString Title() const override;

    int RowOfElement(int record) const override;
    int ElementOfRow(int row) const override;

    // The click definition of the hinge points.
    void OnDefineAxis(bool pressed);
    void AddAxisPoint(int point);
    void EndAxisDefinition();
    // The edit-mode member (MODE_DEFINE_RUDDER while hinge points are clicked) and the code of the
    // surface being defined (the views offer only its points).
    int EditMode() const { return definition_.Active() ? MODE_DEFINE_RUDDER : 0; }
    int DefiningCode() const { return definition_.Active() ? definition_.code : 0; }
    void OnTestSlider(int position);
    const RudderTestValues& TestValues() const { return test_; }

    // The 3D build's questions.
    void CheckRudder(ModelRecord& m, int record) override;
    void ComputeRudderAxis(ModelRecord& m, int record) override;
    void ApplyRudderTest(ModelRecord& m) override;
    void ResetAnimations(ModelRecord& m) override;
    // The 3D view's clicks.
    bool Defining() override { return definition_.Active(); }
    void EndDefinition() override { EndAxisDefinition(); }
    void AddDefinitionPoint(int point) override { AddAxisPoint(point); }
    int DefinitionFunction() override { return DefiningCode(); }
    void OnSetActive() override;
    void OnKillActive() override;

    // Controls, for the tests.
    QGroupBox* caption;
    QLineEdit *hinges, *trailing;
    QPushButton* define;
    QLabel *testCaption, *leftLabel, *rightLabel, *hingeLabel, *trailingLabel;
    QSlider* slider;

  protected:
    void FillList() override;
    void ShowValues(int row) override;
    void showEvent(QShowEvent* event) override;

  private:
    void RewriteRow(int row);
    void HingesTyped(const std::string& text);
    void HingesLeft(const QString& entry);
    bool RecordValid(int record) const;

    std::vector<int> records_; // record of each row
    RudderAxisDefinition definition_;
    RudderTestValues test_;
    int savedViewFlags_ = 0;
};

// Orients every valid surface's frame for the test values (degrees) and the differential factor.
void DeflectControlSurfaces(ModelRecord& m, const RudderTestValues& values, float differential);
