#pragma once
// What the colour, control-surface, rotor, wheel and cylinder pages share beyond the page base:
// their dialog texts, the focus watch of their edits, the selected model point, the colour combo
// with a leading "none" item, and the redraw of the 3D view.
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "modeldata/WheelCylinderOps.h"

class CColorPickerCB;
class QLineEdit;

// Defined with the pages' built-in texts; a page that refers to it brings them along.
bool ElementPageTextsAdded();

QString Q(const std::string& text);
// A string-table text in the language in force.
QString PageText(int stringId);
// The text of a control of one of the pages' dialogs (0 = the caption).
QString DialogText(int dialog, int control);
// A string-table text with its first "%d" replaced by the value; a pack's text is never a format.
QString TextWithNumber(int stringId, int value);

// Keeps an edit's text when it gets the focus (EN_SETFOCUS) and reports the focus leaving it
// (EN_KILLFOCUS) with that text.
void WatchEditFocus(QLineEdit* edit, std::function<void()> focusIn,
                    std::function<void(const QString& entryText)> focusOut);

// The selected model point (the point page's while a point is selected), -1 for none; clearing it
// leaves no point selected.
int SelectedModelPoint();
void ClearSelectedModelPoint();
// Tests keep the selected point themselves (null: the point page's again).
void SetSelectedPointSource(std::function<int()> get, std::function<void()> clear);

// One item per model colour, after a leading item without swatch when `noneTextId` is not 0. A
// refill keeps the selected index when the item count is unchanged, else the remembered colour.
void FillColourCombo(CColorPickerCB* combo, const ModelRecord& m, int noneTextId);

// The defined views as texture sources (code and name of each) and their texture colours by code.
// The views collection installs them; without it there are none.
struct TextureViews {
    std::function<std::vector<std::pair<int, std::string>>()> list;
    ViewByCode colours;
};
TextureViews& PageTextureViews();
// The name of a texture source: "keine" for 0, "Objekttextur" for an object texture, else the view's.
QString TextureSourceName(int source);

// Draws the 3D view again (the model itself is refreshed by the operations).
void RedrawView3D();
