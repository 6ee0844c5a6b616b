#pragma once
// The 3D view's mouse and key input: picking and selecting, the click definitions of the pages,
// dragging a point in the guide plane, the wheel, the arrow-key nudges and turning the view.
#include <string>
#include <vector>

#include "editor/EditModes.h"
#include "editor/View3D.h"
#include "editor/View3DWindow.h"
#include "geometry/Trans.h"

class CEditorApp;
class CView3D;

// The arrow keys' model delta: the screen delta in model axes, 1 mm along the axis whose component
// is strictly the largest (zero on a tie). `key` is Qt::Key_Left/Up/Right/Down.
Vector3 ArrowNudgeDelta(const Basis& basis, int key);
// The wheel's depth step during a drag: 0.5 / (t × 120) metres per unit of delta, t the interval
// clamped to 10..500 ms.
float WheelDepthStep(int delta, int intervalMs);

// Client pixel of a model point (false without a viewport or for an invalid point).
bool PointToScreen(CView3D& view, int point, int& x, int& y);
// Where the ray through a client pixel meets the plane through the point perpendicular to the
// dominant view axis, in model coordinates; (0, 0, 0) for an invalid point.
Vector3 ScreenToPlane(CView3D& view, int x, int y, int point);
// The wheel zoom about the last mouse position.
void ZoomView(CView3D& view, int delta, int intervalMs, int mouseX, int mouseY);

struct PointDragState {
    int point = -1;
    int partner = -1;
    int offsetX = 0, offsetY = 0; // cursor offset from the point's screen position
    Vector3 start{0, 0, 0};       // start position, or the rotation centre
    Vector3 reference{0, 0, 0};   // rotation reference
    long long startMs = 0;
    bool moved = false;
};

class View3DCommandInput : public View3DInput {
  public:
    explicit View3DCommandInput(CEditorApp& app) : app_(app) {}
    void MousePress(CView3D& view, int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods) override;
    void MouseMove(CView3D& view, int x, int y, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods) override;
    void MouseRelease(CView3D& view, int x, int y, Qt::MouseButton button) override;
    void DoubleClick(CView3D& view, int x, int y) override;
    void Wheel(CView3D& view, int delta, double intervalSeconds) override;
    bool Key(CView3D& view, int key, Qt::KeyboardModifiers mods) override;
    std::string HoverText(CView3D& view, int x, int y) override;

    // The clock of the drag delay and the wheel (ms); tests replace it.
    long long (*clock)() = nullptr;
    const PointDragState& Drag() const { return drag_; }
    void StartPointDrag(CView3D& view, int point, int x, int y);

  private:
    long long Now() const;
    void EndMouseEdit(CView3D& view);
    void StartRotation(CView3D& view, int x, int y);
    bool AddPickedDefinitionPoint(CView3D& view, const std::vector<platform::rm::RmPick>& picks);
    void DragObject(CView3D& view, int object, int x, int y);
    bool ClickPicked(CView3D& view, const platform::rm::RmPick& first, int x, int y,
                     Qt::KeyboardModifiers mods);
    void ClickPickedRotor(CView3D& view, const platform::rm::RmVisual* visual, int object, int x, int y);
    bool ClickPickedGroup(CView3D& view, int group, int texture, int x, int y, Qt::KeyboardModifiers mods);
    bool ToggleEdgeRounding(CView3D& view, int selectedFace, int group);
    void ShowDragDelta(CView3D& view);
    CEditorApp& app_;
    PointDragState drag_;
    long long lastWheelMs_ = 0;
};
