#pragma once
// The frame of every model operation of the editor: a copy of the record taken before the change,
// put back when the operation fails half-way, and the common ending of a change (3D refresh,
// modified flag, undo step). An operation either finishes with its undo step or leaves the
// record as it was. An operation that may roll back refreshes the 3D view only after it knows it
// succeeds: the 3D build owns objects and files that a rolled-back record would no longer match.
#include <memory>
#include <string>

#include "modeldata/EditorProject.h"
#include "modeldata/ModelRecord.h"

class ModelEdit {
  public:
    explicit ModelEdit(EditorProject& app);
    ~ModelEdit(); // rolls back unless committed or kept
    ModelEdit(const ModelEdit&) = delete;
    ModelEdit& operator=(const ModelEdit&) = delete;

    ModelRecord& Model() { return app_.Model(); }
    const ModelRecord& Before() const { return *before_; }

    // Refreshes the 3D view, marks the project modified and pushes a plain undo step.
    void Commit(int stringId);
    void Commit(const std::string& description, CUndo::Name name = {});
    // The same with a merged step (spins and drags).
    void CommitMerged(int stringId);
    void CommitMerged(const std::string& description, CUndo::Name name = {});
    // Keeps the change without an undo step (the live part of an edit whose step follows later).
    void Keep();
    // Puts the record back as it was now.
    void Rollback();

  private:
    void Finish();
    EditorProject& app_;
    std::unique_ptr<ModelRecord> before_;
    bool done_ = false;
};

// The ending of a page edit whose live changes were kept: modified flag and undo step.
void RecordStep(EditorProject& app, int stringId);
void RecordMergedStep(EditorProject& app, int stringId);
