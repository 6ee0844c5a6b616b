// The shipped panorama scenery "Modellflugplatz": a mown field with an asphalt strip, fields and hills on the
// horizon. The photo is rendered by inverting the direction-to-pixel mapping (column -> azimuth, row ->
// elevation) and casting each pixel's ray from the camera at 1.7 m onto the ground plane, so the contact
// polygons of the .wlp and the picture agree.
// Usage: talver_panorama <share dir>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "scenery/PanoFile.h"

namespace {

constexpr double kGenPi = 3.14159265358979;
constexpr float kCamera = 1.7f;   // eye height of a standing pilot, m
constexpr float kHalfField = 300; // half side of the flyable ground square, m
// The asphalt strip: 120 m x 12 m along x, 8 m in front of the pilot (a typical model airfield strip).
constexpr float kRunwayX = 60, kRunwayZ0 = 8, kRunwayZ1 = 20;

SceneryPolygon Quad(int a, int b, int c, int d, int surface) {
    SceneryPolygon p;
    p.count = 4;
    p.corners[0] = a, p.corners[1] = b, p.corners[2] = c, p.corners[3] = d;
    p.surface = surface;
    p.flags = 1; // receives the shadow
    return p;
}

WlpFile Scenery() {
    WlpFile f;
    f.sceneryName = "Modellflugplatz";
    PanoImage im;
    im.name = "Modellflugplatz.bmp";
    im.record.cameraHeight = kCamera;
    im.record.fov = 135;
    im.record.rowStep = 2;
    im.record.headingOffset = 0;
    im.record.sunAzimuth = 2.2f;   // radians; afternoon sun from the south-west
    im.record.sunElevation = 0.7f; // about 40 degrees
    im.record.beaufort = 2;
    im.record.windDirection = 270;
    f.images.push_back(im);
    const float h = kHalfField;
    f.vertices = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    f.polygons.push_back(Quad(0, 1, 2, 3, 0));
    // Lighting of a clear afternoon: warm sun, blue-grey ambient, soft shadow, no fog.
    PanoLighting& l = f.lighting;
    l.sun[0] = 1.0f, l.sun[1] = 0.96f, l.sun[2] = 0.88f;
    l.ambient[0] = 0.45f, l.ambient[1] = 0.47f, l.ambient[2] = 0.52f;
    l.shadow[0] = 0.1f, l.shadow[1] = 0.12f, l.shadow[2] = 0.1f, l.shadow[3] = 0.5f;
    // Mown grass: the contact values of the 3D world's default surface (bumps, friction, stiffness).
    PanoSurface grass;
    const float values[13] = {0.5f,     0.001f, 0.5f,   0.001f, 0.0f,  1.0f, 20000.0f,
                              80000.0f, 0.05f,  100.0f, 0,      0.02f, 1.0f};
    for (int i = 0; i < 13; ++i)
        grass.SetFloat(i, values[i]);
    f.surfaces.push_back(grass);
    auto start = [&](int kind, int heading10, Vector3 p, float heading) {
        StartPosition s;
        s.kind = kind, s.heading10 = heading10, s.position = p, s.heading = heading;
        f.starts.push_back(s);
    };
    start(1, 9, {-45, 0, 14}, 90);
    start(1, 27, {45, 0, 14}, 270);
    start(3, 0, {0, 0, 5}, 0);
    start(5, 0, {12, 0, 6}, 0);
    return f;
}

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
float Hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Colour of the ground at (x, z), metres.
Rgb Ground(float x, float z) {
    if (std::fabs(x) <= kRunwayX && z >= kRunwayZ0 && z <= kRunwayZ1) {
        bool mark = std::fabs(z - (kRunwayZ0 + kRunwayZ1) / 2) < 0.2f && std::fmod(std::fabs(x), 6.0f) < 3;
        return mark ? Rgb{0.9f, 0.9f, 0.88f} : Rgb{0.33f, 0.33f, 0.34f};
    }
    if (std::fabs(x) <= kHalfField && std::fabs(z) <= kHalfField) {
        bool stripe = static_cast<int>(std::floor(x / 8)) % 2 == 0; // mowing stripes
        float n = Hash(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(z * 2))) * 0.025f;
        return stripe ? Rgb{0.30f + n, 0.52f + n, 0.20f} : Rgb{0.26f + n, 0.47f + n, 0.18f};
    }
    // Fields beyond: patches of crops and meadow.
    int px = static_cast<int>(std::floor(x / 120)), pz = static_cast<int>(std::floor(z / 90));
    float k = Hash(px, pz);
    if (k < 0.3f) return {0.62f, 0.56f, 0.30f};
    if (k < 0.6f) return {0.33f, 0.50f, 0.22f};
    return {0.40f, 0.46f, 0.25f};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: talver_panorama <share dir>\n");
        return 2;
    }
    std::filesystem::path dir = std::filesystem::path(argv[1]) / "UMWELT" / "Wlp" / "Modellflugplatz";
    std::filesystem::create_directories(dir);
    WlpFile f = Scenery();
    const int W = kPanoImageWidth, H = kPanoImageHeight;
    const double fov = f.images[0].record.fov * kGenPi / 180;
    std::vector<float> ca(W), sa(W), hill(W);
    for (int c = 0; c < W; ++c) {
        // The inverse of the mapping: column -> azimuth after the heading offset and the added pi.
        double a = (c + 0.5) / W * 2 * kGenPi - f.images[0].record.headingOffset * kGenPi / 180 - kGenPi;
        ca[c] = static_cast<float>(std::cos(a));
        sa[c] = static_cast<float>(std::sin(a));
        hill[c] = static_cast<float>(0.012 + 0.008 * std::sin(3 * a + 0.4) + 0.005 * std::sin(7 * a + 1.3) +
                                     0.003 * std::sin(17 * a));
    }
    platform::Image im;
    im.width = W;
    im.height = H;
    im.bgra.resize(static_cast<std::size_t>(W) * H * 4);
    for (int r = 0; r < H; ++r) {
        const double e = kGenPi / 2 - (r + 0.5) * fov / H;
        const float ce = static_cast<float>(std::cos(e)), se = static_cast<float>(std::sin(e));
        for (int c = 0; c < W; ++c) {
            // The mapping takes engine axes (x mirrored): (-cos a cos e, sin e, sin a cos e) there is
            // (cos a cos e, sin e, sin a cos e) in the scenery's axes.
            const float dx = ca[c] * ce, dz = sa[c] * ce;
            Rgb col;
            if (se < 0) {
                float t = kCamera / -se;
                col = Ground(dx * t, dz * t);
                float haze = 1 - std::exp(-t / 2500);
                col = Mix(col, {0.70f, 0.76f, 0.84f}, haze);
            } else if (se < hill[c]) {
                col = Mix({0.30f, 0.40f, 0.30f}, {0.55f, 0.62f, 0.70f}, 0.6f);
            } else {
                float t = std::min(1.0f, se * 1.6f);
                col = Mix({0.78f, 0.85f, 0.93f}, {0.30f, 0.50f, 0.85f}, std::sqrt(t));
            }
            std::uint8_t* p = im.Pixel(c, r);
            p[0] = static_cast<std::uint8_t>(std::lround(std::min(col.b, 1.0f) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(std::min(col.g, 1.0f) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(std::min(col.r, 1.0f) * 255));
            p[3] = 255;
        }
    }
    std::vector<std::uint8_t> jpeg;
    std::string error;
    if (!platform::EncodeJpeg(im, 88, jpeg, &error)) {
        std::fprintf(stderr, "talver_panorama: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> wlp = WriteWlp(f);
    if (!platform::WriteFileAtomic((dir / "modellflugplatz.jpg").string(), jpeg, &error) ||
        !platform::WriteFileAtomic((dir / "Modellflugplatz.wlp").string(), wlp, &error)) {
        std::fprintf(stderr, "talver_panorama: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
