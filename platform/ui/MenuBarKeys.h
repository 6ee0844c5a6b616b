#pragma once
// The menu bar's keyboard mode made visible.
class QMenuBar;

namespace platform {

// After Alt alone, or a menu closed with Escape, the menu bar holds the keyboard; the title that has it
// is shown highlighted, as while its menu is open and as desktop menu bars show it, so the pilot sees
// where the keys go.
void ShowKeyboardTitle(QMenuBar* bar);

} // namespace platform
