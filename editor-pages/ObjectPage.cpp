/*
 * Builds the object page: a group box with the reference-point, name, scale and rotation edits and
 * their spin controls, then the object list, then the delete and insert buttons. Edits change the
 * model while the user types through the object operations, refresh the object's list row and the
 * point page's rows for the object's points, and record an undo step named by a string id once the
 * edit ends. Insertion runs the file dialog, keeps the chosen path relative to the working folder
 * where it can, and imports at the point page's selected point. Import and deletion refill every
 * page and then select the affected object, and the sheet's command dispatcher reaches both
 * through CanRun and Run.
 */
#include "editor-pages/ObjectPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/PointPage.h"
#include "editor/EditorCommands.h"
#include "editor/View3D.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/Resources.h"

namespace {

// Runs at static initialization, so the sheet knows the object kind before it builds its tabs; the
// constructor touches `registered` so the variable counts as used.
const bool registered = RegisterModelPage(ModelPage::Object, [] { return new CModObj; });

// Runs on each construction; the dialog texts go under 149, the same id DlgText reads them from,
// with 0 as the tab caption and the rest as labels and button texts.
void AddStrings() {
    platform::AppResources().AddStrings({
        {61254, "Objektname"},
        {61255, "Skalierung [%]"},
        {61256, "Objektbezugspunktindex ändern"},
        {61257, "Objektskalierung ändern"},
        {61258, "Objektrotation ändern"},
        {61260, "Objekt (*.mod)|*.mod||"},
        {61261, "Objekt importieren"},
        {61264, "Objekt löschen"},
    });
    platform::AppResources().AddDialogTexts(149, {{0, "Objekte"},
                                                  {1120, "Bezugspunkt"},
                                                  {1119, "Objektname"},
                                                  {1121, "Skalierung"},
                                                  {1122, "[%]"},
                                                  {1123, "Rotation"},
                                                  {1124, "[°]"},
                                                  {1093, "&Löschen"},
                                                  {1094, "Neues &Objekt an selektiertem Punkt einfügen"}});
}

QString DlgText(int id) {
    return DialogText(149, id);
}

std::string ObjectName(const ModelObject& o) {
    // The field always ends inside itself, even when a file filled it.
    return std::string(o.fileName, strnlen(o.fileName, sizeof o.fileName));
}

} // namespace

// One text per list column (index as "J" plus the number, name, scale); an invalid index gives an
// empty list, so FillRow writes no cells for it.
QStringList ObjectRowTexts(const ModelRecord& m, int object) {
    if (!IsValidObject(m, object)) return {};
    return {Q(platform::FormatC("J%d", object)), Q(ObjectName(m.objects[object])),
            Q(ObjectScaleText(m, object))};
}

// Both paths are made canonical first, so "." or ".." parts and differing spellings of the working
// folder do not break the comparison.
std::string ObjectPathOfChoice(const std::string& nativePath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path chosen = fs::weakly_canonical(fs::path(nativePath), ec);
    const fs::path here = fs::weakly_canonical(fs::current_path(ec), ec);
    const fs::path rel = chosen.lexically_relative(here);
    // With the working folder C:\Sim and the choice C:\Sim\Objekte\Rumpf.mod, rel is
    // "Objekte/Rumpf.mod" and the result is ".\Objekte\Rumpf.mod"; a file on another drive gives
    // an empty rel and one above the folder starts with "..", and both keep the whole path.
    if (!ec && !rel.empty() && *rel.begin() != "..")
        return ".\\" + platform::ToWindowsSeparators(rel.generic_string());
    return platform::ToWindowsSeparators(nativePath);
}

CModObj::CModObj(QWidget* parent) : CModPage(ModelPage::Object, parent) {
    (void)registered;
    AddStrings();
    auto* layout = new QVBoxLayout(this);
    box_ = new QGroupBox;
    auto* grid = new QGridLayout(box_);
    grid->addWidget(new QLabel(DlgText(1120)), 0, 0);
    reference = new QLineEdit;
    grid->addWidget(reference, 0, 1);
    grid->addWidget(new QLabel(DlgText(1119)), 1, 0);
    name = new QLineEdit;
    name->setReadOnly(true);
    grid->addWidget(name, 1, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1121)), 2, 0);
    scale = new QLineEdit;
    grid->addWidget(scale, 2, 1);
    auto* scaleRow = new QHBoxLayout;
    // Four scale spins against three rotation spins; the spin's index a goes unchanged to
    // SpinObjectScale.
    for (int a = 0; a < 4; ++a) {
        scaleSpins[a] = new platform::UpDownControl;
        scaleRow->addWidget(scaleSpins[a]);
        BindElementSpin(
            scaleSpins[a], [a](int o, int delta) { return SpinObjectScale(App(), o, a, delta); },
            [this](int o) {
                ShowEdits(o);
                // Scale has a list column, so the row is refreshed here; the rotation spins below
                // skip FillRow because the list shows no rotation.
                FillRow(m_nSelected);
                UpdatePointRows();
            });
    }
    scaleRow->addWidget(new QLabel(DlgText(1122)));
    grid->addLayout(scaleRow, 2, 2);
    grid->addWidget(new QLabel(DlgText(1123)), 3, 0);
    rotation = new QLineEdit;
    grid->addWidget(rotation, 3, 1);
    auto* rotationRow = new QHBoxLayout;
    for (int a = 0; a < 3; ++a) {
        rotationSpins[a] = new platform::UpDownControl;
        rotationRow->addWidget(rotationSpins[a]);
        BindElementSpin(
            rotationSpins[a], [a](int o, int delta) { return SpinObjectRotation(App(), o, a, delta); },
            [this](int o) {
                ShowEdits(o);
                UpdatePointRows();
            });
    }
    rotationRow->addWidget(new QLabel(DlgText(1124)));
    rotationRow->addStretch();
    grid->addLayout(rotationRow, 3, 2);
    layout->addWidget(box_);
    auto* list = new CFListCtrl(this, LK_PLAIN, {Text(61220), Text(61254), Text(61255)}, this);
    list->SetColumnWidths({44, 200, 120});
    SetList(list);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    remove = new QPushButton(DlgText(1093));
    insert = new QPushButton(DlgText(1094));
    buttons->addWidget(remove);
    buttons->addWidget(insert);
    layout->addLayout(buttons);

    // ShowEdits writes the reference as " .N", so the handler turns dots into spaces before AtoiC:
    // " .12" becomes "  12" and parses as 12.
    BindLiveEdit(
        reference,
        [this](const std::string& t) {
            const int o = SelectedElement();
            std::string digits = t;
            for (char& c : digits)
                if (c == '.') c = ' ';
            // A refused index or no selection returns false, so the model took nothing and no step
            // follows when the edit ends.
            if (o < 0 || !SetObjectReference(App(), o, platform::AtoiC(digits.c_str()))) return false;
            FillRow(m_nSelected);
            return true;
        },
        [this] {
            if (SelectedElement() >= 0) RecordStep(App(), 61256);
        });
    BindLiveEdit(
        scale,
        [this](const std::string& t) {
            const int o = SelectedElement();
            Vector3 percent;
            // Text that does not parse as three numbers, such as a half-typed "100 100", leaves
            // the model untouched.
            if (o < 0 || !ParseThreeFloats(t, percent)) return false;
            // A factor of 0 is refused by the operation; the text is rewritten when the edit ends.
            if (!SetObjectScale(App(), o, percent)) return false;
            FillRow(m_nSelected);
            UpdatePointRows();
            return true;
        },
        [this] {
            if (SelectedElement() >= 0) RecordStep(App(), 61257);
        });
    BindLiveEdit(
        rotation,
        [this](const std::string& t) {
            const int o = SelectedElement();
            Vector3 degrees;
            if (o < 0 || !ParseThreeFloats(t, degrees) || !SetObjectRotation(App(), o, degrees)) return false;
            UpdatePointRows();
            return true;
        },
        [this] {
            if (SelectedElement() >= 0) RecordStep(App(), 61258);
        });
    // When editing finishes, all three edits are rewritten from the model, so a refused text is
    // replaced by the values the model actually holds.
    for (QLineEdit* edit : {reference, scale, rotation})
        connect(edit, &QLineEdit::editingFinished, this, [this] { ShowEdits(SelectedElement()); });
    connect(remove, &QPushButton::clicked, this, &CModObj::OnDeleteObject);
    connect(insert, &QPushButton::clicked, this, &CModObj::OnInsertObject);
    // The page starts with no object shown: the edits are empty and disabled.
    ShowValues(-1);
}

QString CModObj::Title() const {
    return DlgText(0);
}

int CModObj::SelectedPoint() {
    return SelectedModelPoint();
}

// setRowCount grows or trims the table to the object count; FillRow creates any item that is
// missing.
void CModObj::FillList() {
    const ModelRecord& m = App().Model();
    List()->setRowCount(m.objectCount);
    for (int o = 0; o < m.objectCount; ++o)
        FillRow(o);
}

void CModObj::FillRow(int row) {
    const QStringList cells = ObjectRowTexts(App().Model(), row);
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem* it = List()->item(row, c);
        if (!it) List()->setItem(row, c, it = new QTableWidgetItem);
        // Only changed texts are set, so refreshing a row after each keystroke leaves unchanged
        // cells alone.
        if (it->text() != cells[c]) it->setText(cells[c]);
    }
}

void CModObj::ShowEdits(int object) {
    const ModelRecord& m = App().Model();
    // The previous flag is restored rather than cleared, so a call made while the page is already
    // filling keeps m_bUpdating set for the caller.
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    if (IsValidObject(m, object)) {
        // For example, reference 12 is shown as " .12", which the reference handler parses back to
        // 12.
        reference->setText(Q(platform::FormatC(" .%d", m.objects[object].reference)));
        name->setText(" " + Q(ObjectName(m.objects[object])));
        scale->setText(Q(ObjectScaleText(m, object)));
        rotation->setText(Q(ObjectRotationText(m, object)));
    } else {
        for (QLineEdit* e : {reference, name, scale, rotation})
            e->clear();
    }
    m_bUpdating = updating;
}

void CModObj::ShowValues(int row) {
    const ModelRecord& m = App().Model();
    // Any row that is not a valid object, -1 included, disables the box, the edits and the delete
    // button, and resets m_nSelected to -1.
    const bool valid = IsValidObject(m, row);
    box_->setTitle(valid ? Q(platform::FormatC(" J%d ", row)) : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{box_, reference, name, scale, rotation, remove})
        w->setEnabled(valid);
    ShowEdits(valid ? row : -1);
    if (!valid) m_nSelected = -1;
    // Insertion depends on the point page's selected point, not on the object row, so the button
    // is re-evaluated on every ShowValues.
    insert->setEnabled(CanInsertObject(m, SelectedPoint()));
}

// Does nothing when the point page does not exist or no valid object is selected.
void CModObj::UpdatePointRows() {
    CModP* points = ModelPageAs<CModP>(ModelPage::Point);
    const ModelRecord& m = App().Model();
    const int o = SelectedElement();
    if (!points || !IsValidObject(m, o)) return;
    // For example, firstPoint 40 and pointCount 3 update point rows 40, 41 and 42.
    for (int i = m.objects[o].firstPoint; i < m.objects[o].firstPoint + m.objects[o].pointCount; ++i)
        points->UpdateRow(i);
}

bool CModObj::OnInsertObject() {
    const int point = SelectedPoint();
    const ModelRecord& m = App().Model();
    if (IsValidPoint(m, point)) {
        // An anchor point marked as the lowest point of the main or nose gear is refused with a
        // message before any dialog opens; a point that is not valid goes on to the dialog.
        const int sf = m.points[point].SpecialFunction;
        if (sf == SF_MAIN_GEAR_LOWEST || sf == SF_NOSE_GEAR_LOWEST) {
            Services().Message(61259,
                               ModelText(61259, "Der tiefste Fahrwerkspunkt kann nicht als  \r\n"
                                                "Objektbezugspunkt verwendet werden."),
                               0x10);
            return false;
        }
    }
    platform::FileDialogRequest req;
    req.filter = Text(61260).toStdString();
    req.defaultExt = "mod";
    req.fileName = "*.mod";
    req.title = Text(61261).toStdString();
    req.initialFolder = ".\\Objekte";
    req.fileMustExist = true;
    const std::filesystem::path here = std::filesystem::current_path();
    auto chosen = platform::AppFileDialogs().Run(req);
    std::error_code ec;
    // The working folder is restored before ObjectPathOfChoice, because that function makes the
    // path relative to the current folder.
    std::filesystem::current_path(here, ec); // the dialog may have changed the folder
    if (!chosen) return false;
    return ImportObject(ObjectPathOfChoice(chosen->path));
}

bool CModObj::ImportObject(const std::string& path) {
    const ImportResult r = ::ImportObject(App(), path, SelectedPoint());
    if (!r.ok) return false;
    // All pages are refilled because an import can change more than the object list; the new
    // object is selected only afterwards, once the rows exist.
    UpdateAllModelPages();
    SelectElement(r.object);
    return true;
}

void CModObj::OnDeleteObject() {
    const int o = SelectedElement();
    if (o < 0 || !DeleteObject(App(), o)) return;
    UpdateAllModelPages();
    // The same index stays selected, or the new last one: deleting object 4 of five leaves a count
    // of 4 and selects min(4, 3) = 3; deleting the only object selects -1, which clears the
    // selection.
    SelectElement(std::min(o, App().Model().objectCount - 1));
}

void CModObj::ApplyObjectTransform(ModelRecord& m, int object) {
    // Only when the model operation reports a change are the cylinder, face, wheel and rotor lists
    // refilled, each keeping its selected row.
    if (::ApplyObjectTransform(m, object)) {
        // Sizes changed: the lists showing them follow.
        for (ModelPage kind : {ModelPage::Cylinder, ModelPage::Face, ModelPage::Wheel, ModelPage::Rotor})
            if (CModPage* p = ModelPageOf(kind)) p->UpdateList(p->m_nSelected);
    }
}

void CModObj::OnSetActive() {
    CModPage::OnSetActive();
    // The 3D view is refreshed, then the stored row is shown again, so the insert button follows
    // any point chosen on the point page meanwhile.
    Services().RefreshModel3D();
    ShowValues(m_nSelected);
}

bool CModObj::CanRun(PageAction action) {
    const ModelRecord& m = App().Model();
    // The same rules that enable the insert and delete buttons in ShowValues.
    if (action == PageAction::InsertObject) return CanInsertObject(m, SelectedPoint());
    if (action == PageAction::DeleteObject) return IsValidObject(m, SelectedElement());
    return false;
}

void CModObj::Run(PageAction action) {
    if (action == PageAction::InsertObject)
        OnInsertObject();
    else if (action == PageAction::DeleteObject)
        OnDeleteObject();
}
