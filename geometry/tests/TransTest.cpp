/*
 * Google Test cases for the Trans helpers, pinning floors, clamps and sign conventions with small
 * hand-checked inputs, often as tables run through one loop. MakeBmp and U32 build and read tiny
 * BMP file images, so the CropBitmap tests can check header fields and single pixel bytes at
 * computed offsets.
 */
#include "geometry/Trans.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/base/Rand.h"

namespace {

void ExpectVec(const Vector3& v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(Trans, NormalizeAndSetLengthFloors) {
    struct Case {
        Vector3 in;
        Vector3 normalized;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-12f, 0, 0}, {0.01f, 0, 0}}, // length floored at 1e-10
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
    };
    for (const Case& c : cases) {
        Vector3 out;
        VecNormalize(&out, &c.in);
        ExpectVec(out, c.normalized.x, c.normalized.y, c.normalized.z);
    }
    Vector3 out, zero{0, 0, 0}, tiny{1e-8f, 0, 0}, v{0, 2, 0};
    VecSetLength(&out, &zero, 5);
    ExpectVec(out, 0, 0, 0);
    // 1e-8 is below VecSetLength's 1e-7 floor, so the factor is 1e7 and the result 0.1, not 1.
    VecSetLength(&out, &tiny, 1);
    ExpectVec(out, 0.1f, 0, 0);
    VecSetLength(&out, &v, 3);
    ExpectVec(out, 0, 3, 0);
    Vector3 a{2, 0, 0}, b{1, 0, 0};
    UnitDirection(&out, &a, &b);
    ExpectVec(out, 1, 0, 0);
}

TEST(Trans, AngleIsClampedAndZeroForTinyVectors) {
    Vector3 zero{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    EXPECT_EQ(VecAngle(&zero, &x), 0.0f);
    // A dot product a hair above 1 must not give NaN.
    Vector3 u{0.57735026f, 0.57735026f, 0.57735026f};
    float a = VecAngle(&u, &u);
    EXPECT_FALSE(std::isnan(a));
    // acos near 1 magnifies rounding, since acos(1 - e) is about sqrt(2e); hence the loose
    // tolerance.
    EXPECT_NEAR(a, 0.0f, 1e-3f);
    EXPECT_NEAR(VecAngle(&x, &y), kPi / 2, 1e-6f);
}

TEST(Trans, Spherical) {
    struct Case {
        Vector3 v;
        float az, el, dist;
    } cases[] = {
        {{0, 5, 0}, 0, kPi / 2, 5},
        {{0, 0, 0}, 0, -kPi / 2, 0},
        {{-1, 0, 0}, kPi, 0, 1},
        {{0, 0, -2}, 3 * kPi / 2, 0, 2},
    };
    // The origin reads as elevation -pi/2 through ClampedAsin(-2), the pole keeps azimuth 0, and
    // atan2 of -pi/2 wraps to 3 pi / 2.
    for (const Case& c : cases) {
        Vector3 out;
        CartesianToSpherical(&out, &c.v);
        ExpectVec(out, c.az, c.el, c.dist, 1e-5f);
    }
    Vector3 out, v{-1, 0, 0};
    CartesianToSphericalMirrored(&out, &v);
    // Mirroring negates x, so (-1, 0, 0) reads as azimuth 0 instead of pi.
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
}

TEST(Trans, AngularBoundsStraddlingZero) {
    AngularBounds b;
    InitAngularBounds(&b);
    Vector3 p1{1, 0, 0.1f}, p2{1, 0.5f, -0.1f}, p3{2, -1, 0};
    // p1 lies just above azimuth 0, p2 wraps to just below 2 pi, and p3 sits at 0. p1 is the
    // nearest at sqrt(1.01) and p3 the farthest at sqrt(5).
    ExtendAngularBounds(&p1, &b);
    ExtendAngularBounds(&p2, &b);
    ExtendAngularBounds(&p3, &b);
    EXPECT_NEAR(b.v[2], std::atan2(0.1f, 1.0f), 1e-6f);          // largest below pi
    EXPECT_NEAR(b.v[3], kTwoPi - std::atan2(0.1f, 1.0f), 1e-5f); // smallest at or above pi
    EXPECT_NEAR(b.v[6], std::sqrt(1.01f), 1e-6f);
    EXPECT_NEAR(b.v[7], std::sqrt(5.0f), 1e-6f);
    EXPECT_LT(b.v[4], 0.0f);
    EXPECT_GT(b.v[5], 0.0f);
}

TEST(Trans, ScalarHelpers) {
    float a = -0.1f;
    WrapAngle2Pi(&a);
    EXPECT_NEAR(a, kTwoPi - 0.1f, 1e-5f);
    a = 13.0f;
    WrapAngle2Pi(&a);
    // 13 is below the fmod threshold, so the loop subtracts 2 pi twice.
    EXPECT_NEAR(a, 13.0f - 2 * kTwoPi, 1e-5f);
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        a = bad;
        WrapAngle2Pi(&a);
        EXPECT_EQ(a, 0.0f);
    }
    // All three exceed 64 turns and go through fmod first.
    for (float huge : {1e30f, -1e30f, 3.0e6f}) {
        a = huge;
        WrapAngle2Pi(&a);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, kTwoPi);
    }

    EXPECT_EQ(ClampedAsin(2.0f), kPi / 2);
    // -1 fails x > -1, so the exact -pi/2 return is hit.
    EXPECT_EQ(ClampedAsin(-1.0f), -kPi / 2);
    EXPECT_EQ(ClampedAsin(std::nanf("")), -kPi / 2);
    EXPECT_EQ(SignedSquare(-3.0f), -9.0f);
    EXPECT_EQ(SignedSqrt(-4.0f), -2.0f);
    EXPECT_EQ(SignedPow(-8.0f, 1.0f / 3.0f), -2.0f);
    EXPECT_FLOAT_EQ(RoundToGrid(3.14159f, 10), 3.1f);
    // On a grid of 0.5, 1.5 + 0.5 floors to 2, so 3 becomes 4.
    EXPECT_FLOAT_EQ(RoundToGrid(3.0f, 0.5f), 4.0f);

    float v = std::nanf("");
    Clamp(&v, 1, 2);
    EXPECT_EQ(v, 1.0f);
    v = 5;
    Clamp(&v, 1, 2);
    EXPECT_EQ(v, 2.0f);

    platform::Srand(1);
    for (int i = 0; i < 50; ++i) {
        float r = RandomRange(-1, 1);
        EXPECT_GE(r, -1.0f);
        EXPECT_LE(r, 1.0f);
    }
}

TEST(Trans, PerpendicularTiesFallToLastCase) {
    // (1, 1, 0) ties and falls to (-z, 0, x). (2, 1, 0) has x largest and gets (y, -x, 0). (0, 3,
    // 1) has y largest and gets (0, z, -y).
    Vector3 out, v{1, 1, 0}, x{2, 1, 0}, y{0, 3, 1};
    VecPerpendicular(&out, &v);
    ExpectVec(out, 0, 0, 1);
    VecPerpendicular(&out, &x);
    ExpectVec(out, 1, -2, 0);
    VecPerpendicular(&out, &y);
    ExpectVec(out, 0, 1, -3);
}

TEST(Trans, InterpolateTable) {
    // The points are (0, 10), (1, 20) and (3, 0). 0.5 is halfway up the first segment, 2 is
    // halfway down the second, and values outside clamp to the end y.
    const float t[] = {3, 0, 0, 10, 1, 20, 3, 0};
    EXPECT_EQ(InterpolateTable(t, -5), 10.0f);
    EXPECT_EQ(InterpolateTable(t, 0.5f), 15.0f);
    EXPECT_EQ(InterpolateTable(t, 2.0f), 10.0f);
    EXPECT_EQ(InterpolateTable(t, 3.0f), 0.0f);
    EXPECT_EQ(InterpolateTable(t, 100.0f), 0.0f);
}

TEST(Trans, Beaufort) {
    struct Case {
        float b, mean, spread, third;
    } cases[] = {{0, 0, 0, 40}, {12, 34.8f, 2.1f, 0}, {3, 4.4f, 1.0f, 10}, {20, 34.8f, 2.1f, 0}};
    for (const Case& c : cases) {
        float m, s, t;
        BeaufortToWind(c.b, &m, &s, &t);
        EXPECT_NEAR(m, c.mean, 1e-5f) << c.b;
        EXPECT_NEAR(s, c.spread, 1e-5f) << c.b;
        EXPECT_NEAR(t, c.third, 1e-5f) << c.b;
    }
}

TEST(Trans, BasisRoundTripAndCramer) {
    // Body x maps to world y and body y to world -x, so (1, 2, 3) becomes (-2, 1, 3). The
    // determinant is 1, so the way back is exact.
    Basis b{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    Vector3 body{1, 2, 3}, world, back;
    BasisToWorld(&world, &body, &b);
    ExpectVec(world, -2, 1, 3);
    WorldToBasis(&back, &world, &b);
    ExpectVec(back, 1, 2, 3);
    // Not divided by the determinant: a doubled basis scales the result by 8.
    Basis d{{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}}};
    WorldToBasis(&back, &world, &d);
    ExpectVec(back, 4, 8, 12, 1e-5f);
}

TEST(Trans, PlanesAndRotations) {
    Vector3 p0{0, 1, 0}, p1{1, 1, 0}, p2{1, 1, 1}, n;
    float d;
    // (1, 0, 0) × (0, 0, 1) = (0, -1, 0), and d = n · p0 = -1.
    PlaneFromPoints(&p0, &p1, &p2, &n, &d);
    ExpectVec(n, 0, -1, 0);
    EXPECT_FLOAT_EQ(d, -1);
    Vector3 tn, q0{0, 0, 0};
    // Equal points give a zero cross product, which the length floor keeps at zero.
    TriangleNormal(&tn, &q0, &q0, &q0);
    ExpectVec(tn, 0, 0, 0);
    Plane pl{0, 1, 0, 2};
    Vector3 a{0, 0, 0}, b{2, 4, 0}, hit;
    EXPECT_FLOAT_EQ(PlaneDistance(&b, &pl), 2);
    // t = 2 / 4 = 0.5 along a to b.
    IntersectSegmentPlane(&hit, &a, &pl, &b);
    ExpectVec(hit, 1, 2, 0);
    Vector3 dir{0, -1, 0};
    // t = (2 - 4) / -1 = 2 steps along dir from b.
    IntersectRayPlane(&hit, &b, &pl, &dir);
    ExpectVec(hit, 2, 2, 0);

    Vector3 v{0, 1, 0};
    RotateAboutX(&v, kPi / 2);
    ExpectVec(v, 0, 0, -1);
    v = {1, 0, 0};
    RotateAboutY(&v, kPi / 2);
    ExpectVec(v, 0, 0, 1);
    float p = 1, q = 0;
    Rotate2D(&p, &q, kPi / 2);
    EXPECT_NEAR(p, 0, 1e-6f);
    EXPECT_NEAR(q, 1, 1e-6f);
    // RotateZX about z by b then about x by a: compare with the two single rotations.
    RotationZX r;
    PrepareRotationZX(0.3f, 0.7f, &r);
    Vector3 w{0.2f, -1.1f, 0.5f}, ref = w;
    RotateZX(&w, &r);
    // Reference: z rotation by 0.7 done by hand, then RotateAboutX by 0.3.
    float x = ref.x, y = ref.y;
    ref.x = y * std::sin(0.7f) + x * std::cos(0.7f);
    ref.y = y * std::cos(0.7f) - x * std::sin(0.7f);
    RotateAboutX(&ref, 0.3f);
    ExpectVec(w, ref.x, ref.y, ref.z, 1e-5f);
}

TEST(Trans, ValueHistory) {
    CValueHistory h;
    h.Init(5, 0.5f);
    EXPECT_EQ(h.ValueAgo(1.0f), 0.0f); // positive offsets are never found
    h.Add(7, 0.3f);
    EXPECT_EQ(h.newest, 0);
    h.Add(9, 0.3f); // 0.6 > 0.5: stored with span 0.6
    EXPECT_EQ(h.newest, 1);
    EXPECT_FLOAT_EQ(h.ValueAgo(0.0f), 9.0f);
    // 7 was never stored, because 0.3 did not exceed 0.5; -0.3 lies halfway across slot 1's 0.6
    // span between 5 and 9.
    EXPECT_FLOAT_EQ(h.ValueAgo(-0.3f), 7.0f);
    EXPECT_FLOAT_EQ(h.ValueAgo(-0.6f), 5.0f);
}

// A small bottom-up 24-bit BMP image, pixel (c, r) from the top = (r*16 + c) in every byte.
std::vector<std::uint8_t> MakeBmp(int w, int h, int bits, bool topDown, std::uint32_t imageSize = 1) {
    // Uses bits / 8 bytes per pixel and rows padded to 4 bytes; 8-bit images get a 1024-byte zero
    // palette before the pixels.
    int bpp = bits / 8;
    int stride = (w * bpp + 3) & ~3;
    int pal = bits == 8 ? 1024 : 0;
    std::uint32_t off = 54 + pal;
    std::vector<std::uint8_t> b(off + stride * h, 0);
    auto put = [&](int at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // Writes the fields CropBitmap reads: file size, data offset, info header size 40, width,
    // height negated for top-down, one plane, bit count, and the image size unless imageSize is 0.
    put(2, static_cast<std::uint32_t>(b.size()), 4);
    put(10, off, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, topDown ? -h : h, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(34, imageSize ? stride * h : 0, 4);
    for (int r = 0; r < h; ++r) {
        // Every byte of pixel (c, r) equals r * 16 + c, so any byte identifies its source
        // position.
        int fileRow = topDown ? r : h - 1 - r;
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < bpp; ++k)
                b[off + fileRow * stride + c * bpp + k] = static_cast<std::uint8_t>(r * 16 + c);
    }
    return b;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, int at) {
    // Little-endian read; the top byte is widened to unsigned first so that shifting it by 24
    // cannot overflow int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST(Trans, CropBitmapRowsFromTopAndZeroOutside) {
    for (bool topDown : {false, true}) {
        auto src = MakeBmp(3, 3, 24, topDown);
        std::vector<std::uint8_t> out;
        // 4 wide reaches one column past the right edge; 2 high from row 1.
        std::size_t n = CropBitmap(src.data(), src.size(), 1, 1, 4, 2, out);
        // 4 pixels at 3 bytes pad to 12 per row, two rows after the 54-byte header.
        ASSERT_EQ(n, 54u + 12 * 2);
        ASSERT_EQ(out.size(), n);
        EXPECT_EQ(U32(out, 2), n);
        EXPECT_EQ(static_cast<std::int32_t>(U32(out, 18)), 4);
        EXPECT_EQ(static_cast<std::int32_t>(U32(out, 22)), topDown ? -2 : 2);
        EXPECT_EQ(U32(out, 34), 24u);
        for (int r = 0; r < 2; ++r) {
            int fileRow = topDown ? r : 1 - r;
            const std::uint8_t* row = out.data() + 54 + fileRow * 12;
            // Output column 0 is source column 1 of source row r + 1; bytes 6 and 9 lie past the
            // 3-wide source.
            EXPECT_EQ(row[0], (r + 1) * 16 + 1);
            EXPECT_EQ(row[3], (r + 1) * 16 + 2);
            EXPECT_EQ(row[6], 0); // beyond the source width
            EXPECT_EQ(row[9], 0);
        }
    }
}

TEST(Trans, CropBitmapKeepsPaletteAndRefusesBadInput) {
    auto src = MakeBmp(2, 2, 8, false, 0);
    src[54 + 4] = 0xAB; // palette entry 1
    std::vector<std::uint8_t> out;
    // 4 one-byte pixels need no padding, so the 4 rows take 16 bytes after the headers and
    // palette.
    std::size_t n = CropBitmap(src.data(), src.size(), 0, 0, 4, 4, out);
    ASSERT_EQ(n, 54u + 1024 + 16);
    EXPECT_EQ(out[54 + 4], 0xAB);
    EXPECT_EQ(U32(out, 34), 0u);          // no image size in the source: none given
    EXPECT_EQ(out[54 + 1024 + 3 * 4], 0); // top row (stored last) column 0 = source (0,0) = 0
    EXPECT_EQ(out[54 + 1024 + 3 * 4 + 1], 1);
    // The second row from the top is stored at file row 2 and holds source row 1: 16 + 1 = 17 at
    // column 1.
    EXPECT_EQ(out[54 + 1024 + 2 * 4 + 1], 17);
    EXPECT_EQ(out[54 + 1024 + 0], 0); // rows beyond the source height

    auto four = MakeBmp(4, 2, 8, false);
    // A bit count of 4 is not among the depths CropBitmap takes.
    four[28] = 4;
    EXPECT_EQ(CropBitmap(four.data(), four.size(), 0, 0, 2, 2, out), 0u);
    auto shortFile = MakeBmp(4, 4, 24, false);
    // Five bytes short, the last stored row no longer fits after the data offset.
    shortFile.resize(shortFile.size() - 5);
    EXPECT_EQ(CropBitmap(shortFile.data(), shortFile.size(), 0, 0, 2, 2, out), 0u);
    EXPECT_TRUE(out.empty());
    // 10 bytes is below the 54-byte minimum.
    EXPECT_EQ(CropBitmap(src.data(), 10, 0, 0, 2, 2, out), 0u);
    EXPECT_EQ(CropBitmap(src.data(), src.size(), 0, 0, -1, 2, out), 0u);
}

} // namespace
