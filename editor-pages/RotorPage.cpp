/*
 * Lists the model's rotors in slots and edits the selected slot's centre, type, diameter, side
 * tilt, camber and colour, plus a spin speed applied to it. The list holds one row per slot, from
 * slot 0 up to the first unused slot, so a row number equals its slot. Text edits and spins are
 * bound through BindElementEdit and BindElementSpin. Each one stores through a model operation,
 * then rewrites the slot's row and edits. m_nSelected is the slot every control acts on.
 * m_bUpdating guards the page's own writes to its controls.
 */
#include "editor-pages/RotorPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelQueries.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"

namespace {

constexpr int kDialog = 147;
constexpr int kSpeedAtStart = 10;

const bool registered = RegisterModelPage(ModelPage::Rotor, [] { return new CModRot; });

// Decides which rotor types the type combo offers.
bool Aeroplane(const ModelRecord& m) {
    return m.modelType == 1;
}

} // namespace

QString RotorTypeText(int type) {
    // Types 0 to 2 map to three consecutive text ids, and any other type uses one shared fallback
    // text: type 1 gives 61355, type 5 gives 61357.
    return PageText(type >= 0 && type <= 2 ? 61354 + type : 61357);
}

QStringList RotorRowTexts(const ModelRecord& m, int slot) {
    if (!IsRotorUsed(m, slot)) return {};
    const ModelRotor& r = m.rotors[slot];
    // The diameter is the radius times 2000: a radius of 0.15 shows as "300 ". The last column
    // stays empty.
    return {Q(platform::FormatC("T%d", slot)), RotorTypeText(r.type), Q(platform::FormatC(".%d", r.centre)),
            Q(platform::FormatC("%2.0f ", static_cast<double>(r.radius) * 2000.0)), QString()};
}

CModRot::CModRot(QWidget* parent) : CModPage(ModelPage::Rotor, parent) {
    (void)registered;
    auto* layout = new QVBoxLayout(this);
    auto* list = new CFListCtrl(this, LK_ROTORS,
                                {Text(61220), Text(61351), Text(61352), Text(61353), Text(61336)}, this);
    list->SetColumnWidths({45, 95, 70, 78, 45});
    SetList(list);
    layout->addWidget(list, 1);
    caption = new QGroupBox(this);
    auto* grid = new QGridLayout(caption);
    // Labels are collected in controls_, so they are enabled and disabled together with the edits.
    auto label = [&](int id) {
        auto* l = new QLabel(DialogText(kDialog, id));
        controls_.push_back(l);
        return l;
    };
    centre = new QLineEdit;
    type = new QComboBox;
    diameter = new QLineEdit;
    sideTilt = new QLineEdit;
    camber = new QLineEdit;
    spinDiameter = new platform::UpDownControl;
    spinTilt = new platform::UpDownControl;
    spinCamber = new platform::UpDownControl;
    colour = new CColorPickerCB;
    grid->addWidget(label(1107), 0, 0);
    grid->addWidget(centre, 0, 1);
    grid->addWidget(label(1108), 1, 0);
    grid->addWidget(type, 1, 1, 1, 3);
    grid->addWidget(label(1111), 2, 0);
    grid->addWidget(diameter, 2, 1);
    grid->addWidget(spinDiameter, 2, 2);
    grid->addWidget(label(1112), 2, 3);
    grid->addWidget(label(1109), 3, 0);
    grid->addWidget(sideTilt, 3, 1);
    grid->addWidget(spinTilt, 3, 2);
    grid->addWidget(label(1110), 3, 3);
    grid->addWidget(label(1113), 4, 0);
    grid->addWidget(camber, 4, 1);
    grid->addWidget(spinCamber, 4, 2);
    grid->addWidget(label(1114), 4, 3);
    grid->addWidget(label(1115), 5, 0);
    grid->addWidget(colour, 5, 1, 1, 3);
    // Insert and the speed slider are not in controls_, so they stay usable when no rotor is
    // selected.
    for (QWidget* w : std::initializer_list<QWidget*>{centre, type, diameter, sideTilt, camber, spinDiameter,
                                                      spinTilt, spinCamber, colour})
        controls_.push_back(w);
    layout->addWidget(caption);
    layout->addWidget(new QLabel(DialogText(kDialog, 1116)));
    auto* speedRow = new QHBoxLayout;
    speed = new platform::Trackbar(Qt::Horizontal, this);
    speed->setValue(kSpeedAtStart);
    speedRow->addWidget(new QLabel(DialogText(kDialog, 1117)));
    speedRow->addWidget(speed, 1);
    speedRow->addWidget(new QLabel(DialogText(kDialog, 1118)));
    layout->addLayout(speedRow);
    auto* buttons = new QHBoxLayout;
    remove = new QPushButton(DialogText(kDialog, 1079));
    insert = new QPushButton(DialogText(kDialog, 1080));
    buttons->addWidget(remove);
    buttons->addWidget(insert);
    layout->addLayout(buttons);
    controls_.push_back(remove);

    // Each text edit stores through its operation for the selected slot, then the row is
    // rewritten. The edits are written back afterwards; stepId is the text the step is recorded
    // under.
    auto live = [this](QLineEdit* edit, bool (*store)(EditorProject&, int, const std::string&), int stepId) {
        BindElementEdit(
            edit, stepId, [store](int slot, const std::string& t) { return store(App(), slot, t); },
            [this](int slot) { RewriteRow(slot); }, [this](int slot) { WriteEdits(slot); });
    };
    live(centre, SetRotorCentre, 61359);
    live(diameter, SetRotorDiameter, 61362);
    live(sideTilt, SetRotorSideTilt, 61361);
    live(camber, SetRotorCamber, 61360);
    // After each spin step both the edits and the row are rewritten.
    auto spin = [this](platform::UpDownControl* s, bool (*step)(EditorProject&, int, int)) {
        BindElementSpin(
            s, [step](int slot, int delta) { return step(App(), slot, delta); },
            [this](int slot) {
                WriteEdits(slot);
                RewriteRow(slot);
            });
    };
    spin(spinDiameter, SpinRotorDiameter);
    spin(spinTilt, SpinRotorSideTilt);
    spin(spinCamber, SpinRotorCamber);
    connect(type, &QComboBox::activated, this, &CModRot::OnSelChangeType);
    connect(colour, &QComboBox::activated, this, &CModRot::OnSelChangeColour);
    connect(speed, &QSlider::valueChanged, this, [this] { ApplySpinSpeed(); });
    connect(insert, &QPushButton::clicked, this, &CModRot::OnInsertRotor);
    connect(remove, &QPushButton::clicked, this, [this] { DeleteRotor(m_nSelected); });
    // The initial empty display runs under m_bUpdating, so no handler acts on it.
    m_bUpdating = true;
    ShowValues(-1);
    m_bUpdating = false;
}

QString CModRot::Title() const {
    return DialogText(kDialog, 0);
}

int CModRot::RowOfElement(int slot) const {
    // A row equals its slot, but only when the slot is used and that row exists.
    return IsRotorUsed(App().Model(), slot) && List() && slot < List()->rowCount() ? slot : -1;
}

int CModRot::ElementOfRow(int row) const {
    return IsRotorUsed(App().Model(), row) ? row : -1;
}

void CModRot::FillTypes() {
    // Signals are blocked so that clearing and refilling does not report a choice. Each item's
    // data is the type code it stands for.
    const bool blocked = type->blockSignals(true);
    type->clear();
    if (Aeroplane(App().Model())) {
        type->addItem(Text(61356), 2);
    } else {
        type->addItem(Text(61354), 0);
        type->addItem(Text(61355), 1);
    }
    type->blockSignals(blocked);
}

void CModRot::FillList() {
    const ModelRecord& m = App().Model();
    // Listing stops at the first unused slot, which keeps the row number equal to the slot.
    for (int s = 0; s < MODEL_ROTORS && IsRotorUsed(m, s); ++s)
        List()->AppendRow(RotorRowTexts(m, s));
    FillTypes();
    FillColourCombo(colour, m, 0);
}

void CModRot::RewriteRow(int slot) {
    const QStringList cells = RotorRowTexts(App().Model(), slot);
    List()->SetRowTexts(slot, cells);
}

void CModRot::WriteEdits(int slot) {
    const ModelRotor& r = App().Model().rotors[slot];
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    centre->setText(Q(platform::FormatC(" .%d", r.centre)));
    diameter->setText(Q(platform::FormatC(" %2.0f", static_cast<double>(r.radius) * 2000.0)));
    // A type 0 rotor shows no side tilt. A radius of 0.5 shows a diameter of " 1000".
    sideTilt->setText(r.type == 0 ? QString() : Q(platform::FormatC(" %d", static_cast<int>(r.sideTilt))));
    camber->setText(Q(platform::FormatC(" %d", static_cast<int>(r.camber))));
    m_bUpdating = updating;
}

void CModRot::ShowValues(int row) {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const ModelRecord& m = App().Model();
    const int slot = ElementOfRow(row);
    if (slot >= 0) {
        const ModelRotor& r = m.rotors[slot];
        caption->setEnabled(true);
        caption->setTitle(Q(platform::FormatC(" T%d ", slot)));
        for (QWidget* w : controls_)
            w->setEnabled(true);
        WriteEdits(slot);
        // The type is looked up by item data, not by position, because the item lists differ by
        // model type.
        const int item = type->findData(r.type);
        if (item >= 0) {
            type->setCurrentIndex(item);
        } else {
            // A rotor taken over from an imported object: its type is not offered.
            type->addItem(Text(61357), r.type);
            type->setCurrentIndex(type->count() - 1);
            type->setEnabled(false);
        }
        // A colour index beyond the combo's items shows no colour.
        colour->setCurrentIndex(r.colour < colour->count() ? r.colour : -1);
        // A main rotor's size and tilt follow the model's, not the page.
        const bool main = r.type == 0;
        diameter->setEnabled(!main);
        spinDiameter->setEnabled(!main);
        sideTilt->setEnabled(!main);
        spinTilt->setEnabled(!main);
        // m_nSelected is set to the slot here, so a row chosen in the list becomes the slot the
        // edits and spins act on.
        m_nSelected = slot;
    } else {
        caption->setEnabled(false);
        caption->setTitle(QString());
        for (QLineEdit* e : {centre, diameter, sideTilt, camber})
            e->clear();
        type->setCurrentIndex(-1);
        colour->setCurrentIndex(-1);
        for (QWidget* w : controls_)
            w->setEnabled(false);
        m_nSelected = -1;
    }
    // The speed is applied to the newly shown slot, or to -1 when none is shown.
    ApplySpinSpeed();
    UpdateInsertButton();
    m_bUpdating = updating;
}

void CModRot::UpdateInsertButton() {
    // Needs both a free slot and a selected model point; that point is passed to InsertRotor.
    insert->setEnabled(FindFreeRotor(App().Model()) >= 0 && SelectedModelPoint() >= 0);
}

void CModRot::OnSelChangeType(int item) {
    if (m_bUpdating || !IsRotorUsed(App().Model(), m_nSelected)) return;
    const int before = m_nSelected;
    // The type is read from the item's data; a negative result means nothing changed.
    const int slot = SetRotorType(App(), before, type->itemData(item).toInt());
    if (slot < 0) return;
    if (slot != before)
        UpdateList(slot); // the helicopter's main rotor went to slot 0
    else {
        RewriteRow(slot);
        ShowValues(slot);
    }
    List()->setFocus();
}

void CModRot::OnSelChangeColour(int item) {
    if (m_bUpdating || !SetRotorColour(App(), m_nSelected, item)) return;
    RewriteRow(m_nSelected);
    List()->setFocus();
}

void CModRot::OnInsertRotor() {
    const int slot = InsertRotor(App(), SelectedModelPoint());
    if (slot < 0) return;
    // The model point used for the new rotor is cleared once the insert succeeds.
    ClearSelectedModelPoint();
    UpdateList(slot);
}

void CModRot::DeleteRotor(int slot) {
    if (!::DeleteRotor(App(), slot)) return;
    // After a delete, no row is selected.
    UpdateList(-1);
}

void CModRot::ApplySpinSpeed() {
    ::ApplySpinSpeed(App().Model(), m_nSelected, speed->value());
}

void CModRot::SetRotorDefaults(ModelRecord& m, int slot, int point) {
    ::SetRotorDefaults(m, slot, point);
}

void CModRot::ComputeRotorAxes(ModelRecord& m) {
    ::ComputeRotorAxes(m);
}

void CModRot::OnSetActive() {
    // On activation the 3D view is redrawn, the list is rebuilt keeping the selected slot, and the
    // colour combo is filled again from the current model.
    CModPage::OnSetActive();
    RedrawView3D();
    const int selected = m_nSelected;
    UpdateList(selected);
    FillColourCombo(colour, App().Model(), 0);
}

void CModRot::OnKillActive() {
    CModPage::OnKillActive();
    // Leaving the page redraws the 3D view as well.
    RedrawView3D();
}

bool CModRot::CanRun(PageAction action) {
    // Uses the same conditions as the insert button.
    if (action == PageAction::InsertRotor)
        return FindFreeRotor(App().Model()) >= 0 && SelectedModelPoint() >= 0;
    if (action == PageAction::DeleteRotor) return IsRotorUsed(App().Model(), m_nSelected);
    return false;
}

void CModRot::Run(PageAction action) {
    // Does not check CanRun again; the slot operations themselves decide whether anything happens.
    if (action == PageAction::InsertRotor) OnInsertRotor();
    if (action == PageAction::DeleteRotor) DeleteRotor(m_nSelected);
}
