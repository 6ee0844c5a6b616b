/*
 * Lays out the installer dialogs as dialog resources are measured. TemplateLayout gives each
 * control's rectangle in dialog units. BaseUnitsOf derives the units from a font, and
 * MapDialogRect turns a rectangle into pixels with them.
 */
#include "installer/DialogTemplate.h"

#include "installer/InstallerTexts.h"

#include <QFontMetrics>

namespace {
int MulDiv(int v, int num, int den) {
    const long long p = static_cast<long long>(v) * num;
    const long long half = den / 2;
    // Rounds half away from zero: 714 / 4 gives 179 and -714 / 4 gives -179.
    return static_cast<int>(p >= 0 ? (p + half) / den : -((-p + half) / den));
}
} // namespace

DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics) {
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters give twice the average width, and adding one before halving rounds it: 312
    // pixels gives (12 + 1) / 2 = 6.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& r, DialogBaseUnits base) {
    const int left = MulDiv(r.left(), base.x, 4), top = MulDiv(r.top(), base.y, 8);
    // Right and bottom edges are mapped on their own, so sizes come from rounded edges and
    // neighbouring controls still meet.
    const int right = MulDiv(r.left() + r.width(), base.x, 4),
              bottom = MulDiv(r.top() + r.height(), base.y, 8);
    return QRect(left, top, right - left, bottom - top);
}

DialogTemplateLayout TemplateLayout(int dialogId) {
    DialogTemplateLayout t;
    // Any id other than the message template gets the layout of 140 and 102.
    const bool message = dialogId == IDD_INSTALL_MESSAGE;
    t.size = QRect(0, 0, 329, message ? 138 : 139);
    t.okButton = message ? QRect(214, 117, 50, 14) : QRect(217, 118, 50, 14);
    t.cancelButton = message ? QRect(275, 117, 50, 14) : QRect(275, 118, 50, 14);
    t.bitmap = QRect(5, 5, 103, 105);
    t.group = QRect(4, 0, 322, 111);
    t.text = QRect(119, 15, 192, 82);
    t.frame = QRect(5, 5, 103, 104);
    return t;
}
