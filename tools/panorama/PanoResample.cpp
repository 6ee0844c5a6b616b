// The resampling of the cube faces into the photo and the outline masks: the generator's hot loops (a few
// hundred million samples a panorama), built optimised even in the sanitizer build (see panorama.cmake).
#include <algorithm>
#include <cmath>
#include <thread>

#include "PanoPhoto.h"

namespace pano {

namespace {
constexpr double kPi = 3.14159265358979;

// Splits the rows round-robin over the threads and joins them all before returning. Thread t takes
// rows t, t + threads, and so on: with 10 rows and 3 threads, thread 0 does rows 0, 3, 6 and 9. A
// thread count below 1 counts as 1. `row` is called at the same time for different rows.
void ForRows(int rows, int threads, const std::function<void(int)>& row) {
    threads = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int r = t; r < rows; r += threads)
                row(r);
        });
    for (std::thread& t : pool)
        t.join();
}

// Mixes the pixel coordinates with wrapping unsigned arithmetic, so each pixel always gets the
// same dither whatever the thread count.
std::uint32_t Hash(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
} // namespace

// Column maps linearly to azimuth over a full turn, shifted by the heading and by half a turn. Row
// 0 looks straight up (elevation π/2), and elevation drops by fovDeg over `height` rows.
V3 PhotoDirection(const PhotoLayout& l, double column, double row) {
    const double a = column / l.width * 2 * kPi - l.headingDeg * kPi / 180 - kPi;
    const double e = kPi / 2 - row * (l.fovDeg * kPi / 180) / l.height;
    return {std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)};
}

// Inverts PhotoDirection. `d` need not be unit length, and the clamp keeps rounding past ±1 out of
// asin. The column is wrapped into [0, width), but the row is not clamped, so a direction below
// the photo's last row gives a row beyond `height`.
void PhotoPosition(const PhotoLayout& l, V3 d, double& column, double& row) {
    const double e = std::asin(std::clamp(d.y / Length(d), -1.0, 1.0));
    double a = std::atan2(d.z, d.x) + l.headingDeg * kPi / 180 + kPi;
    a = std::fmod(a, 2 * kPi);
    if (a < 0) a += 2 * kPi;
    column = a / (2 * kPi) * l.width;
    row = (kPi / 2 - e) * l.height / (l.fovDeg * kPi / 180);
}

platform::Image ResamplePhoto(const std::array<CubeFace, 6>& faces, const PhotoLayout& l, int samples,
                              int threads) {
    const int W = l.width, H = l.height, S = std::max(1, samples);
    // Sample directions: per sub-column the azimuth's cosine and sine, per sub-row the elevation's.
    std::vector<double> ca(static_cast<std::size_t>(W) * S), sa(ca.size()),
        ce(static_cast<std::size_t>(H) * S), se(ce.size());
    // Azimuth depends only on the column and elevation only on the row, so their sines and cosines
    // are computed once per sub-column and per sub-row. This takes W·S + H·S direction calls
    // instead of one per sample. The hypot divides out the horizontal length.
    for (int c = 0; c < W * S; ++c) {
        const V3 d = PhotoDirection(l, (c + 0.5) / S, l.height / 2.0);
        const double h = std::hypot(d.x, d.z);
        ca[c] = d.x / h, sa[c] = d.z / h;
    }
    for (int r = 0; r < H * S; ++r) {
        const V3 d = PhotoDirection(l, 0, (r + 0.5) / S);
        ce[r] = std::hypot(d.x, d.z), se[r] = d.y;
    }
    // Averages in linear light: a plain 2.2 gamma either way.
    float toLinear[256];
    for (int i = 0; i < 256; ++i)
        toLinear[i] = static_cast<float>(std::pow(i / 255.0, 2.2));
    // Has 4097 entries so that index lin·4096 + 0.5, with lin at most 1, reaches 4096 at most.
    std::vector<float> toByte(4097);
    for (int i = 0; i <= 4096; ++i)
        toByte[i] = static_cast<float>(255 * std::pow(i / 4096.0, 1 / 2.2));

    platform::Image out;
    out.width = W, out.height = H;
    out.bgra.resize(static_cast<std::size_t>(W) * H * 4);
    ForRows(H, threads, [&](int r) {
        for (int c = 0; c < W; ++c) {
            float sum[3] = {0, 0, 0};
            for (int sy = 0; sy < S; ++sy) {
                const double cosE = ce[static_cast<std::size_t>(r) * S + sy],
                             sinE = se[static_cast<std::size_t>(r) * S + sy];
                for (int sx = 0; sx < S; ++sx) {
                    const std::size_t k = static_cast<std::size_t>(c) * S + sx;
                    // World axes into the engine's: x negated.
                    const V3 e{-ca[k] * cosE, sinE, sa[k] * cosE};
                    // The face is the one whose axis dominates the direction. Ties go to x first,
                    // then to z over y.
                    const double ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
                    int f;
                    if (ax >= ay && ax >= az)
                        f = e.x > 0 ? 0 : 1;
                    else if (az >= ay)
                        f = e.z > 0 ? 2 : 3;
                    else
                        f = e.y > 0 ? 4 : 5;
                    const CubeFace& face = faces[f];
                    const double vz = Dot(e, face.forward);
                    const double nx = Dot(e, face.right) / vz, ny = Dot(e, face.up) / vz;
                    const int N = face.size;
                    // Pixel x covers x to x + 1 of the continuous position; bilinear between centres.
                    const double X = std::clamp((nx + 1) * 0.5 * N - 0.5, 0.0, N - 1.0);
                    const double Y = std::clamp((1 - ny) * 0.5 * N - 0.5, 0.0, N - 1.0);
                    // Capping at N - 2 keeps x0 + 1 inside the face. At X = N - 1 this gives x0 =
                    // N - 2 and fx = 1, which reads the last pixel. N must be at least 2.
                    const int x0 = std::min(static_cast<int>(X), N - 2),
                              y0 = std::min(static_cast<int>(Y), N - 2);
                    const float fx = static_cast<float>(X - x0), fy = static_cast<float>(Y - y0);
                    const std::uint8_t* p00 = &face.rgb[(static_cast<std::size_t>(y0) * N + x0) * 3];
                    const std::uint8_t* p10 = p00 + 3;
                    const std::uint8_t* p01 = p00 + static_cast<std::size_t>(N) * 3;
                    const std::uint8_t* p11 = p01 + 3;
                    for (int ch = 0; ch < 3; ++ch) {
                        // Interpolates in linear light, first along x on both rows, then between
                        // them along y.
                        const float top = toLinear[p00[ch]] + (toLinear[p10[ch]] - toLinear[p00[ch]]) * fx;
                        const float bottom = toLinear[p01[ch]] + (toLinear[p11[ch]] - toLinear[p01[ch]]) * fx;
                        sum[ch] += top + (bottom - top) * fy;
                    }
                }
            }
            // A little dither keeps smooth gradients (the sky) free of bands after the JPEG.
            const float dither = static_cast<float>(Hash(c, r) & 0xFFFF) / 65535.0f - 0.5f;
            std::uint8_t* px = &out.bgra[(static_cast<std::size_t>(r) * W + c) * 4];
            for (int ch = 0; ch < 3; ++ch) {
                // Averages the S·S linear samples and clamps the result into the table's range.
                const float lin = std::clamp(sum[ch] / (S * S), 0.0f, 1.0f);
                const float v = toByte[static_cast<int>(lin * 4096 + 0.5f)] + dither;
                // Channel ch of the face's RGB goes to byte 2 - ch, giving BGRA order.
                px[2 - ch] = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
            // Alpha is always opaque.
            px[3] = 255;
        }
    });
    return out;
}

std::vector<std::uint8_t> CoverageMask(const PhotoLayout& l, int left, int top, int width, int height,
                                       int samples, const std::function<bool(V3)>& hit, int threads) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * height, 0);
    const int S = std::max(1, samples);
    ForRows(height, threads, [&](int y) {
        for (int x = 0; x < width; ++x) {
            int covered = 0;
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx)
                    covered +=
                        hit(PhotoDirection(l, left + x + (sx + 0.5) / S, top + y + (sy + 0.5) / S)) ? 1 : 0;
            // Rounds covered/S² to 0..255. With S = 4 and 10 hits: (2550 + 8) / 16 = 159.
            mask[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((covered * 255 + S * S / 2) / (S * S));
        }
    });
    return mask;
}

} // namespace pano
