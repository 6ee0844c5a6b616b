#pragma once
// The placements of the editor's MDI children as the construction project keeps them: the
// multi-view bitmap window, the 3D view and the view windows, each with its place in the stacking
// order (0 = top).
#include <QPoint>
#include <QRect>
#include <QSize>

#include "modeldata/ProjectFile.h"

class QMdiSubWindow;

// Keeps the normal rectangle of a child while it is minimised or maximised (installed once).
void TrackNormalGeometry(QMdiSubWindow* sub);
// The child's placement: its state and its normal rectangle in the MDI area.
WindowPlacement GetChildPlacement(QMdiSubWindow* sub);
// Places and shows the child. With `fixedClient` only the position is taken (the window keeps
// the size its contents ask for). A rectangle without area is not applied. With `inArea` the child
// is then kept in the area (KeepInArea).
void SetChildPlacement(QMdiSubWindow* sub, const WindowPlacement& placement, bool fixedClient,
                       bool inArea = false);
// The room of the child's MDI area: its size without scroll bars.
QSize AreaRoom(const QMdiSubWindow* sub);
// A shown child lies whole in its area: moved in, and made smaller where it is larger (a view window
// keeps its picture's shape, the bitmap window its size). A maximised or minimised child is left.
void KeepInArea(QMdiSubWindow* sub);
// Where a new child of its size covers least of the other shown children in the MDI area (the
// place it asks for when that covers no more than any other; else the nearest such place).
QPoint LeastCoveringPlace(QMdiSubWindow* sub, QPoint preferred);
