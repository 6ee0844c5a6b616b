/*
 * Routes the editor's PageCommands calls to the sheet's pages. An action is mapped to its page
 * kind by PageOfAction, that page is looked up with ModelPageOf and cast to PageCommandTarget, and
 * a call goes through only when the page exists, derives from it and its CanRun agrees. Definition
 * calls are passed on only while the page reports a running definition. InstallPageCommands hands
 * the one static dispatcher to SetPageCommands.
 */
#include "editor-pages/PageCommandTarget.h"

#include "editor-pages/ModPage.h"

namespace {

// Null both when the page does not exist and when it does not derive from PageCommandTarget, so
// callers need only one check.
PageCommandTarget* TargetOf(ModelPage kind) {
    return dynamic_cast<PageCommandTarget*>(ModelPageOf(kind));
}

// The one path from the command set and the 3D view's clicks to the pages.
class SheetCommands : public PageCommands {
  public:
    bool Has(ModelPage page) override { return ModelPageOf(page) != nullptr; }
    bool Can(PageAction action) override {
        PageCommandTarget* t = TargetOf(PageOfAction(action));
        return t && t->CanRun(action);
    }
    void Run(PageAction action) override {
        // A disabled accelerator or a stale menu must not reach an operation the page refuses.
        if (PageCommandTarget* t = TargetOf(PageOfAction(action)); t && t->CanRun(action)) t->Run(action);
    }
    void Activate(ModelPage page) override { ShowModelPage(page); }
    void Select(ModelPage page, int element) override {
        if (CModPage* p = ModelPageOf(page)) p->SelectElement(element);
    }
    void UpdateList(ModelPage page) override {
        if (CModPage* p = ModelPageOf(page)) p->UpdateList(p->m_nSelected);
    }
    // Asking, ending and adding points all go only to a page whose Defining() is true; a point
    // added with no running definition is dropped.
    bool Defining(ModelPage page) override {
        PageCommandTarget* t = TargetOf(page);
        return t && t->Defining();
    }
    void EndDefinition(ModelPage page) override {
        if (PageCommandTarget* t = TargetOf(page); t && t->Defining()) t->EndDefinition();
    }
    void AddDefinitionPoint(ModelPage page, int point) override {
        if (PageCommandTarget* t = TargetOf(page); t && t->Defining()) t->AddDefinitionPoint(point);
    }
    // Always asks the rudder page, whatever page the click concerns; 0 when that page is missing
    // or no target.
    int DefinitionFunction() override {
        PageCommandTarget* t = TargetOf(ModelPage::Rudder);
        return t ? t->DefinitionFunction() : 0;
    }
};

// A static instance, so the pointer that SetPageCommands receives stays valid for the life of the
// program.
SheetCommands sheetCommands;

} // namespace

// An action value not listed in the cases reaches ModelPage::None after the switch.
ModelPage PageOfAction(PageAction action) {
    switch (action) {
    case PageAction::InsertPoint:
    case PageAction::DuplicatePoint:
    case PageAction::MirrorDuplicatePoint:
    case PageAction::UpdateMirrorMoveCheck:
    case PageAction::DeletePoint:
        return ModelPage::Point;
    case PageAction::StartFace:
    case PageAction::InsertBackFace:
    case PageAction::ReverseFace:
    case PageAction::ShiftCorners:
    case PageAction::DeleteFace:
        return ModelPage::Face;
    case PageAction::StartCylinder:
    case PageAction::DeleteCylinder:
        return ModelPage::Cylinder;
    case PageAction::InsertWheel:
    case PageAction::DeleteWheel:
        return ModelPage::Wheel;
    case PageAction::InsertRotor:
    case PageAction::DeleteRotor:
        return ModelPage::Rotor;
    case PageAction::InsertObject:
    case PageAction::DeleteObject:
        return ModelPage::Object;
    }
    return ModelPage::None;
}

void InstallPageCommands() {
    SetPageCommands(&sheetCommands);
}
