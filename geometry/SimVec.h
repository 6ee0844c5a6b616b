#pragma once
// Small inline vector operations for the physics inner loop. The value types are the
// geometry helpers' own; these just spare the hot path the out-parameter calls. New flight and
// geometry code uses these value functions; the out-parameter helpers of Trans.h stay for the
// code that already calls them, and the engine keeps its operators (engine/VecOps.h).
#include <cmath>

#include "geometry/Trans.h"

namespace simv {

inline Vector3 V(float x, float y, float z) {
    return Vector3{x, y, z};
}
inline Vector3 Add(const Vector3& a, const Vector3& b) {
    return V(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 Sub(const Vector3& a, const Vector3& b) {
    return V(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 Scale(float s, const Vector3& a) {
    return V(s * a.x, s * a.y, s * a.z);
}
inline float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Vector3& a) {
    return std::sqrt(Dot(a, a));
}
inline Vector3 Normalize(const Vector3& a) {
    float l = Length(a);
    if (l < 1e-10f) l = 1e-10f;
    return Scale(1.0f / l, a);
}
inline float Det(const Vector3& a, const Vector3& b, const Vector3& c) {
    return Dot(a, Cross(b, c));
}

// Body components to world.
inline Vector3 ToWorld(const Vector3& v, const Basis& b) {
    const Vector3 &X = b.axis[0], &Y = b.axis[1], &Z = b.axis[2];
    return V(v.x * X.x + v.y * Y.x + v.z * Z.x, v.x * X.y + v.y * Y.y + v.z * Z.y,
             v.x * X.z + v.y * Y.z + v.z * Z.z);
}
// World vector to body components by Cramer's rule (not divided by the determinant).
inline Vector3 ToBody(const Vector3& v, const Basis& b) {
    return V(Det(v, b.axis[1], b.axis[2]), Det(b.axis[0], v, b.axis[2]), Det(b.axis[0], b.axis[1], v));
}

inline float Sign(float x) {
    return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f);
}
inline float ClampF(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// A whole number from a float a file or setting gave; 0 when it has none (NaN, far out of range).
inline int WholeOrZero(float v) {
    return v > -1e9f && v < 1e9f ? static_cast<int>(v) : 0;
}

// Piecewise-linear lookup over (x, y) pairs with x ascending; clamps at both ends.
template <int N> struct Table {
    float x[N];
    float y[N];
    float operator()(float v) const {
        if (!(v >= x[0])) return y[0];
        for (int k = 1; k < N; ++k)
            if (v < x[k]) return y[k - 1] + (y[k] - y[k - 1]) * (v - x[k - 1]) / (x[k] - x[k - 1]);
        return y[N - 1];
    }
};

} // namespace simv
