#pragma once
// Small value operators over the geometry helpers' Vector3, for code that reads better with them.
#include "geometry/Trans.h"

#include <cmath>

namespace eng {

inline Vector3 V3(float x, float y, float z) { return Vector3{x, y, z}; }
inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(float s, const Vector3& v) { return {s * v.x, s * v.y, s * v.z}; }
inline Vector3 operator*(const Vector3& v, float s) { return {s * v.x, s * v.y, s * v.z}; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
// Same floor as the geometry helpers: a zero vector stays zero.
inline Vector3 Normalized(const Vector3& v) {
    float l = Length(v);
    if (l < 1e-10f) l = 1e-10f;
    return (1.0f / l) * v;
}
inline Vector3 Mirrored(const Vector3& v) { return {-v.x, v.y, v.z}; }

} // namespace eng
