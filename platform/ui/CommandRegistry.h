#pragma once
// Command ids bound to handlers, as message maps and ON_UPDATE_COMMAND_UI do: each id has a handler and
// an optional update handler that decides enabled, checked and text. Update handlers run when a menu
// opens and before a shortcut runs its command; a disabled command never runs from a key.
#include "platform/ui/MenuDescription.h"

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {

class ResourceRegistry;

// What an update handler sets (CCmdUI). Without a call the command is enabled, unchecked, text unchanged.
struct CommandState {
    int id = 0;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<std::string> text;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on = true) { checked = on; }
    void SetText(std::string t) { text = std::move(t); }
};

struct Accelerator {
    QKeySequence key;
    int id = 0;
};

class CommandRegistry : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CommandState&)>;

    explicit CommandRegistry(QObject* parent = nullptr);

    void On(int id, std::function<void()> handler);
    void OnRange(int first, int last, Handler handler);
    void OnUpdate(int id, UpdateHandler update);
    void OnUpdateRange(int first, int last, UpdateHandler update);

    bool HasHandler(int id) const;
    // Runs the update handler. A command without a handler is disabled (as MFC disables such items).
    CommandState Query(int id) const;
    // Update first, then the handler only when enabled; true when it ran.
    bool Execute(int id);

    // Status-bar prompts come from the string of the same id (text before its first '\n').
    void SetResources(const ResourceRegistry* resources) { resources_ = resources; }

    // Replaces the bar's contents with the menu's popups.
    void BuildMenuBar(QMenuBar* bar, const MenuResource& menu);
    // A popup (context menu or submenu) with its items; update handlers run on aboutToShow.
    QMenu* BuildPopup(const MenuItem& popup, QWidget* parent);
    // An item for id, for menus the program fills at run time (display modes, languages).
    QAction* CreateAction(int id, const QString& text, QObject* parent);
    // Runs the update handlers of the menu's items whenever it opens (BuildPopup does this itself).
    void Track(QMenu* menu);
    void UpdateMenu(QMenu* menu) const;

    // Shortcuts on `window` (its own and its children's keys); each checks Query before Execute.
    void AddAccelerators(QWidget* window, std::span<const Accelerator> table);
    // For a modeless dialog: keys its controls and the dialog itself leave unhandled (Enter and
    // Escape belong to the dialog) run the main frame's commands, with the same check.
    void AddDialogAccelerators(QWidget* dialog, std::span<const Accelerator> table);

    static int CommandId(const QAction* action); // 0 for an action that is no command

  private slots:
    void MenuAboutToShow();

  private:
    struct RangeHandler {
        int first, last;
        Handler handler;
    };
    struct RangeUpdate {
        int first, last;
        UpdateHandler update;
    };
    const Handler* FindHandler(int id) const;
    const UpdateHandler* FindUpdate(int id) const;
    void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyState(QAction* action, const CommandState& state) const;

    std::map<int, Handler> handlers_;
    std::vector<RangeHandler> rangeHandlers_;
    std::map<int, UpdateHandler> updates_;
    std::vector<RangeUpdate> rangeUpdates_;
    const ResourceRegistry* resources_ = nullptr;
    std::map<QObject*, std::vector<Accelerator>> dialogTables_;
};

} // namespace platform
