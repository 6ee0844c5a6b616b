/*
 * Lists every model point in a six-column table and edits one shown point at a time through the
 * coordinate, spin, special-function and reference controls. Each edit goes through a point
 * operation of the model data, and the page then rewrites the affected rows and re-shows its
 * controls from the model. shown_ is the one point all controls act on. m_bUpdating is raised
 * whenever the page writes its own controls, so handlers that check it ignore those changes. Each
 * row keeps its point index in column 0's UserRole data, so sorting moves rows freely while
 * RowOfElement and ElementOfRow still map between rows and points. Selection is shared with the
 * view windows through ShareSelection and through hooks the constructor installs.
 */
#include "editor-pages/PointPage.h"
#include "editor-pages/ElementPageSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "editor-pages/FListCtrl.h"
#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/View3D.h"
#include "editor/View3DCommandInput.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"

namespace {

// Registers the page's factory during static initialisation; the constructor reads the flag so the
// variable counts as used.
const bool registered = RegisterModelPage(ModelPage::Point, [] { return new CModP; });

// Called from the constructor before any control asks for a text, so every label, column header
// and step name below can be found.
void AddStrings() {
    platform::AppResources().AddStrings({
        {61293, "Sonderfunktion"},
        {61294, "Bezug"},
        {61488, "Punkt einfügen"},
        {61299, "Punktkoordinaten ändern"},
        {61300, "Bezugspunkt ändern"},
    });
    platform::AppResources().AddDialogTexts(139,
                                            {{0, "Punkt"},
                                             {1107, "Koordinaten"},
                                             {1108, "[mm]"},
                                             {1109, "Sonderfunktion"},
                                             {1110, "Bezugspunkt"},
                                             {1102, "Spiegelbildliche Punkte automatisch mitverschieben"},
                                             {1017, "Punkt &duplizieren"},
                                             {1015, "Punkt &löschen"},
                                             {1016, "&Neuen Punkt einfügen"}});
}

QString DlgText(int id) {
    return DialogText(139, id);
}

// With an application the mirror-move setting is the application's; without one the page's own int
// is read and written through the same reference, so callers never need to tell the two cases
// apart.
int& MirrorMoveFlag(int& own) {
    return theApp ? theApp->m_bMirrorMove : own;
}

} // namespace

// An invalid point gives an empty list, so callers that loop over the cells do nothing.
QStringList PointRowTexts(const ModelRecord& m, int point) {
    if (!IsValidPoint(m, point)) return {};
    const ModelPoint& p = m.points[point];
    QString function;
    // The smoke point's text takes precedence over any special function the point also carries; a
    // text id of 0 leaves the column blank.
    if (m.smokePoint == point)
        function = CModPage::Text(61265);
    else if (const int id = SpecialFunctionTextId(p.SpecialFunction))
        function = CModPage::Text(id);
    // The index shows as " .7". Coordinates are multiplied by 1000 and rounded to whole numbers in
    // a width of five, matching the [mm] label: x = 0.1234 becomes "  123".
    return {Q(platform::FormatC(" .%d", point)),
            Q(platform::FormatC("%5.0f", p.x * 1000.0)),
            Q(platform::FormatC("%5.0f", p.y * 1000.0)),
            Q(platform::FormatC("%5.0f", p.z * 1000.0)),
            function,
            Q(PointReferenceText(m, point))};
}

// Skips leading blanks and dots, so " .12" gives 12, "  -350" gives -350 and " .3  " gives 3. A
// cell holding nothing else, or no number at all, sorts as 0.
double PointCellNumber(const QString& text) {
    std::string s = text.toStdString();
    std::size_t i = s.find_first_not_of(" .");
    if (i == std::string::npos) return 0;
    return std::strtod(s.c_str() + i, nullptr);
}

CModP::CModP(QWidget* parent) : CModPage(ModelPage::Point, parent) {
    (void)registered;
    AddStrings();
    // The timer ticks every 100 ms; OnMoveTimer decides whether enough time has passed since the
    // last move.
    moveTimer_ = new QTimer(this);
    moveTimer_->setInterval(100);
    connect(moveTimer_, &QTimer::timeout, this, &CModP::OnMoveTimer);
    auto* layout = new QVBoxLayout(this);
    box_ = new QGroupBox(this);
    auto* grid = new QGridLayout(box_);
    grid->addWidget(new QLabel(DlgText(1107)), 0, 0);
    coordinates = new QLineEdit;
    grid->addWidget(coordinates, 0, 1);
    auto* spinRow = new QHBoxLayout;
    // Each spin passes its axis index, 0 to 2, along with its step to Spin.
    for (int a = 0; a < 3; ++a) {
        spins[a] = new platform::UpDownControl;
        spinRow->addWidget(spins[a]);
        connect(spins[a], &platform::UpDownControl::deltaPos, this, [this, a](int d) { Spin(a, d); });
    }
    spinRow->addWidget(new QLabel(DlgText(1108)));
    grid->addLayout(spinRow, 0, 2);
    grid->addWidget(new QLabel(DlgText(1109)), 1, 0);
    function = new QComboBox;
    // Item i of the combo stands for the code SpecialFunctionOfItem gives. Items with a negative
    // code get the same text the list shows for the smoke point.
    for (int i = 0; i < kSpecialFunctionItems; ++i) {
        const int code = SpecialFunctionOfItem(i);
        function->addItem(Text(code < 0 ? 61265 : SpecialFunctionTextId(code)));
    }
    grid->addWidget(function, 1, 1, 1, 2);
    grid->addWidget(new QLabel(DlgText(1110)), 2, 0);
    reference = new QLineEdit;
    // Digits only; the text shows " .%d", so blanks and dots stay readable.
    reference->setValidator(new QRegularExpressionValidator(QRegularExpression("[ .0-9]*"), reference));
    grid->addWidget(reference, 2, 1);
    layout->addWidget(box_);
    mirrorMove = new QCheckBox(DlgText(1102));
    layout->addWidget(mirrorMove);
    // The six headers match the cells PointRowTexts builds: index, X, Y, Z, function, reference.
    auto* list = new CFListCtrl(this, LK_PLAIN, {Text(61220), "X", "Y", "Z", Text(61293), Text(61294)}, this);
    list->SetColumnWidths({50, 56, 56, 56, 160, 50});
    list->horizontalHeader()->setSectionsClickable(true);
    connect(list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CModP::SortBy);
    SetList(list);
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    duplicate = new QPushButton(DlgText(1017));
    remove = new QPushButton(DlgText(1015));
    insert = new QPushButton(DlgText(1016));
    buttons->addWidget(duplicate);
    buttons->addWidget(remove);
    buttons->addWidget(insert);
    layout->addLayout(buttons);

    // Typed text is applied as it changes. The finishing callback does nothing once the shown
    // point is gone; otherwise it clears the application's edit mode and phase, then records the
    // coordinate change as one step.
    BindLiveEdit(
        coordinates, [this](const std::string& t) { return CoordinatesTyped(t); },
        [this] {
            if (!IsValidPoint(App().Model(), shown_)) return;
            if (theApp) {
                theApp->EditMode = MODE_NONE;
                theApp->EditPhase = 0;
            }
            RecordStep(App(), 61299);
        });
    // When editing ends, the edit is rewritten from the model, so a partial or unparsable entry is
    // replaced by the point's real coordinates.
    connect(coordinates, &QLineEdit::editingFinished, this, [this] { ShowCoordinates(); });
    BindLiveEdit(
        reference, [this](const std::string& t) { return ReferenceTyped(t); },
        [this] {
            if (!IsValidPoint(App().Model(), shown_)) return;
            RecordStep(App(), 61300);
            Services().RefreshModel3D();
        });
    // The reference edit is likewise rewritten from the model when editing ends.
    connect(reference, &QLineEdit::editingFinished, this, [this] { ShowReference(); });
    connect(function, &QComboBox::activated, this, &CModP::FunctionChosen);
    // Only a toggle by the user writes the flag. ShowPoint and UpdateMirrorMoveCheck set the box
    // while m_bUpdating is raised.
    connect(mirrorMove, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_bUpdating) MirrorMoveFlag(mirrorMoveOwn_) = on ? 1 : 0;
    });
    // The button always duplicates with factor 1; the mirrored duplicate with factor -1 comes only
    // through Run.
    connect(duplicate, &QPushButton::clicked, this, [this] { DuplicatePoint(1); });
    connect(remove, &QPushButton::clicked, this, [this] { OnDeletePoint(); });
    connect(insert, &QPushButton::clicked, this, [this] { OnInsertPoint(); });
    if (HasApp()) {
        // A point picked or cleared in a view window shows on the page; the hooks find the page
        // that lives when they run, so they outlast a page rebuilt after a language switch.
        CViews::Hooks& hooks = App().m_Views.hooks;
        hooks.pointPageSelect = [](int point) {
            if (CModP* page = ModelPageAs<CModP>(ModelPage::Point)) page->SelectPoint(point);
        };
        // Re-reads the page's own shown point, so the controls pick up changes made to that point
        // from outside the page.
        hooks.pointPageShow = [] {
            if (CModP* page = ModelPageAs<CModP>(ModelPage::Point)) page->ShowPoint(page->ShownPoint());
        };
    }
    // The page starts with nothing shown: the edits are empty and disabled until a point is
    // selected.
    ShowPoint(-1);
}

QString CModP::Title() const {
    return DlgText(0);
}

// With the application, a point counts as being selected only when the user chose it
// (m_bPointSelected). Without the application, any shown point counts.
bool CModP::PointPageSelecting() {
    return theApp ? theApp->m_bPointSelected != 0 : shown_ >= 0;
}

// A linear search, because sorting moves rows away from point order. A point without a row gives
// -1.
int CModP::RowOfElement(int point) const {
    for (int r = 0; r < List()->rowCount(); ++r)
        if (ElementOfRow(r) == point) return r;
    return -1;
}

// A negative row, or a row without a column-0 item, gives -1.
int CModP::ElementOfRow(int row) const {
    const QTableWidgetItem* it = row >= 0 ? List()->item(row, 0) : nullptr;
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

// Rebuilds the rows in point order and tags each one with its index. The list is re-sorted only
// when the order differs from column 0 ascending, because index order is already that order.
void CModP::FillList() {
    const ModelRecord& m = App().Model();
    List()->setRowCount(m.pointCount);
    for (int i = 0; i < m.pointCount; ++i) {
        const QStringList cells = PointRowTexts(m, i);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Only the three coordinate columns are right-aligned.
            if (c >= 1 && c <= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            List()->setItem(i, c, item);
        }
        List()->item(i, 0)->setData(Qt::UserRole, i);
    }
    if (sortColumn_ != 0 || !ascending_) SortList();
}

// Sorts a permutation of row numbers instead of the items. It then takes every item out and puts
// it back in the new order. Column 4 compares text and every other column compares the parsed
// numbers. For X cells "  300", "  -50", "  120", ascending order gives [1, 2, 0].
void CModP::SortList() {
    CFListCtrl* list = List();
    const int rows = list->rowCount();
    std::vector<int> order(rows);
    for (int r = 0; r < rows; ++r)
        order[r] = r;
    const int col = sortColumn_;
    auto less = [&](int a, int b) {
        if (col == 4) return list->Cell(a, col) < list->Cell(b, col);
        return PointCellNumber(list->Cell(a, col)) < PointCellNumber(list->Cell(b, col));
    };
    // stable_sort keeps rows with equal keys in their previous order. Descending swaps the
    // arguments instead of negating the result, which keeps the comparison a strict ordering.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return ascending_ ? less(a, b) : less(b, a); });
    // takeItem empties each cell but keeps its item, so the items can be placed back in any order.
    std::vector<std::vector<QTableWidgetItem*>> taken(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            taken[r].push_back(list->takeItem(r, c));
    const bool updating = m_bUpdating;
    // Handlers that check m_bUpdating ignore the changes setItem causes. The earlier value is
    // restored afterwards, because SortList can run inside another guarded section.
    m_bUpdating = true;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < list->columnCount(); ++c)
            list->setItem(r, c, taken[order[r]][c]);
    m_bUpdating = updating;
}

// Columns outside 0..5 are ignored. Clicking the same column flips the direction, and a new column
// starts ascending. After sorting, the shown point's row is selected again, and m_nSelected
// follows it, becoming -1 if the point has no row.
void CModP::SortBy(int column) {
    if (column < 0 || column > 5) return;
    if (column == sortColumn_)
        ascending_ = !ascending_;
    else {
        sortColumn_ = column;
        ascending_ = true;
    }
    SortList();
    const int row = RowOfElement(shown_);
    SelectRow(row);
    m_nSelected = row;
}

// Reports direction 1 for ascending and 0 for descending, and always succeeds.
bool CModP::PointListOrder(int& column, int& direction) {
    column = sortColumn_;
    direction = ascending_ ? 1 : 0;
    return true;
}

// The order a project stored; values no column has fall back to the list's own order.
void CModP::SetPointListOrder(int column, int direction) {
    // For example, column 9 with direction 0 becomes column 0 ascending.
    const bool valid = column >= 0 && column <= 5;
    sortColumn_ = valid ? column : 0;
    ascending_ = !valid || direction != 0;
    SortList();
    const int row = RowOfElement(shown_);
    SelectRow(row);
    m_nSelected = row;
}

void CModP::ShowValues(int row) {
    ShowPoint(ElementOfRow(row));
}

void CModP::RowChosen(int row) {
    // Only a choice in the list marks the point as held; a refill or a pre-selection does not.
    if (theApp) theApp->m_bPointSelected = row >= 0 ? 1 : 0;
    // The point that is shared is the shown point, not the row number.
    ShareSelection(shown_);
}

// Clears the selection of iso items, then makes the point the selected point of the views and of
// the 3D view. A redraw happens only when one of them actually changed, so choosing the same point
// again costs nothing.
void CModP::ShareSelection(int point) {
    CViews& views = App().m_Views;
    views.DeselectIsoItems();
    // The comparison must come before the assignments below, or the change would never be seen.
    const bool changed = views.selectedPoint != point || (theView3D && theView3D->selectedPoint != point);
    views.selectedPoint = point;
    if (theView3D) theView3D->selectedPoint = point;
    if (changed) views.RedrawAll();
    if (changed && theView3D) theView3D->RenderViewport();
}

// Inserting depends only on the number of defined views. Duplicating and deleting need a valid
// shown point. Every action not listed here is not this page's.
bool CModP::CanRun(PageAction action) {
    const bool shown = IsValidPoint(App().Model(), shown_);
    switch (action) {
    case PageAction::InsertPoint:
        return CanInsertPoint(App().m_Views.CountDefined());
    case PageAction::DuplicatePoint:
    case PageAction::MirrorDuplicatePoint:
    case PageAction::DeletePoint:
        return shown;
    case PageAction::UpdateMirrorMoveCheck:
        return true;
    default:
        return false;
    }
}

// Each handler checks the shown point again itself, except insert, which relies on InsertPoint's
// result.
void CModP::Run(PageAction action) {
    switch (action) {
    case PageAction::InsertPoint:
        OnInsertPoint();
        break;
    case PageAction::DuplicatePoint:
        DuplicatePoint(1);
        break;
    case PageAction::MirrorDuplicatePoint:
        DuplicatePoint(-1);
        break;
    case PageAction::DeletePoint:
        OnDeletePoint();
        break;
    case PageAction::UpdateMirrorMoveCheck:
        UpdateMirrorMoveCheck();
        break;
    default:
        break;
    }
}

// An invalid point becomes -1, and every control except insert and mirror-move is disabled. ending
// typing_ makes the next typed coordinates start from the newly shown point. m_bUpdating is saved
// and restored, not cleared, because callers may already hold it.
void CModP::ShowPoint(int point) {
    const ModelRecord& m = App().Model();
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const bool valid = IsValidPoint(m, point);
    shown_ = valid ? point : -1;
    typing_.End();
    // The group title is the point index, e.g. " .5  ".
    box_->setTitle(valid ? Q(platform::FormatC(" .%d  ", point)) : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{box_, coordinates, function, reference, duplicate,
                                                      remove, spins[0], spins[1], spins[2]})
        w->setEnabled(valid);
    if (valid) {
        ShowCoordinates();
        function->setCurrentIndex(ItemOfPoint(m, point));
        ShowReference();
    } else {
        coordinates->clear();
        reference->clear();
        function->setCurrentIndex(-1);
    }
    // The insert button follows the view count whether or not a point is shown.
    insert->setEnabled(CanInsertPoint(App().m_Views.CountDefined()));
    mirrorMove->setChecked(MirrorMoveFlag(mirrorMoveOwn_) != 0);
    m_bUpdating = updating;
}

// template_ receives the shown point's coordinates. OnInsertPoint places a new point there.
void CModP::ShowCoordinates() {
    const ModelRecord& m = App().Model();
    if (!IsValidPoint(m, shown_)) return;
    const ModelPoint& p = m.points[shown_];
    template_ = {p.x, p.y, p.z};
    typing_.End(); // what is typed next starts from the point as it is shown now
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    // For example (0.1, -0.02, 0.3) shows as "  100   -20   300 ".
    coordinates->setText(
        Q(platform::FormatC("%5.0f %5.0f %5.0f ", p.x * 1000.0, p.y * 1000.0, p.z * 1000.0)));
    m_bUpdating = updating;
}

// The reference can be edited only for a point with a special function. A reference outside
// 0..REF_GEAR-1 shows as blank.
void CModP::ShowReference() {
    const ModelRecord& m = App().Model();
    if (!IsValidPoint(m, shown_)) return;
    const ModelPoint& p = m.points[shown_];
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    reference->setEnabled(p.SpecialFunction != 0);
    if (p.SpecialFunction == 0 || p.reference < 0 || p.reference >= REF_GEAR)
        reference->clear();
    else
        reference->setText(Q(platform::FormatC(" .%d  ", p.reference)));
    m_bUpdating = updating;
}

// Rewrites only the cells whose text differs. A point without a row is ignored.
void CModP::UpdateRow(int point) {
    const int row = RowOfElement(point);
    if (row < 0) return;
    const QStringList cells = PointRowTexts(App().Model(), point);
    for (int c = 0; c < cells.size(); ++c)
        if (QTableWidgetItem* it = List()->item(row, c); it && it->text() != cells[c]) it->setText(cells[c]);
}

void CModP::SelectPoint(int point) {
    SelectElement(point);
}

// The base class selects the row. If no row was found (m_nSelected < 0), the point is shown
// directly, so a point without a row can still be edited.
void CModP::SelectElement(int point) {
    const bool valid = IsValidPoint(App().Model(), point);
    CModPage::SelectElement(valid ? point : -1);
    if (m_nSelected < 0) ShowPoint(valid ? point : -1);
    ShareSelection(shown_);
}

// Copies every point before the move and compares afterwards. Rows are rewritten for each point
// whose position or reference changed. If the move fails, nothing is updated and the result is
// false.
bool CModP::MoveWithRows(const std::function<bool()>& move) {
    // The rows of everything that moved with the point (dependents, anchored objects, the partner).
    const ModelRecord& m = App().Model();
    std::vector<ModelPoint> before(m.points, m.points + m.pointCount);
    if (!move()) return false;
    // The bound is the smaller of the two counts, so a move that changes the number of points
    // never reads past either array.
    for (int i = 0; i < m.pointCount && i < static_cast<int>(before.size()); ++i) {
        const ModelPoint& b = before[static_cast<std::size_t>(i)];
        if (b.x != m.points[i].x || b.y != m.points[i].y || b.z != m.points[i].z ||
            b.reference != m.points[i].reference)
            UpdateRow(i);
    }
    StartMoveTimer();
    return true;
}

void CModP::PointsMoved(const std::vector<int>& points) {
    const ModelRecord& m = App().Model();
    for (int p : points)
        if (IsValidPoint(m, p)) UpdateRow(p);
    // While the coordinate edit has focus it is not rewritten, so text being typed is not
    // overwritten.
    if (std::find(points.begin(), points.end(), shown_) != points.end() && !coordinates->hasFocus())
        ShowCoordinates();
    StartMoveTimer();
}

void CModP::StartMoveTimer() {
    // Runs only while face edges are shown. Every move pushes the 200 ms window further out.
    if (!theApp || !(theApp->ViewFlags() & VF_FACE_EDGES)) return;
    lastMoveMs_ = QDateTime::currentMSecsSinceEpoch();
    if (!moveTimer_->isActive()) moveTimer_->start();
}

void CModP::OnMoveTimer() {
    // With 100 ms ticks, the rebuild comes between 200 and about 300 ms after the last move, so a
    // drag triggers one refresh once it stops, not one per step.
    if (QDateTime::currentMSecsSinceEpoch() - lastMoveMs_ <= 200) return;
    moveTimer_->stop();
    modelSnapshot.pointCount = 0;
    Services().RefreshModel3D();
}

// The point is fixed in P before the move runs. Afterwards template_ follows the typed position,
// so a following insert lands there.
bool CModP::CoordinatesTyped(const std::string& text) {
    const int P = shown_;
    if (!IsValidPoint(App().Model(), P) ||
        !MoveWithRows([&] { return SetPointCoordinates(App(), P, text, typing_); }))
        return false;
    const ModelPoint& p = App().Model().points[P];
    template_ = {p.x, p.y, p.z};
    return true;
}

// Passes the mirror-move setting to SpinPoint. After a successful step the edit is rewritten;
// typed moves leave the user's text in place.
void CModP::Spin(int axis, int delta) {
    const int P = shown_;
    if (!IsValidPoint(App().Model(), P)) return;
    if (MoveWithRows([&] { return SpinPoint(App(), P, axis, delta, MirrorMoveFlag(mirrorMoveOwn_) != 0); }))
        ShowCoordinates();
}

// Uses state_, which StartFresh resets. Only the shown point's row is rewritten.
bool CModP::ReferenceTyped(const std::string& text) {
    const int P = shown_;
    if (!IsValidPoint(App().Model(), P) || !SetPointReference(App(), P, text, state_)) return false;
    UpdateRow(P);
    return true;
}

// Changed rebuilds the whole list. Any other result calls ShowPoint, which puts the combo back to
// the model's value.
void CModP::FunctionChosen(int item) {
    const int P = shown_;
    if (m_bUpdating || !IsValidPoint(App().Model(), P)) return;
    const SpecialFunctionResult r = SetSpecialFunction(App(), P, item, state_);
    if (r == SpecialFunctionResult::Changed) {
        // Other points may have taken the function too.
        UpdateList(RowOfElement(P));
        SelectPoint(P);
        List()->setFocus();
    } else {
        ShowPoint(P);
    }
}

int CModP::OnInsertPoint() {
    // The new point starts at template_, the last shown or typed coordinates; a negative result
    // means nothing was inserted.
    const int p = InsertPoint(App(), template_);
    if (p < 0) return -1;
    if (theApp && theView3D) {
        // The next click in the 3D view places the point and records the step; Escape removes it.
        SetSelectedPoint(p);
        theApp->m_bPointSelected = 1;
        theApp->EditMode = MODE_INSERT_POINT;
        theApp->EditPhase = 2;
        theApp->m_nEditPoint = p;
    } else {
        // Without a view to place it the point stays where the template is.
        RecordStep(App(), 61488);
    }
    // The new row goes at the end whatever the sort order, and it is tagged with the point index
    // so lookups still find it.
    m_bUpdating = true;
    List()->AppendRow(PointRowTexts(App().Model(), p));
    List()->item(List()->rowCount() - 1, 0)->setData(Qt::UserRole, p);
    m_bUpdating = false;
    SelectPoint(p);
    return p;
}

// Factor 1 is a plain duplicate and -1 the mirrored one. If the operation reports mirroring
// switched off, the mirror-move setting is cleared.
int CModP::DuplicatePoint(int factor) {
    if (!IsValidPoint(App().Model(), shown_)) return -1;
    bool mirrorOff = false;
    const int p = ::DuplicatePoint(App(), shown_, factor, &mirrorOff);
    if (p < 0) return -1;
    if (mirrorOff) MirrorMoveFlag(mirrorMoveOwn_) = 0;
    if (theApp) theApp->m_bPointSelected = 1;
    m_bUpdating = true;
    List()->AppendRow(PointRowTexts(App().Model(), p));
    List()->item(List()->rowCount() - 1, 0)->setData(Qt::UserRole, p);
    m_bUpdating = false;
    SelectPoint(p);
    return p;
}

int CModP::OnDeletePoint() {
    const int P = shown_;
    ModelRecord& m = App().Model();
    if (!IsValidPoint(m, P)) return -1;
    // Success is judged by the point count dropping, not by the returned index.
    const int before = m.pointCount;
    const int next = DeletePointChecked(App(), P, false);
    if (m.pointCount == before) return -1;
    // Every model page is refreshed, then the point DeletePointChecked returned is selected.
    UpdateAllModelPages();
    SelectPoint(next);
    return next;
}

// The box is set while m_bUpdating is raised, so its toggled handler does not write the value
// back.
void CModP::UpdateMirrorMoveCheck() {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    mirrorMove->setChecked(MirrorMoveFlag(mirrorMoveOwn_) != 0);
    m_bUpdating = updating;
}

void CModP::OnSetActive() {
    CModPage::OnSetActive();
    const ModelRecord& m = App().Model();
    // With nothing shown, the last point is taken: with 12 points, point 11; an empty model gives
    // -1.
    const int point = shown_ < 0 && m.pointCount > 0 ? m.pointCount - 1 : shown_;
    SelectPoint(point);
}
