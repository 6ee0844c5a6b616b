#include "modeldata/Undo.h"

#include <cstdlib>
#include <utility>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"

std::string UndoFileName(int step) {
    return platform::FormatC("Undo\\Undo%d.mop", step);
}

bool UndoFileExists(int step) {
    return step >= 0 && platform::FileExists(UndoFileName(step));
}

void DeleteUndoFile(int step) {
    if (UndoFileExists(step)) platform::DeleteFileAt(UndoFileName(step));
}

void DeleteUndoFiles() {
    for (const platform::FoundFile& f : platform::FindFiles("Undo\\*.mop"))
        if (!f.isFolder) platform::DeleteFileAt("Undo\\" + f.name);
}

namespace {
// Beside the step files, deleted with them: step 0's file was written again after a change.
const char* const kStepZeroChanged = "Undo\\geaendert.mop";
} // namespace

bool StepZeroChanged() {
    return platform::FileExists(kStepZeroChanged);
}

std::string FindNewestUndoFile() {
    int best = -1;
    for (const platform::FoundFile& f : platform::FindFiles("Undo\\*.mop")) {
        if (f.isFolder || f.name.size() < 5) continue;
        const char* digits = f.name.c_str() + 4;
        if (*digits < '0' || *digits > '9') continue;
        long n = std::strtol(digits, nullptr, 10);
        if (n > best && n < 1000000000) best = static_cast<int>(n);
    }
    return best < 0 ? std::string() : UndoFileName(best);
}

void CUndo::Reset() {
    platform::CreateFolder("Undo");
    DeleteUndoFiles();
    current = newest = 0;
    SaveStep(0);
    pendingMerge = -1;
}

bool CUndo::SaveStep(int step) {
    if (held_) return true;
    return app_.WriteProject(UndoFileName(step));
}

void CUndo::Push(const std::string& description, Name name) {
    descriptions[current % kRing] = description;
    names[current % kRing] = std::move(name);
    // The redo branch is given up: its files must not come back through crash recovery.
    for (int step = current + 1; step <= newest; ++step)
        DeleteUndoFile(step);
    ++current;
    DeleteUndoFile(current - kRing);
    SaveStep(current);
    newest = current;
    pendingMerge = -1;
    Services().WriteProfileString("Allgemein", "Texturpfad", app_.GetProjectDir());
}

void CUndo::PushId(int stringId) {
    Push(Services().LoadString(stringId), [stringId] { return Services().LoadString(stringId); });
}

void CUndo::PushMerged(const std::string& description, Name name) {
    // Only the newest step may absorb a change: after an Undo the series starts a new step.
    if (current == 0 || current != newest || StepName(current - 1) != (name ? name() : description)) {
        Push(description, std::move(name));
        return;
    }
    pendingMerge = current;
}

void CUndo::PushMergedId(int stringId) {
    PushMerged(Services().LoadString(stringId), [stringId] { return Services().LoadString(stringId); });
}

std::string CUndo::StepName(int step) const {
    const int slot = ((step % kRing) + kRing) % kRing;
    return names[slot] ? names[slot]() : descriptions[slot];
}

bool CUndo::CanUndo() const {
    return current > 0 && UndoFileExists(current - 1);
}
bool CUndo::CanRedo() const {
    return current < newest && UndoFileExists(current + 1);
}

bool CUndo::Undo() {
    if (!CanUndo()) return false;
    OnIdle(); // a pending merged step belongs to the state being left
    if (!app_.ReloadProject(UndoFileName(current - 1))) return false;
    --current;
    return true;
}

bool CUndo::Redo() {
    if (!CanRedo()) return false;
    if (!app_.ReloadProject(UndoFileName(current + 1))) return false;
    ++current;
    return true;
}

void CUndo::StateChanged() {
    pendingMerge = current;
}

void CUndo::OnIdle() {
    if (pendingMerge == -1) return;
    // Only a change without a step reaches step 0 here (a merged change at step 0 is a step of its own).
    // Marked first: a step 0 written again is never taken for the state that was opened.
    if (pendingMerge == 0 && !StepZeroChanged())
        platform::WriteFileAtomic(kStepZeroChanged, std::string_view());
    SaveStep(pendingMerge);
    pendingMerge = -1;
}

std::string CUndo::UndoMenuText(const std::string& shortcut) const {
    std::string label = ModelText(61426, "Rückgängig");
    if (CanUndo()) label += ": " + StepName(current - 1);
    return label + "\t" + shortcut;
}

std::string CUndo::RedoMenuText(const std::string& shortcut) const {
    std::string label = ModelText(61427, "Wiederherstellen");
    if (CanRedo()) label += ": " + StepName(current);
    return label + "\t" + shortcut;
}
