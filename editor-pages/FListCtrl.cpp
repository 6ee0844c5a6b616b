/*
 * A QTableWidget set up as a read-only report with single full-row selection, plus a delegate that
 * paints the colour columns of face, cylinder, wheel and rotor lists in the model colour.
 * ListCellColour picks the colour index for each cell from the list kind, the element the page
 * maps the row to, and the column. The delegate asks it on every paint, so the cells follow model
 * changes without the list being refilled. Plain lists (LK_PLAIN) get no delegate.
 */
#include "editor-pages/FListCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "editor-pages/ModPage.h"

// Faces: column 3 is the group colour, and columns 4 and up show the second colour of a thin face
// when it has one. Cylinders: 3 is lid 1, 4 the group colour, 5 lid 2. Wheels: 4 is the rim
// colour. Rotors: 4. For example, a cylinder whose lid 1 is COLOUR_NONE gives -1 in column 3, the
// normal background.
int ListCellColour(const ModelRecord& m, int kind, int element, int column) {
    int colour = -1;
    if (kind == LK_ROTORS) {
        // Rotors are indexed over the fixed rotor array, not over groupCount.
        if (element < 0 || element >= MODEL_ROTORS) return -1;
        if (column == 4) colour = m.rotors[element].colour;
    } else {
        // Groups are bounded by both the live group count and the array size.
        if (element < 0 || element >= m.groupCount || element >= MAX_MODEL_G) return -1;
        const ModelGroup& g = m.groups[element];
        switch (kind) {
        case LK_FACES:
            if (column == 3)
                colour = g.colour;
            else if (column >= 4 && g.GroupType == GROUP_FACE && g.g.f.secondColour != COLOUR_NONE)
                colour = g.g.f.secondColour;
            break;
        case LK_CYLINDERS:
            if (column == 3)
                colour = g.g.c.lid1;
            else if (column == 4)
                colour = g.colour;
            else if (column == 5)
                colour = g.g.c.lid2;
            break;
        case LK_WHEELS:
            if (column == 4) colour = g.g.w.rimColour;
            break;
        default:
            break;
        }
    }
    // A final filter: the none marker, negative values and indices beyond the colour slots all
    // become -1, so callers may index the colours with any other result.
    if (colour == COLOUR_NONE || colour < 0 || colour >= MODEL_COLOUR_SLOTS) return -1;
    return colour;
}

namespace {

class ColourCellDelegate : public QStyledItemDelegate {
  public:
    ColourCellDelegate(CModPage* page, int kind, QObject* parent)
        : QStyledItemDelegate(parent), page_(page), kind_(kind) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Without a page there is no row-to-element mapping, so the cell is painted normally.
        const int colour = page_ ? ListCellColour(CModPage::App().Model(), kind_,
                                                  page_->ElementOfRow(index.row()), index.column())
                                 : -1;
        if (colour < 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The colour shows in the selected row too: the cell is drawn in its default state.
        const ModelColour& c = CModPage::App().Model().colours[colour];
        QStyleOptionViewItem plain(option);
        // Selection and focus are removed so that the style draws no highlight over the colour;
        // filling the rect and setting the background brush puts the text on the model colour.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        painter->fillRect(option.rect, QColor(c.r, c.g, c.b));
        plain.backgroundBrush = QBrush(QColor(c.r, c.g, c.b));
        QStyledItemDelegate::paint(painter, plain, index);
    }

  private:
    CModPage* page_;
    int kind_;
};

} // namespace

CFListCtrl::CFListCtrl(CModPage* page, int kind, const QStringList& headers, QWidget* parent)
    : QTableWidget(0, static_cast<int>(headers.size()), parent), page_(page), kind_(kind) {
    setHorizontalHeaderLabels(headers);
    verticalHeader()->setVisible(false);
    // Row height is the font height plus 4 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    if (kind != LK_PLAIN) setItemDelegate(new ColourCellDelegate(page, kind, this));
    // A column never gets narrower than its heading (with room for a sort arrow), in any language.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        const QTableWidgetItem* head = horizontalHeaderItem(column);
        if (!head) return;
        // The minimum width is the heading text plus 28 pixels; a heading 60 pixels wide keeps its
        // column at least 88 wide. Resizing inside the handler fires sectionResized again, and
        // that call finds size >= need and stops.
        const int need = horizontalHeader()->fontMetrics().horizontalAdvance(head->text()) + 28;
        if (size < need) horizontalHeader()->resizeSection(column, need);
    });
}

int CFListCtrl::AppendRow(const QStringList& cells) {
    const int row = rowCount();
    insertRow(row);
    // Cells beyond the column count are dropped.
    for (int c = 0; c < cells.size() && c < columnCount(); ++c)
        setItem(row, c, new QTableWidgetItem(cells[c]));
    return row;
}

void CFListCtrl::SetRowTexts(int row, const QStringList& cells) {
    // Only existing items are rewritten, and missing cells stay empty. The viewport update also
    // repaints the delegate colours, which depend on the model rather than on the text.
    for (int c = 0; c < cells.size(); ++c)
        if (QTableWidgetItem* it = item(row, c)) it->setText(cells[c]);
    viewport()->update();
}

void CFListCtrl::SetColumnWidths(std::initializer_list<int> widths) {
    int c = 0;
    // Widths apply from column 0 onward in order; fewer widths leave the remaining columns
    // unchanged.
    for (int w : widths)
        setColumnWidth(c++, w);
}

QString CFListCtrl::Cell(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    // A cell without an item gives an empty string.
    return it ? it->text() : QString();
}
