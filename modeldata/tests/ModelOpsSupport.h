#pragma once
// The fixture of the model-operation tests: the global model in a scratch working folder with a
// fresh undo history, and the project image for byte-for-byte comparisons.
#include <string>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"

class ModelOpsTest : public ModelFolderTest {
  protected:
    void SetUp() override;
    // The project file as the undo manager writes it.
    std::string ProjectImage();
    // Undoes the last step and checks that the project image is `before` again.
    void ExpectUndoRestores(const std::string& before);
    int MessagesWithId(int id) const;
    EditorProject app_;
};
