#pragma once
// Small stand-ins for Windows common-control behaviour the dialogs rely on.
#include <QAbstractSpinBox>
#include <QSlider>

class QAbstractItemView;

namespace platform {

// Leaves a filled list with no current row and nothing selected until the user picks a row: Qt
// would make the first row current when the list takes the keyboard focus and draw it much like a
// selected one. A refill (a reset of the list) forgets it, so it follows every fill.
void NoCurrentRow(QAbstractItemView* view);

// The delta an up-down control reports for `steps` clicks up (negative: down). Its default range is
// reversed (lower 100, upper 0), so a click up reports -1; handlers subtract the delta from their value.
int UpDownDelta(int steps, int lower = 100, int upper = 0);

// An up-down control without its own number: every click, arrow key or wheel step emits deltaPos
// (UDN_DELTAPOS) and the owner changes its value.
class UpDownControl : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit UpDownControl(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    void stepBy(int steps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    void deltaPos(int delta);

  protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

  private:
    int lower_ = 100;
    int upper_ = 0;
};

// A trackbar: range 0 to 100 unless set otherwise (a QSlider's is 0 to 99).
class Trackbar : public QSlider {
    Q_OBJECT
  public:
    explicit Trackbar(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
};

// Wait cursor for the life of the guard (BeginWaitCursor / EndWaitCursor); guards nest.
class WaitCursor {
  public:
    WaitCursor();
    ~WaitCursor() { Restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void Restore(); // ends it early

  private:
    bool active_ = true;
};

} // namespace platform
