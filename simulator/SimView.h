#pragma once
// The render view: a window of its own with its own GL context, on which the graphics device draws.
// Input goes to the application.
#include <QWindow>

class CSimView : public QWindow {
    Q_OBJECT
  public:
    CSimView();

  protected:
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// The Windows virtual-key code of a Qt key (0 for keys the view does not know).
int VirtualKeyOf(int qtKey, bool keypad);
