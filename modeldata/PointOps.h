#pragma once
// The point page's operations on the model record: insert, duplicate, delete with the usage check
// and the renumbering, move with everything that hangs on a point, the special function and the
// reference point. The page form calls these; texts are German (the string ids are given).
#include <string>
#include <vector>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

// What the point page remembers between operations.
struct PointPageState {
    int lastReference = REF_NONE; // the reference the page used last
};

// The special-function combo: 29 items; item 1 is the smoke outlet (code -1 here).
inline constexpr int kSpecialFunctionItems = 29;
int SpecialFunctionOfItem(int item);
// The item showing a point's code (1 for the smoke point whose code is not listed, else 0).
int ItemOfPoint(const ModelRecord& m, int point);
// String id of a code's text (61224 "keine" for 0), 0 for a code without text.
int SpecialFunctionTextId(int code);

bool IsValidPoint(const ModelRecord& m, int point);
// The first point mirrored to the position (|x1 + x2|, |y1 - y2|, |z1 - z2| below 0.0001), or -1.
int FindMirrorPoint(const ModelRecord& m, const Vector3& position);
// The insert button: false with exactly one view defined.
bool CanInsertPoint(int definedViews);

// Appends a point at `at` (special function 0, reference none). No undo step: the click that
// places it pushes "Punkt einfügen" (61488). -1 with message 61310 when the table is full.
int InsertPoint(EditorProject& app, const Vector3& at);
// Appends a copy of the point with x times `factor` (1 or -1) and pushes 61311 or 61312. With
// factor 1 and a mirror partner of the copy, *mirrorMoveOff is set (the page clears its check box).
int DuplicatePoint(EditorProject& app, int point, int factor, bool* mirrorMoveOff);

// Why a point cannot be deleted (its first user: groups, points referring to it, rotors); empty
// when nothing blocks. Row numbers are those of the face, cylinder and wheel lists.
std::string GetPointUsageText(const ModelRecord& m, int point);
// The delete button: a used point is refused with its usage text; an object hanging on the point
// is asked about (61308) and fixed on Yes; No changes nothing. Pushes "Punkt löschen" unless
// `insertingPoint` (Escape during an insert). Returns the point to select next, or -1 when the
// deletion did not happen.
int DeletePointChecked(EditorProject& app, int point, bool insertingPoint);

// Moves P by delta with everything that hangs on it (points referring to it, objects anchored on
// it) and, when `mirrorMove`, the partner. Snaps to millimetres. Returns the moved points so the
// caller can update their visuals and rows.
std::vector<int> MovePoint(ModelRecord& m, const Vector3& delta, int P, int partner, bool mirrorMove);
// A run of typing in the coordinate edit. Each text moves the point from where the points stood when
// the typing began, so a value typed digit by digit ends where the whole value puts the point and
// what hangs on it: the intermediate values leave nothing behind, neither the moves of the points
// that follow the point nor a hinge the 3D build put on another point meanwhile.
class CoordinateTyping {
  public:
    // The page ends the run whenever the edit's text stops being typed (it shows another point,
    // writes the point's coordinates, or loses the focus).
    void End() { point_ = -1; }
    // Moves P to the millimetres of the text from the run's start (a new run when none is on for P);
    // false when the text is no position or the model stays as it was.
    bool Apply(EditorProject& app, int P, const std::string& millimetres);

  private:
    bool Continues(const ModelRecord& m, int P) const;
    int point_ = -1;
    std::vector<ModelPoint> start_;
    ModelRudder rudders_[MODEL_RUDDERS] = {};
    std::vector<Vector3> left_; // where the last text left every point
};
// Coordinate edit "%f %f %f " in millimetres, live (no step; RecordStep 61299 at the end of the edit).
bool SetPointCoordinates(EditorProject& app, int P, const std::string& millimetres, CoordinateTyping& typing);
// Spin by -1 mm times delta along axis 0..2; merged step 61313 "Punkt .%d verschieben".
bool SpinPoint(EditorProject& app, int P, int axis, int delta, bool mirrorMove);
// Reference edit, live: the text (dots read as blanks) clamped to the points; the page's last
// reference follows a non-empty text. RecordStep 61300 at the end of the edit.
bool SetPointReference(EditorProject& app, int P, const std::string& text, PointPageState& page);

enum class SpecialFunctionResult { Changed, SmokeTaken, LowerRotorFirst, Invalid };
// The special-function combo: see the point page. Pushes "Punktfunktion ändern" (61298) on Changed.
SpecialFunctionResult SetSpecialFunction(EditorProject& app, int P, int item, PointPageState& page);

// Tooltip text of a point (millimetres); empty for an invalid index.
std::string GetPointTipText(const ModelRecord& m, int point);
// List cells: " .%d", the coordinates "%5.0f" in mm, the function text, the reference.
std::string PointReferenceText(const ModelRecord& m, int point);
