/*
 * Builds and runs the cylinder page: a list of cylinder and tube groups, edits for points and
 * diameter, three colour combos, and delete and define buttons. FillList collects the qualifying
 * groups in groups_, and rows are numbered Z0, Z1 in that order. Edits and combos call the model's
 * cylinder operations, which also update state_, the values a new cylinder starts with. The define
 * button or a page command starts a click definition, which the 3D view feeds through
 * AddCylinderPoint until it finishes. Most actions first end a running definition, and m_bUpdating
 * keeps programmatic control changes from editing the model.
 */
#include "editor-pages/CylinderPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor/EditorApp.h"
#include "editor/ModelSheet.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"

namespace {

constexpr int kDialog = 146;

// Registration runs during static initialisation; the constructor names the flag so that it stays
// referenced.
const bool registered = RegisterModelPage(ModelPage::Cylinder, [] { return new CModZ; });

bool IsCylinder(const ModelRecord& m, int g) {
    // A group counts when its index is in range and its type is cylinder or tube.
    return g >= 0 && g < m.groupCount &&
           (m.groups[g].GroupType == GROUP_CYLINDER || m.groups[g].GroupType == GROUP_TUBE);
}

int LidItem(std::uint8_t lid) {
    // The lid combos are offset by one against the shell combo, which is indexed by the colour
    // itself: COLOUR_NONE is item 0 and colour 3 is item 4.
    return lid == COLOUR_NONE ? 0 : lid + 1;
}

} // namespace

QString CylinderPointsText(const ModelRecord& m, int group, bool firstClickOnly) {
    if (!IsCylinder(m, group)) return {};
    const ModelGroup& g = m.groups[group];
    if (g.GroupType == GROUP_CYLINDER) {
        // During the first click of a definition only end 1 exists. For example ends 4 and 9 give
        // ".4 .9", and equal ends give nothing.
        if (firstClickOnly) return Q(platform::FormatC(".%d", g.g.c.end1));
        if (g.g.c.end1 == g.g.c.end2) return {};
        return Q(platform::FormatC(".%d .%d", g.g.c.end1, g.g.c.end2));
    }
    std::string text;
    // A tube lists each of its corners in order, each followed by a space.
    for (int k = 0; k < g.g.y.count; ++k)
        text += platform::FormatC(".%d ", GroupCorner(m, g, k));
    return Q(text);
}

QStringList CylinderRowTexts(const ModelRecord& m, int row, int group, bool firstClickOnly) {
    if (!IsCylinder(m, group)) return {};
    const ModelGroup& g = m.groups[group];
    const QString none = PageText(61384);
    // The diameter in millimetres is the radius times 2000, so a radius of 0.0125 shows "25 mm".
    // Lid columns show the "none" text only for a missing lid.
    return {Q(platform::FormatC("Z%d", row)),
            CylinderPointsText(m, group, firstClickOnly),
            Q(platform::FormatC("%2.0f mm", static_cast<double>(g.g.c.radius) * 2000.0)),
            g.g.c.lid1 == COLOUR_NONE ? none : QString(),
            QString(),
            g.g.c.lid2 == COLOUR_NONE ? none : QString()};
}

CModZ::CModZ(QWidget* parent) : CModPage(ModelPage::Cylinder, parent) {
    (void)registered;
    auto* layout = new QVBoxLayout(this);
    auto* list =
        new CFListCtrl(this, LK_CYLINDERS,
                       {Text(61220), Text(61221), Text(61353), Text(61381), Text(61382), Text(61383)}, this);
    list->SetColumnWidths({40, 80, 75, 57, 54, 57});
    SetList(list);
    layout->addWidget(list, 1);
    caption = new QGroupBox(this);
    auto* grid = new QGridLayout(caption);
    // Each label is also stored in controls_, so it is enabled and disabled with the edits.
    auto label = [&](int id) {
        auto* l = new QLabel(DialogText(kDialog, id));
        controls_.push_back(l);
        return l;
    };
    points = new QLineEdit;
    diameter = new QLineEdit;
    spinDiameter = new platform::UpDownControl;
    lid1 = new CColorPickerCB;
    shell = new CColorPickerCB;
    lid2 = new CColorPickerCB;
    grid->addWidget(label(1107), 0, 0);
    grid->addWidget(points, 0, 1, 1, 3);
    grid->addWidget(label(1109), 1, 0);
    grid->addWidget(diameter, 1, 1);
    grid->addWidget(spinDiameter, 1, 2);
    grid->addWidget(label(1110), 1, 3);
    grid->addWidget(label(1108), 2, 0);
    grid->addWidget(lid1, 2, 1, 1, 3);
    grid->addWidget(label(1111), 3, 0);
    grid->addWidget(shell, 3, 1, 1, 3);
    grid->addWidget(label(1112), 4, 0);
    grid->addWidget(lid2, 4, 1, 1, 3);
    for (QWidget* w : std::initializer_list<QWidget*>{points, diameter, spinDiameter, lid1, shell, lid2})
        controls_.push_back(w);
    layout->addWidget(caption);
    auto* buttons = new QHBoxLayout;
    remove = new QPushButton(DialogText(kDialog, 1070));
    define = new QPushButton(DialogText(kDialog, 1069));
    define->setCheckable(true);
    buttons->addWidget(remove);
    buttons->addWidget(define);
    layout->addLayout(buttons);
    controls_.push_back(remove);

    auto rewrite = [this](int) { ShowValues(m_nSelected); };
    BindElementEdit(
        points, 61389,
        [this](int g, const std::string& t) {
            // Typed points are refused while a definition is running, so the edit cannot compete
            // with the clicks.
            return !definition_.Active() && SetCylinderPoints(App(), g, t);
        },
        [this](int) { RewriteRow(m_nSelected); }, rewrite, [this] { EndNewCylinder(); });
    BindElementEdit(
        diameter, 61390,
        [this](int g, const std::string& t) { return SetCylinderDiameter(App(), g, t, state_); },
        [this](int) {
            EndNewCylinder();
            RewriteRow(m_nSelected);
        },
        rewrite);
    BindElementSpin(
        spinDiameter, [this](int g, int delta) { return SpinCylinderDiameter(App(), g, delta, state_); },
        [this](int) {
            EndNewCylinder();
            ShowValues(m_nSelected);
        });
    // The first argument picks the part: 0 the shell, 1 lid 1, 2 lid 2.
    connect(shell, &QComboBox::activated, this, [this](int item) { ColourChosen(0, item); });
    connect(lid1, &QComboBox::activated, this, [this](int item) { ColourChosen(1, item); });
    connect(lid2, &QComboBox::activated, this, [this](int item) { ColourChosen(2, item); });
    connect(remove, &QPushButton::clicked, this, &CModZ::OnDeleteCylinder);
    connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
        // A user's row change ends a running definition; programmatic selections leave it alone.
        if (!m_bUpdating) EndNewCylinder();
    });
    connect(define, &QPushButton::clicked, this, [this](bool pressed) {
        if (pressed)
            StartNewCylinder();
        else
            EndNewCylinder();
    });
    m_bUpdating = true;
    ShowValues(-1);
    m_bUpdating = false;
}

QString CModZ::Title() const {
    return DialogText(kDialog, 0);
}

int CModZ::RowOfElement(int group) const {
    auto it = std::find(groups_.begin(), groups_.end(), group);
    // Negative groups return -1 before the search result is used.
    return group < 0 || it == groups_.end() ? -1 : static_cast<int>(it - groups_.begin());
}

int CModZ::ElementOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(groups_.size())) return -1;
    // The group is checked again because the model can change after the list was filled, and a
    // stale row then gives -1.
    return IsCylinder(App().Model(), groups_[row]) ? groups_[row] : -1;
}

bool CModZ::FirstClickOnly(int group) const {
    return definition_.Active() && definition_.group == group && definition_.clicks == 1;
}

void CModZ::FillList() {
    const ModelRecord& m = App().Model();
    groups_.clear();
    // Only cylinder and tube groups get rows, so groups 2 and 5 become Z0 and Z1.
    for (int g = 0; g < m.groupCount; ++g)
        if (IsCylinder(m, g)) {
            groups_.push_back(g);
            List()->AppendRow(
                CylinderRowTexts(m, static_cast<int>(groups_.size()) - 1, g, FirstClickOnly(g)));
        }
    // The combos are refilled with the list so their items match the current colour table.
    FillCombos();
}

void CModZ::FillCombos() {
    const ModelRecord& m = App().Model();
    // The lid combos get an extra text entry and the shell combo none, which is the offset LidItem
    // allows for.
    FillColourCombo(lid1, m, 61385);
    FillColourCombo(shell, m, 0);
    FillColourCombo(lid2, m, 61385);
}

void CModZ::RewriteRow(int row) {
    const int g = ElementOfRow(row);
    const QStringList cells = CylinderRowTexts(App().Model(), row, g, FirstClickOnly(g));
    List()->SetRowTexts(row, cells);
}

void CModZ::ShowColours(int g) {
    const ModelGroup& grp = App().Model().groups[g];
    auto pick = [](CColorPickerCB* combo, int item) {
        // An item beyond the combo's entries shows no selection instead of a wrong colour.
        combo->setCurrentIndex(item < combo->count() ? item : -1);
    };
    pick(lid1, LidItem(grp.g.c.lid1));
    pick(shell, grp.colour);
    pick(lid2, LidItem(grp.g.c.lid2));
}

void CModZ::ShowValues(int row) {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const ModelRecord& m = App().Model();
    const int g = ElementOfRow(row);
    if (g >= 0) {
        caption->setEnabled(true);
        caption->setTitle(Q(platform::FormatC(" Z%d ", row)));
        for (QWidget* w : controls_)
            w->setEnabled(true);
        points->setText(" " + CylinderPointsText(m, g, FirstClickOnly(g)));
        diameter->setText(
            Q(platform::FormatC(" %2.0f", static_cast<double>(m.groups[g].g.c.radius) * 2000.0)));
        ShowColours(g);
        m_nSelected = row;
    } else {
        caption->setEnabled(false);
        caption->setTitle(QString());
        points->clear();
        diameter->clear();
        for (CColorPickerCB* c : {lid1, shell, lid2})
            c->setCurrentIndex(-1);
        for (QWidget* w : controls_)
            w->setEnabled(false);
        m_nSelected = -1;
    }
    // The button stays enabled while a definition runs even when CanAddCylinder fails, so it can
    // still be released.
    define->setEnabled(definition_.Active() || CanAddCylinder(m));
    m_bUpdating = updating;
}

void CModZ::ColourChosen(int which, int item) {
    // A colour choice ends any definition first. It is ignored during updates, without a cylinder,
    // or when the model refuses it.
    EndNewCylinder();
    const int g = ElementOfRow(m_nSelected);
    if (m_bUpdating || g < 0 || !SetCylinderColour(App(), g, which, item, state_)) return;
    RewriteRow(m_nSelected);
    List()->setFocus();
}

void CModZ::StartNewCylinder() {
    EndNewCylinder();
    // The model operation returns the new group, or a negative value when no cylinder can be
    // started, which releases the button.
    const int g = ::StartNewCylinder(App(), state_, definition_);
    if (g < 0) {
        ReleaseDefineButton();
        return;
    }
    // The cylinder page becomes the active page; the keyboard focus stays where it was.
    if (theApp && theApp->m_pModData) theApp->m_pModData->Tabs()->setCurrentWidget(this);
    ClearSelectedModelPoint();
    // The list is refilled so the new group gets a row before it is selected.
    UpdateList(-1);
    SelectElement(g);
    // The button is checked with signals blocked so its clicked handler does not run again.
    const bool blocked = define->blockSignals(true);
    define->setChecked(true);
    define->blockSignals(blocked);
    RedrawView3D();
}

void CModZ::AddCylinderPoint(int point) {
    if (!definition_.Active()) return;
    // The group is read first because finishing ends the definition, and its row is then rewritten
    // and shown.
    const int g = definition_.group;
    const bool finished = ::AddCylinderPoint(App(), definition_, point);
    if (finished) EndNewCylinder();
    const int row = RowOfElement(g);
    RewriteRow(row);
    ShowValues(row);
}

void CModZ::EndNewCylinder() {
    if (!definition_.Active()) return;
    const int g = definition_.group;
    ::EndNewCylinder(App(), definition_);
    ReleaseDefineButton();
    RedrawView3D();
    const int row = RowOfElement(g);
    // The row text drops the first-click form once the definition is over.
    if (row >= 0) RewriteRow(row);
}

void CModZ::ReleaseDefineButton() {
    const bool blocked = define->blockSignals(true);
    define->setChecked(false);
    define->blockSignals(blocked);
}

void CModZ::OnDeleteCylinder() {
    EndNewCylinder();
    const int g = ElementOfRow(m_nSelected);
    if (g < 0) return;
    // The model operation returns the row to select after the deletion, and the list is refilled
    // around it.
    const int row = DeleteCylinder(App(), g);
    UpdateList(row);
}

void CModZ::OnSetActive() {
    CModPage::OnSetActive();
    RedrawView3D();
    const bool updating = m_bUpdating;
    // The colour combos are refilled under the update guard so that restoring the shown colours
    // changes nothing in the model.
    m_bUpdating = true;
    FillCombos();
    if (ElementOfRow(m_nSelected) >= 0) ShowColours(ElementOfRow(m_nSelected));
    m_bUpdating = updating;
}

void CModZ::OnKillActive() {
    EndNewCylinder();
    CModPage::OnKillActive();
    RedrawView3D();
}

bool CModZ::CanRun(PageAction action) {
    if (action == PageAction::StartCylinder) return CanAddCylinder(App().Model());
    if (action == PageAction::DeleteCylinder) return ElementOfRow(m_nSelected) >= 0;
    // Only the two cylinder actions are offered; every other action is refused.
    return false;
}

void CModZ::Run(PageAction action) {
    if (action == PageAction::StartCylinder) StartNewCylinder();
    if (action == PageAction::DeleteCylinder) OnDeleteCylinder();
}
