/*
 * Builds the landing-gear page: a list of the used gear legs, a group for the selected leg's
 * retract function and four angles, a general group with hand launch and retract duration, and a
 * button that runs a retract test. FillList reconciles the legs with the model and records in
 * rowSlot_ which gear slot each row shows; RowOfElement and ElementOfRow translate through it.
 * Each accepted edit goes through a gear operation, then the page refills the row, turns the leg
 * frames with ApplyGearRetraction and redraws the 3D view. The test moves the model's gearPosition
 * on a 15 ms timer, and a 250 ms timer, running only while the page is active, keeps the button
 * caption in step with that position.
 */
#include "editor-pages/GearPage.h"
#include "editor-pages/ElementPageSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor-pages/FListCtrl.h"
#include "editor/EditorApp.h"
#include "editor/View3D.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

namespace {

// Adds the gear page's maker to the page registry during static initialisation, so the sheet can
// create a CModG when it builds its tabs.
const bool registered = RegisterModelPage(ModelPage::Gear, [] { return new CModG; });

// Registers the page's strings and the texts of dialog group 148; the constructor calls this
// before it looks up any text.
void AddStrings() {
    platform::AppResources().AddStrings({
        {61236, "Bezugspunkt"},
        {61237, "Einziehfunktion"},
        {61238, "Fahrwerkseinstellungen für Bezugspunkt .%d"},
        {61239, "&Fahrwerk ausfahren"},
        {61240, "&Fahrwerk einfahren"},
        {61241, "nach außen"},
        {61242, "nach innen"},
        {61243, "nach vorn"},
        {61244, "nach vorn mit Außenrotation"},
        {61245, "nach vorn mit Innenrotation"},
        {61246, "nach hinten"},
        {61247, "nach hinten mit Außenrotation"},
        {61248, "nach hinten mit Innenrotation"},
        {61249, "benutzerdefiniert"},
        {61250, "Einziehfunktion ändern"},
        {61251, "Startverfahren ändern"},
        {61252, "Einziehwinkel ändern"},
        {61253, "Einziehdauer ändern"},
    });
    platform::AppResources().AddDialogTexts(148, {{0, "Fahrwerk"},
                                                  {1, "Allgemeine Fahrwerksdaten"},
                                                  {1083, "Handstart für dieses Modell erzwingen"},
                                                  {1107, "Dauer des Einziehvorgangs"},
                                                  {1108, "[s]"},
                                                  {1109, "Einziehfunktion"},
                                                  {1110, "Einziehwinkel"},
                                                  {1111, "[°]"}});
}

// Looks up a text of dialog group 148, which AddStrings registered.
QString DlgText(int id) {
    return DialogText(148, id);
}

} // namespace

QStringList GearRowTexts(const ModelRecord& m, int slot) {
    if (!IsGearLegUsed(m, slot)) return {};
    const ModelGear& g = m.gears[slot];
    QStringList cells{Q(platform::FormatC(".%d", g.point)),
                      CModPage::Text(RetractFunctionTextId(g.retractFunction))};
    const float rad = 57.29578f; // degrees per radian
    for (float a : {g.rotX, g.rotY, g.rotZ, g.twist})
        cells << (g.retractFunction >= 1 ? Q(platform::FormatC("%3.0f ", a * rad)) : QString());
    return cells;
}

CModG::CModG(QWidget* parent) : CModPage(ModelPage::Gear, parent) {
    (void)registered;
    AddStrings();
    auto* layout = new QVBoxLayout(this);
    auto* general = new QGroupBox(DlgText(1));
    auto* ggrid = new QGridLayout(general);
    handLaunch = new QCheckBox(DlgText(1083));
    handLaunch->setLayoutDirection(Qt::RightToLeft); // the text on the left
    ggrid->addWidget(handLaunch, 0, 0, 1, 3);
    ggrid->addWidget(new QLabel(DlgText(1107)), 1, 0);
    duration = new QLineEdit;
    ggrid->addWidget(duration, 1, 1);
    ggrid->addWidget(new QLabel(DlgText(1108)), 1, 2);
    layout->addWidget(general);
    box_ = new QGroupBox;
    auto* grid = new QGridLayout(box_);
    grid->addWidget(new QLabel(DlgText(1109)), 0, 0);
    function = new QComboBox;
    // Combo indices are not function values: RetractFunctionOfItem maps an index to a function,
    // and ShowValues maps back with ItemOfRetractFunction.
    for (int i = 0; i < kRetractItems; ++i)
        function->addItem(Text(RetractFunctionTextId(RetractFunctionOfItem(i))));
    grid->addWidget(function, 0, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1110)), 1, 0);
    angles = new QLineEdit;
    grid->addWidget(angles, 1, 1);
    auto* spinRow = new QHBoxLayout;
    // Spin a steps angle a of the selected leg, in column order X, Y, Z, twist. The field, the
    // row, the frames and the view are refreshed only when SpinGearAngle reports a change.
    for (int a = 0; a < 4; ++a) {
        spins[a] = new platform::UpDownControl;
        spinRow->addWidget(spins[a]);
        BindElementSpin(
            spins[a], [a](int slot, int delta) { return SpinGearAngle(App(), slot, a, delta); },
            [this](int slot) {
                ShowAngles(slot);
                FillRow(m_nSelected);
                ApplyGearRetraction(App().Model());
                Render();
            });
    }
    spinRow->addWidget(new QLabel(DlgText(1111)));
    grid->addLayout(spinRow, 1, 2);
    layout->addWidget(box_);
    // These six headers match the six cells GearRowTexts returns for a used leg.
    auto* list = new CFListCtrl(this, LK_PLAIN, {Text(61236), Text(61237), "X", "Y", "Z", "Y'"}, this);
    list->SetColumnWidths({80, 150, 44, 44, 44, 44});
    SetList(list);
    layout->addWidget(list, 1);
    testButton = new QPushButton(Text(61240));
    layout->addWidget(testButton);

    // After the toggle, ShowValues reloads every control from the model rather than trusting the
    // box's own state.
    connect(handLaunch, &QCheckBox::clicked, this, [this] {
        if (m_bUpdating) return;
        ToggleHandLaunch(App());
        ShowValues(m_nSelected);
    });
    // A rejected function change leaves the controls as they are. An accepted one reloads the
    // values, since the angle field is enabled only for functions of 1 and above.
    connect(function, &QComboBox::activated, this, [this](int item) {
        const int slot = SelectedElement();
        if (m_bUpdating || slot < 0) return;
        if (!SetRetractFunction(App(), slot, RetractFunctionOfItem(item))) return;
        ShowValues(m_nSelected);
        FillRow(m_nSelected);
        ApplyGearRetraction(App().Model());
        Render();
        List()->setFocus();
    });
    // Each keystroke whose text SetGearAngles accepts reaches the model at once. On focus-out, the
    // end callback runs only if the text changed and a keystroke was accepted; EndGearAngleEdit
    // then closes the edit.
    BindLiveEdit(
        angles,
        [this](const std::string& t) {
            const int slot = SelectedElement();
            if (slot < 0 || !SetGearAngles(App(), slot, t)) return false;
            FillRow(m_nSelected);
            ApplyGearRetraction(App().Model());
            Render();
            return true;
        },
        [this] {
            const int slot = SelectedElement();
            if (slot < 0) return;
            EndGearAngleEdit(App(), slot, true);
            ShowValues(m_nSelected);
            FillRow(m_nSelected);
        });
    // On editingFinished the field is rewritten from the model, so text that never parsed is
    // replaced by the stored angles.
    connect(angles, &QLineEdit::editingFinished, this, [this] { ShowAngles(SelectedElement()); });
    // The duration is stored on each accepted keystroke. The step is recorded at the end only
    // while some leg retracts, because the field is disabled otherwise.
    BindLiveEdit(
        duration, [](const std::string& t) { return SetRetractDuration(App(), t); },
        [] {
            if (!AnyRetractingLeg(App().Model())) return;
            RecordStep(App(), 61253);
        });
    connect(duration, &QLineEdit::editingFinished, this, [this] { ShowValues(m_nSelected); });
    connect(testButton, &QPushButton::clicked, this, &CModG::StartTest);
    // Refreshes the caption from gearPosition, which the 3D view can also change while this page
    // is showing.
    connect(&caption_, &QTimer::timeout, this,
            [this] { testButton->setText(Text(App().Model().gearPosition > 0.5f ? 61239 : 61240)); });
    // A 15 ms tick gives the test animation roughly 66 frames per second.
    test_.setInterval(15);
    connect(&test_, &QTimer::timeout, this, &CModG::TestStep);
    // Starts with no row: the leg group is disabled and the angle field is empty.
    ShowValues(-1);
}

QString CModG::Title() const {
    return DlgText(0);
}

// Linear search of rowSlot_; returns -1 for a slot that no row shows.
int CModG::RowOfElement(int slot) const {
    for (std::size_t r = 0; r < rowSlot_.size(); ++r)
        if (rowSlot_[r] == slot) return static_cast<int>(r);
    return -1;
}

int CModG::ElementOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(rowSlot_.size()) ? rowSlot_[row] : -1;
}

void CModG::FillList() {
    ModelRecord& m = App().Model();
    // The legs follow the gear reference points the 3D build marked; this is no edit of the user.
    ReconcileGearLegs(m);
    // Rows list only the used slots, in ascending slot order. If only slots 0 and 3 are used, row
    // 0 shows slot 0 and row 1 shows slot 3.
    rowSlot_.clear();
    for (int s = 0; s < MODEL_GEARS; ++s)
        if (IsGearLegUsed(m, s)) rowSlot_.push_back(s);
    List()->setRowCount(static_cast<int>(rowSlot_.size()));
    for (int r = 0; r < static_cast<int>(rowSlot_.size()); ++r)
        FillRow(r);
}

// Cells are created on first use with their alignment (column 0 centred, the angle columns
// right-aligned). Text is set only when it differs, so repeated refills during spins or typing
// leave unchanged cells alone.
void CModG::FillRow(int row) {
    const int slot = ElementOfRow(row);
    if (slot < 0) return;
    const QStringList cells = GearRowTexts(App().Model(), slot);
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem* it = List()->item(row, c);
        if (!it) {
            it = new QTableWidgetItem;
            it->setTextAlignment(c == 0   ? Qt::AlignCenter
                                 : c >= 2 ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
            List()->setItem(row, c, it);
        }
        if (it->text() != cells[c]) it->setText(cells[c]);
    }
}

// m_bUpdating is raised so that setText does not run the angle field's live-edit store. The
// previous value is restored because ShowValues calls this with the flag already set. ShowValues
// passes -1 when no leg is selected.
void CModG::ShowAngles(int slot) {
    const ModelRecord& m = App().Model();
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const bool on = IsGearLegUsed(m, slot) && m.gears[slot].retractFunction >= 1;
    if (on)
        angles->setText(Q(GearAngleText(m, slot)));
    else
        angles->clear();
    angles->setEnabled(on);
    for (auto* s : spins)
        s->setEnabled(on);
    m_bUpdating = updating;
}

void CModG::ShowValues(int row) {
    const ModelRecord& m = App().Model();
    const int slot = ElementOfRow(row);
    const bool used = IsGearLegUsed(m, slot);
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    // For an unused slot, the title is blank, the group is disabled and the combo shows no item.
    box_->setTitle(used ? Q(GearCaption(m, slot)) : QString());
    box_->setEnabled(used);
    function->setEnabled(used);
    function->setCurrentIndex(used ? ItemOfRetractFunction(m.gears[slot].retractFunction) : -1);
    ShowAngles(used ? slot : -1);
    const bool retracting = AnyRetractingLeg(m);
    testButton->setText(Text(m.gearPosition > 0.5f ? 61239 : 61240));
    // The test button is enabled only when some leg retracts and no test is running.
    testButton->setEnabled(retracting && !Testing());
    handLaunch->setChecked(m.handLaunch != 0);
    if (retracting)
        duration->setText(Q(platform::FormatC(" %3.2f", m.retractDuration)));
    else
        duration->clear();
    duration->setEnabled(retracting);
    m_bUpdating = updating;
}

// For each used leg with an orientation at this position, sets the orientation of the frame bound
// to its pivot point, relative to the root frame. A leg is skipped if its pivot index is out of
// range, if its frameSlot is 0 or beyond kFrameSlots, or if that frame or the root frame does not
// exist.
void CModG::OrientGearLegs(ModelRecord& m, float position) {
    const ModelMeshSet& ms = m.meshSet;
    for (int s = 0; s < MODEL_GEARS; ++s) {
        Vector3 forward, up;
        if (!IsGearLegUsed(m, s) || !GearLegOrientation(m, s, position, &forward, &up)) continue;
        const int pivot = m.gears[s].point;
        if (pivot < 0 || pivot >= m.pointCount) continue;
        const int frameSlot = m.points[pivot].frameSlot;
        if (frameSlot <= 0 || frameSlot >= kFrameSlots || !ms.frames[frameSlot] || !sceneTarget.rootFrame)
            continue;
        ms.frames[frameSlot]->SetOrientation(sceneTarget.rootFrame, D3D(forward), D3D(up));
    }
}

void CModG::Render() {
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->RenderViewport();
}

// Does nothing during a running test or when no leg retracts. The button stays pressed and
// disabled until FinishTest ends the test.
void CModG::StartTest() {
    ModelRecord& m = App().Model();
    if (Testing() || !AnyRetractingLeg(m)) return;
    testStart_ = m.gearPosition;
    testTarget_ = GearTestTarget(m.gearPosition);
    testButton->setDown(true);
    testButton->setEnabled(false);
    testClock_.start();
    test_.start();
}

// For example, with a duration of 2 s, a start of 0, a target of 1 and 0.5 s elapsed, the position
// is 0 + 1 * 0.5 / 2 = 0.25.
void CModG::TestStep() {
    ModelRecord& m = App().Model();
    const float elapsed = static_cast<float>(testClock_.elapsed()) / 1000.0f;
    // Once the duration has passed, FinishTest sets the position to exactly the target, because
    // the last tick rarely lands on the end.
    if (elapsed > m.retractDuration) {
        FinishTest();
        return;
    }
    // The position runs linearly from where it was to the target over the retract duration.
    m.gearPosition = testStart_ + (testTarget_ - testStart_) * elapsed / m.retractDuration;
    ApplyGearRetraction(m);
    Render();
}

// Does nothing unless a test is running, so it can be called at any time to cut a test short at
// its target.
void CModG::FinishTest() {
    if (!Testing()) return;
    test_.stop();
    ModelRecord& m = App().Model();
    m.gearPosition = testTarget_;
    ApplyGearRetraction(m);
    Render();
    testButton->setDown(false);
    ShowValues(m_nSelected);
}

// Rebuilds the list with no selection, then restores the previous row only if it still exists.
// When the model has objects, the snapshot's point count is zeroed before the 3D refresh.
void CModG::OnSetActive() {
    CModPage::OnSetActive();
    platform::WaitCursor wait;
    const int previous = m_nSelected;
    UpdateList(-1);
    if (App().Model().objectCount > 0) {
        modelSnapshot.pointCount = 0;
        Services().RefreshModel3D();
    }
    SelectRow(previous);
    m_nSelected = previous >= 0 && previous < List()->rowCount() ? previous : -1;
    ShowValues(m_nSelected);
    caption_.start(250);
}

// Stops the caption timer, which runs only while the page is active.
void CModG::OnKillActive() {
    CModPage::OnKillActive();
    caption_.stop();
}
