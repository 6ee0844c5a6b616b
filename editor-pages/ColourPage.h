#pragma once
// The colour page: the model's colour table with red, green, blue, alpha and material, the colour
// dialog, the eyedropper, the multi-view bitmap's transparent colour, and insert, duplicate and
// delete (which deletes what uses a colour and renumbers the rest). The operations are the colour
// operations of the model data; the page shows their results.
#include <QStringList>

#include <functional>
#include <vector>

#include "editor-pages/ModPage.h"
#include "modeldata/ColourOps.h"

class CColorPickerCB;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
namespace platform {
class UpDownControl;
}

// Column texts of a colour's row.
QStringList ColourRowTexts(const ModelRecord& m, int colour);

class CModRGB : public CModPage {
    Q_OBJECT
  public:
    explicit CModRGB(QWidget* parent = nullptr);
    QString Title() const override;

    // Shows the colour in the edit controls (-1: none or several selected).
    void ShowColour(int colour);
    // The selected rows, top down.
    std::vector<int> SelectedColours() const;
    // Selects several rows at once (the list's multiple selection).
    void SelectRows(const std::vector<int>& rows);

    void OnInsertColour();
    void OnDuplicateColours();
    void OnDeleteColours();
    void OnColourDialog();
    void OnSelChangeTransparency(int item);
    // The eyedropper: start, a pixel under the pointer, accept, and the timer's check.
    void OnPickColour();
    void PickPixel(Rgb pixel);
    void AcceptPick();
    void CheckPick();
    bool Picking() const { return pick_.Active(); }

    // The colour dialog: initial colour and 16 custom colours in; false when cancelled. Tests replace it.
    std::function<bool(Rgb& chosen, std::vector<Rgb>& custom)> colourDialog;
    // The screen pixel under the pointer. Tests replace it.
    std::function<Rgb(QPoint globalPosition)> screenPixel;

    int m_nSelCount = 0;
    int m_nSelectedColour = -1;

    // Controls, for the tests.
    QGroupBox* caption;
    QLineEdit *rgb, *alpha, *material;
    platform::UpDownControl *spinR, *spinG, *spinB, *spinAlpha, *spinMaterial;
    QPushButton *pickButton, *dialogButton, *transparent, *opaque, *insert, *duplicate, *remove;
    CColorPickerCB* transparency;

  protected:
    void FillList() override;
    void ShowValues(int row) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // The steps of the page's layout.
    QGroupBox* BuildValueFields();
    void BuildListAndButtons(QVBoxLayout* layout);
    void ConnectValueEdits();
    void ConnectButtons();
    void FillTransparency();
    void RewriteRow(int colour);
    void WriteEdits(int colour);
    void EndEdit(QLineEdit* edit, const QString& entry, int stepId);
    void Spin(int component, int delta);
    void StopPick();

    std::vector<QWidget*> singleControls_;
    ColourPick pick_;
    QTimer* pickTimer_;
};
