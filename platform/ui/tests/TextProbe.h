#pragma once
// The program side of the language tests: every 100 ms, the texts of the visible top-level windows
// (captions, labels, buttons, tabs, headers, list and combo items, the menu bar with all its menus)
// go into the file named by $TALVER_E2E_TEXTS, one "caption<TAB>text" line each ("\x02" before a text
// the widget shows cut: too wide for its label, button, column, tab or item, a wrapped label with a
// line of punctuation alone, and first the caption itself when the title bar cannot show it whole) after
// a line "caption<TAB>\x01ClassName" for the window, replaced in one rename so the test never reads half
// a file. Without the variable nothing happens.
#include <string>

class QWidget;

namespace program_test {

// Called before the application exists, the probe starts as soon as it does.
void StartTextProbe();
// The texts of one window as the probe writes them (without the caption column).
std::string WindowTexts(QWidget* window);

} // namespace program_test
