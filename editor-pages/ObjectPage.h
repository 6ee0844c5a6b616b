#pragma once
// The object page: imported objects with their reference point, scale and rotation; import at
// the selected point and deletion. The operations are the object operations of the model data.
#include <QStringList>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "modeldata/ObjectOps.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
namespace platform {
class UpDownControl;
}

QStringList ObjectRowTexts(const ModelRecord& m, int object);
// A path chosen in the file dialog, as the model keeps it: inside the working folder relative to
// it (".\Objekte\Rumpf.mod"), elsewhere the whole path; backslashes either way.
std::string ObjectPathOfChoice(const std::string& nativePath);

class CModObj : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModObj(QWidget* parent = nullptr);
    QString Title() const override;

    // The point new objects hang on (the point page's shown point).
    static int SelectedPoint();
    // The insert button: the file dialog, then the import at the selected point.
    bool OnInsertObject();
    bool ImportObject(const std::string& path);
    void OnDeleteObject();
    void ApplyObjectTransform(ModelRecord& m, int object) override;
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;

    QLineEdit* reference;
    QLineEdit* name;
    QLineEdit* scale;
    QLineEdit* rotation;
    platform::UpDownControl* scaleSpins[4];
    platform::UpDownControl* rotationSpins[3];
    QPushButton* remove;
    QPushButton* insert;

  protected:
    void FillList() override;
    void ShowValues(int row) override;
    void OnSetActive() override;

  private:
    void FillRow(int row);
    void ShowEdits(int object);
    void UpdatePointRows();

    QGroupBox* box_;
};
