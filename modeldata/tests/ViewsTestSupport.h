#pragma once
// A synthetic photographed aircraft for the views tests: three orthographic views with known
// origins, scales and axis directions, and isolines placed where the true projection puts them.
#include <cmath>
#include <memory>
#include <vector>

#include "modeldata/Views.h"

// A view window that only counts repaints and deletes its view when closed.
class FakeViewWindow : public ViewWindow {
  public:
    FakeViewWindow(CViews& views, int slot) : views_(views), slot_(slot) {}
    void InvalidateView() override { ++invalidations; }
    void CloseView() override {
        ++closes;
        views_.DeleteView(&views_[slot_]);
    }
    bool IsActiveView() const override { return active; }
    ViewPort Port() const override { return port; }
    int invalidations = 0, closes = 0;
    bool active = false;
    ViewPort port;

  private:
    CViews& views_;
    int slot_;
};

// The true camera of a view: where the model origin lies (region pixels), model units per pixel,
// and the direction of each axis the view shows.
struct TrueCamera {
    int code;
    ViewRect rect;
    double ox, oy, scale;
    double angle[3];

    DPoint Place(const Vector3& v) const {
        const double c[3] = {v.x, v.y, v.z};
        DPoint p{ox, oy};
        for (int i = 0; i < 3; ++i) {
            if (!ShowsAxis(code, i)) continue;
            p.x += c[i] / scale * std::cos(angle[i]);
            p.y -= c[i] / scale * std::sin(angle[i]);
        }
        return p;
    }
};

// Builds top, side and front views (in `order` of slots) on a 700 x 400 bitmap, for an aeroplane
// (the top view carries the dimension) or a helicopter (the left side view does).
struct SyntheticViews {
    std::vector<TrueCamera> cams;
    std::vector<std::unique_ptr<FakeViewWindow>> windows;

    static TrueCamera Top() {
        return {VIEW_TOP, {0, 0, 400, 200}, 200, 100, 0.005, {kViewPi, 0, kViewHalfPi}};
    }
    static TrueCamera Side() {
        return {VIEW_LEFT, {0, 200, 300, 400}, 150, 100, 0.0025, {0, kViewHalfPi, kViewPi}};
    }
    static TrueCamera Front() {
        return {VIEW_FRONT, {300, 200, 700, 400}, 200, 120, 0.004, {0, kViewHalfPi, 0}};
    }

    void Build(CViews& views, bool aeroplane, bool deriveOrigins = false) {
        ModelRecord& m = views.Model();
        m.modelType = aeroplane ? 1 : 0;
        m.bitmapWidth = 700;
        m.bitmapHeight = 400;
        cams = aeroplane ? std::vector<TrueCamera>{Top(), Side(), Front()}
                         : std::vector<TrueCamera>{Side(), Top(), Front()};
        for (const TrueCamera& c : cams) {
            ViewRecord* v = views.AddView(c.code);
            v->rect = c.rect;
            const int s = views.SlotOf(v);
            windows.push_back(std::make_unique<FakeViewWindow>(views, s));
            v->window = windows.back().get();
            // Axis directions as the default calibration has them; the origin where it truly is,
            // or off along the shared axis when the test derives it.
            v->cal.originX = c.ox / c.rect.Width();
            v->cal.originY = c.oy / c.rect.Height();
        }
        // The dimension: 200 pixels in the top view (span 1) or 100 in the side view (radius 0.5 at 0.0025
        // ... scaled).
        const TrueCamera& d = cams[0];
        const double half = (aeroplane ? 1.0 : 0.5) / d.scale / 2;
        views.dim.x1 = (d.ox - half) / d.rect.Width();
        views.dim.x2 = (d.ox + half) / d.rect.Width();
        views.dim.y1 = views.dim.y2 = 0.9;
        // Two isolines across each axis, at +-0.2 (X, Z) and +-0.1 (Y).
        for (int axis : {Z_AXE, X_AXE, Y_AXE}) {
            for (double c : {-1.0, 1.0}) {
                int first = -1;
                ASSERT_EQ(views.InsertIsoLinePair(axis, &first), InsertResult::Inserted);
                const double value = c * (axis == Y_AXE ? 0.1 : 0.2);
                Vector3 p{0, 0, 0};
                (axis == X_AXE ? p.x : axis == Y_AXE ? p.y : p.z) = static_cast<float>(value);
                const ViewRecord& a = views[first];
                const int ia = a.selectedIsoLine;
                Place(views, first, ia, p);
                const IsoLine& l = views[first].isoLines[ia];
                Place(views, l.partnerSlot, l.partnerIndex, p);
            }
        }
        if (deriveOrigins)
            for (int s = 0; s < 3; ++s)
                views.DeriveOrigin(s);
    }

    const TrueCamera& Cam(const CViews& views, int slot) const {
        for (const TrueCamera& c : cams)
            if (c.code == views[slot].code) return c;
        return cams[0];
    }

    void Place(CViews& views, int slot, int index, const Vector3& p) {
        const TrueCamera& c = Cam(views, slot);
        const DPoint at = c.Place(p);
        IsoLine& l = views[slot].isoLines[index];
        l.x = at.x / c.rect.Width();
        l.y = at.y / c.rect.Height();
    }
};
