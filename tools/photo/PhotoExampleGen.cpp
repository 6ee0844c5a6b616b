// Writes the photogrammetry example: "Fotogrammetrie/Hubschrauber.bmp", the left side, top and
// front views of the shipped helicopter ("HELI/TRAINER.MOD", drawn from its own faces, tubes and
// rotors) on one bitmap, and two construction projects beside it: "Hubschrauber.mop" with only
// the bitmap (the user declares and calibrates the views) and "Hubschrauber kalibriert.mop" with
// the three views declared and tied together by isolines, ready for placing points.
// Deterministic: the same files on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/Views.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

namespace {

// The picture: 260 pixels per model unit (a rotor diameter), so the 1.35 m rotor is 260 pixels.
constexpr double kPixelsPerUnit = 260.0;
constexpr int kMargin = 24;

struct V {
    double x, y, z;
};

// A view's projection: picture column = ox + dot(p, right) * k, row = oy - dot(p, up) * k; `toward`
// points at the viewer (painter's order draws the far faces first).
struct Camera {
    int code;
    V right, up, toward;
    ViewRect rect;
    double ox = 0, oy = 0;
    double Col(V p) const { return ox + (p.x * right.x + p.y * right.y + p.z * right.z) * kPixelsPerUnit; }
    double Row(V p) const { return oy - (p.x * up.x + p.y * up.y + p.z * up.z) * kPixelsPerUnit; }
    double Depth(V p) const { return p.x * toward.x + p.y * toward.y + p.z * toward.z; }
};

class Canvas {
  public:
    Canvas(int w, int h) {
        img_.width = w;
        img_.height = h;
        img_.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    }
    void Put(int x, int y, int r, int g, int b) {
        if (x < 0 || y < 0 || x >= img_.width || y >= img_.height) return;
        std::uint8_t* p = img_.Pixel(x, y);
        p[0] = static_cast<std::uint8_t>(b);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(r);
    }
    // Even-odd scan-line fill, sampled at pixel centres.
    void Polygon(const std::vector<std::pair<double, double>>& pts, int r, int g, int b) {
        double top = 1e9, bottom = -1e9;
        for (auto& p : pts) {
            top = std::min(top, p.second);
            bottom = std::max(bottom, p.second);
        }
        for (int y = std::max(0, static_cast<int>(std::floor(top)));
             y <= std::min(img_.height - 1, static_cast<int>(bottom)); ++y) {
            const double cy = y + 0.5;
            std::vector<double> xs;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                auto a = pts[i], c = pts[(i + 1) % pts.size()];
                if ((a.second <= cy) == (c.second <= cy)) continue;
                xs.push_back(a.first + (cy - a.second) / (c.second - a.second) * (c.first - a.first));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = static_cast<int>(std::ceil(xs[i] - 0.5));
                     x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
                    Put(x, y, r, g, b);
        }
    }
    void Line(double x0, double y0, double x1, double y1, int r, int g, int b, int width = 1) {
        const int n = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            const int x = static_cast<int>(std::floor(x0 + (x1 - x0) * t)),
                      y = static_cast<int>(std::floor(y0 + (y1 - y0) * t));
            for (int dx = 0; dx < width; ++dx)
                for (int dy = 0; dy < width; ++dy)
                    Put(x + dx - width / 2, y + dy - width / 2, r, g, b);
        }
    }
    platform::Image& Image() { return img_; }

  private:
    platform::Image img_;
};

V PointOf(const ModelRecord& m, int i) {
    return {m.points[i].x, m.points[i].y, m.points[i].z};
}

// One view of the model: faces by depth, filled and outlined, tubes and cylinders as lines,
// rotors as their discs seen edge-on or from above.
void DrawView(Canvas& c, const ModelRecord& m, const Camera& cam) {
    struct Item {
        double depth;
        int group;
    };
    std::vector<Item> items;
    for (int g = 0; g < m.groupCount; ++g) {
        const ModelGroup& grp = m.groups[g];
        double sum = 0;
        int n = 0;
        auto add = [&](int p) {
            if (p >= 0 && p < m.pointCount) {
                sum += cam.Depth(PointOf(m, p));
                ++n;
            }
        };
        if (IsFaceType(grp.GroupType) || grp.GroupType == GROUP_TUBE) {
            for (int k = 0; k < GroupCornerCount(grp); ++k)
                add(GroupCorner(m, grp, k));
        } else if (grp.GroupType == GROUP_CYLINDER) {
            add(grp.g.c.end1);
            add(grp.g.c.end2);
        } else {
            continue;
        }
        if (n > 0) items.push_back({sum / n, g});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.depth < b.depth; });
    for (const Item& it : items) {
        const ModelGroup& grp = m.groups[it.group];
        const ModelColour& col = m.colours[grp.colour];
        if (IsFaceType(grp.GroupType)) {
            std::vector<V> corners;
            for (int k = 0; k < GroupCornerCount(grp); ++k) {
                const int p = GroupCorner(m, grp, k);
                if (p >= 0 && p < m.pointCount) corners.push_back(PointOf(m, p));
            }
            if (corners.size() < 3) continue;
            // Light from the viewer: faces turned away from the picture are darker.
            const V a = corners[0], b = corners[1], d = corners[2];
            const V u{b.x - a.x, b.y - a.y, b.z - a.z}, w{d.x - a.x, d.y - a.y, d.z - a.z};
            V n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            const double lit = len > 0 ? 0.55 + 0.45 * std::fabs(cam.Depth(n) / len) : 0.8;
            std::vector<std::pair<double, double>> pts;
            for (const V& p : corners)
                pts.push_back({cam.Col(p), cam.Row(p)});
            c.Polygon(pts, static_cast<int>(col.r * lit), static_cast<int>(col.g * lit),
                      static_cast<int>(col.b * lit));
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const auto& p = pts[i];
                const auto& q = pts[(i + 1) % pts.size()];
                c.Line(p.first, p.second, q.first, q.second, col.r / 3, col.g / 3, col.b / 3);
            }
        } else {
            std::vector<int> chain;
            if (grp.GroupType == GROUP_TUBE)
                for (int k = 0; k < GroupCornerCount(grp); ++k)
                    chain.push_back(GroupCorner(m, grp, k));
            else
                chain = {grp.g.c.end1, grp.g.c.end2};
            const double radius = grp.GroupType == GROUP_TUBE ? grp.g.y.radius : grp.g.c.radius;
            const int width = std::max(1, static_cast<int>(2 * radius * kPixelsPerUnit + 0.5));
            for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
                if (chain[i] < 0 || chain[i] >= m.pointCount || chain[i + 1] < 0 ||
                    chain[i + 1] >= m.pointCount)
                    continue;
                const V p = PointOf(m, chain[i]), q = PointOf(m, chain[i + 1]);
                c.Line(cam.Col(p), cam.Row(p), cam.Col(q), cam.Row(q), col.r * 3 / 4, col.g * 3 / 4,
                       col.b * 3 / 4, width);
            }
        }
    }
    // Rotors: a disc seen from above, a thin blade line from the side.
    for (int r = 0; r < MODEL_ROTORS; ++r) {
        const ModelRotor& rot = m.rotors[r];
        if (!rot.inUse || rot.centre < 0 || rot.centre >= m.pointCount || rot.radius <= 0) continue;
        const V centre = PointOf(m, rot.centre);
        const Vector3 ax = rot.axes[2]; // the shaft: the first two axes span the disc
        const V shaft{ax.x, ax.y, ax.z};
        const double along = std::fabs(cam.Depth(shaft));
        const int steps = 180;
        for (int i = 0; i < steps; ++i) {
            const double t0 = 2 * 3.14159265358979 * i / steps, t1 = 2 * 3.14159265358979 * (i + 1) / steps;
            // Two directions across the shaft.
            const Vector3 e1 = rot.axes[0], e2 = rot.axes[1];
            auto at = [&](double t) {
                return V{centre.x + rot.radius * (std::cos(t) * e1.x + std::sin(t) * e2.x),
                         centre.y + rot.radius * (std::cos(t) * e1.y + std::sin(t) * e2.y),
                         centre.z + rot.radius * (std::cos(t) * e1.z + std::sin(t) * e2.z)};
            };
            const V p = at(t0), q = at(t1);
            c.Line(cam.Col(p), cam.Row(p), cam.Col(q), cam.Row(q), 60, 60, 60, along > 0.5 ? 1 : 2);
        }
    }
}

struct Bounds {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    void Add(V p) {
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
};

bool Fail(const std::string& text) {
    std::fprintf(stderr, "photo_examplegen: %s\n", text.c_str());
    return false;
}

// The model's extent with its main rotor disc, and that rotor's hub and radius.
struct Measure {
    Bounds b;
    V hub{0, 0, 0};
    double rotor = 0;
};

bool MeasureModel(const ModelRecord& m, Measure& out) {
    Bounds& b = out.b;
    for (int i = 0; i < m.pointCount; ++i)
        b.Add(PointOf(m, i));
    double rotor = 0;
    int mainRotor = -1;
    for (int r = 0; r < MODEL_ROTORS; ++r)
        if (m.rotors[r].inUse && m.rotors[r].radius > rotor) {
            rotor = m.rotors[r].radius;
            mainRotor = r;
        }
    if (mainRotor < 0) return Fail("the helicopter has no rotor");
    const V hub = PointOf(m, m.rotors[mainRotor].centre);
    // The rotor disc belongs to the picture.
    b.Add({hub.x - rotor, hub.y, hub.z - rotor});
    b.Add({hub.x + rotor, hub.y, hub.z + rotor});
    out.hub = hub;
    out.rotor = rotor;
    return true;
}

// The three views on the bitmap: the side view on the left, the front view beside it and the top
// view below the front view.
struct Layout {
    // Left side view (z to the left, y up), front view (x right, y up), top view (x left, z up).
    Camera side{VIEW_LEFT, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {}, 0, 0};
    Camera front{VIEW_FRONT, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {}, 0, 0};
    Camera top{VIEW_TOP, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {}, 0, 0};
    int width = 0, height = 0;
};

Layout LayOutViews(const Bounds& b) {
    const double k = kPixelsPerUnit;
    auto span = [&](int axis) { return static_cast<int>((b.hi[axis] - b.lo[axis]) * k) + 2 * kMargin; };
    Layout l;
    const int sideW = span(2), rowH = span(1), frontW = span(0), topH = span(2);
    l.side.rect = {0, 0, sideW, rowH};
    l.front.rect = {sideW, 0, sideW + frontW, rowH};
    l.top.rect = {sideW, rowH, sideW + frontW, rowH + topH};
    l.width = sideW + frontW, l.height = rowH + topH;
    // Where the model origin lies in each region (bitmap pixels from the region's corner).
    l.side.ox = kMargin + b.hi[2] * k;
    l.side.oy = kMargin + b.hi[1] * k;
    l.front.ox = kMargin - b.lo[0] * k;
    l.front.oy = l.side.oy;
    l.top.ox = kMargin + b.hi[0] * k;
    l.top.oy = kMargin + b.hi[2] * k;
    return l;
}

bool WriteBitmap(const ModelRecord& m, const Layout& l, const std::filesystem::path& file) {
    Canvas canvas(l.width, l.height);
    for (const Camera* cam : {&l.side, &l.front, &l.top}) {
        Camera c = *cam;
        c.ox += cam->rect.left;
        c.oy += cam->rect.top;
        DrawView(canvas, m, c);
        // A thin frame around each photograph.
        const ViewRect& r = cam->rect;
        canvas.Line(r.left + 2, r.top + 2, r.right - 3, r.top + 2, 160, 160, 160);
        canvas.Line(r.right - 3, r.top + 2, r.right - 3, r.bottom - 3, 160, 160, 160);
        canvas.Line(r.right - 3, r.bottom - 3, r.left + 2, r.bottom - 3, 160, 160, 160);
        canvas.Line(r.left + 2, r.bottom - 3, r.left + 2, r.top + 2, 160, 160, 160);
    }
    std::vector<std::uint8_t> bmp;
    std::string error;
    if (!platform::EncodeBmp(canvas.Image(), 24, bmp, &error)) return Fail(error);
    if (!platform::WriteFileAtomic(file.string(), bmp, &error)) return Fail(error);
    return true;
}

// Two isolines across each axis, at planes a fifth inside the model's extent.
bool PlaceIsoLines(CViews& views, const Layout& l, const Bounds& b) {
    const Camera* cams[3] = {&l.side, &l.top, &l.front};
    for (int axis : {Z_AXE, X_AXE, Y_AXE}) {
        for (double f : {0.2, 0.8}) {
            const double value = b.lo[axis] + (b.hi[axis] - b.lo[axis]) * f;
            int first = -1;
            if (views.InsertIsoLinePair(axis, &first) != InsertResult::Inserted) return Fail("isolines");
            V p{0, 0, 0};
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
            auto place = [&](int slot, int index) {
                const Camera& c = *cams[slot];
                IsoLine& il = views[slot].isoLines[index];
                il.x = c.Col(p) / c.rect.Width();
                il.y = c.Row(p) / c.rect.Height();
            };
            const IsoLine& il = views[first].isoLines[views[first].selectedIsoLine];
            place(first, views[first].selectedIsoLine);
            place(il.partnerSlot, il.partnerIndex);
        }
    }
    return true;
}

// Declares the three views, the rotor dimension and the isolines, and opens a window per view.
bool CalibrateViews(CViews& views, ProjectData& d, const Layout& l, const Measure& ms) {
    const double k = kPixelsPerUnit;
    // Slot order: side (it carries the rotor radius), top, front.
    for (const Camera* cam : {&l.side, &l.top, &l.front}) {
        ViewRecord* v = views.AddView(cam->code);
        v->rect = cam->rect;
        v->cal.originX = cam->ox / cam->rect.Width();
        v->cal.originY = cam->oy / cam->rect.Height();
    }
    // The dimension: from the tip of the rotor to the hub in the side view (left to right,
    // so its caption reads upright).
    const Camera& side = l.side;
    const double dy = (side.oy - ms.hub.y * k) / side.rect.Height();
    views.dim.x1 = (side.ox - (ms.hub.z + ms.rotor) * k) / side.rect.Width();
    views.dim.x2 = (side.ox - ms.hub.z * k) / side.rect.Width();
    views.dim.y1 = views.dim.y2 = dy + 24.0 / side.rect.Height();
    struct Windowless : ViewWindow {
        void CloseView() override {}
    } fake[3];
    for (int s = 0; s < 3; ++s)
        views[s].window = &fake[s];
    if (!PlaceIsoLines(views, l, ms.b)) return false;
    views.DeselectIsoItems();
    // The view windows side by side below the bitmap window, so that none covers another.
    int x = 5;
    for (int s = 0; s < 3; ++s) {
        views.DeriveOrigin(s);
        views[s].window = nullptr;
        const ViewRect& r = views[s].rect;
        const int w = r.Width() + 8, h = r.Height() + 30; // the frame around the view's picture
        d.windows.views[s] = {true, {44, 0, 1, 0, 0, 0, 0, x, 560, x + w, 560 + h}, 2 + s};
        x += w + 5;
    }
    return true;
}

// An empty helicopter model with the bitmap, with or without calibrated views.
bool WriteProject(const std::filesystem::path& file, bool calibrated, const Layout& l, const Measure& ms) {
    auto rec = std::make_unique<ModelRecord>();
    ClearModel(*rec);
    rec->modelType = 0;
    rec->bitmapWidth = l.width;
    rec->bitmapHeight = l.height;
    ProjectData d;
    d.bitmapName = "Hubschrauber.bmp";
    d.windows.bitmapWindow = {true, {44, 0, 1, 0, 0, 0, 0, 5, 5, 530, 550}, 0};
    d.windows.view3D = {true, {44, 0, 1, 0, 0, 0, 0, 540, 5, 1000, 400}, 1};
    int flags = 287;
    CViews views(*rec, &flags);
    if (calibrated && !CalibrateViews(views, d, l, ms)) return false;
    views.StoreTo(d);
    std::vector<std::uint8_t> out;
    std::string error;
    if (!SerializeProject(*rec, d, {}, out, &error)) return Fail(error);
    if (!platform::WriteFileAtomic(file.string(), out, &error)) return Fail(error);
    return true;
}

bool Run(const std::filesystem::path& share) {
    auto m = std::make_unique<ModelRecord>();
    ClearModel(*m);
    const std::string modFile = (share / "HELI" / "TRAINER.MOD").string();
    if (ReadModFile(*m, modFile) != 0) return Fail("cannot read " + modFile);
    Measure ms;
    if (!MeasureModel(*m, ms)) return false;
    const Layout l = LayOutViews(ms.b);
    const std::filesystem::path folder = share / "Fotogrammetrie";
    std::filesystem::create_directories(folder);
    if (!WriteBitmap(*m, l, folder / "Hubschrauber.bmp")) return false;
    return WriteProject(folder / "Hubschrauber.mop", false, l, ms) &&
           WriteProject(folder / "Hubschrauber kalibriert.mop", true, l, ms);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: photo_examplegen <share folder>\n");
        return 2;
    }
    return Run(argv[1]) ? 0 : 1;
}
