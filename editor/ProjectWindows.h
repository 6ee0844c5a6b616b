#pragma once
// The placements of the editor's MDI children as the construction project keeps them: the
// multi-view bitmap window, the 3D view and the view windows, each with its place in the stacking
// order (0 = top).
#include <QPoint>
#include <QRect>

#include "modeldata/ProjectFile.h"

class QMdiSubWindow;

// Keeps the normal rectangle of a child while it is minimised or maximised (installed once).
void TrackNormalGeometry(QMdiSubWindow* sub);
// The child's placement: its state and its normal rectangle in the MDI area.
WindowPlacement GetChildPlacement(QMdiSubWindow* sub);
// Places and shows the child. With `fixedClient` only the position is taken (the window keeps
// the size its contents ask for). A rectangle without area is not applied.
void SetChildPlacement(QMdiSubWindow* sub, const WindowPlacement& placement, bool fixedClient);
// Where a new child of its size covers least of the other shown children in the MDI area (the
// place it asks for when that covers no more than any other; else the nearest such place).
QPoint LeastCoveringPlace(QMdiSubWindow* sub, QPoint preferred);
