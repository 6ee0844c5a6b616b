#pragma once
// The dialogs of the model tools and two small dialogs of the views: the optimisation's progress
// dialog (165), the wing dihedral (143), the model type (138) and a view's new name (142).
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "modeldata/Dihedral.h"
#include "modeldata/Optimizer.h"

class CEditorApp;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSlider;

// "Modell optimieren": capture, workers, progress dialog, result message.
void RunOptimizeCommand(CEditorApp& app);
// "V-Stellungswinkel einstellen...".
void RunDihedralCommand(CEditorApp& app);

// The 3D view's picture of the optimiser's work: the hidden marks found so far, drawn in place of
// the model's own while this lives (the model receives them only when the work is finished).
class OptimizePicture {
  public:
    explicit OptimizePicture(VisibilityOptimizer& optimizer) : optimizer_(optimizer) {}
    ~OptimizePicture(); // the model's own marks again, from the next rebuild on
    OptimizePicture(const OptimizePicture&) = delete;
    OptimizePicture& operator=(const OptimizePicture&) = delete;
    // Rebuilds the view when VisibilityOptimizer::kPictureStep more groups were seen; true then.
    bool Update();
    const OptimizeMarks& Marks() const { return marks_; }

  private:
    VisibilityOptimizer& optimizer_;
    OptimizeMarks marks_;
};

// Dialog 165: percent and progress bar every 500 ms; ends by itself when the work is done.
class COptimizing : public QDialog {
    Q_OBJECT
  public:
    // `percent` and `done` are polled on the timer; `picture` is called on each poll while the work
    // goes on.
    COptimizing(std::function<int()> percent, std::function<bool()> done, std::function<void()> picture,
                QWidget* parent = nullptr);
    void Poll();

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    std::function<int()> percent_;
    std::function<bool()> done_;
    std::function<void()> picture_;
    QLabel* text_;
    QProgressBar* bar_;
    int timer_ = 0;
};

// Dialog 143: the slider moves the wing band live; Cancel puts every point back.
class CVStellungDlg : public QDialog {
    Q_OBJECT
  public:
    CVStellungDlg(ModelRecord& m, std::function<void()> refresh, QWidget* parent = nullptr);
    QSlider* Slider() const { return slider_; }
    void reject() override;

  private:
    DihedralEdit edit_;
    std::function<void()> refresh_;
    QSlider* slider_;
};

// Dialog 138: -1 at construction, 0 helicopter, 1 aeroplane after OK.
class CSelectModelType : public QDialog {
    Q_OBJECT
  public:
    explicit CSelectModelType(QWidget* parent = nullptr);
    int m_nType = -1;
    void Preselect(int type); // checks the radio button of the type
    void accept() override;

  private:
    QRadioButton* heli_;
    QRadioButton* plane_;
};

// Dialog 142: the new name, at most 80 characters.
class CRenameView : public QDialog {
    Q_OBJECT
  public:
    explicit CRenameView(QWidget* parent = nullptr);
    std::string m_strName;
    void accept() override;
    QLineEdit* Edit() const { return edit_; }

  private:
    QLineEdit* edit_;
};
