// The shell's widgets on Qt's offscreen platform: the close logic with its save question, the
// folder lock, and the hover tip.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "editor/EditorApp.h"
#include "editor/EditorResources.h"
#include "editor/MainFrame.h"
#include "editor/ToolTip2.h"
#include "editor/tests/EditorTestApp.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"

namespace {

// An editor with a modified model and the files a session leaves: undo steps and a texture.
struct Session {
    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    platform::ScriptedFileDialogService dialogs;
    std::unique_ptr<CEditorApp> app;
    // The scripted message and dialog services are installed before the app exists, so every
    // question the close logic asks takes a queued answer.
    Session() {
        platform::SetAppMessages(&messages);
        platform::SetAppFileDialogs(&dialogs);
        platform::AppProfile().SetPath(".\\TOQ.INI");
        // These are the session leftovers that a close without saving must delete and a stopped
        // close must keep.
        tmp.Write("Undo/Undo0.mop", "step");
        tmp.Write("Tex/TEX0.BMP", "texture");
        app = std::make_unique<CEditorApp>();
        app->m_pMainWnd = std::make_unique<CMainFrame>(*app);
        ClearModel(model);
        // Three points with the modified flag set make closing ask whether to save.
        model.pointCount = 3;
        app->modified = 1;
    }
    ~Session() {
        // The app is destroyed while the scripted services are still installed, and they are
        // removed only after.
        app.reset();
        platform::SetAppMessages(nullptr);
        platform::SetAppFileDialogs(nullptr);
    }
};

} // namespace

// With no project path, save-as opens and is cancelled; with a path in a folder that does not
// exist, the save fails. In both cases CloseFrame returns false and nothing is discarded.
TEST(EditorClose, CancelledOrFailedSaveKeepsEverything) {
    struct Case {
        const char* what;
        std::string projectPath;
        bool dialogCancels;
    } cases[] = {{"save as cancelled", "", true}, {"save fails", "Missing\\Folder\\p.mop", false}};
    for (const Case& c : cases) {
        Session s;
        s.app->projectPath = c.projectPath;
        // IDYES answers the save question.
        s.messages.QueueAnswer(platform::IDYES);
        if (c.dialogCancels) s.dialogs.QueueCancel();
        EXPECT_FALSE(s.app->m_pMainWnd->CloseFrame()) << c.what;
        EXPECT_EQ(model.pointCount, 3) << c.what;
        EXPECT_EQ(s.app->modified, 1) << c.what;
        EXPECT_TRUE(platform::FileExists("Undo\\Undo0.mop")) << c.what;
        EXPECT_TRUE(platform::FileExists("Tex\\TEX0.BMP")) << c.what;
        // The placement, project and language are written before the question.
        const std::string ini = s.tmp.Read("TOQ.INI");
        EXPECT_NE(ini.find("Hauptfenster="), std::string::npos) << c.what;
        EXPECT_NE(ini.find("Sprache=deutsch"), std::string::npos) << c.what;
    }
}

// IDNO lets the close go ahead without saving, which clears the model and deletes the undo and
// texture files.
TEST(EditorClose, NoSavesNothingAndCleansUp) {
    Session s;
    s.messages.QueueAnswer(platform::IDNO);
    EXPECT_TRUE(s.app->m_pMainWnd->CloseFrame());
    EXPECT_EQ(model.pointCount, 0);
    EXPECT_FALSE(platform::FileExists("Undo\\Undo0.mop"));
    EXPECT_FALSE(platform::FileExists("Tex\\TEX0.BMP"));
}

// The first lock is held, so a second call gets null; once the first is reset, locking succeeds
// again.
TEST(EditorFolders, ASecondEditorFindsTheFoldersLocked) {
    testing_support::TempDir tmp;
    auto first = LockWorkingFolders();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LockWorkingFolders(), nullptr);
    first.reset();
    EXPECT_NE(LockWorkingFolders(), nullptr);
}

TEST(EditorToolTip, SizeLinesAndShowing) {
    EXPECT_EQ(TipSize({40, 90, 10}, 15), QSize(97, 47));
    std::string line;
    // The index is zero-based, so index 2 is the third line, and a text with only two lines fails.
    ASSERT_TRUE(GetTipLine("a\nbb\nccc", 2, line));
    EXPECT_EQ(line, "ccc");
    EXPECT_FALSE(GetTipLine("a\nbb", 2, line));
    QWidget owner;
    owner.resize(200, 200);
    owner.show();
    CToolTip2 tip(&owner);
    tip.SetText("Punkt 3  \n x 0.1 \n");
    // Only the end of the whole text is trimmed: the blanks after "Punkt 3" stay.
    EXPECT_EQ(tip.Text(), "Punkt 3  \n x 0.1");
    // Show returns 1 when it newly shows the tip; a mouse at (50, 60) places it at (40, 85).
    EXPECT_EQ(tip.Show(QPoint(50, 60)), 1);
    EXPECT_EQ(tip.Position(), QPoint(40, 85));
    // While shown, a further Show returns 0 and leaves the position unchanged.
    EXPECT_EQ(tip.Show(QPoint(100, 100)), 0) << "it does not follow the mouse";
    EXPECT_EQ(tip.Position(), QPoint(40, 85));
    // With empty text, Show returns 0 and the tip stays hidden.
    tip.SetText("");
    EXPECT_EQ(tip.Show(QPoint(10, 10)), 0);
    EXPECT_FALSE(tip.Shown());
}
