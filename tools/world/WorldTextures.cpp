// Writes the 3D world's bitmaps (ground, sky, logo, trees, traffic circuits, rasters) into the shipped
// tree, and the smoke puff and obstacle pattern as DDS resources into a C++ source the program links.
// Everything is procedural and seeded by fixed numbers, so each build writes the same bytes.
#include "platform/image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using platform::Image;
namespace fs = std::filesystem;

namespace {

// Integer hash noise: value noise on a lattice that wraps with `period`, so textures tile.
float Hash(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / 16777215.0f;
}
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}
float ValueNoise(float x, float y, int px, int py, int seed) {
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = Smooth(x - x0), fy = Smooth(y - y0);
    auto at = [&](int i, int j) { return Hash(((i % px) + px) % px, ((j % py) + py) % py, seed); };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Fractal noise over [0,1)^2 mapped to the texture, tiling: `cells` lattice cells across at the first octave.
float Fbm(float u, float v, int cellsU, int cellsV, int octaves, int seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        int pu = cellsU << o, pv = cellsV << o;
        sum += amp * ValueNoise(u * pu, v * pv, pu, pv, seed + 31 * o);
        norm += amp;
        amp *= 0.5f;
    }
    return sum / norm;
}

Image Blank(int w, int h) {
    Image im;
    im.width = w, im.height = h;
    im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    return im;
}
std::uint8_t C(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}
void Put(Image& im, int x, int y, float r, float g, float b, float a = 255) {
    std::uint8_t* p = im.Pixel(x, y);
    p[0] = C(b), p[1] = C(g), p[2] = C(r), p[3] = C(a);
}

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}
bool WriteBmp(const fs::path& path, const Image& im) {
    std::vector<std::uint8_t> out;
    if (!platform::EncodeBmp(im, 24, out)) return false;
    return WriteFile(path, out);
}

// Concrete: light grey cement with fine grain, darker flecks of gravel and faint trowel marks.
Image Concrete() {
    Image im = Blank(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float n = Fbm(u, v, 8, 8, 5, 11);
            float grain = Hash(x, y, 12);
            float fleck = Hash(x, y, 13) > 0.97f ? -40.0f : 0.0f;
            float g = 150 + 50 * (n - 0.5f) + 24 * (grain - 0.5f) + fleck;
            Put(im, x, y, g, g, g * 0.98f);
        }
    return im;
}

// Grass: blades as short vertical streaks over patches of lighter and darker green.
Image Grass(int seed, float light, int patchCells) {
    Image im = Blank(256, 256);
    std::vector<float> blade(256 * 256, 0);
    for (int k = 0; k < 9000; ++k) {
        int x = static_cast<int>(Hash(k, 1, seed) * 256), y = static_cast<int>(Hash(k, 2, seed) * 256);
        int len = 3 + static_cast<int>(Hash(k, 3, seed) * 6);
        float s = Hash(k, 4, seed) - 0.5f;
        for (int i = 0; i < len; ++i)
            blade[((y + i) & 255) * 256 + ((x + static_cast<int>(s * i * 0.5f)) & 255)] +=
                1.0f - i / float(len);
    }
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float u = x / 256.0f, v = y / 256.0f;
            float patch = Fbm(u, v, patchCells, patchCells, 4, seed + 7);
            float b = std::min(blade[y * 256 + x], 1.5f);
            float r = light * (70 + 60 * patch + 25 * b), g = light * (120 + 70 * patch + 35 * b),
                  bl = light * (35 + 25 * patch + 8 * b);
            Put(im, x, y, r, g, bl);
        }
    return im;
}

struct SkyLook {
    float zenith[3], horizon[3], cloud[3], shade[3];
    float cover; // share of the sky under clouds, 0..1
    float softness;
};

// The sky dome texture. The dome maps a row v to the elevation acos(v^2) (v = 1 at the horizon, 0 at
// the zenith) and u once around, so the picture is painted per direction: a gradient by elevation and a
// cloud layer seen in perspective, thinning into haze toward the horizon.
Image Sky(const SkyLook& s, int seed) {
    const int W = 512, H = 1024;
    Image im = Blank(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float u = (x + 0.5f) / W, v = (y + 0.5f) / H;
            float el = std::acos(std::min(1.0f, v * v)); // 0 horizon .. pi/2 zenith
            float t = el / 1.5707963f;
            float base[3];
            for (int k = 0; k < 3; ++k)
                base[k] = s.horizon[k] + (s.zenith[k] - s.horizon[k]) * std::pow(t, 0.55f);
            // Where the view ray meets a flat cloud layer (distance in units of the layer height).
            float r = std::min(1.0f / std::tan(std::max(el, 0.02f)), 12.0f);
            float az = u * 6.2831853f;
            float px = 40.0f + r * std::cos(az), py = 40.0f + r * std::sin(az);
            float n = 0, amp = 0.5f, norm = 0;
            for (int o = 0; o < 6; ++o) {
                float f = 0.9f * static_cast<float>(1 << o);
                n += amp * ValueNoise(px * f, py * f, 1 << 20, 1 << 20, seed + 31 * o);
                norm += amp;
                amp *= 0.5f;
            }
            n /= norm;
            float c = std::clamp((n - (1.0f - s.cover)) / s.softness, 0.0f, 1.0f);
            float shade = std::clamp((n - 0.55f) * 2.5f, 0.0f, 1.0f);
            float haze = std::clamp(r / 12.0f, 0.0f, 1.0f); // far clouds melt into the horizon
            float rgb[3];
            for (int k = 0; k < 3; ++k) {
                float cloud = s.cloud[k] + (s.shade[k] - s.cloud[k]) * shade;
                cloud = cloud + (s.horizon[k] - cloud) * haze * 0.6f;
                rgb[k] = base[k] + (cloud - base[k]) * c;
            }
            Put(im, x, y, rgb[0], rgb[1], rgb[2]);
        }
    return im;
}

// The logo cap: a white disc with a blue ring and a stylised two-blade rotor.
Image Logo() {
    Image im = Blank(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float dx = (x - 63.5f) / 64, dy = (y - 63.5f) / 64, r = std::sqrt(dx * dx + dy * dy);
            float rgb[3] = {120, 170, 230};
            if (r < 0.95f) rgb[0] = rgb[1] = rgb[2] = 245;
            if (r > 0.78f && r < 0.9f) rgb[0] = 30, rgb[1] = 70, rgb[2] = 160;
            bool blade = (std::fabs(dy - 0.15f * dx) < 0.07f && std::fabs(dx) < 0.7f);
            bool hub = r < 0.12f;
            bool mast = std::fabs(dx) < 0.04f && dy > 0 && dy < 0.55f;
            if (blade || hub || mast) rgb[0] = 200, rgb[1] = 30, rgb[2] = 30;
            Put(im, x, y, rgb[0], rgb[1], rgb[2]);
        }
    return im;
}

// A broadleaf tree: a lumpy round crown of leaves on a brown trunk; the background is the key colour.
Image Broadleaf(int seed, int keyB, float hue) {
    Image im = Blank(128, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x) {
            Put(im, x, y, 0, 0, keyB);
            float cx = (x - 63.5f) / 60.0f, cy = (y - 100.0f) / 95.0f;
            float lump = 0.18f * (Fbm(x / 128.0f, y / 256.0f, 6, 12, 3, seed) - 0.5f);
            float r = std::sqrt(cx * cx + cy * cy);
            bool trunk = std::fabs(x - 63.5f) < 6 + (y - 180) * 0.04f && y > 150;
            if (trunk) Put(im, x, y, 95 + 20 * Hash(x, y, seed), 70, 45);
            if (r < 0.92f + lump) {
                float leaf = Fbm(x / 128.0f, y / 256.0f, 16, 32, 3, seed + 3);
                float light = 0.75f + 0.5f * (-cx * 0.3f - cy * 0.5f) + 0.35f * (leaf - 0.5f);
                if (Hash(x, y, seed + 9) > 0.96f) light *= 0.6f;
                Put(im, x, y, (45 + 20 * hue) * light, (110 - 10 * hue) * light, 35 * light);
            }
        }
    return im;
}

// A fir: stacked drooping tiers of dark needles narrowing to the top, a short trunk at the foot.
Image Fir(int seed, int keyB) {
    Image im = Blank(128, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 128; ++x) {
            Put(im, x, y, 0, 0, keyB);
            float dx = std::fabs(x - 63.5f);
            if (y > 225 && dx < 5) Put(im, x, y, 90, 60, 40);
            if (y < 6 || y > 230) continue;
            float h = (y - 6) / 224.0f;             // 0 at the tip, 1 at the bottom tier
            float tier = std::fmod(h * 7.0f, 1.0f); // each tier widens downward
            float halfWidth = 60.0f * h * (0.65f + 0.35f * tier);
            halfWidth += 4 * (Fbm(x / 128.0f, y / 256.0f, 16, 32, 2, seed) - 0.5f);
            if (dx < halfWidth) {
                float n = Fbm(x / 128.0f, y / 256.0f, 32, 64, 2, seed + 1);
                float light = 0.7f + 0.4f * tier - 0.3f * dx / 64 + 0.3f * (n - 0.5f);
                Put(im, x, y, 25 * light, 80 * light, 40 * light);
            }
        }
    return im;
}

// A traffic-circuit ribbon: a pale band with bold chevrons pointing along u, its edges in the key colour.
Image Circuit(const int key[3], const float colour[3]) {
    Image im = Blank(128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            float v = (y - 31.5f) / 32.0f;
            float along = std::fmod(x + std::fabs(v) * 40.0f, 64.0f);
            bool chevron = along > 16 && along < 40 && std::fabs(v) < 0.8f;
            if (std::fabs(v) > 0.92f)
                Put(im, x, y, key[0], key[1], key[2]);
            else if (chevron)
                Put(im, x, y, colour[0], colour[1], colour[2]);
            else
                Put(im, x, y, 0.55f * colour[0] + 60, 0.55f * colour[1] + 60, 0.55f * colour[2] + 60);
        }
    return im;
}

// A sky raster: white lines (or crosses) on black, which is keyed transparent.
Image Raster(int kind) {
    Image im = Blank(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool line = false;
            if (kind == 0) line = x < 2 || y < 2;                                             // grid
            if (kind == 1) line = (x < 2 && y > 24 && y < 40) || (y < 2 && x > 24 && x < 40); // crosses
            if (kind == 2) line = x < 2;                                                      // lines
            Put(im, x, y, line ? 255 : 0, line ? 255 : 0, line ? 255 : 0);
        }
    return im;
}

// The smoke puff: white, alpha falling off softly from the centre.
Image Smoke() {
    Image im = Blank(64, 64);
    im.hasAlpha = true;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float dx = (x - 31.5f) / 32, dy = (y - 31.5f) / 32, r = std::sqrt(dx * dx + dy * dy);
            float n = Fbm(x / 64.0f, y / 64.0f, 4, 4, 3, 77);
            float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            a = a * a * (0.7f + 0.6f * n);
            Put(im, x, y, 235, 235, 235, 255 * std::min(a, 1.0f));
        }
    return im;
}

// The obstacle pattern: diagonal warning stripes, half transparent.
Image ObstaclePattern() {
    Image im = Blank(64, 64);
    im.hasAlpha = true;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            bool stripe = ((x + y) / 8) % 2 == 0;
            if (stripe)
                Put(im, x, y, 255, 210, 0, 160);
            else
                Put(im, x, y, 40, 40, 40, 160);
        }
    return im;
}

bool WriteResourceSource(const fs::path& path) {
    struct Res {
        const char* name;
        Image image;
    };
    Res res[] = {{"195", Smoke()}, {"209", ObstaclePattern()}};
    std::string src = "// Generated by talver_world_textures: the world's texture resources. Do not edit.\n"
                      "#include \"engine/ModelFiles.h\"\n#include \"scenery/WorldSetup.h\"\n\n"
                      "#include <cstdint>\n#include <iterator>\n\nnamespace {\n";
    int i = 0;
    for (const Res& r : res) {
        std::vector<std::uint8_t> dds;
        if (!platform::EncodeDds(r.image, 32, dds)) return false;
        src += "const std::uint8_t kRes" + std::to_string(i++) + "[] = {";
        for (std::size_t k = 0; k < dds.size(); ++k) {
            if (k % 24 == 0) src += "\n    ";
            src += std::to_string(dds[k]) + ",";
        }
        src += "\n};\n";
    }
    src += "} // namespace\n\nvoid RegisterSceneryResources() {\n";
    i = 0;
    for (const Res& r : res) {
        std::string n = "kRes" + std::to_string(i++);
        src += "    RegisterDdsResource(\"" + std::string(r.name) + "\", {std::begin(" + n + "), std::end(" +
               n + ")});\n";
    }
    src += "}\n";
    std::vector<std::uint8_t> bytes(src.begin(), src.end());
    // Unchanged content keeps its time, so the program is not rebuilt for nothing.
    std::ifstream old(path, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before == src) return true;
    return WriteFile(path, bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: talver_world_textures <share folder> <resource source>\n");
        return 2;
    }
    const fs::path share = argv[1];
    const fs::path umwelt = share / "UMWELT";
    bool ok = true;
    ok &= WriteBmp(umwelt / "Beton.bmp", Concrete());
    ok &= WriteBmp(umwelt / "Gras1.bmp", Grass(21, 1.1f, 4));
    ok &= WriteBmp(umwelt / "Gras2.bmp", Grass(22, 0.9f, 8));
    ok &= WriteBmp(umwelt / "logo.bmp", Logo());
    const SkyLook looks[] = {
        {{60, 120, 215}, {170, 205, 240}, {250, 250, 252}, {205, 210, 220}, 0.38f, 0.18f}, // sonnig
        {{70, 125, 210}, {175, 205, 235}, {245, 245, 248}, {190, 195, 205}, 0.45f, 0.20f}, // schwach bewoelkt
        {{95, 130, 185}, {185, 200, 220}, {235, 236, 240}, {150, 155, 168}, 0.70f, 0.25f}, // wolkig
        {{105, 110, 120}, {150, 155, 160}, {135, 138, 145}, {85, 88, 95}, 0.95f, 0.40f},   // regnerisch
        {{175, 178, 182}, {205, 207, 210}, {200, 202, 205}, {180, 182, 186}, 0.80f, 0.80f}, // nebel
        {{50, 60, 120}, {250, 150, 80}, {250, 190, 150}, {150, 80, 90}, 0.40f, 0.25f},      // sonnenuntergang
    };
    const char* skyNames[] = {"himmel_sonnig.bmp",     "himmel_schwach.bmp", "himmel_wolkig.bmp",
                              "himmel_regnerisch.bmp", "himmel_nebel.bmp",   "himmel_abend.bmp"};
    for (int i = 0; i < 6; ++i)
        ok &= WriteBmp(umwelt / skyNames[i], Sky(looks[i], 100 + i));
    ok &= WriteBmp(umwelt / "baum1.bmp", Broadleaf(41, 255, 0.0f));
    ok &= WriteBmp(umwelt / "baum2.bmp", Broadleaf(42, 255, 0.6f));
    ok &= WriteBmp(umwelt / "tanne1.bmp", Fir(43, 225));
    ok &= WriteBmp(umwelt / "tanne2.bmp", Fir(44, 255));
    const int key1[3] = {71, 0, 0}, key2[3] = {82, 0, 49};
    const float yellow[3] = {255, 220, 40}, white[3] = {240, 250, 255};
    ok &= WriteBmp(umwelt / "Platzrunde1.bmp", Circuit(key1, yellow));
    ok &= WriteBmp(umwelt / "Platzrunde2.bmp", Circuit(key2, white));
    ok &= WriteBmp(umwelt / "RASTER" / "gitter.BMP", Raster(0));
    ok &= WriteBmp(umwelt / "RASTER" / "kreuze.BMP", Raster(1));
    ok &= WriteBmp(umwelt / "RASTER" / "linien.BMP", Raster(2));
    ok &= WriteResourceSource(argv[2]);
    if (!ok) std::fprintf(stderr, "talver_world_textures: a file could not be written\n");
    return ok ? 0 : 1;
}
