#pragma once
// The views collection of photogrammetry: 31 view slots, the reference dimension and the one
// selected model point, with the geometry that places model points into the photographed views
// and measures them back (isolines, isopoints, calibration). Qt-free: the view windows reach it
// through the ViewWindow interface, the rest of the editor through the hooks.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "geometry/Trans.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ViewRecord.h"

struct ProjectData;

// A view window's zoom and offset: client = region pixel x zoom + pan.
struct ViewPort {
    double zoom = 1.0;
    int panX = 0, panY = 0;
};

// What the collection needs of a view's window.
class ViewWindow {
  public:
    virtual ~ViewWindow() = default;
    virtual void InvalidateView() {}
    // Deletes the view and closes the window, without asking.
    virtual void CloseView() = 0;
    virtual bool IsActiveView() const { return false; } // the active child and not minimised
    virtual ViewPort Port() const { return {}; }
    virtual void SetViewTitle(const std::string& /*title*/) {}
};

struct DPoint {
    double x = 0, y = 0;
};

// `ViewFlags` bits the collection reads and sets.
enum ViewsFlag : int {
    VIEWS_COORDS = 0x1,
    VIEWS_ISOLINES = 0x2,
    VIEWS_ISOPOINTS = 0x4,
    VIEWS_DIMENSION = 0x8,
    VIEWS_POINTS = 0x10,
    VIEWS_ALT_COLOURS = 0x400,
};

inline constexpr double kNoMeasure = 1000.0;
extern const double kCoincident;

enum class InsertResult { Inserted, NoViews, Full };

// The texts of the views' built-in names in one language, by string id (61448, 61449, 61490 to 61497):
// an id it does not hold has its German text.
using ViewNameTexts = std::map<int, std::string>;
// The ids of those texts.
inline constexpr int kViewNameIds[] = {61448, 61449, 61490, 61491, 61492, 61493, 61494, 61495, 61496, 61497};
// The built-in name of a view code (one with a kind) in those texts.
std::string BuiltInViewName(int code, const ViewNameTexts& texts);

class CViews {
  public:
    explicit CViews(ModelRecord& m = model, int* viewFlags = nullptr);

    struct Hooks {
        std::function<void()> redraw3D;           // invalidate and update the 3D view
        std::function<void(int)> pointPageSelect; // the point page selects a point (-1: none)
        std::function<void()> pointPageShow;      // the point page shows its current point again
        // Opens the drawing the views of the project being read lie on (its multi-view bitmap) and
        // tells its size; false when it has none or it cannot be read.
        std::function<bool(int& width, int& height)> drawing;
        // After a project's views were taken over: the windows whose views are gone.
        std::function<void(const std::vector<ViewWindow*>& orphaned)> loaded;
        std::function<void()> cleared; // all views were dropped with the project
    };
    Hooks hooks;

    ViewRecord& operator[](int slot) { return views_[slot]; }
    const ViewRecord& operator[](int slot) const { return views_[slot]; }
    std::span<ViewRecord, VIEW_SLOT_COUNT> All() {
        return std::span<ViewRecord, VIEW_SLOT_COUNT>(views_.data(), VIEW_SLOT_COUNT);
    }
    ModelRecord& Model() const { return m_; }
    int& Flags() const { return *flags_; }
    bool IsAeroplane() const { return m_.modelType == 1; }

    ViewDimension dim;
    int selectedPoint = -1;
    // The built-in names in every language the editor has: a view read under one of them (its name left
    // as it was made) takes the name of the language in force.
    std::vector<ViewNameTexts> languageNames;

    // Collection (views, names, selections).
    ViewRecord* AddView(int code);
    void DeleteView(ViewRecord* v);
    void DeleteAllViews();
    static ViewCalibration GetDefaultCalibration(int code);
    std::string GetViewName(int code) const;
    ViewRecord* FindView(int code);
    const ViewRecord* FindView(int code) const;
    int FindViewByName(const std::string& name) const;
    ViewRecord* GetActiveView();
    void FindViewsWithAxis(int axis, ViewRecord** first, ViewRecord** second);
    bool CanInsertIsoLine(int axis);
    void RedrawAll();
    void DeselectIsoItems();
    void ClearSelection();
    void SelectPoint(int point);
    int SlotOf(const ViewRecord* v) const; // ViewRecordIndex: 0 for a pointer outside the slots
    int CountDefined() const;
    // Texture coordinates of a model point in a view: 1/50 bitmap pixel, or fractions of the bitmap.
    bool GetTexCoord(const ViewRecord* v, const Vector3& p, int& u, int& w) const;
    bool GetTexCoordUV(const ViewRecord* v, const Vector3& p, float& u, float& w) const;

    // Project form. LoadFrom checks everything first and changes nothing on a bad record; slots
    // that stay defined keep their windows. Every rectangle is cut to the drawing, and a view left
    // without area is left out.
    void StoreTo(ProjectData& d) const;
    // `leftOut` gets the names of the views that lie wholly outside the drawing they were cut to.
    bool LoadFrom(const ProjectData& d, std::string* why, std::vector<std::string>* leftOut = nullptr);
    void Clear(); // all slots free, no dimension, no selection (windows are the caller's)

    // Conversions of a view (slot s).
    double W(int s) const { return views_[s].rect.Width(); }
    double H(int s) const { return views_[s].rect.Height(); }
    DPoint FracToPixel(int s, DPoint f) const { return {W(s) * f.x, H(s) * f.y}; }
    DPoint PixelToFrac(int s, DPoint p) const { return {p.x / W(s), p.y / H(s)}; }
    double FracDistance(int s, DPoint a, DPoint b) const;
    DPoint Origin(int s) const { return {views_[s].cal.originX, views_[s].cal.originY}; }

    // Geometry of a view (slot s); fractions in, region pixels out unless said otherwise.
    double DistanceToLine(int s, DPoint p, double angle, DPoint linePoint) const;
    DPoint IntersectLines(int s, double a1, DPoint p1, double a2, DPoint p2) const;
    bool FindOuterIsoLines(int s, int axis, int& upper, int& lower) const;
    bool FindBracketingIsoLines(int s, DPoint p, int axis, int& first, int& second) const;
    bool IsLinkedTo(int s, int code) const;
    bool IsFurtherViewOf(int s, int other) const;
    double GetScale(int s) const;
    // The position of p along `axis` carried into the partner view (fractions there); false
    // without bracketing isolines.
    bool TransferAlongAxis(int s, DPoint p, int axis, DPoint& out, int* receiver = nullptr) const;
    bool FindNearestIsoPoints(int source, DPoint q, int target, int found[3]) const;
    // q in the source's region pixels mapped into view `target` (region pixels).
    bool MapThroughIsoPoints(int target, int source, DPoint q, DPoint& out) const;
    // Model point to region pixels; false when the point cannot be placed in this view (no
    // dimension, no route, a degenerate calibration): callers skip it.
    bool ProjectPoint(int s, const Vector3& v, DPoint& out) const;
    bool ProjectToFrac(int s, const Vector3& v, DPoint& out) const;
    bool ProjectToClient(int s, const ViewPort& port, const Vector3& v, int& cx, int& cy) const;
    double GetModelCoord(int s, DPoint p, int axis) const;
    bool ClientToModel(int s, const ViewPort& port, int cx, int cy, Vector3& m) const;

    static DPoint ClientToFrac(const ViewRect& r, const ViewPort& port, double cx, double cy);
    static void FracToClient(const ViewRect& r, const ViewPort& port, DPoint f, int& cx, int& cy);
    static void PixelToClient(const ViewPort& port, DPoint p, int& cx, int& cy);

    // Isolines and isopoints of a view (the view window's operations).
    int AddIsoLine(int s, int axis, int partnerSlot);
    void DeleteIsoLine(int s, int index);
    void ResetDerivedAxes(int s, int index);
    int AddIsoPoint(int s, int partnerSlot);
    void DeleteIsoPoint(int s, int index);
    void SelectIsoLine(int s, int index);
    void SelectIsoPoint(int s, int index);
    bool IsIsoLineSelected(int s, int index) const;
    bool IsIsoPointSelected(int s, int index) const;
    int CountIsoLines(int s) const;
    int CountIsoPoints(int s) const;
    // The insert commands: both marks or none (a full view leaves the other unchanged).
    InsertResult InsertIsoLinePair(int axis, int* firstSlot = nullptr);
    InsertResult InsertIsoPointPair(int* mainSlot = nullptr);
    // Derives a view's origin for its axes in state 1 from the linked view (while painting).
    void DeriveOrigin(int s);
    // Whether model points can be drawn in the view (2 isolines or 3 isopoints).
    bool CanShowPoints(int s) const { return CountIsoLines(s) >= 2 || CountIsoPoints(s) >= 3; }

  private:
    double ModelCoord(int s, DPoint p, int axis, int depth) const;
    bool Project(int s, const Vector3& v, DPoint& out) const;
    void InvalidateSlot(int s);
    void ModelChanged();
    void RemoveTexturesOf(int code);

    ModelRecord& m_;
    int ownFlags_ = 287;
    int* flags_;
    std::vector<ViewRecord> views_;
};

// A text of the string table, the German text when no language pack replaces it.
std::string ViewText(int id, const char* german);
