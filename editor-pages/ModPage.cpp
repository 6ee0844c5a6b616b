/*
 * Keeps the registry of page makers and the list of live CModPage objects, builds the model
 * sheet's tabs from the makers, and answers the 3D build's page questions through SheetHooks. Each
 * page adds itself to LivePages when constructed and removes itself when destroyed; when the last
 * page goes, the hooks, the commands and the tab pointer are cleared. CModPage holds the common
 * list logic: UpdateList refills and reselects, RowClicked handles a selection made in the list,
 * and m_bUpdating marks control changes made by the code so that handlers do not treat them as
 * user edits. The Bind helpers connect line edits and spin controls to operations on the element
 * of the selected row.
 */
#include "editor-pages/ModPage.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/PageCommandTarget.h"
#include "editor-pages/PageStrings.h"
#include "editor/EditorApp.h"
#include "editor/ModelSheet.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ProjectGeneration.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

namespace {

// The sheet's tab order and the order UpdateAllPages refills the lists in.
constexpr std::array<ModelPage, 9> kTabOrder = {ModelPage::Colour,   ModelPage::Point, ModelPage::Face,
                                                ModelPage::Cylinder, ModelPage::Wheel, ModelPage::Rotor,
                                                ModelPage::Rudder,   ModelPage::Gear,  ModelPage::Object};
// Point comes first and Gear last, unlike the tab order.
constexpr std::array<ModelPage, 9> kUpdateOrder = {ModelPage::Point, ModelPage::Colour, ModelPage::Face,
                                                   ModelPage::Wheel, ModelPage::Rudder, ModelPage::Cylinder,
                                                   ModelPage::Rotor, ModelPage::Object, ModelPage::Gear};

// A function-local static exists before any registration that runs from another file's static
// initialiser, whatever the initialisation order.
std::map<ModelPage, ModelPageMaker>& Makers() {
    static std::map<ModelPage, ModelPageMaker> makers;
    return makers;
}

// Holds every constructed page that has not yet been destroyed, in construction order; lookups
// return the first match.
std::vector<CModPage*>& LivePages() {
    static std::vector<CModPage*> pages;
    return pages;
}

// When set, App returns this project instead of theApp.
EditorProject* testProject = nullptr;

// The 3D build asks the page its question concerns.
class SheetHooks : public PageHooks {
  public:
    // Returns the kind of the first live page flagged active, or None.
    ModelPage ActivePage() override {
        for (CModPage* p : LivePages())
            if (p->m_bActive) return p->Kind();
        return ModelPage::None;
    }
    int SelectedRow(ModelPage page) override {
        CModPage* p = ModelPageOf(page);
        return p ? p->SelectedRow(page) : -1;
    }
    bool DefiningFace() override { return Ask(ModelPage::Face, &PageHooks::DefiningFace, false); }
    int PointPagePoint() override { return Ask(ModelPage::Point, &PageHooks::PointPagePoint, -1); }
    bool PointPageSelecting() override {
        return Ask(ModelPage::Point, &PageHooks::PointPageSelecting, false);
    }
    void CheckRudder(ModelRecord& m, int slot) override {
        if (CModPage* p = ModelPageOf(ModelPage::Rudder)) p->CheckRudder(m, slot);
    }
    void ComputeRudderAxis(ModelRecord& m, int slot) override {
        if (CModPage* p = ModelPageOf(ModelPage::Rudder)) p->ComputeRudderAxis(m, slot);
    }
    // Without a rotor page, the base PageHooks defaults apply.
    void SetRotorDefaults(ModelRecord& m, int slot, int point) override {
        if (CModPage* p = ModelPageOf(ModelPage::Rotor))
            p->SetRotorDefaults(m, slot, point);
        else
            PageHooks::SetRotorDefaults(m, slot, point);
    }
    void ComputeRotorAxes(ModelRecord& m) override {
        if (CModPage* p = ModelPageOf(ModelPage::Rotor)) p->ComputeRotorAxes(m);
    }
    void ApplyObjectTransform(ModelRecord& m, int object) override {
        if (CModPage* p = ModelPageOf(ModelPage::Object)) p->ApplyObjectTransform(m, object);
    }
    void ApplyGearRetraction(ModelRecord& m) override {
        if (CModPage* p = ModelPageOf(ModelPage::Gear)) p->ApplyGearRetraction(m);
    }
    void ApplyRudderTest(ModelRecord& m) override {
        if (CModPage* p = ModelPageOf(ModelPage::Rudder)) p->ApplyRudderTest(m);
    }
    // Resets the gear first, then the rudder; a missing page is skipped.
    void ResetAnimations(ModelRecord& m) override {
        if (CModPage* p = ModelPageOf(ModelPage::Gear)) p->ResetAnimations(m);
        if (CModPage* p = ModelPageOf(ModelPage::Rudder)) p->ResetAnimations(m);
    }
    void PointsMoved(const std::vector<int>& points) override {
        if (CModPage* p = ModelPageOf(ModelPage::Point)) p->PointsMoved(points);
    }
    bool PointListOrder(int& column, int& direction) override {
        CModPage* p = ModelPageOf(ModelPage::Point);
        return p && p->PointListOrder(column, direction);
    }
    void SetPointListOrder(int column, int direction) override {
        if (CModPage* p = ModelPageOf(ModelPage::Point)) p->SetPointListOrder(column, direction);
    }

  private:
    // Asks the live page of the given kind; returns `none` when there is no such page.
    template <class R> R Ask(ModelPage kind, R (PageHooks::*question)(), R none) {
        CModPage* p = ModelPageOf(kind);
        return p ? (p->*question)() : none;
    }
};
SheetHooks sheetHooks;

QTabWidget* sheetTabs = nullptr;

// Creates pages in tab order and skips kinds with no maker or whose maker returns null. Only the
// first page gets the update callback, so the sheet runs UpdateAllModelPages once and not once per
// page.
void AddPagesToSheet(CModData& sheet) {
    std::vector<CModPage*> made;
    for (ModelPage kind : kTabOrder) {
        auto it = Makers().find(kind);
        if (it == Makers().end()) continue;
        CModPage* page = it->second();
        if (!page) continue;
        // One update for the whole sheet, in the sheet's own update order.
        std::function<void()> update;
        if (made.empty()) update = [] { UpdateAllModelPages(); };
        sheet.AddPage(page, page->Title(), std::move(update));
        made.push_back(page);
    }
    if (made.empty()) return;
    QTabWidget* tabs = sheet.Tabs();
    sheetTabs = tabs;
    // Runs OnKillActive on every other active page before OnSetActive on the current page, so a
    // page never becomes active while another still is.
    auto activate = [tabs](int) {
        QWidget* current = tabs->currentWidget();
        for (CModPage* p : LivePages())
            if (p->m_bActive && p != current) p->OnKillActive();
        for (CModPage* p : LivePages())
            if (p == current && !p->m_bActive) p->OnSetActive();
    };
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, activate);
    // setCurrentIndex(0) emits nothing if the index is already 0, so activate is called directly.
    // Its m_bActive check prevents a second OnSetActive when the signal did fire.
    tabs->setCurrentIndex(0);
    activate(0);
    SetPageHooks(&sheetHooks);
}

// Adds AddPagesToSheet to the factories at static initialisation; the constructor references the
// flag.
const bool sheetRegistered = [] {
    ModelPageFactories().push_back(AddPagesToSheet);
    return true;
}();

} // namespace

// A null maker removes the kind. The result is always true, so it can initialise a static flag
// such as `registered` in the page files.
bool RegisterModelPage(ModelPage kind, ModelPageMaker make) {
    if (make)
        Makers()[kind] = std::move(make);
    else
        Makers().erase(kind);
    return true;
}

CModPage* ModelPageOf(ModelPage kind) {
    for (CModPage* p : LivePages())
        if (p->Kind() == kind) return p;
    return nullptr;
}

// Switches tabs only when the page lives in the sheet's tab widget; a page shown alone is left as
// it is.
void ShowModelPage(ModelPage kind) {
    CModPage* p = ModelPageOf(kind);
    if (p && sheetTabs && sheetTabs->indexOf(p) >= 0) sheetTabs->setCurrentWidget(p);
}

// Refills every live page in kUpdateOrder and leaves each with no selection.
void UpdateAllModelPages() {
    for (ModelPage kind : kUpdateOrder)
        if (CModPage* p = ModelPageOf(kind)) p->UpdateList(-1);
}

CModPage::CModPage(ModelPage kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    LivePages().push_back(this);
    // The command set reaches whatever pages live, in the sheet or alone.
    InstallPageCommands();
    RegisterPageStrings();
    (void)sheetRegistered;
}

CModPage::~CModPage() {
    auto& pages = LivePages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    if (pages.empty()) {
        SetPageHooks(nullptr);
        SetPageCommands(nullptr);
        sheetTabs = nullptr;
    }
}

EditorProject& CModPage::App() {
    if (testProject) return *testProject;
    return *theApp;
}

bool CModPage::HasApp() {
    return testProject || theApp;
}

void CModPage::SetProject(EditorProject* project) {
    testProject = project;
}

// When the project generation has changed since the last fill, StartFresh first resets the page's
// own state. The list is emptied and refilled with m_bUpdating raised. m_nSelected becomes -1 when
// the row is out of range, and ShowValues then shows that empty state.
void CModPage::UpdateList(int row) {
    platform::WaitCursor wait;
    if (ProjectGeneration() != projectGeneration_) {
        projectGeneration_ = ProjectGeneration();
        StartFresh();
    }
    m_bUpdating = true;
    if (list_) list_->setRowCount(0);
    FillList();
    m_bUpdating = false;
    SelectRow(row);
    m_nSelected = list_ && row >= 0 && row < list_->rowCount() ? row : -1;
    m_bUpdating = true;
    ShowValues(m_nSelected);
    m_bUpdating = false;
}

void CModPage::SelectRow(int row) {
    if (!list_) return;
    // The caller's m_bUpdating is saved and restored; while it is raised, the itemSelectionChanged
    // this causes is ignored by RowClicked.
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    if (row < 0 || row >= list_->rowCount()) {
        list_->clearSelection();
        list_->setCurrentItem(nullptr);
    } else {
        // Through the selection model: QTableView::selectRow needs a laid-out header, which a list
        // refilled during a reload (undo, redo) may not have yet, and then selects nothing.
        const QModelIndex first = list_->model()->index(row, 0);
        list_->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        list_->selectionModel()->select(first,
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list_->scrollToItem(list_->item(row, 0));
    }
    m_bUpdating = updating;
}

// An element not in the list maps to row -1, which clears the selection and shows empty values.
void CModPage::SelectElement(int element) {
    const int row = RowOfElement(element);
    SelectRow(row);
    m_nSelected = list_ && row >= 0 && row < list_->rowCount() ? row : -1;
    m_bUpdating = true;
    ShowValues(m_nSelected);
    m_bUpdating = false;
}

void CModPage::SetList(CFListCtrl* list) {
    list_ = list;
    // Only selection changes reach RowClicked; without a list, SelectRow does nothing.
    connect(list_, &QTableWidget::itemSelectionChanged, this, &CModPage::RowClicked);
}

// Handles a selection made in the list: takes the top row of the first selected range, or -1 when
// none, shows its values, then runs RowChosen.
void CModPage::RowClicked() {
    if (m_bUpdating) return;
    const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
    m_nSelected = ranges.isEmpty() ? -1 : ranges.first().topRow();
    m_bUpdating = true;
    ShowValues(m_nSelected);
    m_bUpdating = false;
    RowChosen(m_nSelected);
    // A choice in the face, wheel or rotor list drops the views' isoline and isopoint selection,
    // and the view windows are drawn again.
    if (kind_ == ModelPage::Face || kind_ == ModelPage::Wheel || kind_ == ModelPage::Rotor) {
        App().m_Views.DeselectIsoItems();
        App().m_Views.RedrawAll();
    }
    // Refreshes the 3D view after every list choice, whatever the page.
    Services().RefreshModel3D();
}

namespace {
// Remembers an edit's text on focus-in and reports the end of an edit that changed it and the model.
class LiveEditWatch : public QObject {
  public:
    bool applied = false; // a change reached the model since the focus came
    LiveEditWatch(QLineEdit* edit, std::function<void()> ended) : QObject(edit), ended_(std::move(ended)) {
        edit->installEventFilter(this);
    }
    // Never consumes an event; it only watches focus changes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false; // the edit is being destroyed
        if (event->type() == QEvent::FocusIn) {
            atFocus_ = edit->text();
            applied = false;
        } else if (event->type() == QEvent::FocusOut) {
            // The end callback runs only if the text differs from what it was at focus-in and at
            // least one change was applied. The baseline is then reset for the next focus.
            if (edit->text() != atFocus_ && applied && ended_) ended_();
            atFocus_ = edit->text();
            applied = false;
        }
        return false;
    }

  private:
    QString atFocus_;
    std::function<void()> ended_;
};
} // namespace

void CModPage::BindLiveEdit(QLineEdit* edit, std::function<bool(const std::string&)> changed,
                            std::function<void()> ended) {
    // The watch is a child of the edit, so Qt deletes it with the edit.
    auto* watch = new LiveEditWatch(edit, std::move(ended));
    connect(edit, &QLineEdit::textChanged, this,
            [this, watch, changed = std::move(changed)](const QString& text) {
                // A change the callback rejects leaves `applied` as it is, so text that never
                // parses does not count as an edit.
                if (!m_bUpdating && changed && changed(text.toStdString())) watch->applied = true;
            });
}

// On each keystroke, store writes the text to the selected element, and stored runs only on
// success. At the end of an edit, rewrite can reset the field, and stepId is recorded only when
// the text before rewrite differs from `entry`.
void CModPage::BindElementEdit(QLineEdit* edit, int stepId,
                               std::function<bool(int, const std::string&)> store,
                               std::function<void(int)> stored, std::function<void(int)> rewrite,
                               std::function<void()> focusIn) {
    connect(edit, &QLineEdit::textChanged, this,
            [this, store = std::move(store), stored = std::move(stored)](const QString& text) {
                const int element = SelectedElement();
                if (m_bUpdating || element < 0 || !store(element, text.toStdString())) return;
                if (stored) stored(element);
            });
    WatchEditFocus(edit, std::move(focusIn),
                   [this, edit, stepId, rewrite = std::move(rewrite)](const QString& entry) {
                       const int element = SelectedElement();
                       if (m_bUpdating || element < 0) return;
                       // The text is read before rewrite, because rewrite may replace it.
                       const QString typed = edit->text();
                       if (rewrite) rewrite(element);
                       if (typed != entry) RecordStep(App(), stepId);
                   });
}

// shown runs only when step accepts the delta for the selected element; with no selected element,
// nothing happens.
void CModPage::BindElementSpin(platform::UpDownControl* spin, std::function<bool(int, int)> step,
                               std::function<void(int)> shown) {
    connect(spin, &platform::UpDownControl::deltaPos, this,
            [this, step = std::move(step), shown = std::move(shown)](int delta) {
                const int element = SelectedElement();
                if (element < 0 || !step(element, delta)) return;
                if (shown) shown(element);
            });
}

// Looks up a string by id in the application resources and converts it to a QString.
QString CModPage::Text(int stringId) {
    return QString::fromStdString(platform::AppResources().String(stringId));
}
