#pragma once
// The 3D view's window in the main frame's MDI area: shows the view's picture, sends size
// changes to the device, runs the 250 ms timer (hover tip, texture file watch) and hands mouse
// and key input to the view's input handler, which the command set replaces.
#include <QWidget>

#include <memory>

class CEditorApp;
class CView3D;
class CToolTip2;
class QMdiSubWindow;
class QScrollBar;

// The 3D view's input entry points. The default turns the model with the left button, zooms with
// the wheel and resets the camera on a double click.
class View3DInput {
  public:
    virtual ~View3DInput() = default;
    virtual void MousePress(CView3D& view, int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    virtual void MouseMove(CView3D& view, int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
    virtual void MouseRelease(CView3D& view, int x, int y, Qt::MouseButton button);
    virtual void DoubleClick(CView3D& view, int x, int y);
    virtual void Wheel(CView3D& view, int delta, double intervalSeconds);
    virtual bool Key(CView3D& view, int key, Qt::KeyboardModifiers mods);
    // The hover text at a point of the view (empty: no tip).
    virtual std::string HoverText(CView3D& view, int x, int y);

  protected:
    int lastX_ = 0, lastY_ = 0;
    bool turning_ = false;
};

class View3DWindow : public QWidget {
    Q_OBJECT
  public:
    View3DWindow(CView3D* view, CEditorApp& app, QWidget* parent = nullptr);
    ~View3DWindow() override;
    void AttachSubWindow(QMdiSubWindow* sub);
    QMdiSubWindow* SubWindow() const { return sub_; }
    // Installs the input handler (null restores the default); the window keeps it.
    void SetInput(std::unique_ptr<View3DInput> input);
    CToolTip2* ToolTip() const { return tip_; }
    // The two scroll bars over the view's visible window (0 to 2000, the page the visible part).
    QScrollBar* ScrollBar(bool vertical) const { return vertical ? vbar_ : hbar_; }
    // The drawing area: the window less its scroll bars.
    int ClientWidth() const;
    int ClientHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WatchTextures();
    void ShowPopup(QPoint at);
    void ScrollAction(bool vertical, int action);
    void SyncScrollBars();
    CView3D* view_;
    CEditorApp& app_;
    QMdiSubWindow* sub_ = nullptr;
    std::unique_ptr<View3DInput> input_;
    CToolTip2* tip_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    int timer_ = 0;
    qint64 lastMove_ = 0, lastWheel_ = 0;
    QPoint lastMouse_;
    bool reloading_ = false;
};
