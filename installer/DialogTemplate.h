#pragma once
// The layout of the installer's three dialog templates, in dialog units, and their mapping to pixels.
#include <QRect>
#include <QString>

class QFontMetrics;

struct DialogBaseUnits {
    int x = 6;  // average character width of the dialog font
    int y = 13; // its height
};
// As Windows measures a dialog font: (width of "A".."Z" "a".."z" / 26 + 1) / 2, and the cell height.
DialogBaseUnits BaseUnitsOf(const QFontMetrics& metrics);
// MapDialogRect: each edge x * base.x / 4 and y * base.y / 8, rounded half away from zero.
QRect MapDialogRect(const QRect& dialogUnits, DialogBaseUnits base);

// The controls of template `dialogId` (140, 102 or 141), in dialog units.
struct DialogTemplateLayout {
    QRect size;         // the client area
    QRect okButton;     // control 1
    QRect cancelButton; // control 2
    QRect bitmap;       // control 1006
    QRect group;        // the group box (1007 in 102)
    QRect text;         // control 1004
    QRect frame;        // control 1008, the picture's placeholder
};
DialogTemplateLayout TemplateLayout(int dialogId);
