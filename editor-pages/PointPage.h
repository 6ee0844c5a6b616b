#pragma once
// The point page: the model's points, one edited at a time (coordinates, special function,
// reference point), with insert, duplicate and delete. The operations are the point operations of
// the model data; the page shows their results.
#include <QStringList>

#include <functional>

#include "editor-pages/ModPage.h"
#include "editor-pages/PageCommandTarget.h"
#include "modeldata/PointOps.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
namespace platform {
class UpDownControl;
}

// Column texts of a point's row.
QStringList PointRowTexts(const ModelRecord& m, int point);
// Sort key of a numeric cell: the number after leading blanks and dots.
double PointCellNumber(const QString& text);

class CModP : public CModPage, public PageCommandTarget {
    Q_OBJECT
  public:
    explicit CModP(QWidget* parent = nullptr);
    QString Title() const override;

    // The point shown in the edits (-1 none) and its selection.
    int ShownPoint() const { return shown_; }
    void SelectPoint(int point);
    void ShowPoint(int point);
    void UpdateRow(int point);
    // Column click: the same column flips the direction.
    void SortBy(int column);
    bool PointListOrder(int& column, int& direction) override;
    void SetPointListOrder(int column, int direction) override;

    // Buttons and the application's point commands.
    int OnInsertPoint();
    int DuplicatePoint(int factor);
    int OnDeletePoint();
    void UpdateMirrorMoveCheck();

    // A point without a row (a sorted-away or not yet listed point) is still shown.
    void SelectElement(int point) override;
    int RowOfElement(int point) const override;
    int ElementOfRow(int row) const override;
    bool CanRun(PageAction action) override;
    void Run(PageAction action) override;
    int PointPagePoint() override { return shown_; }
    bool PointPageSelecting() override;
    void PointsMoved(const std::vector<int>& points) override;
    void OnSetActive() override;

    // Controls, for the tests.
    QLineEdit* coordinates;
    QLineEdit* reference;
    QComboBox* function;
    QCheckBox* mirrorMove;
    platform::UpDownControl* spins[3];
    QPushButton *duplicate, *remove, *insert;

  protected:
    void StartFresh() override { state_ = {}; }
    void FillList() override;
    void ShowValues(int row) override;
    void RowChosen(int row) override;

  private:
    void SortList();
    void ShowCoordinates();
    void ShowReference();
    bool CoordinatesTyped(const std::string& text);
    bool ReferenceTyped(const std::string& text);
    void FunctionChosen(int item);
    void Spin(int axis, int delta);
    // Runs a move of the shown point and rewrites the rows of every point it moved.
    bool MoveWithRows(const std::function<bool()>& move);
    // The page's point becomes the views' and the 3D view's selected point.
    void ShareSelection(int point);
    // With face edges shown: the full rebuild 200 ms after the last move (their dashes do not
    // follow a moved point by themselves).
    void StartMoveTimer();
    void OnMoveTimer();

    QGroupBox* box_;
    int shown_ = -1;
    Vector3 template_{0, 0, 0};
    PointPageState state_;
    CoordinateTyping typing_; // the run of typing in the coordinate edit
    int sortColumn_ = 0;
    bool ascending_ = true;
    int mirrorMoveOwn_ = 1; // the flag when the page runs without the application
    QTimer* moveTimer_;
    qint64 lastMoveMs_ = 0;
};
