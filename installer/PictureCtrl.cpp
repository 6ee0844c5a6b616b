/*
 * Implements the picture control. It holds a bitmap and a PictureState, recomputes the state
 * through RecalcPictureLayout whenever the bitmap, stretch mode or size changes, and paints from
 * the stored layout. Each change that passes its early check ends in RecalcLayout(true), which
 * schedules a repaint. paintEvent only adds the margins or tiles derived from that layout.
 */
#include "installer/PictureCtrl.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace {
QRect ToQRect(const PictureRect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}
} // namespace

CPictureCtrl::CPictureCtrl(QWidget* parent)
    : QWidget(parent), background_(palette().color(QPalette::Button)) {}

bool CPictureCtrl::CreateFromStatic(QLabel* staticCtrl) {
    if (!staticCtrl || !staticCtrl->parentWidget()) return false;
    QWidget* parent = staticCtrl->parentWidget();
    // Geometry, name, text, visibility and picture are all copied before the label is deleted,
    // because none of them can be read afterwards.
    const QRect rect = staticCtrl->geometry();
    const QString name = staticCtrl->objectName();
    const QString text = staticCtrl->text();
    const bool visible = !staticCtrl->isHidden();
    const QPixmap picture = staticCtrl->pixmap();
    staticCtrl->setPixmap(QPixmap()); // the static lets go of it
    delete staticCtrl;

    // The control takes the label's parent and rectangle. The label's text becomes the window
    // title, not visible text.
    setParent(parent);
    setObjectName(name);
    setWindowTitle(text);
    setGeometry(rect);
    setVisible(visible);
    background_ = parent->palette().color(QPalette::Button);
    if (!picture.isNull()) {
        SetBitmap(picture.toImage());
        SetStretchMode(STRETCH_FIT);
    }
    return true;
}

void CPictureCtrl::SetBitmap(const QImage& bitmap, int) {
    // Setting the same image again (same cache key) does nothing. A null image is always taken: it
    // clears the sizes, so the source rectangle becomes empty.
    if (bitmap.cacheKey() == bitmap_.cacheKey() && !bitmap_.isNull()) return;
    bitmap_ = bitmap;
    bitmapWidth_ = bitmap_.isNull() ? 0 : bitmap_.width();
    bitmapHeight_ = bitmap_.isNull() ? 0 : bitmap_.height();
    // A new bitmap resets the source to the whole image; for example, 155 x 170 gives source {0,
    // 0, 155, 170}.
    ResetSourceRect();
    RecalcLayout(true);
}

void CPictureCtrl::SetStretchMode(int mode) {
    // Out-of-range modes become STRETCH_NONE before the comparison, so setting 0 and then 9
    // recalculates only once.
    mode = ValidStretchMode(mode);
    if (mode == state_.stretchMode) return;
    state_.stretchMode = mode;
    RecalcLayout(true);
}

void CPictureCtrl::ResetSourceRect() {
    state_.source = {0, 0, bitmapWidth_, bitmapHeight_};
    RecalcLayout(true);
}

void CPictureCtrl::RecalcLayout(bool redraw) {
    RecalcPictureLayout(state_, width(), height());
    if (redraw) update();
}

void CPictureCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RecalcLayout(true);
}

void CPictureCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Smooth scaling, as halftone stretching keeps the drawing's thin lines.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width(), h = height();
    // Without a bitmap the whole client area shows the background.
    if (bitmap_.isNull()) {
        p.fillRect(rect(), background_);
        return;
    }
    const QRect source = ToQRect(state_.source);
    if (state_.stretchMode != STRETCH_TILE) {
        // The image is scaled from the source into dest. The background then covers the strips
        // around dest, so a dest smaller than the client leaves no stale pixels.
        if (!state_.dest.Empty()) p.drawImage(ToQRect(state_.dest), bitmap_, source);
        for (const PictureRect& strip : PictureMargins(state_.dest, w, h))
            p.fillRect(ToQRect(strip), background_);
    } else {
        // Each tile is drawn unscaled at its top left corner; the widget clips tiles that run past
        // its edge.
        for (const PictureRect& tile : PictureTiles(state_, w, h))
            p.drawImage(QPoint(tile.left, tile.top), bitmap_, source);
    }
}
