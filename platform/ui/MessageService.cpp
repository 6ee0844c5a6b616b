/*
 * Turns a message request into a modal Qt box, or into a recorded call for tests, and maps the
 * pressed button back to a Windows answer value. Show(int) looks the text up in Resources() and
 * passes it to the virtual Show(text), with the id parked in pendingStringId_ meanwhile.
 * QtMessageService cuts the text to the screen with FittedToScreen, builds its buttons from the
 * platform texts and reads the clicked one. ScriptedMessageService answers from its queue instead.
 * AppMessages hands out the installed override, else a Qt service built on first use.
 */
#include "platform/ui/MessageService.h"

#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace platform {

// The switch handles every enumerator; the trailing return only covers a value outside the enum.
int DefaultAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel: return IDOK;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return IDYES;
    case MessageButtons::RetryCancel: return IDRETRY;
    }
    return IDOK;
}

// For a lone OK the escape answer is OK itself, so closing that box still reads as acknowledged.
int EscapeAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok: return IDOK;
    case MessageButtons::YesNo: return IDNO;
    default: return IDCANCEL;
    }
}

namespace {

// A box's text cut to what fits `screen`: the lines that fit, then one telling how many were left out, so
// that a box never reaches past the screen and its buttons stay on it. The width is the narrowest a message
// box wraps its text at, so the height is never less than the box's.
QString FittedToScreen(const QString& body, const QFont& font, const QScreen* screen,
                       const ResourceRegistry& resources) {
    // Without a screen there is nothing to measure against, so the text is shown uncut.
    if (!screen) return body;
    const QRect area = screen->availableGeometry();
    // Example: a 1920-wide area gives min(960, 500) - 100 = 400 px, and a 600-wide area gives 200;
    // the floor keeps the width at 100 or more on very narrow screens.
    const int width = std::max(100, std::min(area.width() / 2, 500) - 100);
    // The caption, the frame, the margins and the buttons.
    const int room = area.height() - 160;
    const QFontMetrics metrics(font);
    // Height of `text` wrapped at `width`; the huge rectangle height only keeps the bounding box
    // from being clipped.
    auto height = [&](const QString& text) {
        return metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap, text).height();
    };
    if (height(body) <= room) return body;
    const QStringList lines = body.split(QLatin1Char('\n'));
    // Builds the shown text: the first `kept` lines, then `last` (a cut-off first line) if given,
    // then the MoreLines text with %s replaced by the count left out. Example: 10 lines, kept 4,
    // no last: left = 6, so four lines and a closing line naming 6. When left is 0 no closing line
    // is added.
    auto cut = [&](int kept, const QString& last) {
        const qsizetype left = lines.size() - kept - (last.isEmpty() ? 0 : 1);
        QString more = QString::fromStdString(PlatformText(resources, ptext::MoreLines));
        more.replace(QLatin1String("%s"), QString::number(left));
        QStringList shown = lines.mid(0, kept);
        if (!last.isEmpty()) shown << last;
        if (left > 0) shown << more;
        return shown.join(QLatin1Char('\n'));
    };
    // The most whole lines that fit with the closing line.
    int low = 0, high = static_cast<int>(lines.size()) - 1;
    // Binary search over the kept count, relying on the height growing with each added line; high
    // starts at size - 1 because the whole body already failed to fit. mid rounds up so `low =
    // mid` always moves and the loop ends.
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (height(cut(mid, {})) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    // A kept count of 0 falls through to cutting the first line itself; split always yields at
    // least one element, so front() below has a line.
    if (low > 0) return cut(low, {});
    // A first line taller than the screen alone: as much of it as fits.
    const QString& first = lines.front();
    int chars = 0, most = static_cast<int>(first.size());
    while (chars < most) {
        const int mid = (chars + most + 1) / 2;
        // The same search over the characters of the first line, with an ellipsis after the kept
        // part; if no character fits, the box shows just the ellipsis and the closing line.
        if (height(cut(0, first.left(mid) + QStringLiteral("…"))) <= room)
            chars = mid;
        else
            most = mid - 1;
    }
    return cut(0, first.left(chars) + QStringLiteral("…"));
}

} // namespace

// A registry given to SetResources wins; with none, the program-wide AppResources is used, so a
// service never set up still finds its texts.
const ResourceRegistry& MessageService::Resources() const {
    return resources_ ? *resources_ : AppResources();
}

int MessageService::Show(int stringId, MessageButtons buttons, MessageIcon icon) {
    const ResourceRegistry& resources = Resources();
    // The id is parked only for the duration of the virtual call so a recording subclass can store
    // it, then reset to -1 so later shows by text record no id.
    pendingStringId_ = stringId;
    const int answer = Show(resources.String(stringId), buttons, icon, {});
    pendingStringId_ = -1;
    return answer;
}

int QtMessageService::Show(const std::string& text, MessageButtons buttons, MessageIcon icon,
                           const std::string& caption) {
    QString body = QString::fromStdString(text);
    // Normalizing first makes each "\r\n" count as a single break when the text is split into
    // lines and measured.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // With no parent set, the active window, which may be null, becomes the box's parent.
    QMessageBox box(parent_ ? parent_ : QApplication::activeWindow());
    box.setText(FittedToScreen(body, box.font(), box.screen(), Resources()));
    // Plain text, so characters such as '<' in a file name are shown as written instead of being
    // taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QString::fromStdString(caption.empty() ? Title() : caption));
    switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    struct ButtonDef {
        int textId;
        int answer;
        QMessageBox::ButtonRole role;
    };
    std::vector<ButtonDef> defs;
    switch (buttons) {
    case MessageButtons::Ok:
        defs = {{ptext::ButtonOk, IDOK, QMessageBox::AcceptRole}};
        break;
    case MessageButtons::OkCancel:
        defs = {{ptext::ButtonOk, IDOK, QMessageBox::AcceptRole},
                {ptext::ButtonCancel, IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MessageButtons::YesNo:
        defs = {{ptext::ButtonYes, IDYES, QMessageBox::YesRole},
                {ptext::ButtonNo, IDNO, QMessageBox::NoRole}};
        break;
    case MessageButtons::YesNoCancel:
        defs = {{ptext::ButtonYes, IDYES, QMessageBox::YesRole},
                {ptext::ButtonNo, IDNO, QMessageBox::NoRole},
                {ptext::ButtonCancel, IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MessageButtons::RetryCancel:
        defs = {{ptext::ButtonRetry, IDRETRY, QMessageBox::AcceptRole},
                {ptext::ButtonCancel, IDCANCEL, QMessageBox::RejectRole}};
        break;
    }
    // Each added button is paired with its answer so the clicked pointer can be mapped back after
    // exec.
    std::vector<std::pair<QAbstractButton*, int>> mapped;
    const int escape = EscapeAnswer(buttons);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        QPushButton* b =
            box.addButton(QString::fromStdString(PlatformText(Resources(), defs[i].textId)), defs[i].role);
        mapped.emplace_back(b, defs[i].answer);
        // The first button is the default, matching DefaultAnswer; the button whose answer equals
        // EscapeAnswer takes Escape, so for a lone OK both are the same button.
        if (i == 0) box.setDefaultButton(b);
        if (defs[i].answer == escape) box.setEscapeButton(b);
    }
    box.exec();
    for (const auto& [button, answer] : mapped)
        if (box.clickedButton() == button) return answer;
    // No listed button was clicked, so the box was closed some other way: that gives the Escape
    // answer.
    return escape;
}

int ScriptedMessageService::Show(const std::string& text, MessageButtons buttons, MessageIcon icon,
                                 const std::string& caption) {
    // The recorded caption is the one the user would see, the title when none was passed.
    Call call{text, pendingStringId_, buttons, icon, caption.empty() ? Title() : caption, 0, false};
    // Queued answers are used first-in first-out, one per box. Example: after QueueAnswer(IDNO),
    // two YesNo boxes answer IDNO (scripted) and then IDYES (the default).
    if (!answers_.empty()) {
        call.answer = answers_.front();
        call.scripted = true;
        answers_.pop_front();
    } else {
        call.answer = DefaultAnswer(buttons);
    }
    calls_.push_back(call);
    return call.answer;
}

namespace {
// Not owned: a service set here must outlive its use or be cleared with nullptr.
MessageService* g_override = nullptr;
}

MessageService& AppMessages() {
    // The Qt service is built on the first call even while an override is installed, and lives
    // until the program exits.
    static QtMessageService service;
    return g_override ? *g_override : service;
}

void SetAppMessages(MessageService* service) { g_override = service; }

} // namespace platform

