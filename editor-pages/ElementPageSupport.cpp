/*
 * Helpers shared by the element pages: text lookup through the app resources, an event filter that
 * passes an edit's text from focus-in to a focus-out callback, the selected model point with a
 * replaceable source, a colour combo refill that keeps the selection, and naming of texture
 * sources. Each text lookup first calls ElementPageTextsAdded, so any page that uses these helpers
 * also refers to the built-in texts. The selected point comes from hooks installed by
 * SetSelectedPointSource when there are any. Otherwise it comes from the app or the page's views,
 * and it is checked against the model's point count.
 */
#include "editor-pages/ElementPageSupport.h"

#include <QEvent>
#include <QLineEdit>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ModPage.h"
#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/View3D.h"
#include "modeldata/ModelServices.h"
#include "platform/ui/Resources.h"

namespace {

// Optional replacements for reading and clearing the selected point; both are empty until
// SetSelectedPointSource installs them.
struct PointSourceHooks {
    std::function<int()> get;
    std::function<void()> clear;
};
// A function-local static, so the hooks exist on first use whatever order the files' static
// initialisers run in.
PointSourceHooks& PointSource() {
    static PointSourceHooks source;
    return source;
}

class FocusWatch : public QObject {
  public:
    // The edit is the QObject parent, so the filter is destroyed with the edit and the caller
    // never deletes it.
    FocusWatch(QLineEdit* edit, std::function<void()> in, std::function<void(const QString&)> out)
        : QObject(edit), in_(std::move(in)), out_(std::move(out)) {
        edit->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dying edit still sends its focus-out; it is no QLineEdit by then.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        if (event->type() == QEvent::FocusIn) {
            // The text at focus-in is kept so that the focus-out callback receives the entry as it
            // was before editing began.
            entry_ = edit->text();
            if (in_) in_();
        } else if (event->type() == QEvent::FocusOut) {
            if (out_) out_(entry_);
        }
        // The filter only observes: returning false lets the edit handle every event as usual.
        return false;
    }

  private:
    std::function<void()> in_;
    std::function<void(const QString&)> out_;
    QString entry_;
};

} // namespace

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString PageText(int stringId) {
    (void)ElementPageTextsAdded();
    return Q(platform::AppResources().String(stringId));
}

QString DialogText(int dialog, int control) {
    (void)ElementPageTextsAdded();
    return Q(platform::AppResources().DialogText(dialog, control));
}

// Only the first "%d" is replaced; for example, 61337 " %d Farben sind selektiert. " with 3 gives
// " 3 Farben sind selektiert. ". A text without "%d" comes back unchanged.
QString TextWithNumber(int stringId, int value) {
    std::string text = PageText(stringId).toStdString();
    const std::size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
    return Q(text);
}

void WatchEditFocus(QLineEdit* edit, std::function<void()> focusIn,
                    std::function<void(const QString& entryText)> focusOut) {
    // No pointer is kept: the filter belongs to the edit through its QObject parent.
    new FocusWatch(edit, std::move(focusIn), std::move(focusOut));
}

int SelectedModelPoint() {
    if (PointSource().get) return PointSource().get();
    // The views' selected point, which the point page keeps in step with its own.
    const int p = theApp ? ::SelectedPoint() : CModPage::App().m_Views.selectedPoint;
    const ModelRecord& m = CModPage::App().Model();
    // Out-of-range indices, such as one left over after points were removed, become -1.
    return p >= 0 && p < m.pointCount ? p : -1;
}

// All three holders are cleared (the app flag, the point page's selection and any installed hook),
// so none of them goes on reporting the old point.
void ClearSelectedModelPoint() {
    if (theApp) theApp->m_bPointSelected = 0;
    if (CModPage* page = ModelPageOf(ModelPage::Point)) page->SelectElement(-1);
    if (PointSource().clear) PointSource().clear();
}

void SetSelectedPointSource(std::function<int()> get, std::function<void()> clear) {
    // Passing empty functions makes SelectedModelPoint fall back to the app or the views again.
    PointSource() = {std::move(get), std::move(clear)};
}

void FillColourCombo(CColorPickerCB* combo, const ModelRecord& m, int noneTextId) {
    const int oldCount = combo->count();
    const int oldIndex = combo->currentIndex();
    // The old colour is read before the clear; it is used only when oldIndex >= 0.
    const std::uint32_t oldColour = combo->ItemColour(oldIndex);
    // Signals stay blocked while refilling so that the refill fires no selection changes; the
    // earlier blocked state is restored at the end, which keeps an outer block in force.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    if (noneTextId) combo->AddColour(PageText(noneTextId), kNoSwatch);
    // Clamped so that a colourCount larger than the array never indexes past it.
    const int n = std::min<int>(m.colourCount, MODEL_MAX_COLOURS);
    for (int i = 0; i < n; ++i)
        combo->AddColour(Q(ColourItemText(i, m.colours[i].alpha, n)), ColourRef(m.colours[i]));
    // With the same count the index is kept, for example after one colour's RGB changed; with a
    // different count the indices have shifted, so the old colour value is looked up instead.
    if (combo->count() == oldCount)
        combo->setCurrentIndex(oldIndex);
    else if (oldIndex >= 0)
        combo->SelectColour(oldColour);
    combo->blockSignals(blocked);
}

void RedrawView3D() {
    // Nothing happens when there is no app or no 3D view yet.
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->RenderScene();
}

TextureViews& PageTextureViews() {
    static TextureViews views;
    return views;
}

QString TextureSourceName(int source) {
    // 0 is "keine" and 1 to 255 are object textures; any other code is looked up in the installed
    // view list, and an unknown code or a missing list gives an empty string.
    if (source == 0) return PageText(61224);
    if (source > 0 && source < 256) return PageText(61225);
    if (PageTextureViews().list)
        for (const auto& [code, name] : PageTextureViews().list())
            if (code == source) return Q(name);
    return QString();
}
