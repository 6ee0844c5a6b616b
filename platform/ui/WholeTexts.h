#pragma once
// Texts shown whole: a dialog at least as wide as its caption needs, and no punctuation mark that wraps
// onto a line of its own.
class QObject;
class QString;
class QWidget;

namespace platform {

// Watches every window of the application from now on (an event filter that `parent`, the application,
// owns): each dialog is made wide enough for its caption in the title bar, and a label's "!" or "?" after
// a blank (the German texts' style) stays on the line of the word before it when the label wraps.
void KeepTextsWhole(QObject* parent);

// The width a window needs to show `caption` whole in a desktop's title bar, beside its buttons.
int CaptionWidth(const QString& caption);

} // namespace platform
