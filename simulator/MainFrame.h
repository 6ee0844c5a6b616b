#pragma once
// The main window: menu, the render view in the middle, the two-pane status bar.
#include <QMainWindow>

class QLabel;
class CSimView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    CMainFrame();
    ~CMainFrame() override;

    CSimView* View() const { return view_; }
    QWidget* ViewContainer() const { return container_; }
    // Pane 0 stretches (messages), pane 1 is 160 pixels wide (run state, frame rate).
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // Widens the frame-rate pane (160 pixels at least) so the longest of `texts` fits.
    void FitRatePane(const QStringList& texts);
    // Draws the panes now (for texts set while the program is busy and no events run).
    void RepaintPanes();
    // The client area without the status bar, in global coordinates.
    QRect FreeClientRect() const;

    // The full-screen flight: the render view alone over the whole screen, without frame, menu and
    // status bar; the window's placement comes back with LeaveFullScreen.
    void EnterFullScreen();
    void LeaveFullScreen();
    bool FullScreenActive() const { return fullScreenActive_; }
    bool MenuShown() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    CSimView* view_ = nullptr;
    QWidget* container_ = nullptr;
    QLabel* panes_[2] = {};
    bool fullScreenActive_ = false;
    bool wasMaximized_ = false;
    QRect normalGeometry_;
};
