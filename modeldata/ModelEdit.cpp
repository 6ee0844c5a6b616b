/*
 * Takes a byte copy of the whole model record when an edit starts, and copies it back on Rollback
 * or, when nothing ended the edit, in the destructor. Both Commit and both CommitMerged forms
 * share Finish; Keep only stops the restore and refreshes the view.
 */
#include "modeldata/ModelEdit.h"

#include <cstring>
#include <utility>

#include "modeldata/ModelServices.h"

ModelEdit::ModelEdit(EditorProject& app) : app_(app), before_(std::make_unique<ModelRecord>()) {
    // The snapshot lives on the heap, apart from the live record, and memcpy in both directions
    // treats ModelRecord as plain bytes.
    std::memcpy(static_cast<void*>(before_.get()), &app.Model(), sizeof(ModelRecord));
}

ModelEdit::~ModelEdit() {
    if (!done_) Rollback();
}

void ModelEdit::Rollback() {
    std::memcpy(static_cast<void*>(&app_.Model()), before_.get(), sizeof(ModelRecord));
    done_ = true;
}

void ModelEdit::Finish() {
    done_ = true;
    Services().RefreshModel3D();
    app_.modified = 1;
}

void ModelEdit::Commit(int stringId) {
    Finish();
    app_.undo.PushId(stringId);
}

void ModelEdit::Commit(const std::string& description, CUndo::Name name) {
    Finish();
    app_.undo.Push(description, std::move(name));
}

void ModelEdit::CommitMerged(int stringId) {
    Finish();
    app_.undo.PushMergedId(stringId);
}

void ModelEdit::CommitMerged(const std::string& description, CUndo::Name name) {
    Finish();
    app_.undo.PushMerged(description, std::move(name));
}

void ModelEdit::Keep() {
    done_ = true;
    Services().RefreshModel3D();
}

void RecordStep(EditorProject& app, int stringId) {
    app.modified = 1;
    app.undo.PushId(stringId);
}

void RecordMergedStep(EditorProject& app, int stringId) {
    app.modified = 1;
    app.undo.PushMergedId(stringId);
}
