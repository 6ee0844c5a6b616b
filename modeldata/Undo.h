#pragma once
// The undo manager: every step is the whole project written to "Undo\Undo<n>.mop".
#include <functional>
#include <string>

class EditorProject;

std::string UndoFileName(int step);
bool UndoFileExists(int step);
void DeleteUndoFile(int step);
void DeleteUndoFiles();
// The step file with the highest number in "Undo", or empty.
std::string FindNewestUndoFile();
// Whether step 0's file holds a change made without a step of its own (CUndo::StateChanged): it is then
// no longer the state of the file the session started with or opened.
bool StepZeroChanged();

class CUndo {
  public:
    static constexpr int kRing = 20;

    explicit CUndo(EditorProject& app) : app_(app) {}
    virtual ~CUndo() = default;

    // A step's name in the language in force, for steps named from the string table: the menu
    // looks it up when it is drawn, so the name follows a language switch made after the step.
    using Name = std::function<std::string()>;

    void Reset();
    void Push(const std::string& description, Name name = {});
    void PushId(int stringId);
    void PushMerged(const std::string& description, Name name = {});
    void PushMergedId(int stringId);
    // The name of the step that leads from state `step` to the next, as the menu shows it now.
    std::string StepName(int step) const;
    bool Undo(); // false when there is nothing to undo or the step cannot be read
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    bool SaveStep(int step);
    // While held, steps are counted but not written: a start that reads a model and then starts the
    // history anew (Reset, which deletes them) would write the whole project once for nothing.
    void Hold(bool held) { held_ = held; }
    // The state changed without a step of its own (a display switch): the current step's file is
    // written again at the next idle pass, so that a session that does not end keeps the change.
    void StateChanged();
    // The application's idle pass: rewrites a merged or changed step once per series.
    void OnIdle();
    // "Rückgängig: <what>\tStrg+Z" and "Wiederherstellen: <what>\tStrg+Y"; bare when disabled.
    // The menu texts with the step's name; `shortcut` is the key the menu of the language in force
    // names after the tab.
    std::string UndoMenuText(const std::string& shortcut = "Strg+Z") const;
    std::string RedoMenuText(const std::string& shortcut = "Strg+Y") const;

    int pendingMerge = -1;
    int newest = 0;
    int current = 0;
    std::string descriptions[kRing];
    Name names[kRing];

  private:
    EditorProject& app_;
    bool held_ = false;
};
