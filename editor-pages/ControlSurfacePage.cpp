/*
 * Builds and runs the control-surface page: a list of rudder records, a hinge-point edit with a
 * define button, the read-only trailing point and a test slider. FillList stores the listed
 * records in records_, and ElementOfRow and RowOfElement translate between rows and records
 * through it. Typed hinge points go to SetHingePoints, and leaving the edit checks the record,
 * computes its axis and refreshes the 3D model. The define button starts a click definition that
 * the 3D view feeds through AddAxisPoint. The slider sets test_, and DeflectControlSurfaces turns
 * each surface's frame. m_bUpdating marks programmatic changes so the handlers ignore them.
 */
#include "editor-pages/ControlSurfacePage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor/EditorApp.h"
#include "editor/View3D.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"

namespace {

constexpr int kDialog = 144;
// Starting position of the test slider; OnTestSlider hands the position to SetRudderTestValue
// unchanged.
constexpr int kSliderCentre = 49;

// Registration runs during static initialisation; the constructor names the flag so that it stays
// referenced.
const bool registered = RegisterModelPage(ModelPage::Rudder, [] { return new CModR; });

// Only indices below pointCount count as points; negative values such as an unset hinge of -1
// fail.
bool ValidPoint(const ModelRecord& m, int p) {
    return p >= 0 && p < m.pointCount;
}

// The frame the 3D build made for a surface: the frame slot of hinge point 1 (0 is the model's).
platform::rm::RmFrame* SurfaceFrame(const ModelRecord& m, int record) {
    // Returns null when hinge point 1 is invalid, there is no root frame, or the slot is outside 1
    // to kFrameSlots-1 or empty, so a surface without a frame of its own is never turned.
    const ModelRudder& r = m.rudders[record];
    if (!ValidPoint(m, r.hinge1) || !sceneTarget.rootFrame) return nullptr;
    const int slot = m.points[r.hinge1].frameSlot;
    if (slot <= 0 || slot >= kFrameSlots || !m.meshSet.frames[slot]) return nullptr;
    return m.meshSet.frames[slot];
}

void OrientSurface(const ModelRecord& m, int record, float angle) {
    // Without a frame nothing changes. Otherwise the orientation for the angle is set relative to
    // the root frame.
    platform::rm::RmFrame* frame = SurfaceFrame(m, record);
    if (!frame) return;
    Vector3 direction, up;
    RudderFrameOrientation(m, record, angle, &direction, &up);
    frame->SetOrientation(sceneTarget.rootFrame, D3D(direction), D3D(up));
}

} // namespace

QString RudderKindName(int code) {
    // The kind sits in bits 8 to 11 of the special-function code. For example 0x0305 gives kind 3
    // and the text 61271, while kinds 0 and 13 to 15 give an empty name.
    const int kind = (code >> 8) & 15;
    return kind >= 1 && kind <= 12 ? PageText(61268 + kind) : QString();
}

QStringList RudderRowTexts(const ModelRecord& m, int record, bool defining) {
    // Empty for an out-of-range record or one whose trailing point is invalid. Otherwise three
    // columns: kind name, hinge text and the trailing point as ".12" for point 12.
    if (record < 0 || record >= MODEL_RUDDERS) return {};
    const ModelRudder& r = m.rudders[record];
    if (!ValidPoint(m, r.trailing)) return {};
    return {RudderKindName(m.points[r.trailing].SpecialFunction), Q(HingeText(m, record, defining)),
            Q(platform::FormatC(".%d", r.trailing))};
}

void DeflectControlSurfaces(ModelRecord& m, const RudderTestValues& v, float differential) {
    // RudderDeflection decides for each record whether it gets an angle, and only those surfaces
    // are oriented. The differential factor is passed through unchanged.
    for (int k = 0; k < MODEL_RUDDERS; ++k) {
        float angle;
        if (RudderDeflection(m, k, v.yaw, v.pitch, v.roll, v.flap, differential, &angle))
            OrientSurface(m, k, angle);
    }
}

CModR::CModR(QWidget* parent) : CModPage(ModelPage::Rudder, parent) {
    (void)registered;
    auto* layout = new QVBoxLayout(this);
    auto* list = new CFListCtrl(this, LK_PLAIN, {Text(61314), Text(61315), Text(61316)}, this);
    list->SetColumnWidths({150, 90, 71});
    SetList(list);
    layout->addWidget(list, 1);
    caption = new QGroupBox(this);
    auto* grid = new QGridLayout(caption);
    hingeLabel = new QLabel(DialogText(kDialog, 1107));
    hinges = new QLineEdit;
    define = new QPushButton(DialogText(kDialog, 1050));
    define->setCheckable(true);
    trailingLabel = new QLabel(DialogText(kDialog, 1108));
    trailing = new QLineEdit;
    trailing->setReadOnly(true);
    // Wide enough for two point numbers of a full model and for the "undefined" text.
    const QFontMetrics fm = hinges->fontMetrics();
    // The wider of the two sample texts, plus 12 pixels of margin.
    const int hingeText =
        std::max(fm.horizontalAdvance(" .1999 .1999  "), fm.horizontalAdvance(Text(61317) + "  "));
    hinges->setMinimumWidth(hingeText + 12);
    trailing->setMinimumWidth(fm.horizontalAdvance(" .1999  ") + 12);
    grid->addWidget(hingeLabel, 0, 0);
    grid->addWidget(hinges, 0, 1);
    grid->addWidget(define, 0, 2);
    grid->addWidget(trailingLabel, 1, 0);
    grid->addWidget(trailing, 1, 1);
    layout->addWidget(caption);
    testCaption = new QLabel(DialogText(kDialog, 1051));
    layout->addWidget(testCaption);
    auto* sliderRow = new QHBoxLayout;
    leftLabel = new QLabel(DialogText(kDialog, 1053));
    rightLabel = new QLabel(DialogText(kDialog, 1054));
    slider = new platform::Trackbar(Qt::Horizontal, this);
    slider->setValue(kSliderCentre);
    sliderRow->addWidget(leftLabel);
    sliderRow->addWidget(slider, 1);
    sliderRow->addWidget(rightLabel);
    layout->addLayout(sliderRow);

    // Each keystroke is applied at once, so the row and model follow the typing.
    connect(hinges, &QLineEdit::textChanged, this,
            [this](const QString& t) { HingesTyped(t.toStdString()); });
    // One callback ends a running click definition. The other receives the entry text, which
    // HingesLeft compares with the final text to decide on an undo step.
    WatchEditFocus(
        hinges, [this] { EndAxisDefinition(); }, [this](const QString& entry) { HingesLeft(entry); });
    connect(define, &QPushButton::clicked, this, &CModR::OnDefineAxis);
    // Another row chosen during a definition ends it unfinished; the new row stays shown.
    connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
        // Programmatic selection changes and selections made with no definition running are
        // ignored.
        if (m_bUpdating || !definition_.Active()) return;
        ::EndAxisDefinition(App(), definition_);
        // The button is unchecked with its signals blocked so OnDefineAxis is not reached, and the
        // earlier blocking state is restored.
        const bool blocked = define->blockSignals(true);
        define->setChecked(false);
        define->blockSignals(blocked);
        // The list is refilled because RudderRowTexts marks the record being defined, and that
        // mark must go.
        UpdateList(m_nSelected);
    });
    connect(slider, &QSlider::valueChanged, this, &CModR::OnTestSlider);
    // The first ShowValues(-1) runs as an update, so the cleared edits start no model change.
    m_bUpdating = true;
    ShowValues(-1);
    m_bUpdating = false;
}

QString CModR::Title() const {
    return DialogText(kDialog, 0);
}

int CModR::RowOfElement(int record) const {
    // Linear search through records_; -1 when the record is not listed.
    auto it = std::find(records_.begin(), records_.end(), record);
    return it == records_.end() ? -1 : static_cast<int>(it - records_.begin());
}

int CModR::ElementOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(records_.size()) ? records_[row] : -1;
}

bool CModR::RecordValid(int record) const {
    const ModelRecord& m = App().Model();
    // The same test RudderRowTexts uses, so every listed row passes it.
    return record >= 0 && record < MODEL_RUDDERS && ValidPoint(m, m.rudders[record].trailing);
}

void CModR::FillList() {
    ModelRecord& m = App().Model();
    // records_ is replaced on every fill, and rows follow its order.
    records_ = UpdateRudderRecords(m);
    for (int record : records_)
        List()->AppendRow(RudderRowTexts(m, record, definition_.record == record));
}

void CModR::RewriteRow(int row) {
    const int record = ElementOfRow(row);
    const QStringList cells = RudderRowTexts(App().Model(), record, definition_.record == record);
    List()->SetRowTexts(row, cells);
}

void CModR::ShowValues(int row) {
    // The caller's m_bUpdating is saved and restored on both exits, so nested calls keep an outer
    // guard in place.
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const ModelRecord& m = App().Model();
    const int record = ElementOfRow(row);
    // No row, or a record whose trailing point has become invalid, clears and disables every
    // control.
    if (row < 0 || !RecordValid(record)) {
        m_nSelected = -1;
        caption->setTitle(QString());
        caption->setEnabled(false);
        hinges->clear();
        hinges->setEnabled(false);
        trailing->clear();
        testCaption->setText(Text(61331));
        for (QWidget* w : std::initializer_list<QWidget*>{define, slider, testCaption, leftLabel, rightLabel,
                                                          hingeLabel, trailingLabel})
            w->setEnabled(false);
        m_bUpdating = updating;
        return;
    }
    const ModelRudder& r = m.rudders[record];
    const int code = m.points[r.trailing].SpecialFunction;
    const QString name = RudderKindName(code);
    caption->setEnabled(true);
    caption->setTitle(" " + name + " ");
    hinges->setEnabled(true);
    hinges->setText(Q(HingeText(m, record, definition_.record == record)));
    trailing->setText(Q(platform::FormatC(" .%d", r.trailing)));
    // The slider's end labels follow the kind word, compared with the string table's words so
    // that the rule holds in every language.
    const QString word = name.section(' ', 0, 0);
    testCaption->setText(Text(61318) + word);
    // Default end labels for any kind word other than the two tested below.
    int left = 61325, right = 61326;
    if (word == Text(61323)) {
        left = 61327;
        right = 61328;
    } else if (word == Text(61324)) {
        left = 61329;
        right = 61330;
    }
    leftLabel->setText(Text(left));
    rightLabel->setText(Text(right));
    define->setEnabled(true);
    // The slider and its labels work only once the record's axis is defined.
    const bool valid = r.defined != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{slider, testCaption, leftLabel, rightLabel})
        w->setEnabled(valid);
    hingeLabel->setEnabled(true);
    trailingLabel->setEnabled(true);
    m_nSelected = row;
    RewriteRow(row);
    m_bUpdating = updating;
    // Runs after the guard is restored and applies the current slider position to the newly shown
    // surface.
    OnTestSlider(slider->value());
}

void CModR::showEvent(QShowEvent* event) {
    CModPage::showEvent(event);
    // The cursor shows waiting until the page has been refilled and, for imported objects,
    // rebuilt.
    platform::WaitCursor wait;
    UpdateList(-1);
    // An imported object's surfaces are placed by the build: the whole model is built again.
    if (App().Model().objectCount > 0) {
        modelSnapshot.pointCount = 0;
        Services().RefreshModel3D();
    }
}

void CModR::HingesTyped(const std::string& text) {
    // Ignored during updates, while points are being clicked, and with no row selected. The row is
    // rewritten only when SetHingePoints accepts the text.
    if (m_bUpdating || definition_.Active() || m_nSelected < 0) return;
    if (SetHingePoints(App(), ElementOfRow(m_nSelected), text)) RewriteRow(m_nSelected);
}

void CModR::HingesLeft(const QString& entry) {
    if (m_bUpdating || m_nSelected < 0) return;
    const int record = ElementOfRow(m_nSelected);
    ModelRecord& m = App().Model();
    // The check orders the points and hangs the surface on hinge point 1.
    ::CheckRudder(m, record);
    // The axis is computed only when the check left the record defined.
    if (m.rudders[record].defined) ::ComputeRudderAxis(m, record);
    Services().RefreshModel3D();
    const int row = m_nSelected;
    // The text is read before ShowValues rewrites the edit. An undo step is recorded only if it
    // differs from the text at entry.
    const QString now = hinges->text();
    ShowValues(row);
    if (now != entry) RecordStep(App(), 61333);
}

void CModR::OnDefineAxis(bool pressed) {
    if (!pressed) {
        // Released before the second click.
        if (definition_.Active()) {
            const int record = definition_.record;
            ModelRecord& m = App().Model();
            // Without a second hinge point the unfinished definition is ended through the model
            // operation. Otherwise only the page's definition state is reset.
            if (m.rudders[record].hinge2 == -1) {
                ::EndAxisDefinition(App(), definition_);
            } else {
                definition_ = RudderAxisDefinition{};
            }
            ShowValues(RowOfElement(record));
        }
        return;
    }
    const int record = ElementOfRow(m_nSelected);
    // The button is unchecked again when the row is invalid or the definition cannot begin.
    if (!RecordValid(record) || !BeginAxisDefinition(App(), record, definition_)) {
        define->setChecked(false);
        return;
    }
    ClearSelectedModelPoint();
    if (theApp) {
        // The view flags are saved and points are made visible; AddAxisPoint restores the saved
        // flags when the definition finishes.
        savedViewFlags_ = theApp->ViewFlags();
        theApp->ViewFlags() |= VF_POINTS;
    }
    RedrawView3D();
    App().m_Views.RedrawAll(); // the view windows show the points to click
    ShowValues(m_nSelected);
}

void CModR::AddAxisPoint(int point) {
    if (!definition_.Active()) return;
    // The record is read before the call, which receives definition_ by reference, so its row can
    // still be found afterwards.
    const int record = definition_.record;
    const bool finished = ::AddAxisPoint(App(), definition_, point);
    if (finished) {
        // On the final click the view flags come back, the model is rebuilt and the button is
        // released without signals.
        if (theApp) theApp->ViewFlags() = savedViewFlags_;
        Services().RefreshModel3D();
        App().m_Views.RedrawAll();
        const bool blocked = define->blockSignals(true);
        define->setChecked(false);
        define->blockSignals(blocked);
    }
    ShowValues(RowOfElement(record));
}

void CModR::EndAxisDefinition() {
    if (!definition_.Active()) return;
    const int record = definition_.record;
    ::EndAxisDefinition(App(), definition_);
    const bool blocked = define->blockSignals(true);
    define->setChecked(false);
    define->blockSignals(blocked);
    ShowValues(RowOfElement(record));
}

void CModR::OnTestSlider(int position) {
    const int record = ElementOfRow(m_nSelected);
    if (!RecordValid(record)) return;
    const ModelRecord& m = App().Model();
    // Bits 8 to 11 of the trailing point's code choose which test value the slider position sets.
    // The test is then applied to the whole model and the viewport is redrawn.
    SetRudderTestValue(test_, (m.points[m.rudders[record].trailing].SpecialFunction >> 8) & 15, position);
    ApplyRudderTest(App().Model());
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->RenderViewport();
}

void CModR::CheckRudder(ModelRecord& m, int record) {
    // A rebuild between the two clicks of a definition must not take the first clicked point away:
    // the record is checked when its second point comes.
    if (definition_.Active() && record == definition_.record) {
        // Marking the record undefined keeps the build from using it until AddAxisPoint completes
        // it.
        m.rudders[record].defined = 0;
        return;
    }
    ::CheckRudder(m, record);
}

void CModR::ComputeRudderAxis(ModelRecord& m, int record) {
    ::ComputeRudderAxis(m, record);
}

void CModR::ResetAnimations(ModelRecord& m) {
    // Default test values give the resting deflection of every surface.
    DeflectControlSurfaces(m, RudderTestValues{}, 1.0f);
}

void CModR::ApplyRudderTest(ModelRecord& m) {
    DeflectControlSurfaces(m, test_, 1.0f);
}

void CModR::OnSetActive() {
    CModPage::OnSetActive();
}

void CModR::OnKillActive() {
    // A definition still running when the page is left is ended before the base class deactivates.
    EndAxisDefinition();
    CModPage::OnKillActive();
}
