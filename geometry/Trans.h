#pragma once
// Small vector and geometry helpers shared by the simulator and the editor.
// Plain functions on caller-owned storage: no allocation (except CropBitmap's output), no state,
// no error reports; degenerate input only meets the floors and clamps written below.
#include "geometry/Angles.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Vector3 {
    float x, y, z;
};

// Body axes x, y, z given in world coordinates.
struct Basis {
    Vector3 axis[3];
};

// n·p = d
struct Plane {
    float nx, ny, nz, d;
};

// min az, max az, largest az below pi, smallest az at or above pi, min el, max el, min dist, max dist
struct AngularBounds {
    float v[8];
};

// sin a, sin b, cos a, cos b, cos a sin b, cos a cos b, sin a sin b, sin a cos b
struct RotationZX {
    float v[8];
};

// Scalars
float SignedSquare(float x);
float SignedSqrt(float x);
float SignedPow(float x, float e);
float ClampedAsin(float x);
void WrapAngle2Pi(float* angle);
float RoundToGrid(float a, float f);
void Clamp(float* value, float lo, float hi);
float RandomRange(float lo, float hi);
float LinearMap(float a, float b, float c, float d, float x);
// table[0] = point count n, table[1] unused, then n pairs (x, y) with x ascending.
float InterpolateTable(const float* table, float x);

// Vectors
void VecAdd(Vector3* out, const Vector3* a, const Vector3* b);
void VecSub(Vector3* out, const Vector3* a, const Vector3* b);
void VecScale(Vector3* out, float s, const Vector3* v);
float VecDot(const Vector3* a, const Vector3* b);
void VecCross(Vector3* out, const Vector3* a, const Vector3* b);
float VecLength(const Vector3* v);
float PointDistance(const Vector3* a, const Vector3* b);
void VecNormalize(Vector3* out, const Vector3* v);
void UnitDirection(Vector3* out, const Vector3* a, const Vector3* b);
void VecSetLength(Vector3* out, const Vector3* v, float length);
void VecPerpendicular(Vector3* out, const Vector3* v);
float VecAngle(const Vector3* a, const Vector3* b);
float Determinant3(const Vector3* a, const Vector3* b, const Vector3* c);

// Bases and coordinates
void BasisToWorld(Vector3* out, const Vector3* v, const Basis* basis);
void WorldToBasis(Vector3* out, const Vector3* v, const Basis* basis);
void WorldToAxes(Vector3* out, const Vector3* v, const Vector3* axis0, const Vector3* axis1,
                 const Vector3* axis2);
// out = (azimuth, elevation, distance)
void CartesianToSpherical(Vector3* out, const Vector3* v);
void CartesianToSphericalMirrored(Vector3* out, const Vector3* v);
void InitAngularBounds(AngularBounds* bounds);
void ExtendAngularBounds(const Vector3* v, AngularBounds* bounds);
void ExtendAngularBoundsMirrored(const Vector3* v, AngularBounds* bounds);

// Planes
void PlaneFromPoints(const Vector3* p0, const Vector3* p1, const Vector3* p2, Vector3* normal, float* d);
void TriangleNormal(Vector3* out, const Vector3* p0, const Vector3* p1, const Vector3* p2);
float PlaneDistance(const Vector3* p, const Plane* plane);
void IntersectSegmentPlane(Vector3* out, const Vector3* a, const Plane* plane, const Vector3* b);
void IntersectRayPlane(Vector3* out, const Vector3* p, const Plane* plane, const Vector3* dir);

// Rotations in place
void PrepareRotationZX(float a, float b, RotationZX* out);
void RotateZX(Vector3* v, const RotationZX* rotation);
void RotateXZByCosSin(Vector3* v, float c, float s);
void RotateAboutX(Vector3* v, float angle);
void RotateAboutY(Vector3* v, float angle);
void Rotate2D(float* p, float* q, float angle);

// Utilities
void BeaufortToWind(float beaufort, float* mean, float* spread, float* third);

class CValueHistory {
  public:
    static constexpr int kSlots = 100;
    void Init(float value, float interval);
    void Add(float value, float dt);
    float ValueAgo(float t) const; // t <= 0: seconds back from now

    float values[kSlots];
    float spans[kSlots];
    float accumulated;
    float interval;
    int newest;
};

// Cuts the rectangle (x, y, width, height), rows counted from the top of the picture, out of a BMP
// file image and returns the byte size of the new BMP file image in `out`. Pixels outside the
// source are zero. Refused (result 0, `out` empty): a damaged source, a depth other than
// 8, 15, 16, 24 or 32 bits, a negative or oversized rectangle.
std::size_t CropBitmap(const std::uint8_t* bmp, std::size_t bmpSize, int x, int y, int width, int height,
                       std::vector<std::uint8_t>& out);
// The same into a string: a cut that stays bytes, with no copy into one.
std::size_t CropBitmap(const std::uint8_t* bmp, std::size_t bmpSize, int x, int y, int width, int height,
                       std::string& out);
// True when the BMP file image is one CropBitmap takes (every pixel row present) and is at least
// width x height pixels: sizes read from a file are bounded by the bytes that file holds.
bool BitmapHolds(const std::uint8_t* bmp, std::size_t bmpSize, int width, int height);
