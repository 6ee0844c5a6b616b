/*
 * Fills and draws the colour combo box: each item stores its display text as the item text and its
 * COLORREF in Qt::UserRole. The popup list (through the delegate) and the closed box (through
 * paintEvent) both go through DrawColourItem, so they look alike. FillModelColours rebuilds the
 * items from a model record with signals blocked, then restores the selection either by index or
 * by colour.
 */
#include "editor-pages/ColorPickerCB.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <cstdio>

// From colourCount 11 on, the index gets two digits, so with 12 colours index 3 reads " C03,
// alpha= 0.5". snprintf cuts anything past 63 characters.
std::string ColourItemText(int index, float alpha, int colourCount) {
    char text[64];
    std::snprintf(text, sizeof text, colourCount >= 11 ? " C%02d, alpha= %3.1f" : " C%d, alpha= %3.1f", index,
                  static_cast<double>(alpha));
    return text;
}

namespace {

// Unpacks the COLORREF layout with red in the low byte, then green, then blue; 0x0000FF80 gives
// red 0x80, green 0xFF, blue 0.
QColor FromRef(std::uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

// Background, a swatch over the first quarter of the width, the text after it.
void DrawColourItem(QPainter* p, const QRect& r, const QPalette& pal, const QString& text, std::uint32_t ref,
                    bool selected, bool enabled, bool valid) {
    // When the item is neither selected nor enabled, no background is filled and the pen is left
    // as the caller had it.
    if (selected) {
        p->fillRect(r, pal.highlight());
        p->setPen(pal.highlightedText().color());
    } else if (enabled) {
        p->fillRect(r, pal.base());
        p->setPen(pal.text().color());
    }
    // An item that is not valid (the closed box with no current index) gets the background only.
    if (!valid) return;
    // For a rect 200 pixels wide at left 0, the quarter is 50: the swatch covers x 2 to 49 and the
    // text starts at 52 with a width of 148.
    const QRect swatch(r.left() + 2, r.top() + 1, r.width() / 4 - 2, r.height() - 2);
    const QRect textRect(r.left() + r.width() / 4 + 2, r.top() + 1, r.width() - r.width() / 4 - 2,
                         r.height() - 1);
    // A disabled item shows only its text, in the disabled colour, with no swatch. A kNoSwatch
    // item keeps the pen chosen above.
    if (!enabled) {
        p->setPen(pal.color(QPalette::Disabled, QPalette::WindowText));
    } else if (ref != kNoSwatch) {
        p->fillRect(swatch, FromRef(ref));
        p->setPen(Qt::black);
        p->drawRect(swatch.adjusted(0, 0, -1, -1));
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    }
    p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

class ColourItemDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // save/restore keep DrawColourItem's pen and brush changes from reaching the view's later
    // painting.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        DrawColourItem(p, option.rect, option.palette, index.data().toString(),
                       index.data(Qt::UserRole).toUInt(), option.state & QStyle::State_Selected,
                       option.state & QStyle::State_Enabled, true);
        p->restore();
    }
};

} // namespace

CColorPickerCB::CColorPickerCB(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new ColourItemDelegate(this));
    setMinimumWidth(140);
}

// addItem appends, so the new item's index is count() - 1.
int CColorPickerCB::AddColour(const QString& text, std::uint32_t colour) {
    addItem(text, QVariant::fromValue(colour));
    return count() - 1;
}

void CColorPickerCB::SelectColour(std::uint32_t colour) {
    for (int i = 0; i < count(); ++i)
        if (ItemColour(i) == colour) setCurrentIndex(i);
}

// Any index outside the items, including -1 for no current item, gives kNoSwatch, so callers can
// pass currentIndex() unchecked.
std::uint32_t CColorPickerCB::ItemColour(int index) const {
    return index >= 0 && index < count() ? itemData(index, Qt::UserRole).toUInt() : kNoSwatch;
}

// The count is capped at MODEL_COLOUR_SLOTS, and that capped n is also the count that decides
// between one and two digits.
void CColorPickerCB::FillModelColours(const ModelRecord& m) {
    const int oldCount = count();
    const int oldIndex = currentIndex();
    const std::uint32_t oldColour = ItemColour(oldIndex);
    // clear() and addItem would otherwise emit index-change signals. The earlier blocked state is
    // restored, not forced to false, so a caller that blocked signals itself stays blocked.
    const bool blocked = blockSignals(true);
    clear();
    const int n = std::min<int>(m.colourCount, MODEL_COLOUR_SLOTS);
    for (int i = 0; i < n; ++i)
        AddColour(QString::fromStdString(ColourItemText(i, m.colours[i].alpha, n)), ColourRef(m.colours[i]));
    // With the same count, the old index is kept even if its colour changed. Otherwise the old
    // colour is searched for; if no item has it, the index the refill left stays.
    if (count() == oldCount)
        setCurrentIndex(oldIndex);
    else if (oldIndex >= 0)
        SelectColour(oldColour);
    blockSignals(blocked);
}

// The control is drawn with its text cleared, so the style paints only the frame and arrow. The
// current item is then drawn into the edit field through the shared routine, never as selected.
void CColorPickerCB::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const int index = currentIndex();
    DrawColourItem(&painter, field, palette(), currentText(), ItemColour(index), false, isEnabled(),
                   index >= 0);
}
