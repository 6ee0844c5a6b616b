#include "platform/ui/Controls.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QLineEdit>

namespace platform {

int UpDownDelta(int steps, int lower, int upper) { return upper < lower ? -steps : steps; }

UpDownControl::UpDownControl(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    lineEdit()->setReadOnly(true);
    lineEdit()->hide();
    setFocusPolicy(Qt::StrongFocus);
}

void UpDownControl::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
}

void UpDownControl::stepBy(int steps) { emit deltaPos(UpDownDelta(steps, lower_, upper_)); }

QSize UpDownControl::sizeHint() const {
    const QSize full = QAbstractSpinBox::sizeHint();
    return {qMax(16, full.height() * 2 / 3), full.height()};
}

Trackbar::Trackbar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setRange(0, 100);
}

void NoCurrentRow(QAbstractItemView* view) {
    // Set through the view, an invalid index counts as the view's own choice, which the focus then
    // keeps; it also clears the selection.
    view->setCurrentIndex(QModelIndex());
}

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void WaitCursor::Restore() {
    if (!active_) return;
    active_ = false;
    QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
