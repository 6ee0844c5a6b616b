#pragma once
// A window that draws a bitmap scaled into its client area; it takes the place of a bitmap static.
#include "installer/PictureLayout.h"

#include <QBrush>
#include <QImage>
#include <QWidget>

class QLabel;

class CPictureCtrl : public QWidget {
  public:
    explicit CPictureCtrl(QWidget* parent = nullptr);

    // Replaces `staticCtrl` (a label showing a pixmap): takes its place, name and picture, which it
    // then fits inside keeping the aspect. False when there is no static or it has no parent.
    bool CreateFromStatic(QLabel* staticCtrl);
    void SetBitmap(const QImage& bitmap, int unused = 0);
    void SetStretchMode(int mode);
    void ResetSourceRect();
    void RecalcLayout(bool redraw);

    const PictureState& State() const { return state_; }
    const QImage& Bitmap() const { return bitmap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QImage bitmap_;
    QBrush background_;
    int bitmapWidth_ = 0, bitmapHeight_ = 0;
    PictureState state_;
};
