#pragma once
// What the editor's command files share (not part of the public interface): the wait cursor, the
// repaints, the view names the mirror looks up, and the binders BindEditorCommands runs in order.
#include "editor/EditorApp.h"
#include "modeldata/MirrorTools.h"

namespace editor_commands {

// Keeps the wait cursor for a scope.
struct WaitCursor {
    explicit WaitCursor(CEditorApp& app) : app_(app) { app_.WaitCursor(true); }
    ~WaitCursor() { app_.WaitCursor(false); }
    CEditorApp& app_;
};

void Render(CEditorApp& app);
void RedrawAll(CEditorApp& app);

// The mirror looks views up by their German default names; the views carry the names of the
// language they were made in.
ViewCodeByName ViewNames();

// FileCommands.cpp
void BindFileCommands(CEditorApp& app);
// EditCommands.cpp
void BindUndoAndSelectionCommands(CEditorApp& app);
void BindPointCommands(CEditorApp& app);
void BindFaceAndCylinderCommands(CEditorApp& app);
void BindInsertNudgeAndEscapeCommands(CEditorApp& app);

} // namespace editor_commands
