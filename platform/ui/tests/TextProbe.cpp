#include "platform/ui/tests/TextProbe.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

namespace program_test {
namespace {

void Add(QString text, QStringList& out) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (!text.trimmed().isEmpty()) out << text;
}

void AddMenu(const QList<QAction*>& actions, QStringList& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        Add(a->text(), out);
        if (QMenu* m = a->menu()) AddMenu(m->actions(), out);
    }
}

void AddTreeItem(QTreeWidgetItem* item, int columns, QStringList& out) {
    for (int c = 0; c < columns; ++c)
        Add(item->text(c), out);
    for (int i = 0; i < item->childCount(); ++i)
        AddTreeItem(item->child(i), columns, out);
}

void AddWidget(QWidget* w, QStringList& out) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        Add(label->text(), out);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        Add(button->text(), out);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        Add(group->title(), out);
    } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            Add(tabs->tabText(i), out);
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        if (QAbstractItemModel* m = header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i)) Add(m->headerData(i, header->orientation()).toString(), out);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            Add(combo->itemText(i), out);
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i)
            Add(list->item(i)->text(), out);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            AddTreeItem(tree->topLevelItem(i), tree->columnCount(), out);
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

void Write(const QString& file) {
    QString all;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu*>(top)) continue;
        const QString caption = top->windowTitle().replace(QLatin1Char('\t'), QLatin1Char(' '));
        // The window itself, even without texts, with its kind ("\x01QMessageBox").
        all += caption + QLatin1String("\t\x01") + QLatin1String(top->metaObject()->className()) +
               QLatin1Char('\n');
        for (const QString& t :
             QString::fromStdString(WindowTexts(top)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            all += caption + QLatin1Char('\t') + t + QLatin1Char('\n');
    }
    QFile out(file + QLatin1String(".tmp"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    out.write(all.toUtf8());
    out.close();
    std::rename((file + QLatin1String(".tmp")).toLocal8Bit().constData(), file.toLocal8Bit().constData());
}

} // namespace

std::string WindowTexts(QWidget* window) {
    QStringList out;
    Walk(window, out);
    return out.join(QLatin1Char('\n')).toStdString();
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
