#pragma once
// The undo manager: every step is the whole project written to "Undo\Undo<n>.mop".
#include <string>

class EditorProject;

std::string UndoFileName(int step);
bool UndoFileExists(int step);
void DeleteUndoFile(int step);
void DeleteUndoFiles();
// The step file with the highest number in "Undo", or empty.
std::string FindNewestUndoFile();

class CUndo {
  public:
    static constexpr int kRing = 20;

    explicit CUndo(EditorProject& app) : app_(app) {}
    virtual ~CUndo() = default;

    void Reset();
    void Push(const std::string& description);
    void PushId(int stringId);
    void PushMerged(const std::string& description);
    void PushMergedId(int stringId);
    bool Undo(); // false when there is nothing to undo or the step cannot be read
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    bool SaveStep(int step);
    // The application's idle pass: rewrites a merged step once per series.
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

  private:
    EditorProject& app_;
};
