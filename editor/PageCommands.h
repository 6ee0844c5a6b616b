#pragma once
// What the command set and the 3D view's input need of the model-data sheet's pages and of the
// photogrammetry views, beyond the scene build's PageHooks (Scene3D.h: active page, selected rows).
//
// The pages install one PageCommands when the sheet is built (SetPageCommands) and answer Has()
// for the pages that exist; the views collection installs one ViewsHooks. Until then every
// command that forwards to a page or a view is disabled (no stub pretends to work).
//
// An element is what PageHooks::SelectedRow returns: a group index on the face, cylinder and wheel
// pages, a rotor slot on the rotor page, an object index on the object page, a point on the point
// page; -1 clears the selection.
#include <string>

#include "editor/Scene3D.h"
#include "geometry/Trans.h"

// Page operations the commands forward to (each runs the page's own operation with its undo step,
// list update and scene refresh).
enum class PageAction {
    InsertPoint,          // CModP::OnInsertPoint: starts a point insertion (EditMode 7)
    DuplicatePoint,       // CModP::DuplicatePoint with factor 1
    MirrorDuplicatePoint, // CModP::DuplicatePoint with factor -1
    UpdateMirrorMoveCheck,
    DeletePoint,    // CModP::OnDeletePoint of the selected point
    StartFace,      // CModF::StartNewFace and the definition check button
    InsertBackFace, // CModF::InsertBackFace of the selected face
    ReverseFace,    // CModF::ReverseOrientation
    ShiftCorners,   // CModF::ShiftCorners
    DeleteFace,     // CModF::OnDeleteFace
    StartCylinder,  // CModZ::StartNewCylinder and the definition check button
    DeleteCylinder, // CModZ::OnDeleteCylinder
    InsertWheel,    // CModT::OnInsertWheel at the selected point
    DeleteWheel,    // CModT::OnDeleteWheel
    InsertRotor,    // CModRot::OnInsertRotor at the selected point
    DeleteRotor,    // CModRot::DeleteRotor of the selected row
    InsertObject,   // CModObj::OnInsertObject at the selected point (its file dialog)
    DeleteObject,   // CModObj::DeleteObject of the selected row
};

class PageCommands {
  public:
    virtual ~PageCommands() = default;
    // Whether the page exists in the sheet.
    virtual bool Has(ModelPage /*page*/) { return false; }
    // Whether the page can run the action now (its own enabling rule, e.g. CModP::CanInsertPoint).
    virtual bool Can(PageAction /*action*/) { return false; }
    virtual void Run(PageAction /*action*/) {}
    // Makes the page the sheet's shown page.
    virtual void Activate(ModelPage /*page*/) {}
    // Selects an element on its page (see above) and shows it.
    virtual void Select(ModelPage /*page*/, int /*element*/) {}
    // Rebuilds a page's list after the command set changed the model.
    virtual void UpdateList(ModelPage /*page*/) {}
    // Click definitions: the face page (EditMode 10), the control-surface page (12), the cylinder
    // page (13).
    virtual bool Defining(ModelPage /*page*/) { return false; }
    // Ends a running definition (CModF::EndNewFace, CModR::EndAxisDefinition, CModZ::EndNewCylinder).
    virtual void EndDefinition(ModelPage /*page*/) {}
    // A point clicked during a definition (CModF::AddFacePoint, CModZ::AddCylinderPoint,
    // CModR::AddAxisPoint).
    virtual void AddDefinitionPoint(ModelPage /*page*/, int /*point*/) {}
    // The special function of the control surface whose axis is being defined (0 when none).
    virtual int DefinitionFunction() { return 0; }
};
PageCommands& PageCmds();
void SetPageCommands(PageCommands* pages); // nullptr restores the defaults

// The views collection (photogrammetry) as the commands see it.
class ViewsHooks {
  public:
    virtual ~ViewsHooks() = default;
    virtual bool Exists() { return false; }
    // Repaints every view window (CViews::RedrawAll).
    virtual void RedrawAll() {}
    // A defined view with a selected isoline / isopoint, and its deletion by that view's window.
    virtual bool HasSelectedIsoline() { return false; }
    virtual bool HasSelectedIsopoint() { return false; }
    virtual void DeleteSelectedIsoline() {}
    virtual void DeleteSelectedIsopoint() {}
    // The new origin: every defined view with a window moves its calibration origin to where the
    // model position `o` lies in it (all computed before any is changed).
    virtual void MoveOrigins(const Vector3& /*o*/) {}
    // The view code of the view with this name (0 when none), for the mirror of textured faces.
    virtual int ViewCodeByName(const std::string& /*name*/) { return 0; }
    // A view's texture colour by view code (-1 when no view has the code).
    virtual int ColourOf(int /*code*/) { return -1; }
    virtual void SetColourOf(int /*code*/, int /*colour*/) {}
    // The multi-view bitmap's size in pixels (0 x 0 without one).
    virtual void BitmapSize(int& width, int& height) { width = height = 0; }
    // The guide plane's corners: the model position of a region fraction (u, v) of the view with
    // this code, with `anchor` giving the coordinate along the plane normal; false without that view.
    virtual bool RegionCorner(int /*code*/, float /*u*/, float /*v*/, const Vector3& /*anchor*/,
                              Vector3& /*out*/) {
        return false;
    }
};
ViewsHooks& Views();
void SetViewsHooks(ViewsHooks* views); // nullptr restores the defaults
