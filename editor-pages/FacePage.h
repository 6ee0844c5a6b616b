#pragma once
// The face page: faces without and with thickness, their corners, thickness, colour and texture
// sources, the definition of a new face by clicks, and deletion. The operations are the face
// operations of the model data; the page shows their results.
#include <QStringList>

#include <vector>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "modeldata/FaceOps.h"

class CColorPickerCB;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
namespace platform {
class UpDownControl;
}

// Column texts of a face's row (`defined` corners only while the face is being defined, else -1).
QStringList FaceRowTexts(const ModelRecord& m, int group, int row, int defined = -1);

class CModF : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModF(QWidget* parent = nullptr);
    QString Title() const override;

    void SelectFace(int group);
    int RowOfElement(int group) const override;
    int ElementOfRow(int row) const override;
    bool DefiningFace() override { return def_.Active(); }
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;
    bool Defining() override { return def_.Active(); }
    void EndDefinition() override { EndNewFace(); }
    void AddDefinitionPoint(int point) override { AddFacePoint(point); }
    void OnSetActive() override;
    void OnKillActive() override;

    // The definition of a new face by clicks in the views, and the face commands.
    bool StartNewFace();
    void AddFacePoint(int point);
    void EndNewFace();
    void OnDeleteFace();
    void ReverseOrientation();
    void ShiftCorners();
    void InsertBackFace();
    const FacePageState& State() const { return state_; }

    // Controls, for the tests.
    QLineEdit* corners;
    QLineEdit* thickness;
    platform::UpDownControl* thicknessSpin;
    CColorPickerCB* colour;
    QComboBox* front;
    QComboBox* back;
    QPushButton* remove;
    QPushButton* define;

  protected:
    void StartFresh() override { state_ = {}; }
    void FillList() override;
    void ShowValues(int row) override;

  private:
    void FillRow(int row);
    void FillTextureCombos();
    void ShowTextures(int group);
    void ShowThickness(int group);
    bool CornersTyped(const std::string& text);
    bool ThicknessTyped(const std::string& text);
    void FrontChosen(int index);
    void BackChosen(int index);
    void ColourChosen(int index);
    void RefreshGroupPages();
    int ShownGroup() const { return SelectedElement(); }

    QGroupBox* box_;
    std::vector<int> rowGroup_;
    FacePageState state_;
    FaceDefinition def_;
};
