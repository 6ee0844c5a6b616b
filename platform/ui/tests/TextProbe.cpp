#include "platform/ui/tests/TextProbe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace program_test {
namespace {

// A text as the probe writes it: one line; "\x02" in front when the widget shows it cut.
void Add(QString text, QStringList& out, bool cut = false) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!text.trimmed().isEmpty()) out << (cut ? QLatin1String("\x02") : QLatin1String()) + text;
}

// The widest line of a text as drawn in the widget's font (a mnemonic's '&' and a menu's shortcut part
// left out). Kept by font and text: the probe measures the same texts ten times a second, and shaping
// them anew each time took the program more time than anything it does itself.
int TextWidth(const QWidget* w, const QString& original) {
    static QHash<QFont, QHash<QString, int>> widths;
    QHash<QString, int>& known = widths[w->font()];
    if (const auto at = known.constFind(original); at != known.constEnd()) return at.value();
    QString text = original;
    text.remove(QLatin1Char('&'));
    const QFontMetrics fm = w->fontMetrics();
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line.section(QLatin1Char('\t'), 0, 0)));
    if (known.size() > 20000) known.clear(); // texts that keep changing (numbers) do not pile up
    known.insert(original, widest);
    return widest;
}

// A wrapped text whose lines, as the label breaks them, hold one of nothing but punctuation ("!" alone).
bool PunctuationAlone(const QLabel* label) {
    QString text = label->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const int width = label->contentsRect().width() - 2 * label->margin();
    bool alone = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        alone = alone || (!part.isEmpty() && std::all_of(part.begin(), part.end(),
                                                         [](QChar c) { return c.isPunct() || c.isSpace(); }));
    }
    layout.endLayout();
    return alone;
}

bool LabelCut(const QLabel* label) {
    if (label->text().isEmpty() || Qt::mightBeRichText(label->text())) return false;
    if (label->wordWrap()) return PunctuationAlone(label);
    return TextWidth(label, label->text()) > label->contentsRect().width() + 1;
}

// A caption a title bar cannot show whole: wider, in the title's bold font, than the window leaves beside
// an icon and three buttons with their spacing (seven lines of that font in openbox's).
// Dialogs only: a main window is wide, and Qt's message boxes and file dialog size themselves.
bool CaptionCut(const QWidget* window) {
    if (window->windowTitle().isEmpty() || !qobject_cast<const QDialog*>(window) ||
        qobject_cast<const QMessageBox*>(window) || qobject_cast<const QFileDialog*>(window))
        return false;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(window->windowTitle()) + 7 * fm.height() > window->width();
}

bool ButtonCut(const QAbstractButton* b) {
    if (b->text().isEmpty()) return false;
    // Room the style takes beside the text: a push button's frame, a check box's or radio's indicator.
    const int beside = qobject_cast<const QPushButton*>(b) ? 6 : 18;
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    return TextWidth(b, b->text()) + beside + icon > b->width();
}

void AddMenu(const QList<QAction*>& actions, QStringList& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        Add(a->text(), out);
        if (QMenu* m = a->menu()) AddMenu(m->actions(), out);
    }
}

// An item is cut when its text (with its indentation in the first column) needs more than its column
// shows of it; items of closed branches count as they would show when opened.
void AddTreeItem(const QTreeWidget* tree, QTreeWidgetItem* item, int depth, QStringList& out) {
    for (int c = 0; c < tree->columnCount(); ++c) {
        const int x = tree->header()->sectionViewportPosition(c);
        const int shown = std::min(tree->columnWidth(c), tree->viewport()->width() - x);
        const int indent = c == 0 ? (depth + (tree->rootIsDecorated() ? 1 : 0)) * tree->indentation() : 0;
        Add(item->text(c), out, TextWidth(tree, item->text(c)) + 8 + indent > shown);
    }
    for (int i = 0; i < item->childCount(); ++i)
        AddTreeItem(tree, item->child(i), depth + 1, out);
}

void AddWidget(QWidget* w, QStringList& out) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        Add(label->text(), out, LabelCut(label));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Add(button->text(), out, ButtonCut(button));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Add(group->title(), out);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            Add(tabs->tabText(i), out, !tabs->rect().contains(tabs->tabRect(i)));
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        // A heading is cut when its section is narrower than it or runs past the view's edge.
        if (QAbstractItemModel* m = header->model())
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                const QString text = m->headerData(i, header->orientation()).toString();
                const bool cut =
                    header->orientation() == Qt::Horizontal &&
                    (header->sectionSize(i) < TextWidth(header, text) + 8 ||
                     header->sectionViewportPosition(i) + header->sectionSize(i) > header->width() + 1);
                Add(text, out, cut);
            }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            Add(combo->itemText(i), out);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i)
            Add(list->item(i)->text(), out);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            AddTreeItem(tree, tree->topLevelItem(i), 0, out);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        Add(edit->placeholderText(), out);
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        AddMenu(bar->actions(), out);
    }
}

void Walk(QWidget* w, QStringList& out) {
    for (QObject* child : w->children()) {
        auto* c = qobject_cast<QWidget*>(child);
        if (!c || c->isWindow()) continue;
        if (!c->isVisible() && !qobject_cast<QMenuBar*>(c)) continue;
        AddWidget(c, out);
        Walk(c, out);
    }
}

// The texts of one window, one an entry (none holds a line break or is empty).
QStringList TextsOf(QWidget* window) {
    QStringList out;
    if (CaptionCut(window)) Add(window->windowTitle(), out, true);
    Walk(window, out);
    return out;
}

void Write(const QString& file) {
    static QString all, written;
    all.resize(0); // keeps its room: the file is made ten times a second
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu*>(top)) continue;
        const QString caption = top->windowTitle().replace(QLatin1Char('\t'), QLatin1Char(' '));
        // The window itself, even without texts, with its kind ("\x01QMessageBox").
        all.append(caption).append(QLatin1String("\t\x01"));
        all.append(QLatin1String(top->metaObject()->className())).append(QLatin1Char('\n'));
        for (const QString& t : TextsOf(top))
            all.append(caption).append(QLatin1Char('\t')).append(t).append(QLatin1Char('\n'));
    }
    // The same texts again are not written again, unless a test took the file away to wait for new ones.
    if (all == written && QFile::exists(file)) return;
    QFile out(file + QLatin1String(".tmp"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    out.write(all.toUtf8());
    out.close();
    std::rename((file + QLatin1String(".tmp")).toLocal8Bit().constData(), file.toLocal8Bit().constData());
    std::swap(written, all);
}

} // namespace

std::string WindowTexts(QWidget* window) {
    return TextsOf(window).join(QLatin1Char('\n')).toStdString();
}

namespace {
void StartTimer() {
    const char* file = std::getenv("TALVER_E2E_TEXTS");
    if (!file || !*file) return;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [path = QString::fromLocal8Bit(file)] { Write(path); });
    timer->start(100);
}
} // namespace

void StartTextProbe() {
    if (QCoreApplication::instance())
        StartTimer();
    else
        qAddPreRoutine(StartTimer); // from the application's construction on: the start-up dialogs too
}

} // namespace program_test
