#pragma once
// The base of the model-data sheet's pages and their registration.
//
// How a page uses it:
//  - derive from CModPage, build the controls in the constructor, give the page's list to SetList;
//  - FillList() empties the list and appends one row per element (and refills the page's combos);
//    ShowValues(row) shows the row's element in the edit controls, or clears and disables them
//    for -1; RowOfElement / ElementOfRow link rows and elements when a row is not the element;
//  - a change goes through ModelEdit on App(): `ModelEdit e(App()); ...; e.Commit(id);` refreshes
//    the 3D view, sets the modified flag and pushes the undo step; a failed operation rolls back;
//  - a live edit (a value changing while the user types) binds its line edit with BindLiveEdit:
//    each change is kept with ModelEdit::Keep, the step follows when the edit loses the focus
//    with a text other than the one it had on getting it and the model took a change;
//  - while the page fills its own controls m_bUpdating is set, and change handlers return at once;
//  - register once in the page's source file:
//      static const bool registered = RegisterModelPage(ModelPage::Point, [] { return new CModP; });
//    the sheet then holds the page in its tab, and ModelPageOf(ModelPage::Point) reaches it;
//  - the 3D build's questions (PageHooks) are asked of the page of the kind they concern; a page
//    overrides the ones that are its own;
//  - a page with commands of its own (PageCommands) also derives from PageCommandTarget.
#include <QWidget>

#include <functional>
#include <string>

#include "editor/Scene3D.h"
#include "modeldata/EditorProject.h"

class CFListCtrl;
class QLineEdit;
namespace platform {
class UpDownControl;
}

class CModPage : public QWidget, public PageHooks {
    Q_OBJECT
  public:
    explicit CModPage(ModelPage kind, QWidget* parent = nullptr);
    ~CModPage() override;

    ModelPage Kind() const { return kind_; }
    // The tab's caption.
    virtual QString Title() const = 0;

    // List rebuild under a wait cursor, then `row` shown (-1: none).
    void UpdateList(int row);
    // Selection operations: a row outside the list clears the selection.
    void SelectRow(int row);
    int FindRow(int element) const { return RowOfElement(element); }
    virtual void SelectElement(int element);
    int SelectedElement() const { return m_nSelected < 0 ? -1 : ElementOfRow(m_nSelected); }

    virtual int RowOfElement(int element) const { return element; }
    virtual int ElementOfRow(int row) const { return row; }
    CFListCtrl* List() const { return list_; }

    // The application (its model, undo manager and modified flag).
    static EditorProject& App();
    // Whether there is a project to work on (the application's or a test's).
    static bool HasApp();
    // A text of the string table.
    static QString Text(int stringId);
    // Tests run pages on a project of their own.
    static void SetProject(EditorProject* project);

    // Called by the sheet when the page's tab is shown or left.
    virtual void OnSetActive() { m_bActive = true; }
    virtual void OnKillActive() { m_bActive = false; }

    // PageHooks answered by every page.
    int SelectedRow(ModelPage) override { return SelectedElement(); }

    bool m_bActive = false;
    bool m_bUpdating = false;
    int m_nSelected = -1;

  protected:
    // A project was begun since the page last filled its list: what the page keeps for new elements
    // of the previous project goes.
    virtual void StartFresh() {}
    virtual void FillList() = 0;
    virtual void ShowValues(int row) = 0;
    // The user chose a row in the list (or cleared the choice: -1), after ShowValues.
    virtual void RowChosen(int /*row*/) {}
    void SetList(CFListCtrl* list);
    // Live edit: `changed(text)` on each edit by the user (not while the page fills it), true when
    // the model took the text; `ended()` when the edit loses the focus with a text different from
    // the one it got it with, after the model took one.
    void BindLiveEdit(QLineEdit* edit, std::function<bool(const std::string&)> changed,
                      std::function<void()> ended);
    // A value of the shown element in an edit, written as the user types: `store(element, text)`
    // tells whether the model took the text, then `stored(element)` shows what follows from it.
    // When the edit loses the focus `rewrite(element)` shows the model's values again, and a text
    // other than the one the edit got the focus with records the step `stepId`. `focusIn` runs
    // when the edit gets the focus.
    void BindElementEdit(QLineEdit* edit, int stepId, std::function<bool(int, const std::string&)> store,
                         std::function<void(int)> stored, std::function<void(int)> rewrite,
                         std::function<void()> focusIn = {});
    // A spin control of the shown element: `step(element, delta)` changes the model with its own
    // merged undo step and tells whether it did; `shown(element)` then shows the new values.
    void BindElementSpin(platform::UpDownControl* spin, std::function<bool(int, int)> step,
                         std::function<void(int)> shown);

  private:
    void RowClicked();
    ModelPage kind_;
    CFListCtrl* list_ = nullptr;
    int projectGeneration_ = 0;
};

using ModelPageMaker = std::function<CModPage*()>;
// Adds a page kind to the sheet; the pages are created in the sheet's tab order.
bool RegisterModelPage(ModelPage kind, ModelPageMaker make);
// The live page of a kind (null when the sheet or the page does not exist).
CModPage* ModelPageOf(ModelPage kind);
template <class T> T* ModelPageAs(ModelPage kind) {
    return dynamic_cast<T*>(ModelPageOf(kind));
}
// Makes the page of a kind the sheet's shown page (nothing when it is not in the sheet).
void ShowModelPage(ModelPage kind);
// Refills every page in the order the sheet updates them, with no row selected.
void UpdateAllModelPages();
