/*
 * Set-up for the model-operation tests: the folder fixture's set-up runs first, then the model and
 * undo history are cleared so each test starts empty. Undo checks compare bytes of project files
 * written by EditorProject.
 */
#include "ModelOpsSupport.h"

#include <algorithm>

#include "modeldata/Undo.h"
#include "platform/base/Paths.h"

void ModelOpsTest::SetUp() {
    ModelFolderTest::SetUp();
    ClearModel(model);
    app_.undo.Reset();
}

std::string ModelOpsTest::ProjectImage() {
    EXPECT_TRUE(app_.WriteProject("image.mop"));
    std::string bytes;
    EXPECT_TRUE(platform::ReadFileBytes("image.mop", bytes));
    return bytes;
}

void ModelOpsTest::ExpectUndoRestores(const std::string& before) {
    ASSERT_TRUE(app_.undo.Undo());
    EXPECT_TRUE(ProjectImage() == before) << "undo did not restore the project byte for byte";
}

int ModelOpsTest::MessagesWithId(int id) const {
    return static_cast<int>(std::count(services_.ids.begin(), services_.ids.end(), id));
}
