// Rays against the props, for their outlines in the photo: millions of rays a panorama, so this file is
// built optimised even in the sanitizer build (see panorama.cmake).
#include <algorithm>

#include "PanoProps.h"

namespace pano {

std::array<V3, 4> TreeQuad(const Prop& p, V3 eye) {
    // As the world turns its billboards: across the horizontal line of sight from the foot.
    const V3 v = Unit(eye - p.foot);
    const V3 s = Unit({-v.z, 0, v.x});
    const double k = 0.5 * p.width;
    const V3 up{0, p.height, 0};
    return {p.foot + k * s, p.foot + k * s + up, p.foot - k * s + up, p.foot - k * s};
}

namespace {

double HitFace(const Face& f, V3 o, V3 d) {
    const std::size_t n = f.corners.size();
    const V3 normal = Unit(f.outward);
    const double dn = Dot(d, normal);
    if (std::fabs(dn) < 1e-12) return -1;
    const double t = Dot(f.corners[0] - o, normal) / dn;
    if (t <= 1e-6) return -1;
    const V3 p = o + t * d;
    double sign = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const V3 edge = f.corners[(k + 1) % n] - f.corners[k];
        const double s = Dot(Cross(edge, p - f.corners[k]), normal);
        if (sign == 0)
            sign = s;
        else if (s * sign < 0)
            return -1;
    }
    return t;
}

// Where the ray enters the axis-aligned box (lo, hi), or a negative value.
double HitBounds(V3 lo, V3 hi, V3 o, V3 d) {
    double t0 = 1e-6, t1 = 1e30;
    const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, los[3] = {lo.x, lo.y, lo.z},
                 his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < 1e-15) {
            if (os[i] < los[i] || os[i] > his[i]) return -1;
            continue;
        }
        double a = (los[i] - os[i]) / ds[i], b = (his[i] - os[i]) / ds[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a), t1 = std::min(t1, b);
        if (t0 > t1) return -1;
    }
    return t0;
}

// Bilinear alpha of a keyed tree image at (u, v) in 0..1, as the texture sampler reads level 0.
double TreeAlpha(const platform::Image& im, double u, double v) {
    if (im.Empty()) return 1;
    const double x = u * im.width - 0.5, y = v * im.height - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto a = [&](int xx, int yy) {
        xx = std::clamp(xx, 0, im.width - 1), yy = std::clamp(yy, 0, im.height - 1);
        return im.Pixel(xx, yy)[3] / 255.0;
    };
    return (a(x0, y0) * (1 - fx) + a(x0 + 1, y0) * fx) * (1 - fy) +
           (a(x0, y0 + 1) * (1 - fx) + a(x0 + 1, y0 + 1) * fx) * fy;
}

} // namespace

double HitProp(const Prop& p, V3 o, V3 d, V3 eye, const TreeImages& trees) {
    if (p.kind == Prop::Kind::Tree) {
        const std::array<V3, 4> q = TreeQuad(p, eye);
        const V3 across = q[0] - q[3], up = q[2] - q[3];
        const V3 n = Unit(Cross(across, up));
        const double dn = Dot(d, n);
        if (std::fabs(dn) < 1e-12) return -1;
        const double t = Dot(q[3] - o, n) / dn;
        if (t <= 1e-6) return -1;
        const V3 x = o + t * d - q[3];
        const double u = Dot(x, across) / Dot(across, across), h = Dot(x, up) / Dot(up, up);
        if (u < 0 || u > 1 || h < 0 || h > 1) return -1;
        // Texture u runs from the -side (0) to the +side (1), v from the top (0) down; the engine draws
        // the texels whose alpha passes its alpha reference (176).
        const double alpha = TreeAlpha(trees.image[p.treeKind], u, 1 - h);
        return alpha > 176.0 / 255.0 ? t : -1;
    }
    const double enter = HitBounds(p.lo, p.hi, o, d);
    if (enter < 0 || p.box) return enter;
    double best = -1;
    for (const Face& f : p.faces) {
        const double t = HitFace(f, o, d);
        if (t > 0 && (best < 0 || t < best)) best = t;
    }
    return best;
}

} // namespace pano
