/*
 * Lists the model's wheel groups in a table, one row per wheel in group order, and edits the
 * selected wheel through four live edits, three spins, a rim-colour combo and a texture combo,
 * with buttons to insert a wheel at the selected model point and to delete the selected one.
 * groups_ maps each row to its group index and is rebuilt by FillList; ElementOfRow turns a row
 * back into a group only while that group is still a wheel. Every change goes through the wheel
 * operations on App(), after which RewriteRow and WriteEdits redraw the row and the edits from the
 * model. m_bUpdating is set around each programmatic control change so the combo handlers ignore
 * it, and most setters restore the previous value so nested calls keep the caller's setting.
 */
#include "editor-pages/WheelPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "modeldata/ModelEdit.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"

namespace {

constexpr int kDialog = 145;
constexpr int kObjectTexture = -1; // item data of "Objekttextur"

// Registers a factory for this page under ModelPage::Wheel when the namespace-scope constant is
// initialised; the constructor names the flag so it stays referenced.
const bool registered = RegisterModelPage(ModelPage::Wheel, [] { return new CModT; });

// A group index counts as a wheel only inside 0..groupCount-1 and with GROUP_WHEEL, so -1 or a
// stale index gives false.
bool IsWheel(const ModelRecord& m, int g) {
    return g >= 0 && g < m.groupCount && m.groups[g].GroupType == GROUP_WHEEL;
}

} // namespace

// Builds the six cells of one row, or none when the group is not a wheel. Radius times 2000 gives
// the shown diameter and width times 1000 the shown width: radius 0.024 and rim radius 0.009 give
// "48 / 18", and width -0.015 gives "-15 ", where the space flag would pad a positive value with a
// blank instead of a sign. The fifth cell stays empty.
QStringList WheelRowTexts(const ModelRecord& m, int row, int group) {
    if (!IsWheel(m, group)) return {};
    const WheelData& w = m.groups[group].g.w;
    return {Q(platform::FormatC("R%d", row)),
            Q(platform::FormatC(".%d", WheelCentreOf(m, group))),
            Q(platform::FormatC("%2.0f / %2.0f", static_cast<double>(w.radius) * 2000.0,
                                static_cast<double>(w.rimRadius) * 2000.0)),
            Q(platform::FormatC("% 2.0f ", static_cast<double>(w.width) * 1000.0)),
            QString(),
            TextureSourceName(w.texture)};
}

CModT::CModT(QWidget* parent) : CModPage(ModelPage::Wheel, parent) {
    (void)registered;
    auto* layout = new QVBoxLayout(this);
    auto* list =
        new CFListCtrl(this, LK_WHEELS,
                       {Text(61220), Text(61369), Text(61353), Text(61370), Text(61336), Text(61371)}, this);
    list->SetColumnWidths({40, 43, 77, 42, 42, 117});
    SetList(list);
    layout->addWidget(list, 1);
    caption = new QGroupBox(this);
    auto* grid = new QGridLayout(caption);
    // Each label also goes into controls_, so it is enabled and disabled together with the inputs.
    auto label = [&](int id) {
        auto* l = new QLabel(DialogText(kDialog, id));
        controls_.push_back(l);
        return l;
    };
    centre = new QLineEdit;
    diameter = new QLineEdit;
    rim = new QLineEdit;
    width = new QLineEdit;
    spinDiameter = new platform::UpDownControl;
    spinRim = new platform::UpDownControl;
    spinWidth = new platform::UpDownControl;
    rimColour = new CColorPickerCB;
    texture = new QComboBox;
    grid->addWidget(label(1107), 0, 0);
    grid->addWidget(centre, 0, 1);
    grid->addWidget(label(1108), 1, 0);
    grid->addWidget(diameter, 1, 1);
    grid->addWidget(spinDiameter, 1, 2);
    grid->addWidget(label(1109), 1, 3);
    grid->addWidget(label(1110), 2, 0);
    grid->addWidget(rim, 2, 1);
    grid->addWidget(spinRim, 2, 2);
    grid->addWidget(label(1111), 2, 3);
    grid->addWidget(label(1112), 3, 0);
    grid->addWidget(width, 3, 1);
    grid->addWidget(spinWidth, 3, 2);
    grid->addWidget(label(1113), 3, 3);
    grid->addWidget(label(1114), 4, 0);
    grid->addWidget(rimColour, 4, 1, 1, 3);
    grid->addWidget(label(1115), 5, 0);
    grid->addWidget(texture, 5, 1, 1, 3);
    for (QWidget* w : std::initializer_list<QWidget*>{centre, diameter, rim, width, spinDiameter, spinRim,
                                                      spinWidth, rimColour, texture})
        controls_.push_back(w);
    layout->addWidget(caption);
    auto* buttons = new QHBoxLayout;
    remove = new QPushButton(DialogText(kDialog, 1059));
    insert = new QPushButton(DialogText(kDialog, 1060));
    buttons->addWidget(remove);
    buttons->addWidget(insert);
    layout->addLayout(buttons);
    // Remove follows the selected row; insert is left out of controls_ because UpdateInsertButton
    // enables it from the selected model point and the free room, whether or not a wheel row is
    // selected.
    controls_.push_back(remove);

    // Binds an edit to its store operation with the id stepId. After a successful store the row is
    // rewritten; a new diameter also rewrites rim and width but leaves centre and diameter as they
    // are, so 48 to 96 shows rim 36 and width -30. The last callback rewrites all four edits from
    // the model in their format.
    auto live = [this](QLineEdit* edit, bool (*store)(EditorProject&, int, const std::string&), int stepId) {
        BindElementEdit(
            edit, stepId, [store](int g, const std::string& t) { return store(App(), g, t); },
            [this, edit](int g) {
                RewriteRow(m_nSelected);
                // A new diameter scales the rim and the width with it.
                if (edit == diameter) WriteEdits(g, true);
            },
            [this](int g) { WriteEdits(g, false); });
    };
    live(centre, SetWheelCentre, 61374);
    live(rim, SetWheelRimDiameter, 61375);
    live(diameter, SetWheelDiameter, 61376);
    live(width, SetWheelWidth, 61377);
    // Binds each spin to its step operation; after a step every edit is rewritten first, then the
    // row.
    auto spin = [this](platform::UpDownControl* s, bool (*step)(EditorProject&, int, int)) {
        BindElementSpin(
            s, [step](int g, int delta) { return step(App(), g, delta); },
            [this](int g) {
                WriteEdits(g, false);
                RewriteRow(m_nSelected);
            });
    };
    spin(spinDiameter, SpinWheelDiameter);
    spin(spinRim, SpinWheelRimDiameter);
    spin(spinWidth, SpinWheelWidth);
    connect(rimColour, &QComboBox::activated, this, &CModT::OnSelChangeRimColour);
    connect(texture, &QComboBox::activated, this, &CModT::OnSelChangeTexture);
    connect(insert, &QPushButton::clicked, this, &CModT::OnInsertWheel);
    connect(remove, &QPushButton::clicked, this, &CModT::OnDeleteWheel);
    // Starts with no row shown, so all controls are empty and disabled; m_bUpdating keeps the
    // combo handlers quiet meanwhile.
    m_bUpdating = true;
    ShowValues(-1);
    m_bUpdating = false;
}

QString CModT::Title() const {
    return DialogText(kDialog, 0);
}

// Linear search of groups_; a negative group or one without a row gives -1.
int CModT::RowOfElement(int group) const {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    return group < 0 || it == groups_.end() ? -1 : static_cast<int>(it - groups_.begin());
}

// Rows outside groups_ give -1, and so do rows whose group is no longer a wheel, so a stale
// groups_ entry after a model change never reaches the wheel data.
int CModT::ElementOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(groups_.size())) return -1;
    return IsWheel(App().Model(), groups_[row]) ? groups_[row] : -1;
}

// Rebuilds groups_ in group order alongside the rows, so row r shows groups_[r] and its label is R
// followed by r. Both combos are refilled with 0 as the shown source, which leaves out the
// object-texture item.
void CModT::FillList() {
    const ModelRecord& m = App().Model();
    groups_.clear();
    for (int g = 0; g < m.groupCount; ++g)
        if (m.groups[g].GroupType == GROUP_WHEEL) {
            groups_.push_back(g);
            List()->AppendRow(WheelRowTexts(m, static_cast<int>(groups_.size()) - 1, g));
        }
    FillTextures(0);
    FillColourCombo(rimColour, m, 0);
}

// Signals are blocked while rebuilding and then set back to their earlier state, so a caller that
// had them blocked keeps them blocked. The first item carries data 0 and the views' list adds one
// item per code; the object-texture item is added only when the shown source lies in 1..255.
void CModT::FillTextures(int shownSource) {
    const bool blocked = texture->blockSignals(true);
    texture->clear();
    texture->addItem(Text(61224), 0);
    if (PageTextureViews().list)
        for (const auto& [code, name] : PageTextureViews().list())
            texture->addItem(Q(name), code);
    if (shownSource > 0 && shownSource < 256) texture->addItem(Text(61225), kObjectTexture);
    texture->blockSignals(blocked);
}

// The row's group is looked up and its cells replace the row's; a row without a wheel gets an
// empty cell list.
void CModT::RewriteRow(int row) {
    const QStringList cells = WheelRowTexts(App().Model(), row, ElementOfRow(row));
    List()->SetRowTexts(row, cells);
}

// g must be a wheel group, as its data is read unchecked. With onlyChanged, centre and diameter
// are left untouched and rim and width are set only where the text differs; otherwise all four are
// written. m_bUpdating is saved and restored so a caller that set it keeps it.
void CModT::WriteEdits(int g, bool onlyChanged) {
    const ModelRecord& m = App().Model();
    const WheelData& w = m.groups[g].g.w;
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    auto set = [onlyChanged](QLineEdit* e, const std::string& text) {
        if (!onlyChanged || e->text() != Q(text)) e->setText(Q(text));
    };
    if (!onlyChanged) {
        set(centre, platform::FormatC(" .%d", WheelCentreOf(m, g)));
        set(diameter, platform::FormatC(" %2.0f", static_cast<double>(w.radius) * 2000.0));
    }
    set(rim, platform::FormatC(" %2.0f", static_cast<double>(w.rimRadius) * 2000.0));
    set(width, platform::FormatC(" %2.0f", static_cast<double>(w.width) * 1000.0));
    m_bUpdating = updating;
}

// A row with a wheel enables every control, fills edits and combos and records the row in
// m_nSelected; any other row, -1 included, clears and disables the controls and sets m_nSelected
// to -1. The insert button is refreshed in both cases.
void CModT::ShowValues(int row) {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const ModelRecord& m = App().Model();
    const int g = ElementOfRow(row);
    if (g >= 0) {
        const ModelGroup& grp = m.groups[g];
        caption->setEnabled(true);
        caption->setTitle(Q(platform::FormatC(" R%d ", row)));
        for (QWidget* w : controls_)
            w->setEnabled(true);
        WriteEdits(g, false);
        // A rim colour beyond the combo's items shows no item instead of a wrong one.
        rimColour->setCurrentIndex(grp.g.w.rimColour < rimColour->count() ? grp.g.w.rimColour : -1);
        // The texture combo is refilled for this wheel, so the object-texture item exists exactly
        // when the source is 1..255; that whole range maps to the one item, and findData gives -1,
        // no item, for a code the list lacks.
        FillTextures(grp.g.w.texture);
        const int source = grp.g.w.texture > 0 && grp.g.w.texture < 256 ? kObjectTexture : grp.g.w.texture;
        texture->setCurrentIndex(texture->findData(source));
        m_nSelected = row;
    } else {
        caption->setEnabled(false);
        caption->setTitle(QString());
        for (QLineEdit* e : {centre, diameter, rim, width})
            e->clear();
        rimColour->setCurrentIndex(-1);
        texture->setCurrentIndex(-1);
        for (QWidget* w : controls_)
            w->setEnabled(false);
        m_nSelected = -1;
    }
    UpdateInsertButton();
    m_bUpdating = updating;
}

// Insert needs room for another group, room for at least 11 more pool entries and a selected model
// point.
void CModT::UpdateInsertButton() {
    const ModelRecord& m = App().Model();
    insert->setEnabled(m.groupCount < MAX_MODEL_G && m.pool.count <= MODEL_POOL_SIZE - 11 &&
                       SelectedModelPoint() >= 0);
}

// Ignores programmatic changes and rows without a wheel; the row is rewritten only when
// SetWheelRimColour reports a change, and the focus then returns to the list.
void CModT::OnSelChangeRimColour(int item) {
    const int g = ElementOfRow(m_nSelected);
    if (m_bUpdating || g < 0 || !SetWheelRimColour(App(), g, item, PageTextureViews().colours)) return;
    RewriteRow(m_nSelected);
    List()->setFocus();
}

// The chosen item is mapped to its source code through its item data. SetWheelTexture also
// receives the colour views, and the rim colour is read back from the model after it, so the
// rim-colour combo is reset under m_bUpdating after each texture change.
void CModT::OnSelChangeTexture(int item) {
    const int g = ElementOfRow(m_nSelected);
    if (m_bUpdating || g < 0 || item < 0 || item > 31) return;
    const int source = texture->itemData(item).toInt();
    if (source == kObjectTexture) return; // "Objekttextur" changes nothing
    if (!SetWheelTexture(App(), g, source, PageTextureViews().colours)) return;
    RewriteRow(m_nSelected);
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const int rc = App().Model().groups[g].g.w.rimColour;
    rimColour->setCurrentIndex(rc < rimColour->count() ? rc : -1);
    m_bUpdating = updating;
    List()->setFocus();
}

// InsertWheel returns the new group or a negative value, and on failure nothing else changes. The
// list is rebuilt before SelectWheel because the new group has no row until FillList runs.
void CModT::OnInsertWheel() {
    const int g = InsertWheel(App(), SelectedModelPoint());
    if (g < 0) return;
    // The point's new gear code shows on the point page.
    if (CModPage* points = ModelPageOf(ModelPage::Point)) points->UpdateList(-1);
    ClearSelectedModelPoint();
    UpdateList(-1);
    SelectWheel(g);
}

// DeleteWheel returns the row to select afterwards, which UpdateList receives.
void CModT::OnDeleteWheel() {
    const int g = ElementOfRow(m_nSelected);
    if (g < 0) return;
    const int row = DeleteWheel(App(), g);
    UpdateList(row);
}

// Colours may have changed on another page, so the rim-colour combo is refilled before the
// remembered row is shown again; a row that no longer holds a wheel shows empty controls.
void CModT::OnSetActive() {
    CModPage::OnSetActive();
    RedrawView3D();
    const int row = m_nSelected;
    m_bUpdating = true;
    FillColourCombo(rimColour, App().Model(), 0);
    ShowValues(row);
    m_bUpdating = false;
}

void CModT::OnKillActive() {
    CModPage::OnKillActive();
    RedrawView3D();
}

// Insert follows the button's state, so the command and the button agree; delete needs a selected
// wheel row. Any other action is refused.
bool CModT::CanRun(PageAction action) {
    if (action == PageAction::InsertWheel) return insert->isEnabled();
    if (action == PageAction::DeleteWheel) return ElementOfRow(m_nSelected) >= 0;
    return false;
}

void CModT::Run(PageAction action) {
    if (action == PageAction::InsertWheel) OnInsertWheel();
    if (action == PageAction::DeleteWheel) OnDeleteWheel();
}
