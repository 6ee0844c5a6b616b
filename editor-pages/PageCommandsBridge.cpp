// The command set's view of the sheet's pages (PageCommands): which pages exist, the actions the
// menu and keys forward to them, showing a page and selecting its elements. A page that is not
// built yet answers no, so its commands stay disabled.
#include <QPushButton>
#include <QTabWidget>

#include "editor-pages/ModP.h"
#include "editor-pages/ModPage.h"
#include "editor/EditorApp.h"
#include "editor/ModelSheet.h"
#include "editor/PageCommands.h"

namespace {

CModP* PointPage() {
    return dynamic_cast<CModP*>(ModelPageOf(ModelPage::Point));
}

class SheetCommands : public PageCommands {
  public:
    bool Has(ModelPage page) override { return ModelPageOf(page) != nullptr; }

    // Insert follows the point page's own insert button state; the other point actions only need
    // the page to exist, and every other action is refused here.
    bool Can(PageAction action) override {
        CModP* points = PointPage();
        switch (action) {
        case PageAction::InsertPoint:
            return points && points->insert->isEnabled();
        case PageAction::DuplicatePoint:
        case PageAction::MirrorDuplicatePoint:
        case PageAction::UpdateMirrorMoveCheck:
        case PageAction::DeletePoint:
            return points != nullptr;
        default:
            return false;
        }
    }

    void Run(PageAction action) override {
        CModP* points = PointPage();
        if (!points) return;
        switch (action) {
        case PageAction::InsertPoint:
            points->OnInsertPoint();
            break;
        case PageAction::DuplicatePoint:
            // The argument is the only difference between plain duplication (1) and mirrored
            // duplication (-1).
            points->DuplicatePoint(1);
            break;
        case PageAction::MirrorDuplicatePoint:
            points->DuplicatePoint(-1);
            break;
        case PageAction::UpdateMirrorMoveCheck:
            points->UpdateMirrorMoveCheck();
            break;
        case PageAction::DeletePoint:
            points->OnDeletePoint();
            break;
        default:
            break;
        }
    }

    // Nothing happens without the application object, its sheet data or the page itself.
    void Activate(ModelPage page) override {
        CModPage* p = ModelPageOf(page);
        if (p && theApp && theApp->m_pModData) theApp->m_pModData->Tabs()->setCurrentWidget(p);
    }

    void Select(ModelPage page, int element) override {
        // Points go through the point page's SelectPoint rather than the generic SelectElement
        // used for every other kind.
        if (page == ModelPage::Point) {
            if (CModP* points = PointPage()) points->SelectPoint(element);
            return;
        }
        if (CModPage* p = ModelPageOf(page)) p->SelectElement(element);
    }

    void UpdateList(ModelPage page) override {
        if (CModPage* p = ModelPageOf(page)) p->UpdateList(p->m_nSelected);
    }
};

SheetCommands sheetCommands;

// At static initialization this only adds a factory; the dispatcher is set when the factory list
// is run with the sheet's data, whose argument is ignored.
const bool installed = [] {
    ModelPageFactories().push_back([](CModData&) { SetPageCommands(&sheetCommands); });
    return true;
}();

} // namespace
