/*
 * Edits the model's colours: a list of every colour, a value group for a single selected colour, a
 * combo for the transparency colour, and actions to insert, duplicate, delete, pick from the
 * screen or choose in a dialog. Every change goes through the model functions on App(); after each
 * success the page rewrites the affected row and, where needed, refills the transparency combo or
 * redraws the 3D view. m_bUpdating is the shared guard: code that writes the edits raises it so
 * the textChanged handlers do not write that text back into the model, and every setter saves and
 * restores the old value so the guards nest. Undo steps are recorded only when an edit ends with
 * changed text. The eyedropper is a mode: the mouse is grabbed, a 50 ms timer watches the button's
 * focus, mouse moves sample the screen and a left click accepts.
 */
#include "editor-pages/ColourPage.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor/EditModes.h"
#include "editor/EditorApp.h"
#include "editor/View3D.h"
#include "modeldata/ModelEdit.h"
#include "modeldata/ModelServices.h"
#include "platform/base/Numbers.h"
#include "platform/ui/Controls.h"

namespace {

// Dialog id passed to DialogText for the page's title, labels and buttons.
constexpr int kDialog = 140;

// Registers the page's factory during static initialisation; the constructor touches the flag.
const bool registered = RegisterModelPage(ModelPage::Colour, [] { return new CModRGB; });

// Rejects -1 (no single selection) and any index at or past colourCount.
bool Valid(const ModelRecord& m, int c) {
    return c >= 0 && c < m.colourCount;
}

// An edit's end as the page records it: the focus leaving it (EN_KILLFOCUS) or Return, each with
// the text the edit had when it got the focus or when Return last ended the edit.
class ValueEditWatch : public QObject {
  public:
    // Parented to the edit, so the watch is deleted with it. On Return, ended_ gets the text from
    // the last start; entry_ then takes the current text, so a later focus-out compares against
    // what Return ended with.
    ValueEditWatch(QLineEdit* edit, std::function<void(const QString& entry)> ended)
        : QObject(edit), ended_(std::move(ended)) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
            if (ended_) ended_(entry_);
            entry_ = edit->text();
        });
    }
    // Always returns false, so the edit still handles its own focus events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dying edit still sends its focus-out; it is no QLineEdit by then.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) return false;
        if (event->type() == QEvent::FocusIn)
            entry_ = edit->text();
        else if (event->type() == QEvent::FocusOut && ended_)
            ended_(entry_);
        return false;
    }

  private:
    std::function<void(const QString&)> ended_;
    QString entry_;
};

// Column 6 shows the row's colour, also in the selected row.
class RgbCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // For a valid row, the colour cell is filled with the model colour and nothing else, so
    // neither the selection highlight nor any text is drawn there. Every other cell gets the
    // default painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ModelRecord& m = CModPage::App().Model();
        if (index.column() != 6 || !Valid(m, index.row())) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const ModelColour& c = m.colours[index.row()];
        painter->fillRect(option.rect, QColor(c.r, c.g, c.b));
    }
};

// The colour page's list: several rows can be selected.
class CRGBListCtrl : public CFListCtrl {
  public:
    // Extended selection allows the shift and ctrl multi-selections that SelectedColours reads.
    CRGBListCtrl(CModPage* page, const QStringList& headers, QWidget* parent)
        : CFListCtrl(page, LK_PLAIN, headers, parent) {
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setItemDelegate(new RgbCellDelegate(this));
    }
};

// The position is global; subtracting the screen's top-left gives the screen-local point that
// grabWindow(0, ...) needs. Only one pixel is grabbed. With no screen, or a null image, the result
// is black.
Rgb GrabScreenPixel(QPoint at) {
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {0, 0, 0};
    const QPoint local = at - screen->geometry().topLeft();
    const QImage image = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (image.isNull()) return {0, 0, 0};
    const QRgb p = image.pixel(0, 0);
    return {static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
            static_cast<std::uint8_t>(qBlue(p))};
}

// QColorDialog keeps 16 static custom slots; at most 16 are seeded from custom. Only on accept are
// chosen and the custom slots written back, so a cancel leaves both as they were.
bool RunColourDialog(QWidget* parent, Rgb& chosen, std::vector<Rgb>& custom) {
    for (int i = 0; i < 16 && i < static_cast<int>(custom.size()); ++i)
        QColorDialog::setCustomColor(i, QColor(custom[i].r, custom[i].g, custom[i].b));
    QColorDialog dialog(QColor(chosen.r, chosen.g, chosen.b), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QColor c = dialog.selectedColor();
    chosen = {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
              static_cast<std::uint8_t>(c.blue())};
    for (int i = 0; i < 16 && i < static_cast<int>(custom.size()); ++i) {
        const QColor k = QColorDialog::customColor(i);
        custom[i] = {static_cast<std::uint8_t>(k.red()), static_cast<std::uint8_t>(k.green()),
                     static_cast<std::uint8_t>(k.blue())};
    }
    return true;
}

} // namespace

// Seven cells: name, R, G, B, alpha with two decimals, material without decimals, and a blank cell
// for RgbCellDelegate to paint. Colour 2 with r = 5, alpha 0.5 and material 3 gives "C2", "  5",
// ..., "0.50", "  3". An invalid index gives an empty list.
QStringList ColourRowTexts(const ModelRecord& m, int c) {
    if (!Valid(m, c)) return {};
    const ModelColour& k = m.colours[c];
    return {Q(platform::FormatC("C%d", c)),
            Q(platform::FormatC("%3d", k.r)),
            Q(platform::FormatC("%3d", k.g)),
            Q(platform::FormatC("%3d", k.b)),
            Q(platform::FormatC("%3.2f", static_cast<double>(k.alpha))),
            Q(platform::FormatC("%3.0f", static_cast<double>(k.material))),
            "   "};
}

CModRGB::CModRGB(QWidget* parent) : CModPage(ModelPage::Colour, parent) {
    (void)registered;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildValueFields());
    BuildListAndButtons(layout);
    ConnectValueEdits();
    ConnectButtons();
    pickTimer_ = new QTimer(this);
    pickTimer_->setInterval(50);
    connect(pickTimer_, &QTimer::timeout, this, &CModRGB::CheckPick);
    setMouseTracking(true);
    screenPixel = GrabScreenPixel;
    colourDialog = [this](Rgb& chosen, std::vector<Rgb>& custom) {
        return RunColourDialog(this, chosen, custom);
    };
    // The guard keeps the clearing of the edits in ShowColour(-1) from reaching the textChanged
    // handlers.
    m_bUpdating = true;
    ShowColour(-1);
    m_bUpdating = false;
}

// The group of the selected colour's values: RGB, alpha and material with their spin buttons, the
// eyedropper and colour-dialog buttons, and the transparent/opaque shortcuts.
QGroupBox* CModRGB::BuildValueFields() {
    caption = new QGroupBox(this);
    auto* grid = new QGridLayout(caption);
    // Each label and spin button goes into singleControls_, which ShowColour enables only when
    // exactly one colour is selected. The transparent and opaque buttons stay out of it, because
    // they act on any selection.
    auto label = [&](int id) {
        auto* l = new QLabel(DialogText(kDialog, id));
        singleControls_.push_back(l);
        return l;
    };
    auto spin = [&]() {
        auto* s = new platform::UpDownControl;
        singleControls_.push_back(s);
        return s;
    };
    rgb = new QLineEdit;
    spinR = spin();
    spinG = spin();
    spinB = spin();
    grid->addWidget(label(1107), 0, 0);
    grid->addWidget(rgb, 0, 1);
    auto* rgbSpins = new QHBoxLayout;
    rgbSpins->addWidget(spinR);
    rgbSpins->addWidget(spinG);
    rgbSpins->addWidget(spinB);
    grid->addLayout(rgbSpins, 0, 2);
    grid->addWidget(label(1108), 0, 3);
    // The checked state of the pick button, together with its focus, is what keeps CheckPick from
    // ending a pick.
    pickButton = new QPushButton(DialogText(kDialog, 1023));
    pickButton->setCheckable(true);
    dialogButton = new QPushButton(DialogText(kDialog, 1024));
    singleControls_.push_back(pickButton);
    singleControls_.push_back(dialogButton);
    auto* pickRow = new QHBoxLayout;
    pickRow->addWidget(pickButton);
    pickRow->addWidget(dialogButton);
    grid->addLayout(pickRow, 1, 1, 1, 3);
    alpha = new QLineEdit;
    spinAlpha = spin();
    grid->addWidget(label(1109), 2, 0);
    grid->addWidget(alpha, 2, 1);
    grid->addWidget(spinAlpha, 2, 2);
    grid->addWidget(label(1110), 2, 3);
    transparent = new QPushButton(DialogText(kDialog, 1105));
    opaque = new QPushButton(DialogText(kDialog, 1106));
    transparent->setCheckable(true);
    opaque->setCheckable(true);
    auto* alphaRow = new QHBoxLayout;
    alphaRow->addWidget(transparent);
    alphaRow->addWidget(opaque);
    grid->addLayout(alphaRow, 3, 1, 1, 3);
    material = new QLineEdit;
    spinMaterial = spin();
    grid->addWidget(label(1111), 4, 0);
    grid->addWidget(material, 4, 1);
    grid->addWidget(spinMaterial, 4, 2);
    grid->addWidget(label(1112), 5, 1, 1, 3);
    singleControls_.push_back(rgb);
    singleControls_.push_back(alpha);
    singleControls_.push_back(material);
    return caption;
}

// The colour list, the transparency colour and the insert, duplicate and delete buttons.
void CModRGB::BuildListAndButtons(QVBoxLayout* layout) {
    // Seven headers and seven widths, matching the seven cells of ColourRowTexts.
    auto* list =
        new CRGBListCtrl(this, {Text(61220), "R", "G", "B", Text(61334), Text(61335), Text(61336)}, this);
    list->SetColumnWidths({44, 38, 38, 38, 40, 49, 80});
    SetList(list);
    layout->addWidget(list, 1);

    layout->addWidget(new QLabel(DialogText(kDialog, -1)));
    transparency = new CColorPickerCB(this);
    layout->addWidget(transparency);
    auto* buttons = new QHBoxLayout;
    duplicate = new QPushButton(Text(61341));
    remove = new QPushButton(Text(61339));
    insert = new QPushButton(DialogText(kDialog, 1022));
    buttons->addWidget(duplicate);
    buttons->addWidget(remove);
    buttons->addWidget(insert);
    layout->addLayout(buttons);
}

void CModRGB::ConnectValueEdits() {
    // Each keystroke writes through to the model, but only for a single selection and outside
    // guarded updates. A text the setter rejects leaves the row as it is. An RGB change to the
    // transparency colour refills the combo, whose swatch shows that colour.
    connect(rgb, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_bUpdating || m_nSelCount != 1 || !SetColourRGB(App(), m_nSelectedColour, t.toStdString()))
            return;
        RewriteRow(m_nSelectedColour);
        if (App().Model().transparentColour == m_nSelectedColour) FillTransparency();
    });
    connect(alpha, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_bUpdating || m_nSelCount != 1 || !SetColourAlpha(App(), m_nSelectedColour, t.toStdString()))
            return;
        RewriteRow(m_nSelectedColour);
        RedrawView3D();
    });
    connect(material, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_bUpdating || m_nSelCount != 1 || !SetColourMaterial(App(), m_nSelectedColour, t.toStdString()))
            return;
        RewriteRow(m_nSelectedColour);
    });
    // Each field records its own step id, and only when its edit ends.
    new ValueEditWatch(rgb, [this](const QString& entry) { EndEdit(rgb, entry, 61342); });
    new ValueEditWatch(alpha, [this](const QString& entry) { EndEdit(alpha, entry, 61343); });
    new ValueEditWatch(material, [this](const QString& entry) { EndEdit(material, entry, 61344); });
    // The array order sets Spin's component index: 0 to 2 are R, G and B, 3 is alpha and 4 is
    // material.
    platform::UpDownControl* spins[5] = {spinR, spinG, spinB, spinAlpha, spinMaterial};
    for (int k = 0; k < 5; ++k)
        connect(spins[k], &platform::UpDownControl::deltaPos, this, [this, k](int d) { Spin(k, d); });
}

void CModRGB::ConnectButtons() {
    // Unlike the edits, these two buttons set the alpha of every selected colour. ShowValues then
    // refreshes the toggles and the edits.
    auto setAlpha = [this](float value) {
        const std::vector<int> selected = SelectedColours();
        if (!SetAlphaOfColours(App(), selected, value)) return;
        for (int c : selected)
            RewriteRow(c);
        ShowValues(m_nSelected);
        RedrawView3D();
    };
    connect(transparent, &QPushButton::clicked, this, [setAlpha] { setAlpha(0.0f); });
    connect(opaque, &QPushButton::clicked, this, [setAlpha] { setAlpha(1.0f); });
    connect(pickButton, &QPushButton::clicked, this, [this] {
        if (!Picking()) OnPickColour();
    });
    connect(dialogButton, &QPushButton::clicked, this, &CModRGB::OnColourDialog);
    connect(insert, &QPushButton::clicked, this, &CModRGB::OnInsertColour);
    connect(duplicate, &QPushButton::clicked, this, &CModRGB::OnDuplicateColours);
    connect(remove, &QPushButton::clicked, this, &CModRGB::OnDeleteColours);
    connect(transparency, &QComboBox::activated, this, &CModRGB::OnSelChangeTransparency);
}

QString CModRGB::Title() const {
    return DialogText(kDialog, 0);
}

// selectedRows gives no guaranteed order, so the rows are sorted and DuplicateColours and
// DeleteColours receive indexes from low to high.
std::vector<int> CModRGB::SelectedColours() const {
    std::vector<int> rows;
    if (!List()) return rows;
    for (const QModelIndex& i : List()->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows outside the list are skipped, but m_nSelected still takes the first requested row.
// ShowValues then reads the real selection.
void CModRGB::SelectRows(const std::vector<int>& rows) {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    List()->clearSelection();
    for (int r : rows)
        if (r >= 0 && r < List()->rowCount())
            List()->selectionModel()->select(List()->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_bUpdating = updating;
    m_nSelected = rows.empty() ? -1 : rows.front();
    ShowValues(m_nSelected);
}

// Colours past MODEL_MAX_COLOURS get no row, even if colourCount is larger.
void CModRGB::FillList() {
    const ModelRecord& m = App().Model();
    for (int c = 0; c < m.colourCount && c < MODEL_MAX_COLOURS; ++c)
        List()->AppendRow(ColourRowTexts(m, c));
    FillTransparency();
}

void CModRGB::RewriteRow(int c) {
    const QStringList cells = ColourRowTexts(App().Model(), c);
    List()->SetRowTexts(c, cells);
}

void CModRGB::FillTransparency() {
    FillColourCombo(transparency, App().Model(), 61348);
}

// The argument is ignored; the selection model is the source. One selected row shows that colour,
// while zero or several rows show none.
void CModRGB::ShowValues(int) {
    const std::vector<int> selected = SelectedColours();
    m_nSelCount = static_cast<int>(selected.size());
    ShowColour(m_nSelCount == 1 ? selected.back() : -1);
}

// Needs a valid c. r = 5, g = 200, b = 17 gives "   5  200   17 ".
void CModRGB::WriteEdits(int c) {
    const ModelColour& k = App().Model().colours[c];
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    rgb->setText(Q(platform::FormatC("%4.0f %4.0f %4.0f ", static_cast<double>(k.r), static_cast<double>(k.g),
                                     static_cast<double>(k.b))));
    alpha->setText(Q(platform::FormatC(" %3.2f", static_cast<double>(k.alpha))));
    material->setText(Q(platform::FormatC(" %3.0f", static_cast<double>(k.material))));
    m_bUpdating = updating;
}

// With several rows selected, the group stays enabled and its title gives the count, but the
// single-colour controls are disabled. The combo item is transparentColour + 1, clamped into the
// item range, so transparentColour 3 selects item 4. The combo is enabled only while the model has
// a bitmap texture.
void CModRGB::ShowColour(int c) {
    const bool updating = m_bUpdating;
    m_bUpdating = true;
    const ModelRecord& m = App().Model();
    const bool one = m_nSelCount == 1 && Valid(m, c);
    if (one) {
        caption->setEnabled(true);
        caption->setTitle(Q(platform::FormatC(" C%d  ", c)));
        WriteEdits(c);
        // An alpha below 0.01 counts as transparent and one above 0.99 as opaque; any value in
        // between checks neither toggle.
        transparent->setChecked(m.colours[c].alpha < 0.01f);
        opaque->setChecked(m.colours[c].alpha > 0.99f);
        m_nSelectedColour = c;
    } else {
        caption->setEnabled(m_nSelCount > 1);
        caption->setTitle(m_nSelCount > 1 ? TextWithNumber(61337, m_nSelCount) : QString());
        transparent->setChecked(false);
        opaque->setChecked(false);
        rgb->clear();
        alpha->clear();
        material->clear();
        m_nSelectedColour = -1;
    }
    for (QWidget* w : singleControls_)
        w->setEnabled(one);
    transparent->setEnabled(m_nSelCount > 0);
    opaque->setEnabled(m_nSelCount > 0);
    FillTransparency();
    transparency->setCurrentIndex(std::clamp(m.transparentColour + 1, 0, transparency->count() - 1));
    transparency->setEnabled(m.bitmapTexture != nullptr);
    remove->setEnabled(m_nSelCount > 0);
    duplicate->setEnabled(m_nSelCount > 0);
    remove->setText(Text(m_nSelCount > 1 ? 61338 : 61339));
    duplicate->setText(Text(m_nSelCount > 1 ? 61340 : 61341));
    m_bUpdating = updating;
}

// The edits are rewritten from the model first, so text the setter rejected goes back to the
// stored value. A step is recorded only if the result differs from the entry text: " 0.50" typed
// as "0.7" becomes " 0.70", and step 61343 is recorded.
void CModRGB::EndEdit(QLineEdit* edit, const QString& entry, int stepId) {
    if (m_bUpdating || !Valid(App().Model(), m_nSelectedColour)) return;
    WriteEdits(m_nSelectedColour);
    if (edit->text() != entry) RecordStep(App(), stepId);
}

// Does nothing unless exactly one valid colour is selected or the spin function rejects the
// change. The alpha toggles are re-checked under the guard, and only an alpha change redraws the
// 3D view.
void CModRGB::Spin(int component, int delta) {
    const int c = m_nSelectedColour;
    if (m_nSelCount != 1 || !Valid(App().Model(), c)) return;
    bool done = false;
    if (component < 3)
        done = SpinColourComponent(App(), c, component, delta);
    else if (component == 3)
        done = SpinColourAlpha(App(), c, delta);
    else
        done = SpinColourMaterial(App(), c, delta);
    if (!done) return;
    WriteEdits(c);
    RewriteRow(c);
    if (component == 3) {
        const bool updating = m_bUpdating;
        m_bUpdating = true;
        transparent->setChecked(App().Model().colours[c].alpha < 0.01f);
        opaque->setChecked(App().Model().colours[c].alpha > 0.99f);
        m_bUpdating = updating;
        RedrawView3D();
    }
}

// InsertColour returns a negative index when nothing was inserted.
void CModRGB::OnInsertColour() {
    const int c = InsertColour(App());
    if (c < 0) return;
    UpdateList(c);
}

void CModRGB::OnDuplicateColours() {
    const int first = DuplicateColours(App(), SelectedColours());
    if (first < 0) return;
    UpdateList(first);
}

// A negative row while colours remain means the delete was cancelled. Deleting the last colour
// still refreshes the list. A multiple delete passes -1 instead of a row.
void CModRGB::OnDeleteColours() {
    const std::vector<int> selected = SelectedColours();
    if (selected.empty()) return;
    const int row = DeleteColours(App(), selected);
    if (row < 0 && App().Model().colourCount > 0) return; // cancelled
    UpdateList(selected.size() == 1 ? row : -1);
}

// The dialog's custom slots are seeded from the first 16 model colours, and ApplyColourDialog
// receives the chosen colour and the returned custom colours together.
void CModRGB::OnColourDialog() {
    ModelRecord& m = App().Model();
    const int c = m_nSelectedColour;
    if (m_nSelCount != 1 || !Valid(m, c) || !colourDialog) return;
    Rgb chosen{m.colours[c].r, m.colours[c].g, m.colours[c].b};
    std::vector<Rgb> custom;
    for (int i = 0; i < 16 && i < m.colourCount; ++i)
        custom.push_back({m.colours[i].r, m.colours[i].g, m.colours[i].b});
    if (!colourDialog(chosen, custom)) return;
    if (!ApplyColourDialog(App(), c, chosen, custom)) return;
    UpdateList(c);
}

// The combo item goes to SetTransparentColour as it is; a guarded update or a rejected item
// changes nothing.
void CModRGB::OnSelChangeTransparency(int item) {
    if (m_bUpdating || !SetTransparentColour(App(), item)) return;
    // The bitmap's texture changes its colour key: the whole model is built again.
    modelSnapshot.pointCount = 0;
    Services().RefreshModel3D();
    if (theApp && theApp->m_pView3D) theApp->m_pView3D->RecreateDevice(-1, -1);
    List()->setFocus();
}

// A pick starts only with one colour selected, no other edit mode active and pick_.Begin agreeing;
// otherwise the click's check is taken back. The button gets the focus because CheckPick ends the
// pick once it loses it.
void CModRGB::OnPickColour() {
    const int c = m_nSelectedColour;
    if (m_nSelCount != 1 || (theApp && theApp->EditMode != MODE_NONE) || !pick_.Begin(App(), c)) {
        pickButton->setChecked(false);
        return;
    }
    pickButton->setChecked(true);
    pickButton->setFocus();
    grabMouse(Qt::CrossCursor);
    if (theApp) theApp->EditMode = MODE_PICK_COLOUR;
    pickTimer_->start();
}

// Each sampled pixel goes to the colour through pick_.Pick, and the edits and the row follow it.
void CModRGB::PickPixel(Rgb pixel) {
    const int c = m_nSelectedColour;
    if (!Picking() || !pick_.Pick(App(), pixel)) return;
    WriteEdits(c);
    RewriteRow(c);
}

// Undoes the setup of OnPickColour: the timer, the mouse grab, the edit mode and the button's
// check.
void CModRGB::StopPick() {
    pickTimer_->stop();
    releaseMouse();
    if (theApp) theApp->EditMode = MODE_NONE;
    pickButton->setChecked(false);
}

// The mode is ended before pick_.Accept, then the edits are refreshed from the model.
void CModRGB::AcceptPick() {
    if (!Picking()) return;
    StopPick();
    pick_.Accept(App());
    if (Valid(App().Model(), m_nSelectedColour)) WriteEdits(m_nSelectedColour);
}

// Runs every 50 ms while picking; a pick button that is still checked and focused keeps the pick
// going.
void CModRGB::CheckPick() {
    if (!Picking()) return;
    if (pickButton->isChecked() && pickButton->hasFocus()) return;
    // The focus went elsewhere (another program): the colour is put back, no step.
    StopPick();
    pick_.Cancel(App());
    if (Valid(App().Model(), m_nSelectedColour)) {
        WriteEdits(m_nSelectedColour);
        RewriteRow(m_nSelectedColour);
    }
}

// Samples at the global cursor position; the event still goes on to the base page.
void CModRGB::mouseMoveEvent(QMouseEvent* event) {
    if (Picking() && screenPixel) PickPixel(screenPixel(event->globalPosition().toPoint()));
    CModPage::mouseMoveEvent(event);
}

// During a pick, the left click is taken as the accept and not passed on; other buttons reach the
// base page.
void CModRGB::mousePressEvent(QMouseEvent* event) {
    if (Picking() && event->button() == Qt::LeftButton) {
        AcceptPick();
        return;
    }
    CModPage::mousePressEvent(event);
}
