/*
 * Implements the stateless scalar, vector, basis, plane and rotation helpers declared in Trans.h,
 * plus a ring buffer of timed samples and a BMP cropper. Each helper writes its result through
 * caller-owned pointers. Degenerate input meets floors and clamps instead of error reports: length
 * floors, clamped cosines, and NaN sent to a fixed bound. BeaufortToWind feeds its tables through
 * InterpolateTable and RoundToGrid. Both CropBitmap overloads share one template, and BitmapHolds
 * validates a file by asking CropBitmap for an empty cut.
 */
#include "geometry/Trans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/BinaryIO.h"
#include "platform/base/Memory.h"
#include "platform/base/Rand.h"

float SignedSquare(float x) {
    return x > 0 ? x * x : -(x * x);
}
float SignedSqrt(float x) {
    return x > 0 ? std::sqrt(x) : -std::sqrt(-x);
}
// pow of a negative base with a fractional exponent is NaN; mirroring the sign gives -2 for -8 and
// 1/3.
float SignedPow(float x, float e) {
    return x > 0 ? std::pow(x, e) : -std::pow(-x, e);
}

// The tests are ordered so that NaN fails both and falls to -pi/2, and inputs past ±1 saturate
// instead of giving NaN.
float ClampedAsin(float x) {
    if (x >= 1.0f) return kPi * 0.5f;
    if (x > -1.0f) return std::asin(x);
    return -kPi * 0.5f; // also NaN
}

void WrapAngle2Pi(float* angle) {
    if (!std::isfinite(*angle)) { // would never settle
        *angle = 0.0f;
        return;
    }
    // Far out, subtracting 2 pi no longer changes a float: take the remainder instead.
    if (std::fabs(*angle) > 64.0f * kTwoPi) *angle = std::fmod(*angle, kTwoPi);
    // 13 loses 2 pi twice, to about 0.434, and -0.1 gains it once, to 2 pi - 0.1.
    while (!(*angle >= 0.0f && *angle < kTwoPi)) {
        if (*angle >= kTwoPi)
            *angle -= kTwoPi;
        else
            *angle += kTwoPi;
    }
}

float RoundToGrid(float a, float f) {
    return std::floor(a * f + 0.5f) / f;
}

// Written with ! so that NaN becomes lo.
void Clamp(float* value, float lo, float hi) {
    if (!(*value >= lo))
        *value = lo;
    else if (*value > hi)
        *value = hi;
}

// r = 0 gives lo and r = 32767 gives hi; the span is formed in double so that hi - lo of large
// floats cannot overflow.
float RandomRange(float lo, float hi) {
    double r = platform::Rand();
    return static_cast<float>(lo + r * (static_cast<double>(hi) - lo) / 32767.0);
}

float LinearMap(float a, float b, float c, float d, float x) {
    return c + (x - a) / (b - a) * (d - c);
}

// Interpolates between the first point whose x exceeds the argument and the point before it;
// otherwise it gives the first or the last y. With {3, 0, 0,10, 1,20, 3,0} and x = 2, k = 1 fails,
// and k = 2 gives 20 + (0 - 20) * 1 / 2 = 10. NaN fails every test and gets the last y.
float InterpolateTable(const float* table, float x) {
    int n = static_cast<int>(table[0]);
    if (n < 1) return 0.0f;
    const float* p = table + 2; // p[2k] = x(k+1), p[2k+1] = y(k+1)
    if (x < p[0]) return p[1];
    for (int k = 1; k < n; ++k) {
        if (x < p[2 * k]) {
            float x0 = p[2 * k - 2], y0 = p[2 * k - 1];
            return y0 + (p[2 * k + 1] - y0) * (x - x0) / (p[2 * k] - x0);
        }
    }
    return p[2 * n - 1];
}

void VecAdd(Vector3* out, const Vector3* a, const Vector3* b) {
    *out = {a->x + b->x, a->y + b->y, a->z + b->z};
}
void VecSub(Vector3* out, const Vector3* a, const Vector3* b) {
    *out = {a->x - b->x, a->y - b->y, a->z - b->z};
}
void VecScale(Vector3* out, float s, const Vector3* v) {
    *out = {s * v->x, s * v->y, s * v->z};
}
float VecDot(const Vector3* a, const Vector3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

void VecCross(Vector3* out, const Vector3* a, const Vector3* b) {
    Vector3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = r;
}

float VecLength(const Vector3* v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

float PointDistance(const Vector3* a, const Vector3* b) {
    Vector3 d;
    VecSub(&d, b, a);
    return VecLength(&d);
}

// Works in double with the length floored at 1e-10, so the zero vector stays zero and (1e-12, 0,
// 0) becomes (0.01, 0, 0), not a unit vector.
void VecNormalize(Vector3* out, const Vector3* v) {
    double len = std::sqrt(static_cast<double>(v->x) * v->x + static_cast<double>(v->y) * v->y +
                           static_cast<double>(v->z) * v->z);
    if (len < 1e-10) len = 1e-10;
    *out = {static_cast<float>(v->x / len), static_cast<float>(v->y / len), static_cast<float>(v->z / len)};
}

void UnitDirection(Vector3* out, const Vector3* a, const Vector3* b) {
    Vector3 d;
    VecSub(&d, a, b);
    VecNormalize(out, &d);
}

void VecSetLength(Vector3* out, const Vector3* v, float length) {
    float len = VecLength(v);
    // Below 1e-7 the factor is length * 1e7 instead of a division, so (1e-8, 0, 0) set to length 1
    // becomes (0.1, 0, 0).
    float f = len >= 1e-7f ? length / len : length * 1e7f;
    VecScale(out, f, v);
}

// Zeroes one component and swaps the other two with one sign change, so the dot product with v is
// zero. The comparisons are strict, so a tie for largest falls to the last case: (1, 1, 0) gives
// (-0, 0, 1).
void VecPerpendicular(Vector3* out, const Vector3* v) {
    float ax = std::fabs(v->x), ay = std::fabs(v->y), az = std::fabs(v->z);
    Vector3 r;
    if (ax > ay && ax > az)
        r = {v->y, -v->x, 0.0f};
    else if (ay > ax && ay > az)
        r = {0.0f, v->z, -v->y};
    else
        r = {-v->z, 0.0f, v->x};
    *out = r;
}

float VecAngle(const Vector3* a, const Vector3* b) {
    float la = VecLength(a), lb = VecLength(b);
    if (la <= 1e-7f || lb <= 1e-7f) return 0.0f;
    float c = VecDot(a, b) / (la * lb);
    // Rounding can push the cosine of parallel vectors past ±1, where acos gives NaN.
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    return std::acos(c);
}

float Determinant3(const Vector3* a, const Vector3* b, const Vector3* c) {
    Vector3 bc;
    VecCross(&bc, b, c);
    return VecDot(a, &bc);
}

void BasisToWorld(Vector3* out, const Vector3* v, const Basis* basis) {
    const Vector3* ax = basis->axis;
    Vector3 r{v->x * ax[0].x + v->y * ax[1].x + v->z * ax[2].x,
              v->x * ax[0].y + v->y * ax[1].y + v->z * ax[2].y,
              v->x * ax[0].z + v->y * ax[1].z + v->z * ax[2].z};
    *out = r;
}

void WorldToAxes(Vector3* out, const Vector3* v, const Vector3* axis0, const Vector3* axis1,
                 const Vector3* axis2) {
    // These are Cramer's rule numerators, so the body components come out multiplied by the axes'
    // determinant. That determinant is 1 for an orthonormal right-handed basis, and doubled axes
    // scale the result by 8.
    Vector3 r{Determinant3(v, axis1, axis2), Determinant3(axis0, v, axis2), Determinant3(axis0, axis1, v)};
    *out = r;
}

void WorldToBasis(Vector3* out, const Vector3* v, const Basis* basis) {
    WorldToAxes(out, v, &basis->axis[0], &basis->axis[1], &basis->axis[2]);
}

static void Spherical(Vector3* out, const Vector3* v, bool mirrored) {
    float dist = VecLength(v);
    // A zero-length vector passes -2, so the origin reads as elevation -pi/2 and azimuth 0.
    float el = ClampedAsin(dist > 0.0f ? v->y / dist : -2.0f);
    float az = 0.0f;
    // At the poles the azimuth stays 0. Elsewhere it runs from +x toward +z in [0, 2 pi), so (0,
    // 0, -2) gives 3 pi / 2.
    if (std::fabs(el) < kPi * 0.5f) {
        az = std::atan2(v->z, mirrored ? -v->x : v->x);
        WrapAngle2Pi(&az);
    }
    *out = {az, el, dist};
}

void CartesianToSpherical(Vector3* out, const Vector3* v) {
    Spherical(out, v, false);
}
void CartesianToSphericalMirrored(Vector3* out, const Vector3* v) {
    Spherical(out, v, true);
}

void InitAngularBounds(AngularBounds* b) {
    b->v[0] = b->v[3] = b->v[4] = b->v[6] = 1e8f;
    b->v[1] = b->v[2] = b->v[5] = b->v[7] = -1e8f;
}

static void Extend(const Vector3* v, AngularBounds* b, bool mirrored) {
    Vector3 s;
    Spherical(&s, v, mirrored);
    float az = s.x, el = s.y, dist = s.z;
    float* m = b->v;
    if (dist < m[6]) m[6] = dist;
    if (dist > m[7]) m[7] = dist;
    if (az < m[0]) m[0] = az;
    if (el < m[4]) m[4] = el;
    if (az > m[1]) m[1] = az;
    if (el > m[5]) m[5] = el;
    // The split at pi keeps a set that straddles azimuth 0 describable. Points at 0.1 and 2 pi -
    // 0.1 give v[2] = 0.1 and v[3] = 2 pi - 0.1, while v[0] and v[1] span almost the whole circle.
    if (az >= kPi) {
        if (az < m[3]) m[3] = az;
    } else if (az > m[2]) {
        m[2] = az;
    }
}

void ExtendAngularBounds(const Vector3* v, AngularBounds* bounds) {
    Extend(v, bounds, false);
}
void ExtendAngularBoundsMirrored(const Vector3* v, AngularBounds* bounds) {
    Extend(v, bounds, true);
}

// The winding picks the side. For (0,1,0), (1,1,0), (1,1,1), the cross product is (1,0,0) ×
// (0,0,1) = (0,-1,0), and d = normal · p0 = -1.
void PlaneFromPoints(const Vector3* p0, const Vector3* p1, const Vector3* p2, Vector3* normal, float* d) {
    Vector3 e1, e2, n;
    VecSub(&e1, p1, p0);
    VecSub(&e2, p2, p1);
    VecCross(&n, &e1, &e2);
    VecScale(normal, 1.0f / VecLength(&n), &n);
    *d = VecDot(normal, p0);
}

// Goes through VecNormalize, so a degenerate triangle yields the zero vector.
void TriangleNormal(Vector3* out, const Vector3* p0, const Vector3* p1, const Vector3* p2) {
    Vector3 e1, e2, n;
    VecSub(&e1, p1, p0);
    VecSub(&e2, p2, p1);
    VecCross(&n, &e1, &e2);
    VecNormalize(out, &n);
}

// Signed, positive where the normal points, and scaled by the normal's length: plane y = 2 and (2,
// 4, 0) give 2.
float PlaneDistance(const Vector3* p, const Plane* pl) {
    return pl->nx * p->x + pl->ny * p->y + pl->nz * p->z - pl->d;
}

void IntersectSegmentPlane(Vector3* out, const Vector3* a, const Plane* pl, const Vector3* b) {
    Vector3 ab;
    VecSub(&ab, b, a);
    float na = pl->nx * a->x + pl->ny * a->y + pl->nz * a->z;
    float nab = pl->nx * ab.x + pl->ny * ab.y + pl->nz * ab.z;
    // t is 0 at a and 1 at b but is not limited to that range. From the origin to (2, 4, 0)
    // against y = 2, t = 0.5 and the hit is (1, 2, 0).
    float t = (pl->d - na) / nab;
    *out = {a->x + t * ab.x, a->y + t * ab.y, a->z + t * ab.z};
}

void IntersectRayPlane(Vector3* out, const Vector3* p, const Plane* pl, const Vector3* dir) {
    float np = pl->nx * p->x + pl->ny * p->y + pl->nz * p->z;
    float nd = pl->nx * dir->x + pl->ny * dir->y + pl->nz * dir->z;
    // t may be negative, giving a point behind p. From (2, 4, 0) along (0, -1, 0) to y = 2, t = 2
    // and the hit is (2, 2, 0).
    float t = (pl->d - np) / nd;
    *out = {p->x + t * dir->x, p->y + t * dir->y, p->z + t * dir->z};
}

void PrepareRotationZX(float a, float b, RotationZX* out) {
    float sa = std::sin(a), sb = std::sin(b), ca = std::cos(a), cb = std::cos(b);
    float* r = out->v;
    r[0] = sa;
    r[1] = sb;
    r[2] = ca;
    r[3] = cb;
    r[4] = ca * sb;
    r[5] = ca * cb;
    r[6] = sa * sb;
    r[7] = sa * cb;
}

// Rotates about z by b, then about x by a with RotateAboutX's sign convention, multiplied out. The
// components are copied first because v is overwritten.
void RotateZX(Vector3* v, const RotationZX* rot) {
    const float* r = rot->v; // sa sb ca cb casb cacb sasb sacb
    float x = v->x, y = v->y, z = v->z;
    v->x = y * r[1] + x * r[3];
    v->y = y * r[5] - x * r[4] + z * r[0];
    v->z = x * r[6] - y * r[7] + z * r[2];
}

void RotateXZByCosSin(Vector3* v, float c, float s) {
    float x = v->x, z = v->z;
    v->x = x * c - z * s;
    v->z = x * s + z * c;
}

void RotateAboutX(Vector3* v, float angle) {
    float c = std::cos(angle), s = std::sin(angle), y = v->y, z = v->z;
    v->y = y * c + z * s;
    v->z = z * c - y * s;
}

void RotateAboutY(Vector3* v, float angle) {
    float c = std::cos(angle), s = std::sin(angle), x = v->x, z = v->z;
    v->x = x * c - z * s;
    v->z = x * s + z * c;
}

void Rotate2D(float* p, float* q, float angle) {
    float c = std::cos(angle), s = std::sin(angle), a = *p, b = *q;
    *p = a * c - b * s;
    *q = a * s + b * c;
}

// Both tables use InterpolateTable's layout: 13 points, one per force from 0 to 12, giving each
// force's low and high wind. Forces past 12 clamp to force 12.
void BeaufortToWind(float beaufort, float* mean, float* spread, float* third) {
    static const float lower[2 + 26] = {13, 0,     0,  0,     1,  0.3f,  2,  1.6f,  3, 3.4f,
                                        4,  5.5f,  5,  8.0f,  6,  10.8f, 7,  13.9f, 8, 17.2f,
                                        9,  20.8f, 10, 24.5f, 11, 28.5f, 12, 32.7f};
    static const float upper[2 + 26] = {13, 0,     0,  0,     1,  1.5f,  2,  3.3f,  3, 5.4f,
                                        4,  7.9f,  5,  10.7f, 6,  13.8f, 7,  17.1f, 8, 20.7f,
                                        9,  24.4f, 10, 28.4f, 11, 32.6f, 12, 36.9f};
    // For force 3, the band 3.4 to 5.4 gives a mean of 4.4 and a spread of 1.0, and 40 exp(-1.35)
    // ≈ 10.4 rounds to 10 on the grid of 2.
    float lo = InterpolateTable(lower, beaufort);
    float hi = InterpolateTable(upper, beaufort);
    *mean = RoundToGrid((lo + hi) * 0.5f, 10.0f);
    *spread = RoundToGrid((hi - lo) * 0.5f, 10.0f);
    *third = RoundToGrid(40.0f * std::exp(-0.45f * beaufort), 0.5f);
}

void CValueHistory::Init(float value, float interval_) {
    for (int i = 0; i < kSlots; ++i) {
        values[i] = value;
        spans[i] = 0.1f;
    }
    accumulated = 0.0f;
    newest = 0;
    interval = interval_;
}

void CValueHistory::Add(float value, float dt) {
    // dt accumulates until it exceeds interval; only then does the ring advance, wrapping at
    // kSlots, and store the value with the elapsed time as its span. Values passed in between are
    // dropped, and the overshoot is not carried over.
    accumulated += dt;
    if (accumulated > interval) {
        newest = newest == kSlots - 1 ? 0 : newest + 1;
        values[newest] = value;
        spans[newest] = accumulated;
        accumulated = 0.0f;
    }
}

// Walks back from the newest slot, where each span is the time since the older slot, and
// interpolates within the stretch that holds t. After Init(5, 0.5), Add(7, 0.3) and Add(9, 0.3),
// slot 1 holds 9 with span 0.6, so t = -0.3 gives 7. A positive t, or a t beyond every span, gives
// 0.
float CValueHistory::ValueAgo(float t) const {
    int current = newest;
    float b = 0.0f;
    for (int step = 0; step < kSlots; ++step) {
        int older = current == 0 ? kSlots - 1 : current - 1;
        float olderTime = b - spans[current];
        if (t >= olderTime && t <= b) return LinearMap(olderTime, b, values[older], values[current], t);
        current = older;
        b = olderTime;
    }
    return 0.0f;
}

// A 0 x 0 cut still returns the header length for a file that passes, so only a refusal gives 0.
bool BitmapHolds(const std::uint8_t* bmp, std::size_t bmpSize, int width, int height) {
    std::vector<std::uint8_t> header;
    if (CropBitmap(bmp, bmpSize, 0, 0, 0, 0, header) == 0) return false; // checks the header and the rows
    const std::int32_t srcW = static_cast<std::int32_t>(platform::LoadU32(bmp + 18));
    const std::int64_t srcH = static_cast<std::int32_t>(platform::LoadU32(bmp + 22));
    return width >= 0 && height >= 0 && width <= srcW && height <= (srcH < 0 ? -srcH : srcH);
}

namespace {

// Clears out first, so every refusal leaves it empty.
template <class Bytes>
std::size_t CropInto(const std::uint8_t* bmp, std::size_t bmpSize, int x, int y, int width, int height, Bytes& out) {
    out.clear();
    constexpr int kMaxSide = 16384;
    // The 54 bytes are the BMP file header and the 40-byte info header, read at fixed offsets:
    // data offset 10, width 18, height 22, bit count 28, image size 34.
    if (!bmp || bmpSize < 54 || bmp[0] != 'B' || bmp[1] != 'M') return 0;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return 0;
    std::uint32_t offBits = platform::LoadU32(bmp + 10);
    std::int32_t srcW = static_cast<std::int32_t>(platform::LoadU32(bmp + 18));
    std::int32_t srcH = static_cast<std::int32_t>(platform::LoadU32(bmp + 22));
    int bits = bmp[28] | bmp[29] << 8;
    int bpp;
    switch (bits) {
    case 8:
        bpp = 1;
        break;
    case 15:
    case 16:
        bpp = 2;
        break;
    case 24:
        bpp = 3;
        break;
    case 32:
        bpp = 4;
        break;
    default:
        return 0;
    }
    if (offBits < 54 || offBits > bmpSize) return 0;
    if (srcW < 0 || srcW > kMaxSide || srcH < -kMaxSide || srcH > kMaxSide) return 0;
    bool topDown = srcH < 0;
    std::int64_t absH = topDown ? -static_cast<std::int64_t>(srcH) : srcH;
    // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 12.
    std::size_t srcStride = (static_cast<std::size_t>(srcW) * bpp + 3) & ~std::size_t(3);
    if (srcStride * static_cast<std::size_t>(absH) > bmpSize - offBits) return 0;

    std::size_t dstStride = (static_cast<std::size_t>(width) * bpp + 3) & ~std::size_t(3);
    // The output keeps everything before the pixel data, headers and any palette, then height
    // padded rows.
    std::size_t total = dstStride * height + offBits;
    platform::ResizeLarge(out, total);
    auto* const image = reinterpret_cast<std::uint8_t*>(out.data());
    std::memcpy(image, bmp, offBits); // headers and palette
    platform::StoreU32(image + 2, static_cast<std::uint32_t>(total));
    platform::StoreU32(image + 18, static_cast<std::uint32_t>(width));
    std::int32_t outH = srcH == 0 ? 0 : (topDown ? -height : height);
    platform::StoreU32(image + 22, static_cast<std::uint32_t>(outH));
    // The image size is rewritten only when the source filled it in.
    if (platform::LoadU32(bmp + 34) != 0)
        platform::StoreU32(image + 34, static_cast<std::uint32_t>(dstStride * height));

    std::uint8_t* dst = image + offBits;
    const std::uint8_t* src = bmp + offBits;
    // The columns of the rectangle that lie within the source, copied a row at a time.
    const std::int64_t first = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t end = std::min<std::int64_t>(width, static_cast<std::int64_t>(srcW) - x);
    for (int n = 0; n < height && first < end; ++n) {
        std::int64_t row = static_cast<std::int64_t>(y) + n; // from the top of the picture
        if (row < 0 || row >= absH) continue;
        // Bottom-up files store the top row last, so both rows are flipped. On a 3-high source
        // with y = 1 and height 2, the first output row reads file row 1 and goes to output file
        // row 1.
        std::int64_t srcRow = topDown ? row : absH - 1 - row;
        int dstRow = topDown ? n : height - 1 - n;
        std::memcpy(dst + dstRow * dstStride + static_cast<std::size_t>(first) * bpp,
                    src + srcRow * srcStride + (x + first) * bpp,
                    static_cast<std::size_t>(end - first) * bpp);
    }
    return total;
}

} // namespace

std::size_t CropBitmap(const std::uint8_t* bmp, std::size_t bmpSize, int x, int y, int width, int height,
                       std::vector<std::uint8_t>& out) {
    return CropInto(bmp, bmpSize, x, y, width, height, out);
}

std::size_t CropBitmap(const std::uint8_t* bmp, std::size_t bmpSize, int x, int y, int width, int height,
                       std::string& out) {
    return CropInto(bmp, bmpSize, x, y, width, height, out);
}
