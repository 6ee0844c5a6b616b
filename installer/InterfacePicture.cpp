/*
 * Paints the installer's pictures with QPainter at run time: the instruction bitmap, showing a
 * plug being pushed into a computer's USB port with a cable down to the interface box, and the
 * window icon at three sizes. Three helpers in the anonymous namespace draw the USB symbol, the
 * box and the plug. InterfaceBitmap calls them back to front, so each later shape covers earlier
 * ones where they overlap. Only DrawUsbSymbol saves and restores the painter; the other helpers
 * leave their pen, brush and font set for whatever is drawn next.
 */
#include "installer/InterfacePicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The USB trident, centred on (cx, cy), about `size` pixels tall.
void DrawUsbSymbol(QPainter& p, QPointF c, double size, QColor colour) {
    // Every coordinate is a multiple of u = size / 10. The figure runs from the arrow tip 5.5u
    // above the centre to the bottom of the circle 6u below it, about 11.5u in all; size 16 gives
    // u = 1.6, about 18 pixels.
    const double u = size / 10.0;
    // Saved and restored so the pen width in u and the symbol's colour do not carry into the
    // caller's later drawing.
    p.save();
    p.setPen(QPen(colour, u * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawLine(QPointF(c.x(), c.y() + 4.5 * u), QPointF(c.x(), c.y() - 4 * u));
    QPolygonF head{
        {c.x(), c.y() - 5.5 * u}, {c.x() - 1.3 * u, c.y() - 3.5 * u}, {c.x() + 1.3 * u, c.y() - 3.5 * u}};
    p.drawPolygon(head);
    p.drawEllipse(QPointF(c.x(), c.y() + 4.8 * u), 1.2 * u, 1.2 * u);
    // left arm to a circle, right arm to a square
    p.drawLine(QPointF(c.x(), c.y() + 2 * u), QPointF(c.x() - 3 * u, c.y() - 0.5 * u));
    p.drawLine(QPointF(c.x() - 3 * u, c.y() - 0.5 * u), QPointF(c.x() - 3 * u, c.y() - 1.5 * u));
    p.drawEllipse(QPointF(c.x() - 3 * u, c.y() - 2.2 * u), 1.0 * u, 1.0 * u);
    p.drawLine(QPointF(c.x(), c.y() + 0.5 * u), QPointF(c.x() + 3 * u, c.y() - 1.5 * u));
    p.drawLine(QPointF(c.x() + 3 * u, c.y() - 1.5 * u), QPointF(c.x() + 3 * u, c.y() - 2.5 * u));
    p.drawRect(QRectF(c.x() + 2.2 * u, c.y() - 4.1 * u, 1.6 * u, 1.6 * u));
    p.restore();
}

void DrawInterfaceBox(QPainter& p, const QRectF& r) {
    // The gradient spans the box's own rectangle from top to bottom, lighter at the top.
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, QColor(58, 98, 170));
    body.setColorAt(1, QColor(28, 52, 104));
    p.setPen(QPen(QColor(16, 30, 64), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(r, 7, 7);
    QFont f("DejaVu Sans");
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The title row starts 6 pixels below the box's top and is 16 tall. The subtitle row starts at
    // 22 and is 12 tall, so in a 48-pixel box both sit in the upper 34 pixels.
    p.drawText(QRectF(r.left(), r.top() + 6, r.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter,
               "TALVER RC");
    f.setPixelSize(9);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(210, 222, 245));
    p.drawText(QRectF(r.left(), r.top() + 22, r.width(), 12), Qt::AlignHCenter | Qt::AlignVCenter,
               "USB Interface");
    // status LED
    p.setPen(QPen(QColor(10, 60, 10), 0.8));
    p.setBrush(QColor(70, 220, 80));
    // The LED sits 11 pixels in from the right edge and 9 up from the bottom, clear of the 7-pixel
    // rounded corner.
    p.drawEllipse(QPointF(r.right() - 11, r.bottom() - 9), 3.2, 3.2);
}

// A USB-A plug pointing up, its metal shell's top edge at `top`.
void DrawUsbPlug(QPainter& p, double cx, double top) {
    // The shell is 24 by 22. The grip is 30 by 26 and starts where the shell ends, so with top =
    // 38 the plug spans y 38 to 86.
    const QRectF shell(cx - 12, top, 24, 22);
    p.setPen(QPen(QColor(90, 90, 96), 1));
    QLinearGradient metal(shell.topLeft(), shell.topRight());
    metal.setColorAt(0, QColor(160, 163, 170));
    metal.setColorAt(0.5, QColor(236, 238, 242));
    metal.setColorAt(1, QColor(150, 153, 160));
    p.setBrush(metal);
    p.drawRect(shell);
    p.setBrush(QColor(70, 70, 76));
    p.drawRect(QRectF(cx - 6, top + 5, 4, 4));
    p.drawRect(QRectF(cx + 2, top + 5, 4, 4));
    const QRectF grip(cx - 15, top + 22, 30, 26);
    p.setPen(QPen(QColor(20, 20, 22), 1));
    p.setBrush(QColor(48, 48, 52));
    p.drawRoundedRect(grip, 4, 4);
    // The symbol is centred on the grip, not the shell, in a light grey that shows against the
    // dark grip.
    DrawUsbSymbol(p, grip.center(), 16, QColor(200, 200, 205));
}

} // namespace

QImage InterfaceBitmap() {
    // RGB888 has no alpha channel, so the fill paints every pixel and the bitmap is opaque.
    QImage img(kInterfaceBitmapWidth, kInterfaceBitmapHeight, QImage::Format_RGB888);
    img.fill(QColor(238, 241, 246));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The computer's side with a free USB port.
    const QRectF side(40, -6, 121, 46);
    // The case rectangle starts at y -6, above the image, so its top edge is clipped and only its
    // lower part shows as the computer's side.
    QLinearGradient caseGrad(side.topLeft(), side.bottomLeft());
    caseGrad.setColorAt(0, QColor(196, 199, 206));
    caseGrad.setColorAt(1, QColor(164, 168, 177));
    p.setPen(QPen(QColor(110, 114, 122), 1.2));
    p.setBrush(caseGrad);
    p.drawRoundedRect(side, 6, 6);
    const double cx = 97;
    // The port spans y 16 to 28, centred on cx = 97, the same centre the plug uses below it.
    const QRectF port(cx - 14, 16, 28, 12);
    p.setPen(QPen(QColor(40, 40, 44), 1));
    p.setBrush(QColor(18, 18, 20));
    p.drawRect(port);
    p.setBrush(QColor(235, 235, 238));
    p.drawRect(QRectF(cx - 10, 18, 20, 4)); // the port's tongue
    // The symbol sits 26 pixels right of the port's centre, at the port's height.
    DrawUsbSymbol(p, QPointF(cx + 26, 22), 13, QColor(60, 62, 70));

    // The arrow: push the plug up into the port.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 56, 40));
    QPainterPath arrow;
    // The tip is at (52, 30) and the shaft reaches y 70. It spans x 40 to 64, left of the plug's
    // grip at 82 to 112, so the two do not overlap.
    arrow.moveTo(52, 30);
    arrow.lineTo(64, 46);
    arrow.lineTo(57, 46);
    arrow.lineTo(57, 70);
    arrow.lineTo(47, 70);
    arrow.lineTo(47, 46);
    arrow.lineTo(40, 46);
    arrow.closeSubpath();
    p.drawPath(arrow);

    // The shell's top at 38 leaves a 10-pixel gap below the port's bottom edge at 28, which the
    // arrow bridges.
    DrawUsbPlug(p, cx, 38);

    // Cable from the plug down into the box, and the trainer lead out to the transmitter.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 30, 32), 5, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    // The cable starts at y 86, the grip's bottom edge, and ends at 118, inside the box's top at
    // 116. The box, drawn afterwards, hides the cable's end.
    cable.moveTo(cx, 86);
    cable.cubicTo(cx, 100, cx - 10, 104, cx - 10, 118);
    p.drawPath(cable);
    QPainterPath lead;
    // The lead starts at x 18, inside the box (16 to 144), so the box hides its start as well. It
    // runs out past the image's left edge at x 0.
    lead.moveTo(18, 140);
    lead.cubicTo(8, 140, 6, 150, 0, 154);
    p.drawPath(lead);

    // The box is drawn last so it covers the ends of the cable and the lead.
    DrawInterfaceBox(p, QRectF(16, 116, 128, 48));
    p.end();
    return img;
}

QIcon InstallerIcon() {
    QIcon icon;
    // There is one pixmap per size, and QIcon picks the closest for each use. The shapes are laid
    // out on a 32-pixel grid scaled by s = size / 32, that is 0.5, 1 and 1.5.
    for (int size : {16, 32, 48}) {
        QImage img(size, size, QImage::Format_ARGB32);
        // The transparent fill leaves the icon's corners and the space around the box see-through.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size / 32.0;
        p.setPen(QPen(QColor(16, 30, 64), s));
        p.setBrush(QColor(44, 78, 142));
        p.drawRoundedRect(QRectF(2 * s, 12 * s, 28 * s, 18 * s), 3 * s, 3 * s);
        DrawUsbSymbol(p, QPointF(16 * s, 21 * s), 13 * s, Qt::white);
        p.setPen(QPen(QColor(30, 30, 32), 2.5 * s));
        // A line from the body's top edge up to y 2 stands for the cable.
        p.drawLine(QPointF(16 * s, 12 * s), QPointF(16 * s, 2 * s));
        p.end();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}
