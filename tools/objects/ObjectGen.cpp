// Writes the parts of the object folder "Objekte" that a builder imports into a model: a wheel well,
// a canopy and a tailplane, sized for the shipped 1.6 m trainer aeroplane (file unit: its span).
// Each part is symmetric about x = 0 with its mirror points exactly opposite.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kSpan = 1.6; // metres per file unit, as FLUGZEUG\TRAINER.MOD
constexpr double kPi = 3.14159265358979;

struct P3 {
    double x, y, z;
};

class Part {
  public:
    explicit Part(const std::string& about) {
        head_ << "; " << about
              << "\n; Written by the object generator; units are the span of a 1.6 m "
                 "model.\nFLUGZEUG\nMAXCOLOR 63\n";
    }
    void Colour(int n, int r, int g, int b, double alpha, int material) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "RGBAM %d,%d,%d,%d,%.2f,%d\n", n, r, g, b, alpha, material);
        head_ << buf;
    }
    // A point given in metres.
    int Point(P3 p) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "P %.5f,%.5f,%.5f,0\n", p.x / kSpan, p.y / kSpan, p.z / kSpan);
        points_ << buf;
        return count_++;
    }
    void Face(const std::vector<int>& c, int colour) {
        std::string s = "F " + std::to_string(c.size()) + ",";
        for (int i : c)
            s += std::to_string(i) + ",";
        faces_ << s << colour << ",-1\n";
    }
    // Seen from both sides (an open shell).
    void TwoSided(std::vector<int> c, int colour) {
        Face(c, colour);
        std::vector<int> back(c.rbegin(), c.rend());
        Face(back, colour);
    }
    void Plate(const std::vector<int>& c, double thickness, int colour) {
        std::string s = "B " + std::to_string(c.size()) + ",";
        for (int i : c)
            s += std::to_string(i) + ",";
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.5f,%d\n", thickness / kSpan, colour);
        faces_ << s << buf;
    }
    bool Write(const std::filesystem::path& path) const {
        std::filesystem::path tmp = path;
        tmp += ".tmp";
        {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o << head_.str() << points_.str() << faces_.str();
            if (!o.flush()) return false;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        return !ec;
    }

  private:
    std::ostringstream head_, points_, faces_;
    int count_ = 0;
};

// A wheel well for a 70 mm main wheel: an open box 44 mm wide, 90 mm long and 50 mm deep that is set
// into a wing or fuselage from below; the opening faces down (its rim at y = 0).
bool WriteWheelWell(const std::filesystem::path& path) {
    Part m("Radkasten: wheel well for a 70 mm wheel (44 x 90 x 50 mm), open downwards.");
    m.Colour(2, 12, 12, 13, 1, 30); // dark inside
    const double w = 0.022, l = 0.045, h = 0.050;
    int b[4], t[4];
    const double xs[4] = {w, -w, -w, w}, zs[4] = {l, l, -l, -l};
    for (int i = 0; i < 4; ++i)
        b[i] = m.Point({xs[i], 0, zs[i]});
    for (int i = 0; i < 4; ++i)
        t[i] = m.Point({xs[i], h, zs[i]});
    m.TwoSided({t[0], t[1], t[2], t[3]}, 2);
    for (int i = 0; i < 4; ++i)
        m.TwoSided({b[i], b[(i + 1) % 4], t[(i + 1) % 4], t[i]}, 2);
    return m.Write(path);
}

// A canopy: a bubble 260 mm long, 110 mm wide and 75 mm high over a flat base at y = 0, tinted glass.
bool WriteCanopy(const std::filesystem::path& path) {
    Part m("Kabinenhaube: canopy 260 x 110 x 75 mm, tinted glass, base at y = 0.");
    m.Colour(2, 8, 14, 26, 0.6, 60);
    const int rings = 7, around = 7; // 7 points over the half ring from one side to the other
    std::vector<std::vector<int>> ring(rings);
    for (int r = 0; r < rings; ++r) {
        const double t = static_cast<double>(r) / (rings - 1); // 0 front, 1 back
        const double z = 0.13 - 0.26 * t;
        // Width and height of the section: a blunt nose, the fullest part behind the middle.
        const double s = std::sin(kPi * (0.08 + 0.84 * std::pow(t, 0.8)));
        const double halfWidth = 0.055 * s, height = 0.075 * s;
        for (int k = 0; k < around; ++k) {
            const double a = kPi * k / (around - 1); // 0 right side, pi left side
            const double c = std::cos(a), sn = std::sin(a);
            // Opposite points get exactly opposite x (k and around - 1 - k).
            const double x = (k * 2 == around - 1) ? 0.0 : halfWidth * c;
            ring[r].push_back(m.Point({x, height * sn, z}));
        }
    }
    for (int r = 0; r + 1 < rings; ++r)
        for (int k = 0; k + 1 < around; ++k)
            m.Face({ring[r][k], ring[r][k + 1], ring[r + 1][k + 1], ring[r + 1][k]}, 2);
    return m.Write(path);
}

// A tailplane: 560 mm span, 160 mm root and 110 mm tip chord, 6 mm thick, its leading edge swept
// 20 mm; centred on x = 0 with its root leading edge at z = 0.
bool WriteTailplane(const std::filesystem::path& path) {
    Part m("Hoehenleitwerk: tailplane 560 mm span, chords 160/110 mm, 6 mm thick.");
    m.Colour(2, 62, 62, 58, 1, 30);
    const double half = 0.28, root = 0.16, tip = 0.11, sweep = 0.02;
    const int a = m.Point({half, 0, -sweep});
    const int b = m.Point({0, 0, 0});
    const int c = m.Point({-half, 0, -sweep});
    const int d = m.Point({-half, 0, -sweep - tip});
    const int e = m.Point({0, 0, -root});
    const int f = m.Point({half, 0, -sweep - tip});
    m.Plate({a, b, c, d, e, f}, 0.006, 2);
    return m.Write(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: objectgen <data folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Objekte";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!WriteWheelWell(folder / "RADKASTEN.MOD") || !WriteCanopy(folder / "KABINENHAUBE.MOD") ||
        !WriteTailplane(folder / "HOEHENLEITWERK.MOD")) {
        std::fprintf(stderr, "objectgen: cannot write the objects\n");
        return 1;
    }
    return 0;
}
