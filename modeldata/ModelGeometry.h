#pragma once
// The editor's own geometry helpers beside the shared ones of geometry/Trans.h.
#include "geometry/Trans.h"

// Each component rounded to the nearest multiple of 1/grid (1000: whole millimetres).
void RoundVector(Vector3* v, float grid);
void ClampInt(int* value, int lo, int hi);
// f·v with f = length/|v| when |v| >= 0.0001, else length × 10000.
void SetVectorLength(Vector3* out, const Vector3* v, float length);
// x' = x cos + y sin, y' = y cos − x sin.
void RotateAboutZ(Vector3* v, float angle);
// The 3D view's orientation for a new model: from the side, slightly from above.
void SetDefaultViewBasis(Basis* basis);
