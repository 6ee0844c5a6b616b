#pragma once
// A view window: the view's rectangle of the multi-view bitmap fitted into the window, with the
// view's axes, isolines, isopoints, the reference dimension and the model points drawn over it,
// and the mouse and key editing of all of them. The picture always fits the window: every size
// change fits it anew, and every mouse position maps through that fit.
#include <QImage>
#include <QWidget>

#include <string>

#include "modeldata/Views.h"

class CEditorApp;
class CToolTip2;
class QMdiSubWindow;
class QPainter;
class QPen;

// How a rectangle fits a client area keeping its aspect ratio (grey bands fill the rest).
struct ViewFit {
    int drawnW = 0, drawnH = 0, panX = 0, panY = 0;
    double zoom = 1;
    QRect band1, band2;
};
ViewFit ComputeViewFit(int clientW, int clientH, int rectW, int rectH);
// Distance from a client point to the client area's edge along (cos a, -sin a).
double GetEdgeDistance(int clientW, int clientH, double angle, double px, double py);
// The perpendicular foot of p lies strictly inside the segment and p is within 3 pixels of it.
bool PointNearSegment(QPoint p, QPoint a, QPoint b);
// The hover tip over a model point: its tip text, then the bitmap's file name and the bitmap
// pixel under the mouse.
std::string ViewPointTipText(const std::string& pointTip, const std::string& bitmapName, int bx, int by);

class CViewWnd : public QWidget, public ViewWindow {
    Q_OBJECT
  public:
    CViewWnd(CEditorApp& app, int slot, QWidget* parent = nullptr);
    ~CViewWnd() override;
    void AttachSubWindow(QMdiSubWindow* sub);
    QMdiSubWindow* SubWindow() const { return sub_; }
    // The view window an MDI child holds (nullptr for other children).
    static CViewWnd* In(const QMdiSubWindow* sub);
    // Sizes the child window for a client area of `client`; one that does not fit the MDI area is
    // scaled down, keeping its aspect ratio, to fit it, and moved within it; none is smaller than
    // its frame's title and buttons need. True when scaled.
    bool FitInArea(QSize client);
    int Slot() const { return slot_; }
    ViewRecord& Record() const;
    // The view's rectangle (zoom 1), scaled down to fit the MDI area.
    QSize sizeHint() const override;

    // ViewWindow
    void InvalidateView() override { update(); }
    void CloseView() override;
    bool IsActiveView() const override;
    ViewPort Port() const override { return {fit_.zoom, fit_.panX, fit_.panY}; }
    void SetViewTitle(const std::string& title) override;

    void RequestRebuild() { rebuild_ = true; }
    // Paints the window's picture into `target` (the window's size); also what the screen shows.
    void Render(QImage& target) { Render(target, target.size(), QPoint()); }
    // Paints the part of a `client`-sized picture that starts at `from` into `target`.
    void Render(QImage& target, QSize client, QPoint from);
    // The close box: refuses with isolines, asks otherwise; true when the view was deleted.
    bool AskClose();

    // Hit tests in client coordinates (-1: none).
    int HitIsoPoint(QPoint p) const;
    int HitIsoLine(QPoint p) const;
    int HitAxisEnd(QPoint p) const;
    int HitAxisLine(QPoint p) const;
    int HitDimension(QPoint p) const;
    int HitPoint(QPoint p) const;
    // The bitmap pixel under a client point (the view's rectangle plus the picture position).
    QPoint BitmapPixel(QPoint p) const;
    CToolTip2& Tip() const { return *tip_; }
    // The 250 ms timer's work: the tip shows once the mouse has rested for 100 ms.
    void TimerTick(qint64 nowMs);

    // Input as the window receives it (public so tests can drive it).
    void MouseMove(QPoint p, Qt::KeyboardModifiers mods);
    void MouseDown(QPoint p);
    void MouseUp(QPoint p);
    void ArrowKey(int dx, int dy, Qt::KeyboardModifiers mods);
    void Wheel(int delta);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CViews& Views() const;
    void SelectPoint(int point);
    bool StartMarkDrag(QPoint p);
    // A click while a page defines a face, cylinder or control-surface axis: a point hit goes to
    // that page; a miss clears the selection. False when no definition takes the click.
    bool ClickDefinitionPoint(QPoint p);
    void ShowDisplacement();
    void MovePointTo(QPoint target, Qt::KeyboardModifiers mods);
    void DragUnderWay(QPoint p, Qt::KeyboardModifiers mods);
    void DragIsoPoint(QPoint p, QPoint target, const DPoint& f, Qt::KeyboardModifiers mods);
    void ArmDragUnderMouse(QPoint p);
    bool IsoPointAffectsTexture(int index) const;
    void ReOrigin(const Vector3& at);
    // The view has points and at least 3 isolines or isopoints: its origin drag moves the model.
    bool Calibrated() const;
    void PlaceAxes(const Vector3& at);
    // The steps of Render: each mark kind's client positions, drawn when its display flag is set.
    void DrawIsoLines(QPainter& p, int W, int H, const QPen& normal, const QPen& selected);
    void DrawIsoPoints(QPainter& p, const QPen& normal, const QPen& selected);
    void DrawAxes(QPainter& p, int W, int H);
    void DrawDimension(QPainter& p);
    void DrawModelPoints(QPainter& p);

    CEditorApp& app_;
    int slot_;
    QMdiSubWindow* sub_ = nullptr;
    ViewFit fit_;
    QImage picture_; // the scaled copy of the region
    bool rebuild_ = true;
    CToolTip2* tip_ = nullptr;
    int timer_ = 0;
    qint64 lastMove_ = 0, lastWheel_ = 0;
    QPoint lastMouse_;
    bool closing_ = false;
};
