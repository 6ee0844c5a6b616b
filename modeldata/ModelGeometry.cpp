/*
 * Small helpers on Vector3 and Basis: per-component grid rounding, integer clamping, rescaling to
 * a length, rotation in the xy-plane and a fixed default view basis.
 */
#include "modeldata/ModelGeometry.h"

#include <cmath>

void RoundVector(Vector3* v, float grid) {
    v->x = RoundToGrid(v->x, grid);
    v->y = RoundToGrid(v->y, grid);
    v->z = RoundToGrid(v->z, grid);
}

void ClampInt(int* value, int lo, int hi) {
    if (*value < lo)
        *value = lo;
    else if (*value > hi)
        *value = hi;
}

void SetVectorLength(Vector3* out, const Vector3* v, float length) {
    float len = VecLength(v);
    // Vectors shorter than 0.0001 are scaled as if their length were 0.0001, which avoids dividing
    // by a near-zero length.
    float f = len >= 0.0001f ? length / len : length * 10000.0f;
    VecScale(out, f, v);
}

void RotateAboutZ(Vector3* v, float angle) {
    float c = std::cos(angle), s = std::sin(angle), x = v->x, y = v->y;
    // With angle pi/2, (1, 0) becomes (0, -1).
    v->x = x * c + y * s;
    v->y = y * c - x * s;
}

void SetDefaultViewBasis(Basis* basis) {
    const float a = 2.2689278f;
    Vector3 x{-std::cos(a), 0.0f, -std::sin(a)};
    Vector3 z{std::sin(a), -0.3f, -std::cos(a)};
    Vector3 y;
    VecCross(&y, &z, &x);
    VecNormalize(&basis->axis[0], &x);
    VecNormalize(&basis->axis[1], &y);
    VecNormalize(&basis->axis[2], &z);
}
