/*
 * Maps integer command ids to handlers and to update callbacks that fill a CommandState, and ties
 * them to Qt menus, menu bars and keyboard accelerators. Actions made here carry their id in a
 * dynamic property. Each popup refreshes its actions' enabled, checked and text state from Query
 * just before it shows. Exact ids are looked up before id ranges, and ranges are searched in the
 * order they were added. Window accelerators go through QShortcut; dialog accelerators go through
 * an event filter that sees only keys the focused control left unhandled.
 */
#include "platform/ui/CommandRegistry.h"

#include "platform/ui/Resources.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

namespace platform {
namespace {
// The dynamic property that stores an action's command id; CommandId reads it back and gets 0 when
// it is absent.
constexpr const char* kIdProperty = "talverCommandId";
}

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

void CommandRegistry::On(int id, std::function<void()> handler) {
    // Replaces any earlier handler for this id, and wraps it so that it fits the id-taking Handler
    // type.
    handlers_[id] = [h = std::move(handler)](int) { h(); };
}

void CommandRegistry::OnRange(int first, int last, Handler handler) {
    // Bounds are inclusive; when ranges overlap, the first one added wins.
    rangeHandlers_.push_back({first, last, std::move(handler)});
}

void CommandRegistry::OnUpdate(int id, UpdateHandler update) { updates_[id] = std::move(update); }

void CommandRegistry::OnUpdateRange(int first, int last, UpdateHandler update) {
    rangeUpdates_.push_back({first, last, std::move(update)});
}

const CommandRegistry::Handler* CommandRegistry::FindHandler(int id) const {
    // An exact id wins over any range that covers it.
    if (auto it = handlers_.find(id); it != handlers_.end()) return &it->second;
    for (const RangeHandler& r : rangeHandlers_)
        if (id >= r.first && id <= r.last) return &r.handler;
    return nullptr;
}

const CommandRegistry::UpdateHandler* CommandRegistry::FindUpdate(int id) const {
    if (auto it = updates_.find(id); it != updates_.end()) return &it->second;
    for (const RangeUpdate& r : rangeUpdates_)
        if (id >= r.first && id <= r.last) return &r.update;
    return nullptr;
}

bool CommandRegistry::HasHandler(int id) const { return FindHandler(id) != nullptr; }

CommandState CommandRegistry::Query(int id) const {
    CommandState state;
    state.id = id;
    // The update callback runs first, but a command without a handler is disabled whatever it set.
    if (const UpdateHandler* update = FindUpdate(id)) (*update)(state);
    if (!FindHandler(id)) state.enabled = false;
    return state;
}

bool CommandRegistry::Execute(int id) {
    if (!Query(id).enabled) return false;
    // Copy: the handler may register or replace handlers.
    Handler handler = *FindHandler(id);
    handler(id);
    return true;
}

int CommandRegistry::CommandId(const QAction* action) {
    return action ? action->property(kIdProperty).toInt() : 0;
}

void CommandRegistry::ApplyState(QAction* action, const CommandState& state) const {
    action->setEnabled(state.enabled);
    // Checkability is touched only when the update callback set checked; otherwise the action
    // keeps its own.
    if (state.checked) {
        action->setCheckable(true);
        action->setChecked(*state.checked);
    }
    if (state.text) action->setText(QString::fromStdString(*state.text));
}

QAction* CommandRegistry::CreateAction(int id, const QString& text, QObject* parent) {
    auto* action = new QAction(text, parent);
    action->setProperty(kIdProperty, id);
    if (resources_ && resources_->HasString(id)) {
        const std::string prompt = resources_->String(id);
        // Only the text before the first newline: "Open a file\nOpen" gives "Open a file", and
        // text with no newline is kept whole.
        action->setStatusTip(QString::fromStdString(prompt.substr(0, prompt.find('\n'))));
    }
    // A menu item was enabled when its menu opened; it runs without another check, as in MFC.
    connect(action, &QAction::triggered, this, [this, id] {
        // An id that has lost its handler does nothing.
        if (const Handler* h = FindHandler(id)) {
            Handler handler = *h;
            handler(id);
        }
    });
    return action;
}

void CommandRegistry::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator: menu->addSeparator(); break;
        case MenuItem::Kind::Command:
            menu->addAction(CreateAction(item.id, QString::fromStdString(item.text), menu));
            break;
        // Popups recurse through BuildPopup, so nested menus are tracked as well.
        case MenuItem::Kind::Popup: menu->addMenu(BuildPopup(item, menu)); break;
        }
    }
}

QMenu* CommandRegistry::BuildPopup(const MenuItem& popup, QWidget* parent) {
    auto* menu = new QMenu(QString::fromStdString(popup.text), parent);
    FillMenu(menu, popup.items);
    // UniqueConnection keeps a menu that is tracked twice from refreshing twice per show.
    Track(menu);
    return menu;
}

void CommandRegistry::BuildMenuBar(QMenuBar* bar, const MenuResource& resource) {
    // Earlier entries are removed before the rebuild.
    bar->clear();
    for (const MenuItem& item : resource.items) {
        if (item.kind == MenuItem::Kind::Popup) {
            bar->addMenu(BuildPopup(item, bar));
        } else if (item.kind == MenuItem::Kind::Command) {
            // Commands placed directly on the bar are never refreshed by UpdateMenu; only popups
            // are tracked.
            bar->addAction(CreateAction(item.id, QString::fromStdString(item.text), bar));
        } else {
            bar->addSeparator();
        }
    }
}

void CommandRegistry::Track(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandRegistry::MenuAboutToShow, Qt::UniqueConnection);
}

void CommandRegistry::MenuAboutToShow() {
    // sender() is the menu that emitted aboutToShow.
    if (auto* menu = qobject_cast<QMenu*>(sender())) UpdateMenu(menu);
}

void CommandRegistry::UpdateMenu(QMenu* menu) const {
    for (QAction* action : menu->actions()) {
        const int id = CommandId(action);
        // Separators and submenu actions carry no id and are skipped.
        if (id != 0) ApplyState(action, Query(id));
    }
}

void CommandRegistry::AddAccelerators(QWidget* window, std::span<const Accelerator> table) {
    for (const Accelerator& acc : table) {
        auto* shortcut = new QShortcut(acc.key, window);
        // Active whenever the shortcut's window is active, not just when the widget has focus.
        shortcut->setContext(Qt::WindowShortcut);
        const int id = acc.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { Execute(id); });
        // Ambiguous activation also runs the command, and Execute still applies the enabled check.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, id] { Execute(id); });
    }
}

void CommandRegistry::AddDialogAccelerators(QWidget* dialog, std::span<const Accelerator> table) {
    // Repeated calls for one dialog add to its table rather than replacing it.
    auto& mine = dialogTables_[dialog];
    mine.insert(mine.end(), table.begin(), table.end());
    dialog->installEventFilter(this);
    // Drops the table when the dialog is destroyed, so eventFilter never finds a dead dialog.
    connect(dialog, &QObject::destroyed, this, [this](QObject* gone) { dialogTables_.erase(gone); });
}

bool CommandRegistry::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto it = dialogTables_.find(watched);
    if (it == dialogTables_.end()) return false;
    // Key events reach the dialog itself only after its focused control left them unhandled.
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    // These keys go on to the dialog's own handling of cancel and the default button.
    case Qt::Key_Enter: return false;
    default: break;
    }
    const QKeySequence pressed(key->keyCombination());
    for (const Accelerator& acc : it->second) {
        if (acc.key == pressed) {
            // The first matching entry wins, and the key is consumed even when Execute refuses a
            // disabled command.
            Execute(acc.id);
            return true;
        }
    }
    return false;
}

} // namespace platform
