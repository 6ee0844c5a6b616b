/*
 * The face page: a group box of edits and combos for the selected face, the face list, and buttons
 * to delete a face or define one by clicking its corners. Rows map to model groups through
 * rowGroup_, which FillList rebuilds from every face-type group, and all row and element
 * conversions go through it. Edits, the spin and the combos call model operations and, on success,
 * refresh the affected row and fields; m_bUpdating is set while the page writes its own controls,
 * and the combo handlers return early while it is set. A definition in progress lives in def_ and
 * is ended before a new one starts, before a delete, and when the page is left.
 */
#include "editor-pages/FacePage.h"
#include "editor-pages/ElementPageSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/PhotoPageViews.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

namespace {

// Registers the page factory at static initialisation; the constructor touches `registered` so the
// variable is referenced.
const bool registered = RegisterModelPage(ModelPage::Face, [] { return new CModF; });

// Runs on each construction of the page, adding the face strings and the texts of dialog 141;
// 61221 and 61225 are also among the shared texts with the same wording.
void AddStrings() {
    platform::AppResources().AddStrings({
        {61221, "Eckpunkte"},
        {61222, "Texturquelle"},
        {61223, "Farben"},
        {61225, "Objekttextur"},
        {61226, "Flächentextur ändern"},
        {61227, "Flächenfarbe ändern"},
        {61228, "Fläche ändern"},
        {61229, "Flächendicke ändern"},
        {61230, "Flächendrehsinn umkehren"},
        {61231, "Fläche löschen"},
        {61232, "Flächeneckpunkte shiften"},
        {61233, "Neue Fläche als Rückseite einfügen"},
        {61234, "Es können keine weiteren Flächen eingefügt werden."},
        {61235, "Fläche definieren"},
    });
    platform::AppResources().AddDialogTexts(141, {{0, "Fläche"},
                                                  {1107, "Eckpunkte"},
                                                  {1108, "Flächendicke"},
                                                  {1109, "[mm]"},
                                                  {1110, "Farbe"},
                                                  {1111, "Texturquelle der Hauptseite"},
                                                  {1112, "Texturquelle der Rückseite"},
                                                  {1025, "&Löschen"},
                                                  {1037, "Neue &Fläche rechtsdrehend definieren"}});
}

QString DlgText(int id) {
    return DialogText(141, id);
}

// A GROUP_FACE group keeps its texture in g.f.texture; any other face type keeps it in
// g.b.frontTexture.
int FrontSource(const ModelGroup& g) {
    return g.GroupType == GROUP_FACE ? g.g.f.texture : g.g.b.frontTexture;
}

// The name of a texture source: none, an object texture, or a view.
QString SourceName(int source) {
    // Uses the same ranges as TextureSourceName, but other codes are named through
    // TextureSourceText instead of the page's view list.
    if (source == 0) return CModPage::Text(61224);
    if (source > 0 && source < 256) return CModPage::Text(61225);
    return Q(TextureSourceText(source));
}

} // namespace

// A group that is neither a thin nor a thick face gives an empty list, so FillRow writes no cells
// for it. Column 3 stays empty because the delegate paints the colour there. Column 4 shows
// "r=25%" for a thin face with a second colour and a ratio of 0.25, or "d=12 mm" for a thick face
// 0.012 thick; `defined` is -1 except for the face being defined.
QStringList FaceRowTexts(const ModelRecord& m, int group, int row, int defined) {
    if (!IsThinFace(m, group) && !IsThickFace(m, group)) return {};
    const ModelGroup& g = m.groups[group];
    QString extra;
    if (g.GroupType == GROUP_FACE) {
        if (g.g.f.secondColour != COLOUR_NONE) extra = Q(platform::FormatC("r=%2.0f%%", g.g.f.ratio * 100.0));
    } else {
        extra = Q(platform::FormatC("d=%2.0f mm", g.g.b.thickness * 1000.0));
    }
    return {Q(platform::FormatC("F%d", row)), Q(FaceCornerText(m, group, defined)),
            SourceName(FrontSource(g)), QString(), extra};
}

CModF::CModF(QWidget* parent) : CModPage(ModelPage::Face, parent) {
    (void)registered;
    // AddStrings must run before any DlgText or Text call below.
    AddStrings();
    auto* layout = new QVBoxLayout(this);
    box_ = new QGroupBox(this);
    auto* grid = new QGridLayout(box_);
    grid->addWidget(new QLabel(DlgText(1107)), 0, 0);
    corners = new QLineEdit;
    grid->addWidget(corners, 0, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1108)), 1, 0);
    thickness = new QLineEdit;
    // Whole millimetres, never negative (the spin's range is 0 to 100 m).
    thickness->setValidator(new QRegularExpressionValidator(QRegularExpression(" *[0-9]{0,6} *"), thickness));
    grid->addWidget(thickness, 1, 1);
    auto* spinRow = new QHBoxLayout;
    thicknessSpin = new platform::UpDownControl;
    spinRow->addWidget(thicknessSpin);
    spinRow->addWidget(new QLabel(DlgText(1109)));
    grid->addLayout(spinRow, 1, 2);
    grid->addWidget(new QLabel(DlgText(1110)), 2, 0);
    colour = new CColorPickerCB;
    grid->addWidget(colour, 2, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1111)), 3, 0);
    front = new QComboBox;
    grid->addWidget(front, 3, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1112)), 4, 0);
    back = new QComboBox;
    grid->addWidget(back, 4, 1, 1, 2);
    layout->addWidget(box_);
    auto* list =
        new CFListCtrl(this, LK_FACES, {Text(61220), Text(61221), Text(61222), Text(61223), QString()}, this);
    list->SetColumnWidths({44, 110, 115, 50, 75});
    SetList(list);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    remove = new QPushButton(DlgText(1025));
    define = new QPushButton(DlgText(1037));
    define->setCheckable(true);
    buttons->addWidget(remove);
    buttons->addWidget(define);
    layout->addLayout(buttons);

    // The typed text is applied while it changes; the second callback records a step under text
    // 61228 when a face is shown.
    BindLiveEdit(
        corners, [this](const std::string& t) { return CornersTyped(t); },
        [this] {
            if (ShownGroup() >= 0) RecordStep(App(), 61228);
        });
    // The corner edit's focus ends a face being defined by clicks: what is typed then applies.
    WatchEditFocus(corners,
                   [this] {
                       if (def_.Active()) EndNewFace();
                   },
                   {});
    // On leaving the edit, its text is rewritten from the model's corners, except during a
    // definition, when the corners come from clicks.
    connect(corners, &QLineEdit::editingFinished, this, [this] {
        if (ShownGroup() >= 0 && !def_.Active()) {
            m_bUpdating = true;
            corners->setText(" " + Q(FaceCornerText(App().Model(), ShownGroup())));
            m_bUpdating = false;
        }
    });
    BindLiveEdit(
        thickness, [this](const std::string& t) { return ThicknessTyped(t); },
        [this] {
            if (ShownGroup() >= 0) RecordStep(App(), 61229);
        });
    // After editing, the shown thickness is rewritten from the model, replacing whatever was
    // typed.
    connect(thickness, &QLineEdit::editingFinished, this, [this] { ShowThickness(ShownGroup()); });
    // The spin changes the thickness by a delta; the texture combos are shown again too, because
    // the back combo's state depends on whether the group is GROUP_FACE.
    BindElementSpin(
        thicknessSpin, [this](int g, int delta) { return SpinFaceThickness(App(), g, delta, state_); },
        [this](int g) {
            ShowThickness(g);
            ShowTextures(g);
            FillRow(m_nSelected);
        });
    connect(colour, &QComboBox::activated, this, &CModF::ColourChosen);
    connect(front, &QComboBox::activated, this, &CModF::FrontChosen);
    connect(back, &QComboBox::activated, this, &CModF::BackChosen);
    connect(remove, &QPushButton::clicked, this, &CModF::OnDeleteFace);
    // The checkable button both starts and ends a definition.
    connect(define, &QPushButton::clicked, this, [this](bool on) {
        if (on)
            StartNewFace();
        else
            EndNewFace();
    });
    // The page starts with no face shown and every field disabled.
    ShowValues(-1);
}

QString CModF::Title() const {
    return DlgText(0);
}

int CModF::RowOfElement(int group) const {
    // A linear search; a group with no row gives -1.
    for (std::size_t r = 0; r < rowGroup_.size(); ++r)
        if (rowGroup_[r] == group) return static_cast<int>(r);
    return -1;
}

int CModF::ElementOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(rowGroup_.size()) ? rowGroup_[row] : -1;
}

void CModF::FillList() {
    const ModelRecord& m = App().Model();
    rowGroup_.clear();
    // Rows are the face-type groups in group order, so row names (F0, F1, ...) shift when groups
    // are added or removed.
    for (int g = 0; g < m.groupCount; ++g)
        if (IsFaceType(m.groups[g].GroupType)) rowGroup_.push_back(g);
    List()->setRowCount(static_cast<int>(rowGroup_.size()));
    for (int r = 0; r < static_cast<int>(rowGroup_.size()); ++r)
        FillRow(r);
    FillTextureCombos();
    colour->FillModelColours(m);
}

void CModF::FillRow(int row) {
    const int g = ElementOfRow(row);
    if (g < 0) return;
    // Only the group being defined gets def_.defined; every other row passes -1.
    const QStringList cells = FaceRowTexts(App().Model(), g, row, def_.group == g ? def_.defined : -1);
    for (int c = 0; c < cells.size(); ++c) {
        QTableWidgetItem* it = List()->item(row, c);
        if (!it) {
            it = new QTableWidgetItem;
            // Items are created on demand, and columns 3 and up are centred.
            if (c >= 3) it->setTextAlignment(Qt::AlignCenter);
            List()->setItem(row, c, it);
        }
        // The text is set only when it differs, which avoids needless repaints.
        if (it->text() != cells[c]) it->setText(cells[c]);
    }
}

// Both combos get item 0, "keine" with data 0, then one item per view with its code as data. The
// previous selection is found again by text, so a view that was removed leaves nothing selected
// (findText gives -1).
void CModF::FillTextureCombos() {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const auto views = TextureViewList();
    for (QComboBox* combo : {front, back}) {
        const QString keep = combo->currentText();
        combo->clear();
        combo->addItem(Text(61224), 0);
        for (const auto& [code, name] : views)
            combo->addItem(Q(name), code);
        if (!keep.isEmpty()) combo->setCurrentIndex(combo->findText(keep));
    }
    m_bUpdating = updating;
}

void CModF::ShowTextures(int group) {
    const ModelRecord& m = App().Model();
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    FillTextureCombos();
    if (group < 0) {
        front->setCurrentIndex(-1);
        back->setCurrentIndex(-1);
        front->setEnabled(false);
        back->setEnabled(false);
        m_bUpdating = updating;
        return;
    }
    const ModelGroup& g = m.groups[group];
    // A source that is missing from the combo but lies in 1 to 255 gets an extra "Objekttextur"
    // item with data -1; the choice handlers reject data below 0, so picking that item changes
    // nothing.
    auto select = [](QComboBox* combo, int source) {
        int index = combo->findData(source);
        if (index < 0 && source > 0 && source < 256) {
            combo->addItem(Text(61225), -1);
            index = combo->count() - 1;
        }
        combo->setCurrentIndex(index);
    };
    front->setEnabled(true);
    select(front, FrontSource(g));
    // A thin face has no back side. A thick face without a front texture shows "keine" on the back
    // and stays locked.
    if (g.GroupType == GROUP_FACE) {
        back->setCurrentIndex(-1);
        back->setEnabled(false);
    } else if (g.g.b.frontTexture != 0) {
        back->setEnabled(true);
        select(back, g.g.b.backTexture);
    } else {
        back->setCurrentIndex(0);
        back->setEnabled(false);
    }
    m_bUpdating = updating;
}

void CModF::ShowThickness(int group) {
    const ModelRecord& m = App().Model();
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    // A thin face always shows " 0"; a thick face shows its thickness times 1000, for example "
    // 12" for 0.012.
    if (group < 0)
        thickness->clear();
    else if (m.groups[group].GroupType == GROUP_FACE)
        thickness->setText(" 0");
    else
        thickness->setText(Q(platform::FormatC(" %2.0f", m.groups[group].g.b.thickness * 1000.0)));
    m_bUpdating = updating;
}

void CModF::ShowValues(int row) {
    const ModelRecord& m = App().Model();
    const int g = ElementOfRow(row);
    const bool valid = g >= 0 && IsFaceType(m.groups[g].GroupType);
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    // The box title names the row, for example " F3 ".
    box_->setTitle(valid ? Q(platform::FormatC(" F%d ", row)) : QString());
    for (QWidget* w :
         std::initializer_list<QWidget*>{box_, corners, thickness, thicknessSpin, colour, remove})
        w->setEnabled(valid);
    if (valid) {
        corners->setText(" " + Q(FaceCornerText(m, g, def_.group == g ? def_.defined : -1)));
        // A colour index beyond the combo's items shows no selection.
        colour->setCurrentIndex(m.groups[g].colour < colour->count() ? m.groups[g].colour : -1);
    } else {
        // m_nSelected is reset so that later FillRow(m_nSelected) calls do nothing.
        m_nSelected = -1;
        corners->clear();
        colour->setCurrentIndex(-1);
    }
    ShowThickness(valid ? g : -1);
    ShowTextures(valid ? g : -1);
    // Define stays enabled during a definition, even with no free group, so that it can be
    // unchecked to end the definition.
    define->setEnabled(CanAddGroup(m) || def_.Active());
    m_bUpdating = updating;
}

void CModF::SelectFace(int group) {
    if (group < 0 || group >= MAX_MODEL_G) return;
    SelectElement(group);
}

bool CModF::CornersTyped(const std::string& text) {
    const int g = ShownGroup();
    // Typed corners are ignored while a face is being defined by clicks.
    if (g < 0 || def_.Active() || !SetFaceCorners(App(), g, text)) return false;
    FillRow(m_nSelected);
    return true;
}

bool CModF::ThicknessTyped(const std::string& text) {
    const int g = ShownGroup();
    // AtoiC reads the whole number typed; the blanks the validator allows are tolerated.
    if (g < 0 || !SetFaceThickness(App(), g, platform::AtoiC(text.c_str()), state_)) return false;
    ShowTextures(g);
    FillRow(m_nSelected);
    return true;
}

void CModF::FrontChosen(int index) {
    const int g = ShownGroup();
    // Changes the page makes itself and indices outside 0 to 31 are ignored; data -1 marks the
    // added object-texture item, which is not a real choice.
    if (m_bUpdating || g < 0 || index < 0 || index > 31) return;
    const int source = front->itemData(index).toInt();
    if (source < 0 || !SetFrontTexture(App(), g, source, state_, FaceTextureColours())) return;
    // ShowValues refreshes the whole panel, for example the back combo becoming enabled once a
    // front texture is set, and FillRow then updates the list row.
    ShowValues(m_nSelected);
    FillRow(m_nSelected);
    List()->setFocus();
}

void CModF::BackChosen(int index) {
    const int g = ShownGroup();
    if (m_bUpdating || g < 0 || index < 0 || index > 31) return;
    const int source = back->itemData(index).toInt();
    if (source < 0 || !SetBackTexture(App(), g, source, state_)) return;
    ShowValues(m_nSelected);
    FillRow(m_nSelected);
    List()->setFocus();
}

void CModF::ColourChosen(int index) {
    const int g = ShownGroup();
    // The combo index is passed as the model colour index, so it must be below colourCount.
    if (m_bUpdating || g < 0 || index < 0 || index >= App().Model().colourCount) return;
    if (!SetFaceColour(App(), g, index, state_, FaceTextureColours())) return;
    FillRow(m_nSelected);
    // A viewport update repaints the delegate's colour cells, which FillRow's text check would
    // otherwise leave as they were.
    List()->viewport()->update();
    List()->setFocus();
}

void CModF::RefreshGroupPages() {
    // Groups moved: the lists whose rows name groups are rebuilt.
    for (ModelPage kind : {ModelPage::Wheel, ModelPage::Cylinder, ModelPage::Object})
        if (CModPage* p = ModelPageOf(kind)) p->UpdateList(p->m_nSelected);
}

bool CModF::StartNewFace() {
    // Any running definition is ended first, so two never overlap.
    EndNewFace();
    const int g = ::StartNewFace(App(), state_, def_);
    const bool started = g >= 0;
    if (started) {
        ShowModelPage(ModelPage::Face);
        // No point stays held: the arrow keys of a view window would go on moving it while corners are
        // clicked.
        ClearSelectedModelPoint();
        UpdateList(-1);
        SelectFace(g);
    }
    // The button shows whether a definition really started; it is unchecked again when
    // ::StartNewFace gives a negative group.
    define->setChecked(started);
    return started;
}

void CModF::AddFacePoint(int point) {
    if (!def_.Active()) return;
    // The model operation reports when the face is complete, and the page then ends the
    // definition.
    const bool ended = ::AddFacePoint(App(), def_, point);
    FillRow(RowOfElement(def_.group));
    ShowValues(m_nSelected);
    if (ended) EndNewFace();
}

void CModF::EndNewFace() {
    if (!def_.Active()) {
        define->setChecked(false);
        return;
    }
    const int g = def_.group;
    const int row = RowOfElement(g);
    // ::EndNewFace decides whether the face is kept; when it is not, the group is gone and the
    // rows have shifted.
    const bool kept = ::EndNewFace(App(), def_);
    define->setChecked(false);
    if (kept) {
        FillRow(row);
        ShowValues(row);
        return;
    }
    // The dropped face leaves no row selected: Escape deletes the selected face after ending the
    // definition, which must not take a neighbour with it.
    UpdateList(-1);
    // Wheel, cylinder and object lists are rebuilt because group indices moved.
    RefreshGroupPages();
}

void CModF::OnDeleteFace() {
    EndNewFace();
    const int g = ShownGroup();
    if (g < 0) return;
    // DeleteFace returns the element to select next, which UpdateList then shows.
    const int next = DeleteFace(App(), g);
    UpdateList(next);
    RefreshGroupPages();
}

void CModF::ReverseOrientation() {
    const int g = ShownGroup();
    if (g >= 0 && ::ReverseOrientation(App(), g)) {
        FillRow(m_nSelected);
        ShowValues(m_nSelected);
    }
}

void CModF::ShiftCorners() {
    const int g = ShownGroup();
    if (g >= 0 && ::ShiftCorners(App(), g)) {
        FillRow(m_nSelected);
        ShowValues(m_nSelected);
    }
}

void CModF::InsertBackFace() {
    const int g = ShownGroup();
    if (g < 0) return;
    bool existed = false;
    // `existed` reports that a back face was already there: the app beeps and selects it without
    // rebuilding the list.
    const int back = ::InsertBackFace(App(), g, state_, &existed);
    if (back < 0) return;
    ShowModelPage(ModelPage::Face);
    if (existed)
        QApplication::beep();
    else
        UpdateList(-1);
    SelectFace(back);
}

void CModF::OnSetActive() {
    CModPage::OnSetActive();
    colour->FillModelColours(App().Model());
    // Colours may have changed on other pages, so the combo is refilled whenever the page becomes
    // active.
    Services().RefreshModel3D();
}

void CModF::OnKillActive() {
    // A definition is ended before leaving, so no half-defined face outlives the page.
    EndNewFace();
    CModPage::OnKillActive();
    Services().RefreshModel3D();
}

bool CModF::CanRun(PageAction action) {
    const ModelRecord& m = App().Model();
    const int g = ShownGroup();
    switch (action) {
    case PageAction::StartFace:
        return CanAddGroup(m);
    case PageAction::InsertBackFace:
        // A back face needs a thin face and a free group slot; shifting corners is also for thin
        // faces only.
        return IsThinFace(m, g) && m.groupCount < MAX_MODEL_G;
    case PageAction::ShiftCorners:
        return IsThinFace(m, g);
    case PageAction::ReverseFace:
    case PageAction::DeleteFace:
        return g >= 0 && IsFaceType(m.groups[g].GroupType);
    default:
        return false;
    }
}

// Each action goes straight to its handler; Run does not check CanRun itself.
void CModF::Run(PageAction action) {
    switch (action) {
    case PageAction::StartFace:
        StartNewFace();
        break;
    case PageAction::InsertBackFace:
        InsertBackFace();
        break;
    case PageAction::ShiftCorners:
        ShiftCorners();
        break;
    case PageAction::ReverseFace:
        ReverseOrientation();
        break;
    case PageAction::DeleteFace:
        OnDeleteFace();
        break;
    default:
        break;
    }
}
