// The command set's view of the photogrammetry views, over the application's views collection.
// The view windows may install a richer one (SetViewsHooks) once they exist.
#include "editor/AppViews.h"

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "modeldata/Views.h"

namespace {

class AppViews : public ViewsHooks {
  public:
    bool Exists() override { return theApp != nullptr; }
    void RedrawAll() override {
        if (theApp) theApp->m_Views.RedrawAll();
    }
    bool HasSelectedIsoline() override { return Find(true) >= 0; }
    bool HasSelectedIsopoint() override { return Find(false) >= 0; }
    void DeleteSelectedIsoline() override {
        const int s = Find(true);
        if (s >= 0) theApp->m_Views.DeleteIsoLine(s, theApp->m_Views[s].selectedIsoLine);
    }
    void DeleteSelectedIsopoint() override {
        const int s = Find(false);
        if (s >= 0) theApp->m_Views.DeleteIsoPoint(s, theApp->m_Views[s].selectedIsoPoint);
    }
    void MoveOrigins(const Vector3& o) override {
        if (!theApp) return;
        CViews& views = theApp->m_Views;
        // Every position first, with the calibrations as they are; then the new origins.
        std::vector<std::pair<int, DPoint>> moved;
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
            DPoint f;
            if (views[s].Defined() && views[s].window && views.ProjectToFrac(s, o, f))
                moved.push_back({s, f});
        }
        for (const auto& [s, f] : moved) {
            views[s].cal.originX = f.x;
            views[s].cal.originY = f.y;
        }
    }
    int ViewCodeByName(const std::string& name) override {
        return theApp ? theApp->m_Views.FindViewByName(name) : 0;
    }
    int ColourOf(int code) override {
        const ViewRecord* v = theApp ? theApp->m_Views.FindView(code) : nullptr;
        return v ? v->textureColour : -1;
    }
    void SetColourOf(int code, int colour) override {
        if (ViewRecord* v = theApp ? theApp->m_Views.FindView(code) : nullptr) v->textureColour = colour;
    }

  private:
    // The first defined view with a selected isoline (or isopoint); -1 when none.
    static int Find(bool isoline) {
        if (!theApp) return -1;
        for (int s = 0; s < VIEW_SLOT_COUNT; ++s) {
            const ViewRecord& v = theApp->m_Views[s];
            if (v.Defined() && (isoline ? v.selectedIsoLine : v.selectedIsoPoint) >= 0) return s;
        }
        return -1;
    }
};

AppViews appViews;

} // namespace

void InstallAppViews() {
    SetViewsHooks(&appViews);
}
