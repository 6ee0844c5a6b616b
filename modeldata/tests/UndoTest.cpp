/*
 * Tests the undo history on a model folder. Each test starts from an empty model and a reset
 * history, edits by adding a point and pushing a step, then checks the step files in the Undo
 * folder, the current and newest step numbers, the menu texts and the model after Undo and Redo.
 * Further tests cover merged pushes, dropping the redo branch, finding the newest file for crash
 * recovery, reading a step back into the windows, and which textures are read again.
 */
#include <filesystem>
#include <utility>

#include "ModelTestSupport.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/Undo.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"
#include "platform/rm/Rm.h"

namespace {

class UndoTest : public ModelFolderTest {
  protected:
    // The model is cleared before the history is reset, so step 0 holds an empty model; undoing
    // the first edit in a test returns to zero points.
    void SetUp() override {
        ModelFolderTest::SetUp();
        ClearModel(model);
        app_.undo.Reset();
    }
    // One edit: a new point at x = n, then its undo step.
    void Edit(int n, const std::string& what = "Punkt") {
        AddPoint(model, float(n), 0, 0);
        app_.undo.Push(what);
    }
    // Only step numbers 0 to 39 are looked for, which is enough for the at most 26 steps any test
    // here pushes.
    std::vector<int> StepFiles() {
        std::vector<int> steps;
        for (int n = 0; n < 40; ++n)
            if (UndoFileExists(n)) steps.push_back(n);
        return steps;
    }
    EditorProject app_;
};

// After 25 pushes only steps 6 to 25 remain on disk, 20 files in all; undoing 19 times reaches
// step 6, which holds the points from Edit(1) to Edit(6).
TEST_F(UndoTest, TwentyFivePushesKeepTheLastTwentyFiles) {
    for (int n = 1; n <= 25; ++n)
        Edit(n);
    std::vector<int> expected;
    for (int n = 6; n <= 25; ++n)
        expected.push_back(n);
    EXPECT_EQ(StepFiles(), expected);
    for (int n = 25; n > 6; --n)
        ASSERT_TRUE(app_.undo.Undo());
    EXPECT_EQ(app_.undo.current, 6);
    EXPECT_EQ(model.pointCount, 6);
    EXPECT_FALSE(app_.undo.CanUndo());
    EXPECT_FALSE(app_.undo.Undo()); // checked by Undo itself, not only by the menu
    EXPECT_EQ(app_.undo.current, 6);
    EXPECT_TRUE(app_.undo.Redo());
    EXPECT_EQ(model.pointCount, 7);
    // Redo moves back to step 7 without removing later files, so step 25 is still the newest on
    // disk.
    EXPECT_EQ(FindNewestUndoFile(), "Undo\\Undo25.mop");
}

// The view basis and view flags are changed after the push, yet Undo leaves them as set, while the
// points go back.
TEST_F(UndoTest, UndoRedoKeepTheViewBasisAndSelections) {
    Edit(1);
    model.viewBasis.axis[0] = {0, 0, 1};
    app_.data.ViewFlags = 5;
    ASSERT_TRUE(app_.undo.Undo());
    EXPECT_EQ(model.pointCount, 0);
    EXPECT_EQ(model.viewBasis.axis[0].z, 1.0f);
    EXPECT_EQ(app_.data.ViewFlags, 5);
    // At step 0 nothing is left to undo, so the undo text names no step; the redo text names step
    // 1's description.
    EXPECT_EQ(app_.undo.UndoMenuText(), "Rückgängig\tStrg+Z");
    EXPECT_EQ(app_.undo.RedoMenuText(), "Wiederherstellen: Punkt\tStrg+Y");
    ASSERT_TRUE(app_.undo.Redo());
    EXPECT_FALSE(app_.undo.Redo());
    EXPECT_EQ(model.pointCount, 1);
}

// A merged push with the same description as the current step makes no new step; it marks the step
// pending and writes its file only at OnIdle.
TEST_F(UndoTest, MergedPushesBecomeOneStepWrittenAtIdle) {
    Edit(1, "Drehen");
    auto before = ReadText("Undo/Undo1.mop");
    for (int k = 0; k < 3; ++k) {
        model.points[0].y += 1;
        app_.undo.PushMerged("Drehen");
    }
    EXPECT_EQ(app_.undo.current, 1);
    EXPECT_EQ(app_.undo.pendingMerge, 1);
    EXPECT_EQ(ReadText("Undo/Undo1.mop"), before); // not yet rewritten
    app_.undo.OnIdle();
    EXPECT_EQ(app_.undo.pendingMerge, -1);
    EXPECT_NE(ReadText("Undo/Undo1.mop"), before);
    app_.undo.PushMerged("Verschieben"); // another description starts a new step
    EXPECT_EQ(app_.undo.current, 2);
}

// Editing after two undos makes the new edit step 2 and deletes the old step 3's file.
TEST_F(UndoTest, NewPushAbandonsTheRedoBranchAndItsFiles) {
    Edit(1);
    Edit(2);
    Edit(3);
    ASSERT_TRUE(app_.undo.Undo());
    ASSERT_TRUE(app_.undo.Undo());
    Edit(9);
    EXPECT_EQ(app_.undo.current, 2);
    EXPECT_EQ(app_.undo.newest, 2);
    EXPECT_FALSE(app_.undo.CanRedo());
    // Crash recovery finds the new step, not the abandoned step 3.
    EXPECT_EQ(StepFiles(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FindNewestUndoFile(), "Undo\\Undo2.mop");
}

TEST_F(UndoTest, MergedPushAfterUndoStartsANewStep) {
    Edit(1, "Drehen");
    Edit(2, "Drehen");
    ASSERT_TRUE(app_.undo.Undo());
    model.points[0].y = 5;
    app_.undo.PushMerged("Drehen"); // same text as step 0 -> 1, but step 1 is not the newest
    EXPECT_EQ(app_.undo.current, 2);
    EXPECT_EQ(app_.undo.newest, 2);
    EXPECT_EQ(app_.undo.pendingMerge, -1);
    // Undoing the new step returns to step 1, where point 0's y is still 0, so the y = 5 edit did
    // not merge into step 1.
    ASSERT_TRUE(app_.undo.Undo());
    EXPECT_EQ(model.points[0].y, 0.0f);
}

// Only names of the form Undo<number>.mop count, and they are compared by number: 12 is newer than
// 7, though "Undo12" sorts before "Undo7" as text.
TEST_F(UndoTest, NewestFileIgnoresNamesWithoutNumber) {
    DeleteUndoFiles();
    WriteText("Undo/tmp.mop", "x");
    EXPECT_EQ(FindNewestUndoFile(), "");
    WriteText("Undo/Undo7.mop", "x");
    WriteText("Undo/Undo12.mop", "x");
    EXPECT_EQ(FindNewestUndoFile(), "Undo\\Undo12.mop");
    // DeleteUndoFiles also removes files without a number, such as tmp.mop.
    DeleteUndoFiles();
    EXPECT_FALSE(std::filesystem::exists("Undo/tmp.mop"));
}

// The services stub records what ApplyWindows receives. Reading an undo step passes undoFile true
// and the stored right edge of 1000 arrives unchanged, while reading a plain project file passes
// false and the edge arrives as 95.
TEST_F(UndoTest, ReadingAnUndoStepLeavesWindowsUnfitted) {
    struct Windows : RecordingServices {
        void MainClientSize(int& w, int& h) override { w = 100, h = 100; }
        void ApplyWindows(const ProjectWindows& win, bool undoFile) override {
            lastUndo = undoFile;
            right = win.views[0].placement.right;
        }
        bool lastUndo = false;
        int right = 0;
    } windows;
    SetServices(&windows);
    app_.m_Views.AddView(VIEW_FRONT)->rect = {0, 0, 100, 50};
    app_.data.windows.views[0] = {true, {44, 0, 1, 0, 0, 0, 0, 0, 0, 1000, 500}, 0};
    Edit(1);
    ASSERT_TRUE(app_.ReadProject("Undo\\Undo1.mop"));
    EXPECT_TRUE(windows.lastUndo);
    EXPECT_EQ(windows.right, 1000);
    ASSERT_TRUE(app_.WriteProject("p.mop"));
    ASSERT_TRUE(app_.ReadProject("p.mop"));
    EXPECT_FALSE(windows.lastUndo);
    EXPECT_EQ(windows.right, 95);
    // The stub is a local object, so the fixture's services are put back before it goes out of
    // scope.
    SetServices(&services_);
}

// Undo and redo keep a texture whose file comes back as it was loaded, with its colour key; a texture whose
// file or key the step changes is read again.
TEST_F(UndoTest, AnUndoStepKeepsTheTexturesItDoesNotChangeAndReadsTheOthers) {
    // The stub counts texture loads and hands out a fresh texture for each one, so each load gives
    // a new pointer.
    struct Textures : RecordingServices {
        bool RmLoadTexture(const std::string&, bool, std::uint32_t, platform::rm::RmTexture** texture) override {
            ++textureLoads;
            *texture = new platform::rm::RmTexture(platform::Image{});
            return true;
        }
        void RmRelease(platform::rm::RmObject* object) override {
            if (object) object->Release();
        }
    } textures;
    SetServices(&textures);
    TwoTexturedSlots();
    ASSERT_EQ(LoadSlotTexture(model, "TEX\\TEX0.BMP", 0), TextureFault::None);
    ASSERT_EQ(LoadSlotTexture(model, "TEX\\TEX1.BMP", 1), TextureFault::None);
    // The history is reset after both textures are loaded, so step 0 already holds them.
    app_.undo.Reset();
    platform::rm::RmTexture* const first[2] = {model.textures[0].texture, model.textures[1].texture};

    Edit(1); // no texture touched
    ASSERT_TRUE(app_.undo.Undo());
    ASSERT_TRUE(app_.undo.Redo());
    // The two loads are the ones above; an undo and redo that touch no texture read nothing again
    // and keep both pointers.
    EXPECT_EQ(textures.textureLoads, 2);
    EXPECT_EQ(model.textures[0].texture, first[0]);
    EXPECT_EQ(model.textures[1].texture, first[1]);

    // The slot 1 file is overwritten with an 8 x 8 picture and taken in. Undoing writes the 2 x 2
    // file back and reads only slot 1 again.
    WriteText("TEX/TEX1.BMP", MakeBmp(8, 8));
    ASSERT_TRUE(app_.TakeEditedTexture(1));
    app_.undo.Push("Textur bearbeiten");
    const int loads = textures.textureLoads;
    ASSERT_TRUE(app_.undo.Undo()); // the 2 x 2 picture comes back
    EXPECT_EQ(ReadText("TEX/TEX1.BMP"), MakeBmp(2, 2));
    EXPECT_EQ(textures.textureLoads, loads + 1);
    EXPECT_EQ(model.textures[0].texture, first[0]);
    EXPECT_NE(model.textures[1].texture, nullptr);
    EXPECT_EQ(model.textureTimes[1], platform::FileTimeSeconds("TEX\\TEX1.BMP").value_or(-1));

    // Only the colour key changes here, not the file, yet undo and redo each read the texture once
    // more.
    model.textures[0].keyG = 20; // another colour key on the same file
    app_.undo.Push("Farbe");
    ASSERT_TRUE(app_.undo.Undo());
    EXPECT_EQ(model.textures[0].keyG, 0);
    EXPECT_EQ(textures.textureLoads, loads + 2);
    ASSERT_TRUE(app_.undo.Redo()); // the picture read with key 0 is not kept for key 20
    EXPECT_EQ(model.textures[0].keyG, 20);
    EXPECT_EQ(textures.textureLoads, loads + 3);
    EXPECT_NE(model.textures[0].texture, nullptr);
    // The textures came from the stub, so they are released here and their pointers cleared before
    // the fixture's services return.
    for (ModelTexture& t : model.textures)
        if (t.texture) std::exchange(t.texture, nullptr)->Release();
    SetServices(&services_);
}

} // namespace
