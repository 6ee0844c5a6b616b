#include "platform/ui/WholeTexts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace platform {
namespace {

constexpr QChar kNoBreakSpace(0x00A0);

// A blank before "!" or "?" becomes one the lines do not break at. Every label: a message box turns on
// its label's wrapping only as it shows, after this has looked at it.
void KeepPunctuation(QLabel* label) {
    if (label->textFormat() == Qt::RichText) return;
    QString text = label->text();
    if (Qt::mightBeRichText(text)) return;
    bool changed = false;
    for (qsizetype i = 1; i < text.size(); ++i)
        if ((text.at(i) == QLatin1Char('!') || text.at(i) == QLatin1Char('?')) &&
            text.at(i - 1) == QLatin1Char(' ')) {
            text[i - 1] = kNoBreakSpace;
            changed = true;
        }
    if (changed) label->setText(text);
}

// The width of the frame the window manager puts around a window: the dialog's own once it shows, else
// its main window's; before any shows, that of a window in a window (much what desktops draw).
int FrameWidth(const QWidget* w) {
    const QWidget* framed = w->isVisible() ? w : w->parentWidget() ? w->parentWidget()->window() : nullptr;
    if (framed && framed->isVisible()) return std::max(0, framed->frameGeometry().width() - framed->width());
    return 2 * QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
}

// A dialog narrower than its caption needs is widened (a message box sizes itself for its caption;
// Qt's file dialog is Qt's), but never beyond the screen's free area: there the title bar cuts the
// caption, and the dialog's controls stay in sight. One that shows already is moved back onto it.
void FitCaption(QWidget* w) {
    if (!w->isWindow() || !qobject_cast<QDialog*>(w) || qobject_cast<QMessageBox*>(w) ||
        qobject_cast<QFileDialog*>(w))
        return;
    const QScreen* screen = w->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    int need = CaptionWidth(w->windowTitle());
    if (screen) need = std::min(need, std::max(0, room.width() - FrameWidth(w)));
    if (w->minimumWidth() >= need || w->maximumWidth() < need) return;
    w->setMinimumWidth(need);
    if (!screen || !w->isVisible()) return; // a dialog about to show is placed on the screen by Qt
    const QRect frame = w->frameGeometry();
    const int over = frame.right() - room.right();
    if (over > 0) w->move(std::max(room.left(), frame.left() - over), frame.top());
}

class WholeTextsFilter : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::WindowTitleChange) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (auto* label = qobject_cast<QLabel*>(w))
                KeepPunctuation(label);
            else
                FitCaption(w);
        }
        return false;
    }
};

} // namespace

int CaptionWidth(const QString& caption) {
    if (caption.isEmpty()) return 0;
    // The title bar's font as Qt knows it, bold as window managers draw it; beside the text an icon and
    // three buttons with their spacing, about eight lines of that font (openbox's takes seven).
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(caption) + 8 * fm.height();
}

void KeepTextsWhole(QObject* parent) {
    if (parent) parent->installEventFilter(new WholeTextsFilter(parent));
}

} // namespace platform
