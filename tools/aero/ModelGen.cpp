// Writes the shipped models as model text files: "HELI/TRAINER.MOD" (a 600-class helicopter on
// skids), "FLUGZEUG/TRAINER.MOD" (a 1.6 m high-wing trainer on a tricycle gear) and
// "FLUGZEUG/AKRO.MOD" (a 1.3 m aerobatic model on a tail-wheel gear). Bodies are lofted from
// cross-sections and closed at both ends; every face is written with its corners in the order the
// format wants (seen from outside), found from a point inside the solid it belongs to.
// Shapes are given in metres and written in the format's units (the model size: rotor diameter or
// span). Deterministic: the same files on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(double k, V3 a) {
    return {k * a.x, k * a.y, k * a.z};
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

class ModelText {
  public:
    // `unit`: metres per file unit; `origin` (metres) becomes the file's origin.
    ModelText(double unit, V3 origin) : unit_(unit), origin_(origin) {}

    void Line(const std::string& s) { body_ << s << "\n"; }
    void Colour(int n, int r, int g, int b, double alpha, int material) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "RGBAM %d,%d,%d,%d,%.2f,%d", n, r, g, b, alpha, material);
        Line(buf);
    }
    // Points are written on the readers' grid of 1/1000 of the file unit, rounded half away from
    // zero: the readers round with floor(v + 0.5), which would move a point and its mirror image
    // apart by a grid step when they fall half-way.
    int Point(V3 p, const char* what, int special = 0, int reference = -1) {
        const V3 f = Grid(p); // "+ 0.0" in the grid: no "-0.000"
        points_.push_back(origin_ + unit_ * f);
        char buf[160];
        if (special)
            std::snprintf(buf, sizeof buf, "P %.3f,%.3f,%.3f,%d,%d ; %zu %s", f.x, f.y, f.z, special,
                          reference, points_.size() - 1, what);
        else
            std::snprintf(buf, sizeof buf, "P %.3f,%.3f,%.3f,0 ; %zu %s", f.x, f.y, f.z, points_.size() - 1,
                          what);
        pointLines_ << buf << "\n";
        return static_cast<int>(points_.size()) - 1;
    }
    // A face seen from outside: the corners are turned round when their normal points at `inside`.
    void Face(std::vector<int> c, int colour, V3 inside) {
        V3 a = points_[c[0]], n{0, 0, 0};
        for (std::size_t i = 1; i + 1 < c.size(); ++i)
            n = n + Cross(points_[c[i]] - a, points_[c[i + 1]] - a);
        V3 centre{0, 0, 0};
        for (int i : c)
            centre = centre + points_[i];
        centre = (1.0 / c.size()) * centre;
        if (Dot(n, centre - inside) < 0) std::reverse(c.begin(), c.end());
        std::string s = "F " + std::to_string(c.size()) + ",";
        for (int i : c)
            s += std::to_string(i) + ",";
        s += std::to_string(colour) + ",-1";
        faces_ << s << "\n";
        ++faceCount_;
    }
    // A plate with thickness (the reader closes it on every side).
    void Plate(const std::vector<int>& c, double thickness, int colour) {
        std::string s = "B " + std::to_string(c.size()) + ",";
        for (int i : c)
            s += std::to_string(i) + ",";
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.4f,%d", thickness / unit_, colour);
        faces_ << s << buf << "\n";
        ++faceCount_;
    }
    // A closed cylinder between two points.
    void Rod(int a, int b, double radius, int colour, int steps = 6) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "STEPS %d\nL %d,%d,%.4f,%d,%d,%d", steps, a, b, radius / unit_, colour,
                      colour, colour);
        faces_ << buf << "\n";
        ++faceCount_;
    }
    void Raw(const std::string& s) { tail_ << s << "\n"; }
    // A tyre on the wheel point `axle`, its width signed (along x), hanging from the gear point `leg`.
    void Wheel(int axle, double radius, double width, double rim, int tyre, int hub, int special, int leg) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "REIFEN %d,%.4f,%.4f,%.4f,%d,%d,%d,%d", axle, radius / unit_, width / unit_,
                      rim / unit_, tyre, hub, special, leg);
        Raw(buf);
    }
    // A two-blade propeller on `point` turning about the body's z axis.
    void Propeller(int point, double radius, int colour) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "ROTOR %d,%.4f,1,0,0,0,1,0,%d", point, radius / unit_, colour);
        Raw(buf);
    }
    // The smoke outlet (the file's order is y, z, x).
    void Smoke(V3 at) {
        const V3 f = File(at);
        char buf[80];
        std::snprintf(buf, sizeof buf, "RAUCH %.4f,%.4f,%.4f", f.y, f.z, f.x);
        Raw(buf);
    }
    V3 File(V3 p) const { return (1.0 / unit_) * (p - origin_); }
    // A position as the readers hold it: in file units on the 1/1000 grid.
    V3 Grid(V3 p) const {
        auto grid = [](double v) { return std::round(v * 1000) / 1000 + 0.0; };
        const V3 f = File(p);
        return {grid(f.x), grid(f.y), grid(f.z)};
    }
    int Next() const { return static_cast<int>(points_.size()); }
    double Unit() const { return unit_; }
    const V3& At(int i) const { return points_[i]; }
    int Faces() const { return faceCount_; }

    bool Write(const std::filesystem::path& path) const {
        std::filesystem::path tmp = path;
        tmp += ".tmp";
        {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o << body_.str() << pointLines_.str() << faces_.str() << tail_.str();
            if (!o.flush()) return false;
        }
        std::error_code ec;
        std::filesystem::rename(tmp, path, ec);
        return !ec;
    }

  private:
    double unit_;
    V3 origin_;
    std::vector<V3> points_;
    std::ostringstream body_, pointLines_, faces_, tail_;
    int faceCount_ = 0;
};

// A cross-section of a body along z: centre height, half width, half height and the roundness of a
// superellipse (2 an ellipse, larger boxier).
struct Station {
    double z, yc, w, h, round = 2.5;
};

// A body lofted through its stations: rings of `n` points, quads between them, caps at both ends.
// `colourOf(ring, k)` picks the colour of the quad after ring `ring` at corner `k`.
template <class ColourOf>
void Loft(ModelText& m, const std::vector<Station>& st, int n, int capColour, ColourOf colourOf,
          const char* what, double xc = 0) {
    std::vector<std::vector<int>> rings;
    for (const Station& s : st) {
        std::vector<int> ring;
        for (int k = 0; k < n; ++k) {
            // The far half of the ring is the near half mirrored, bit for bit: sin and cos of the
            // two angles differ in their last bits, and the editor pairs mirror points exactly.
            const int near = std::min(k, n - k);
            double t = 2 * Pi * near / n, sn = std::sin(t), cs = std::cos(t);
            double e = 2.0 / s.round;
            double x = s.w * std::pow(std::fabs(sn), e) * (k > n - k ? -1 : 1);
            double y = s.h * (cs < 0 ? -1 : 1) * std::pow(std::fabs(cs), e);
            ring.push_back(m.Point({xc + x, s.yc + y, s.z}, what));
        }
        rings.push_back(ring);
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        V3 inside{xc, 0.5 * (st[r].yc + st[r + 1].yc), 0.5 * (st[r].z + st[r + 1].z)};
        for (int k = 0; k < n; ++k) {
            int k2 = (k + 1) % n;
            m.Face({rings[r][k], rings[r][k2], rings[r + 1][k2], rings[r + 1][k]},
                   colourOf(static_cast<int>(r), k), inside);
        }
    }
    const V3 mid{xc, 0.5 * (st.front().yc + st.back().yc), 0.5 * (st.front().z + st.back().z)};
    m.Face(rings.front(), capColour, mid);
    m.Face(rings.back(), capColour, mid);
}

// A wing or tail surface lofted across the span through airfoil sections (leading edge, upper and
// lower surface, trailing edge), closed at both tips.
struct Section {
    double x, y, zLe, chord, thickness;
};
// `symmetric`: the same curve above and below the chord (an aerobatic profile), else a cambered one.
void Airfoil(ModelText& m, const std::vector<Section>& sec, int colour, const char* what,
             bool symmetric = false) {
    // Fractions of the chord and of the thickness on the upper (+) and lower (-) side.
    const double cf[6] = {0.0, 0.25, 0.7, 1.0, 0.7, 0.25};
    const double cambered[6] = {0.0, 0.62, 0.38, 0.0, -0.25, -0.38};
    const double even[6] = {0.0, 0.5, 0.32, 0.0, -0.32, -0.5};
    const double* tf = symmetric ? even : cambered;
    std::vector<std::vector<int>> rings;
    for (const Section& s : sec) {
        std::vector<int> ring;
        for (int k = 0; k < 6; ++k)
            ring.push_back(m.Point({s.x, s.y + tf[k] * s.thickness, s.zLe - cf[k] * s.chord}, what));
        rings.push_back(ring);
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
        const Section &a = sec[r], &b = sec[r + 1];
        V3 inside{0.5 * (a.x + b.x), 0.5 * (a.y + b.y),
                  0.5 * (a.zLe + b.zLe) - 0.35 * 0.5 * (a.chord + b.chord)};
        for (int k = 0; k < 6; ++k) {
            int k2 = (k + 1) % 6;
            m.Face({rings[r][k], rings[r][k2], rings[r + 1][k2], rings[r + 1][k]}, colour, inside);
        }
    }
    auto tip = [&](std::size_t r, std::size_t other) {
        const Section& s = sec[r];
        V3 inside{0.5 * (s.x + sec[other].x), s.y, s.zLe - 0.35 * s.chord};
        m.Face(rings[r], colour, inside);
    };
    tip(0, 1);
    tip(sec.size() - 1, sec.size() - 2);
}

// A flat surface given by its outline in metres, drawn as a thick plate.
void FlatPart(ModelText& m, const std::vector<V3>& outline, double thickness, int colour, const char* what) {
    std::vector<int> c;
    for (const V3& p : outline)
        c.push_back(m.Point(p, what));
    m.Plate(c, thickness, colour);
}

// A control surface drawn as a thick plate, its outline starting with the two points of its hinge
// line. Its points carry the surface's code (kind x 256) and hang on hinge point 1, which is the
// hinge point farther from the z axis, as the editor's check orders them (on a tie the one with
// the larger x); the trailing-edge point is the surface's point with the smallest z (the first on
// a tie), as the editor's list finds it. The RUDER line names the three.
void ControlSurface(ModelText& m, const std::vector<V3>& outline, int code, double thickness, int colour,
                    const char* what) {
    const int first = m.Next();
    std::vector<V3> at;
    for (const V3& p : outline)
        at.push_back(m.Grid(p));
    // The editor compares in single precision.
    const float x1 = static_cast<float>(at[0].x), y1 = static_cast<float>(at[0].y);
    const float x2 = static_cast<float>(at[1].x), y2 = static_cast<float>(at[1].y);
    const float d1 = x1 * x1 + y1 * y1, d2 = x2 * x2 + y2 * y2;
    const bool swap = std::fabs(d1 - d2) < 1e-8f ? x2 > x1 : d1 < d2;
    const int hinge1 = first + (swap ? 1 : 0), hinge2 = first + (swap ? 0 : 1);
    int trailing = first;
    for (std::size_t k = 1; k < at.size(); ++k)
        if (at[k].z < at[trailing - first].z) trailing = first + static_cast<int>(k);
    std::vector<int> c;
    for (const V3& p : outline)
        c.push_back(m.Point(p, what, code, hinge1));
    m.Plate(c, thickness, colour);
    char buf[64];
    std::snprintf(buf, sizeof buf, "RUDER %d,%d,%d,%d", code, hinge1, hinge2, trailing);
    m.Line(buf);
}

// Control-surface codes: kind x 256 (the editor's point functions).
enum SurfaceCode {
    kRudderTop = 256,
    kElevatorBehind = 768,
    kAileronLeft = 1280,
    kAileronRight = 1536,
    kFlapLeft = 1792,
    kFlapRight = 2048,
};

// The helicopter, in metres with the main rotor hub at the origin; the file unit is the rotor
// diameter of 1.35 m (HELI\TRAINER.PAR).
bool WriteHelicopter(const std::filesystem::path& path) {
    ModelText m(1.35, {0, 0, 0});
    m.Line("; Trainer 600: a 600-class helicopter on skids (1.35 m rotor, 1.15 m fuselage), drawn to the");
    m.Line("; proportions of common kits. Written by the model generator; units are rotor diameters.");
    m.Line("HELI");
    m.Line("MAXCOLOR 63");
    enum { Red = 2, White, Glass, Dark, Metal, Blade, Yellow };
    m.Colour(Red, 56, 8, 6, 1, 30);
    m.Colour(White, 60, 60, 58, 1, 30);
    m.Colour(Glass, 8, 14, 26, 1, 60);
    m.Colour(Dark, 10, 10, 12, 1, 10);
    m.Colour(Metal, 44, 44, 48, 1, 40);
    m.Colour(Blade, 20, 20, 22, 1, 20);
    m.Colour(Yellow, 62, 50, 4, 1, 20);

    const int hub = m.Point({0, 0, 0}, "main rotor hub");
    // Skids: four strut tops under the pod, the skid ends hang from them (gear points).
    const double sx[4] = {0.10, -0.10, 0.10, -0.10}, sz[4] = {0.18, 0.18, -0.15, -0.15};
    const double kx[4] = {0.13, -0.13, 0.13, -0.13}, kz[4] = {0.26, 0.26, -0.22, -0.22};
    int strut[4], skid[4];
    for (int i = 0; i < 4; ++i)
        strut[i] = m.Point({sx[i], -0.40, sz[i]}, "strut top");
    for (int i = 0; i < 4; ++i)
        skid[i] = m.Point({kx[i], -0.55, kz[i]}, "skid end", 32, strut[i]);

    // The pod: canopy in front, the frame behind; the canopy is the upper front of the rings.
    const std::vector<Station> pod = {{0.57, -0.27, 0.012, 0.012, 2.0},  {0.52, -0.265, 0.06, 0.065, 2.2},
                                      {0.42, -0.25, 0.10, 0.12, 2.3},    {0.26, -0.235, 0.12, 0.155, 2.5},
                                      {0.08, -0.235, 0.125, 0.165, 2.8}, {-0.08, -0.24, 0.115, 0.15, 2.8},
                                      {-0.20, -0.245, 0.08, 0.10, 2.5},  {-0.27, -0.245, 0.045, 0.055, 2.2}};
    const int n = 12;
    Loft(
        m, pod, n, Red,
        [&](int r, int k) {
            const bool upper = k <= 2 || k >= n - 3; // the top third of the ring
            const bool side = k == 3 || k == n - 4;
            if (r <= 2 && (upper || side)) return Glass;
            if (r == 3 && upper) return Glass;
            if (r >= 4 && (k == 5 || k == 6 || k == 7)) return White; // belly
            return Red;
        },
        "pod");
    // Tail boom: tapered, slightly rising, with a yellow band near its end.
    const std::vector<Station> boom = {{-0.25, -0.24, 0.034, 0.034, 2.0},
                                       {-0.55, -0.225, 0.027, 0.027, 2.0},
                                       {-0.85, -0.21, 0.019, 0.019, 2.0},
                                       {-0.92, -0.207, 0.017, 0.017, 2.0},
                                       {-1.04, -0.20, 0.014, 0.014, 2.0}};
    Loft(
        m, boom, 8, Metal, [&](int r, int) { return r == 2 ? Yellow : White; }, "boom");
    // Fin above and below the boom end, stabiliser halfway along it.
    FlatPart(m, {{0, -0.19, -0.93}, {0, -0.02, -1.03}, {0, -0.02, -1.09}, {0, -0.19, -1.05}}, 0.006, Red,
             "fin");
    FlatPart(m, {{0, -0.215, -0.95}, {0, -0.33, -1.03}, {0, -0.33, -1.08}, {0, -0.215, -1.05}}, 0.006, Red,
             "lower fin");
    FlatPart(m,
             {{0.12, -0.225, -0.62}, {0.12, -0.225, -0.69}, {-0.12, -0.225, -0.69}, {-0.12, -0.225, -0.62}},
             0.005, White, "stabiliser");
    // Mast, swashplate and rotor head.
    const int mastFoot = m.Point({0, -0.10, 0}, "mast foot");
    const int head = m.Point({0, 0.035, 0}, "rotor head top");
    const int swashLow = m.Point({0, -0.065, 0}, "swashplate");
    const int swashHigh = m.Point({0, -0.05, 0}, "swashplate");
    m.Rod(mastFoot, hub, 0.009, Metal);
    m.Rod(swashLow, swashHigh, 0.035, Metal, 10);
    const int headLow = m.Point({0, -0.012, 0}, "rotor head");
    m.Rod(headLow, head, 0.024, Dark, 8);
    // Struts and skids with upturned front ends.
    for (int i = 0; i < 4; ++i)
        m.Rod(strut[i], skid[i], 0.006, Metal);
    for (int side = 0; side < 2; ++side) {
        m.Rod(skid[side], skid[side + 2], 0.008, Metal);
        const int tipPoint = m.Point({kx[side], -0.51, kz[side] + 0.07}, "skid tip");
        m.Rod(skid[side], tipPoint, 0.008, Metal);
    }
    // Tail gearbox on the fin, its output shaft through it: the hub on the left, the pitch slider's
    // end on the right. That end is also the hub's mirror image, so the editor's mirror
    // completion, which gives an off-centre rotor without one a twin, leaves the tail rotor alone.
    const int tailHub = m.Point({0.045, -0.17, -1.05}, "tail rotor hub");
    const int slider = m.Point({-0.045, -0.17, -1.05}, "tail pitch slider");
    const int caseLeft = m.Point({0.015, -0.17, -1.05}, "tail gearbox");
    const int caseRight = m.Point({-0.015, -0.17, -1.05}, "tail gearbox");
    m.Rod(slider, tailHub, 0.003, Metal);
    m.Rod(caseRight, caseLeft, 0.012, Dark, 8);
    m.Raw("HAUPTROTOR " + std::to_string(hub) + "," + std::to_string(Blade) + "," + std::to_string(Dark));
    m.Raw("HECKROTOR " + std::to_string(tailHub) + "," + std::to_string(Blade) + "," + std::to_string(Dark));
    // The exhaust under the pod's rear, on the right (file order y, z, x).
    m.Smoke({-0.06, -0.35, -0.05});
    std::fprintf(stderr, "helicopter: %d faces\n", m.Faces());
    return m.Write(path);
}

// The aeroplane, in metres with the centre of gravity at the origin (30 % of the root chord behind
// the leading edge, FLUGZEUG\TRAINER.PAR); the file unit is the span of 1.6 m.
bool WriteAeroplane(const std::filesystem::path& path) {
    ModelText m(1.6, {0, 0, 0});
    m.Line("; Trainer: a 1.6 m high-wing trainer with a tricycle gear, drawn to the proportions of common");
    m.Line("; 40-size kits. Written by the model generator; units are the span.");
    m.Line("FLUGZEUG");
    m.Line("MAXCOLOR 63");
    enum { Wing = 2, Trim, Glass, Dark, Metal, Prop, Tyre, Surface };
    m.Colour(Wing, 62, 62, 58, 1, 30);
    m.Colour(Trim, 10, 18, 50, 1, 30);
    m.Colour(Glass, 8, 14, 26, 1, 60);
    m.Colour(Dark, 10, 10, 12, 1, 10);
    m.Colour(Metal, 46, 46, 50, 1, 40);
    m.Colour(Prop, 16, 16, 16, 1, 20);
    m.Colour(Tyre, 6, 6, 6, 1, 5);
    m.Colour(Surface, 58, 8, 6, 1, 30);

    // Fuselage from the firewall to the tail; cabin windows on the upper sides under the wing.
    const std::vector<Station> body = {{0.52, 0.0, 0.055, 0.06, 2.5},    {0.42, 0.008, 0.065, 0.075, 3.0},
                                       {0.18, 0.03, 0.07, 0.095, 3.5},   {-0.12, 0.03, 0.066, 0.09, 3.5},
                                       {-0.42, 0.04, 0.045, 0.062, 3.0}, {-0.76, 0.05, 0.022, 0.032, 2.5},
                                       {-0.95, 0.055, 0.01, 0.016, 2.2}};
    const int n = 12;
    Loft(
        m, body, n, Trim,
        [&](int r, int k) {
            if ((r == 1 || r == 2) && (k == 2 || k == 3 || k == n - 3 || k == n - 4)) return Glass;
            if (k == 3 || k == n - 4 || k == 4 || k == n - 5) return Trim; // the stripe along the sides
            return Wing;
        },
        "fuselage");
    // Cowling and spinner in front of the firewall.
    Loft(
        m, {{0.60, 0.0, 0.05, 0.055, 2.5}, {0.52, 0.0, 0.055, 0.06, 2.5}}, n, Trim,
        [](int, int) { return Trim; }, "cowling");
    Loft(
        m, {{0.67, 0.0, 0.006, 0.006, 2.0}, {0.64, 0.0, 0.026, 0.026, 2.0}, {0.605, 0.0, 0.032, 0.032, 2.0}},
        8, Metal, [](int, int) { return Metal; }, "spinner");
    // The wing: 3 degrees of dihedral from the root, tapering from 0.27 to 0.24 m chord; its box ends
    // at 80 % of the chord where the ailerons and the fixed trailing edge follow.
    const double dihedral = std::tan(3 * Pi / 180), le = 0.081, wy = 0.135;
    auto chordAt = [](double x) { return 0.27 - (0.27 - 0.24) * std::fabs(x) / 0.8; };
    std::vector<Section> wing;
    for (double x : {-0.8, -0.44, 0.0, 0.44, 0.8})
        wing.push_back(
            {x, wy + dihedral * std::fabs(x), le, 0.8 * chordAt(x), 0.12 * chordAt(x) / 0.8 * 0.8});
    Airfoil(m, wing, Wing, "wing");
    auto at = [&](double x, double f) { return V3{x, wy + dihedral * std::fabs(x), le - f * chordAt(x)}; };
    auto trailing = [&](double x0, double x1, int colour, const char* what) {
        FlatPart(m, {at(x0, 0.8), at(x1, 0.8), at(x1, 1.0), at(x0, 1.0)}, 0.008, colour, what);
    };
    // Ailerons from 55 to 95 % and flaps from 10 to 50 % of the half span (QUER_I, QUER_A,
    // KLAPPEN_I, KLAPPEN_A of TRAINER.PAR), hinged at 80 % of the chord; +x is the left wing.
    auto surface = [&](double x0, double x1, int code, const char* what) {
        ControlSurface(m, {at(x0, 0.8), at(x1, 0.8), at(x1, 1.0), at(x0, 1.0)}, code, 0.008, Surface, what);
    };
    surface(0.44, 0.76, kAileronLeft, "left aileron");
    surface(-0.76, -0.44, kAileronRight, "right aileron");
    surface(0.08, 0.40, kFlapLeft, "left flap");
    surface(-0.40, -0.08, kFlapRight, "right flap");
    trailing(-0.08, 0.0, Wing, "trailing edge");
    trailing(0.0, 0.08, Wing, "trailing edge");
    trailing(0.40, 0.44, Wing, "trailing edge");
    trailing(-0.44, -0.40, Wing, "trailing edge");
    trailing(0.76, 0.8, Wing, "tip trailing edge");
    trailing(-0.8, -0.76, Wing, "tip trailing edge");
    // Wing struts from the fuselage's lower sides to the wing halfway out.
    for (double side : {1.0, -1.0}) {
        const int low = m.Point({0.06 * side, -0.04, -0.02}, "strut foot");
        const int high = m.Point({0.36 * side, wy + dihedral * 0.36 - 0.01, -0.02}, "strut top");
        m.Rod(low, high, 0.006, Metal);
    }
    // Stabiliser with elevator, fin with rudder.
    FlatPart(m, {{0.28, 0.055, -0.70}, {0.28, 0.055, -0.84}, {-0.28, 0.055, -0.84}, {-0.28, 0.055, -0.70}},
             0.008, Wing, "stabiliser");
    ControlSurface(m,
                   {{-0.28, 0.055, -0.84}, {0.28, 0.055, -0.84}, {0.28, 0.055, -0.92}, {-0.28, 0.055, -0.92}},
                   kElevatorBehind, 0.006, Surface, "elevator");
    FlatPart(m, {{0, 0.07, -0.70}, {0, 0.27, -0.86}, {0, 0.27, -0.90}, {0, 0.07, -0.90}}, 0.008, Trim, "fin");
    ControlSurface(m, {{0, 0.06, -0.90}, {0, 0.29, -0.90}, {0, 0.27, -0.98}, {0, 0.06, -0.97}}, kRudderTop,
                   0.006, Surface, "rudder");
    // Tricycle gear: legs from the fuselage to the axles, main wheels of 80 mm, a nose wheel of
    // 64 mm. A wheel's tyre runs from its centre point across its width (signed), so the main
    // wheels' widths point outwards on both sides, and the nose wheel's centre point lies half
    // a width to the right so that the tyre sits on the middle plane. The editor takes a wheel
    // for one lying on that plane only while it is narrower than 16 mm (its centre x plus
    // width within 5 mm of the plane); the nose leg ends above the axle on the plane, more
    // than the editor's gear-point spacing (16 mm) away from it.
    const double noseWidth = 0.015;
    const int noseTop = m.Point({0, -0.04, 0.46}, "nose leg top");
    const int noseLegEnd = m.Point({0, -0.18, 0.48}, "nose leg end");
    const int noseAxle = m.Point({-0.5 * noseWidth, -0.20, 0.48}, "nose wheel", 96, noseTop);
    m.Rod(noseTop, noseLegEnd, 0.005, Metal);
    int mainAxle[2], mainTop[2];
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? 1 : -1;
        mainTop[i] = m.Point({0.05 * side, -0.05, -0.07}, "main leg top");
        mainAxle[i] = m.Point({0.22 * side, -0.20, -0.09}, "main wheel", 32, mainTop[i]);
        m.Rod(mainTop[i], mainAxle[i], 0.005, Metal);
    }
    auto wheel = [&](int axle, double radius, double width, double rim, int special, int leg) {
        m.Wheel(axle, radius, width, rim, Tyre, Metal, special, leg);
    };
    wheel(noseAxle, 0.032, noseWidth, 0.018, 96, noseTop);
    wheel(mainAxle[0], 0.04, 0.025, 0.022, 32, mainTop[0]);
    wheel(mainAxle[1], 0.04, -0.025, 0.022, 32, mainTop[1]);
    // The propeller: an 11 inch two-blade propeller turning about the body's z axis.
    m.Propeller(m.Point({0, 0, 0.625}, "propeller"), 0.14, Prop);
    m.Smoke({-0.05, -0.07, 0.40});
    std::fprintf(stderr, "aeroplane: %d faces\n", m.Faces());
    return m.Write(path);
}

// The aerobatic model, in metres with the centre of gravity at the origin (28 % of the mean chord,
// FLUGZEUG\AKRO.PAR); the file unit is the span of 1.3 m. A mid wing of symmetric profile with
// ailerons over nearly the whole span, a large tail with elevator and rudder of half its chord, a
// tail-wheel gear and a 14 inch propeller on an electric motor.
bool WriteAerobatic(const std::filesystem::path& path) {
    ModelText m(1.3, {0, 0, 0});
    m.Line("; Akro: a 1.3 m aerobatic model for 3D flying with an electric motor, drawn to the proportions");
    m.Line("; of common kits of that class. Written by the model generator; units are the span.");
    m.Line("FLUGZEUG");
    m.Line("MAXCOLOR 63");
    enum { Body = 2, Trim, Glass, Dark, Metal, Prop, Tyre, Surface };
    m.Colour(Body, 62, 50, 6, 1, 30);
    m.Colour(Trim, 46, 4, 4, 1, 30);
    m.Colour(Glass, 8, 14, 26, 1, 60);
    m.Colour(Dark, 10, 10, 12, 1, 10);
    m.Colour(Metal, 46, 46, 50, 1, 40);
    m.Colour(Prop, 16, 16, 16, 1, 20);
    m.Colour(Tyre, 6, 6, 6, 1, 5);
    m.Colour(Surface, 6, 10, 44, 1, 30);

    // A slim fuselage from the cowling to the tail, deepest at the wing (slab sides for knife-edge
    // flight); a red band along each side.
    const std::vector<Station> body = {{0.33, 0.0, 0.046, 0.046, 2.2},   {0.26, 0.0, 0.052, 0.06, 2.5},
                                       {0.14, 0.005, 0.052, 0.085, 3.0}, {0.0, 0.005, 0.05, 0.09, 3.2},
                                       {-0.2, 0.01, 0.042, 0.075, 3.0},  {-0.45, 0.02, 0.03, 0.05, 2.8},
                                       {-0.7, 0.03, 0.018, 0.03, 2.5},   {-0.86, 0.035, 0.008, 0.014, 2.2}};
    const int n = 12;
    Loft(
        m, body, n, Trim,
        [&](int r, int k) {
            if (r == 0) return Trim; // the cowling
            if (k == 3 || k == n - 4) return Trim;
            return Body;
        },
        "fuselage");
    // A bubble canopy on the fuselage's back over the wing.
    Loft(
        m,
        {{0.17, 0.075, 0.006, 0.006, 2.0},
         {0.11, 0.09, 0.03, 0.03, 2.0},
         {0.0, 0.1, 0.034, 0.036, 2.0},
         {-0.1, 0.08, 0.02, 0.018, 2.0},
         {-0.15, 0.07, 0.006, 0.006, 2.0}},
        8, Glass, [](int, int) { return Glass; }, "canopy");
    Loft(
        m,
        {{0.395, 0.0, 0.005, 0.005, 2.0}, {0.375, 0.0, 0.026, 0.026, 2.0}, {0.335, 0.0, 0.034, 0.034, 2.0}},
        8, Metal, [](int, int) { return Metal; }, "spinner");
    // The wing: no dihedral, tapering from 0.34 to 0.24 m chord about a straight hinge line at 72 %
    // of the chord, so the leading edge sweeps back (6.3 degrees, PFEILUNG) and the trailing edge
    // forward; the root's leading edge lies 0.115 m ahead of the centre of gravity (SCHWERP_X).
    const double half = 0.65, hinge = 0.72, hingeZ = 0.115 - hinge * 0.34;
    auto chordAt = [&](double x) { return 0.34 - (0.34 - 0.24) * std::fabs(x) / half; };
    auto leAt = [&](double x) { return hingeZ + hinge * chordAt(x); };
    std::vector<Section> wing;
    for (double x : {-half, -0.32, 0.0, 0.32, half})
        wing.push_back({x, 0.0, leAt(x), hinge * chordAt(x), 0.12 * chordAt(x)});
    Airfoil(m, wing, Body, "wing", true);
    auto at = [&](double x, double f) { return V3{x, 0.0, leAt(x) - f * chordAt(x)}; };
    // Ailerons from 10 to 97 % of the half span (QUER_I, QUER_A of AKRO.PAR); +x is the left wing.
    ControlSurface(m, {at(0.065, hinge), at(0.63, hinge), at(0.63, 1.0), at(0.065, 1.0)}, kAileronLeft, 0.009,
                   Surface, "left aileron");
    ControlSurface(m, {at(-0.63, hinge), at(-0.065, hinge), at(-0.065, 1.0), at(-0.63, 1.0)}, kAileronRight,
                   0.009, Surface, "right aileron");
    for (auto [x0, x1, what] :
         {std::tuple{-0.065, 0.0, "trailing edge"}, std::tuple{0.0, 0.065, "trailing edge"},
          std::tuple{0.63, half, "tip trailing edge"}, std::tuple{-half, -0.63, "tip trailing edge"}})
        FlatPart(m, {at(x0, hinge), at(x1, hinge), at(x1, 1.0), at(x0, 1.0)}, 0.009, Body, what);
    // Stabiliser with an elevator of half its chord, fin with a rudder of more than half.
    const double ty = 0.03;
    FlatPart(m,
             {{0.26, ty, -0.69}, {0.26, ty, -0.75}, {-0.26, ty, -0.75}, {-0.26, ty, -0.69}, {0, ty, -0.62}},
             0.008, Body, "stabiliser");
    ControlSurface(m, {{-0.27, ty, -0.75}, {0.27, ty, -0.75}, {0.27, ty, -0.84}, {-0.27, ty, -0.84}},
                   kElevatorBehind, 0.006, Surface, "elevator");
    FlatPart(m, {{0, 0.06, -0.6}, {0, 0.25, -0.74}, {0, 0.25, -0.79}, {0, 0.045, -0.79}}, 0.008, Trim, "fin");
    ControlSurface(m, {{0, 0.04, -0.79}, {0, 0.27, -0.79}, {0, 0.25, -0.9}, {0, 0.04, -0.89}}, kRudderTop,
                   0.006, Surface, "rudder");
    // Tail-wheel gear: main legs from the fuselage's belly to the axles of 70 mm wheels ahead of the
    // centre of gravity, a 40 mm tail wheel under the rudder. The tail wheel's centre point lies
    // half a width to the right so that its tyre sits on the middle plane, and its leg ends above
    // the axle, as the trainer's nose wheel (the editor's rules for wheels on the middle plane).
    const double tailWidth = 0.01;
    const int tailTop = m.Point({0, 0.012, -0.78}, "tail leg top");
    const int tailLegEnd = m.Point({0, -0.02, -0.83}, "tail leg end");
    const int tailAxle = m.Point({-0.5 * tailWidth, -0.045, -0.83}, "tail wheel", 96, tailTop);
    m.Rod(tailTop, tailLegEnd, 0.003, Metal);
    int mainAxle[2], mainTop[2];
    for (int i = 0; i < 2; ++i) {
        const double side = i == 0 ? 1 : -1;
        mainTop[i] = m.Point({0.03 * side, -0.08, 0.1}, "main leg top");
        mainAxle[i] = m.Point({0.16 * side, -0.2, 0.13}, "main wheel", 32, mainTop[i]);
        m.Rod(mainTop[i], mainAxle[i], 0.005, Metal);
    }
    auto wheel = [&](int axle, double radius, double width, double rim, int special, int leg) {
        m.Wheel(axle, radius, width, rim, Tyre, Metal, special, leg);
    };
    wheel(tailAxle, 0.02, tailWidth, 0.01, 96, tailTop);
    wheel(mainAxle[0], 0.035, 0.022, 0.02, 32, mainTop[0]);
    wheel(mainAxle[1], 0.035, -0.022, 0.02, 32, mainTop[1]);
    // The propeller: a 14 inch two-blade propeller turning about the body's z axis.
    m.Propeller(m.Point({0, 0, 0.36}, "propeller"), 0.178, Prop);
    // A smoke outlet under the cowling, for a pilot who fits a smoke system (AKRO.PAR has none).
    m.Smoke({0, -0.05, 0.25});
    std::fprintf(stderr, "aerobatic model: %d faces\n", m.Faces());
    return m.Write(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: aero_modelgen <data folder>\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(root / "HELI", ec);
    std::filesystem::create_directories(root / "FLUGZEUG", ec);
    if (!WriteHelicopter(root / "HELI" / "TRAINER.MOD") ||
        !WriteAeroplane(root / "FLUGZEUG" / "TRAINER.MOD") ||
        !WriteAerobatic(root / "FLUGZEUG" / "AKRO.MOD")) {
        std::fprintf(stderr, "aero_modelgen: cannot write the models\n");
        return 1;
    }
    return 0;
}
