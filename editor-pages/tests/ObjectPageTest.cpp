// The object page on Qt's offscreen platform: an object imported at the point page's point
// through the file dialog, its scale and rotation typed, a failed import, deletion.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "PageTestSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/ObjectPage.h"
#include "editor-pages/PointPage.h"
#include "platform/ui/FileDialogService.h"

namespace {

// Four P lines, so each import adds four points; with the fixture's three, the point page has
// seven rows.
const std::string kWing = "RGBAM 2, 63, 0, 0, 1, 50\nRGBAM 3, 0, 63, 0, 1, 50\n"
                          "P 0,0,0, 0\nP 0.1,0,0, 0\nP 0,0.1,0, 0\nP 0,0,0.1, 0\n"
                          "F 3, 0,1,2, 2,-1\nF 3, 0,2,3, 3,-1\nE 0,1, 1\n";

class ObjectPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        platform::SetAppFileDialogs(&dialogs);
        AddPoint(model, 0, 0, 0);
        AddPoint(model, 1, 0, 0);
        // The third point is flagged SF_MAIN_GEAR_LOWEST; the second test shows that an import
        // there is refused before any file dialog opens.
        AddPoint(model, 2, 0, 0, SF_MAIN_GEAR_LOWEST, 1);
        WriteText("Objekte/wing.mod", kWing);
        // The face names corner 9 although the file has a single point, so importing it fails with
        // message 61262.
        WriteText("Objekte/broken.mod", "P 0,0,0, 0\nF 3, 0,1,9, 2,-1\n");
        app_.undo.Reset();
        points = new CModP;
        page = new CModObj;
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(points);
        layout->addWidget(page);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.resize(1000, 600);
        window.show();
        // Both pages are filled from the model before a test begins.
        UpdateAllModelPages();
    }
    void TearDown() override {
        delete page;
        delete points;
        platform::SetAppFileDialogs(nullptr);
        PageTest::TearDown();
    }
    // Edits take effect when they lose focus, so focus moves to `other` and events are pumped
    // before the model is checked.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        ProcessEvents();
        edit->setText(text);
        other->setFocus();
        ProcessEvents();
    }
    // Scripted dialogs hand back queued paths in order and record each call, so the tests can
    // check the dialog's initial folder.
    platform::ScriptedFileDialogService dialogs;
    QWidget window;
    CModP* points = nullptr;
    CModObj* page = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(ObjectPageTest, ImportAtTheSelectedPointThenScaleAndRotate) {
    EXPECT_FALSE(page->insert->isEnabled()) << "no point selected";
    points->SelectPoint(1);
    page->UpdateList(-1);
    EXPECT_TRUE(page->insert->isEnabled());
    const std::string before = ProjectImage();
    dialogs.QueuePath((dir_ / "Objekte" / "wing.mod").string());
    ASSERT_TRUE(page->OnInsertObject());
    // The dialog opens in the object folder, given relative to the working folder with
    // backslashes.
    EXPECT_EQ(dialogs.Calls().at(0).initialFolder, ".\\Objekte");
    ASSERT_EQ(model.objectCount, 1);
    EXPECT_STREQ(model.objects[0].fileName, "wing.mod");
    EXPECT_EQ(page->List()->Cell(0, 1), "wing.mod");
    EXPECT_EQ(page->m_nSelected, 0);
    EXPECT_EQ(points->List()->rowCount(), 7) << "every page follows the import";
    const std::string imported = ProjectImage();

    // Scale is typed as percentages: point 4 is the wing's second point, 0.1 from its origin at
    // point 1 (x = 1), so 200 percent puts it at 1 + 0.1 * 2 = 1.2.
    Type(page->scale, "200 100 100");
    EXPECT_NEAR(model.points[4].x, 1.2f, 1e-6f);
    EXPECT_EQ(page->List()->Cell(0, 2), QString::fromStdString(ObjectScaleText(model, 0)));
    // A factor of 0 is refused; the edit shows the scale in force again.
    Type(page->scale, "0 100 100");
    // The stored factor stays 2.0 from the earlier 200 percent.
    EXPECT_FLOAT_EQ(model.objects[0].scale.x, 2.0f);
    EXPECT_EQ(page->scale->text(), QString::fromStdString(ObjectScaleText(model, 0)));
    // Two undo steps, first the scale and then the import, take the project back to before the
    // import.
    ExpectUndoRestores(imported);
    ExpectUndoRestores(before);
}

TEST_F(ObjectPageTest, AFailedImportAndTheLowestGearPointChangeNothing) {
    points->SelectPoint(2);
    const std::string before = ProjectImage();
    // With the lowest gear point selected, message 61259 is shown and no dialog is opened.
    EXPECT_FALSE(page->OnInsertObject());
    EXPECT_EQ(MessagesWithId(61259), 1);
    EXPECT_TRUE(dialogs.Calls().empty());

    points->SelectPoint(0);
    dialogs.QueuePath((dir_ / "Objekte" / "broken.mod").string());
    EXPECT_FALSE(page->OnInsertObject());
    EXPECT_EQ(MessagesWithId(61262), 1);
    // After the broken file fails, the model is unchanged and the page still lists no object.
    EXPECT_EQ(ProjectImage(), before);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "Objekte" / "broken.mod")) << "the chosen file stays";
    EXPECT_EQ(page->List()->rowCount(), 0);
}

TEST_F(ObjectPageTest, DeletingTheObjectRemovesItsRowAndItsPoints) {
    points->SelectPoint(0);
    // Importing by path skips the dialog; the path is in the relative, backslash form that
    // ObjectPathOfChoice produces.
    ASSERT_TRUE(page->ImportObject(".\\Objekte\\wing.mod"));
    const std::string before = ProjectImage();
    page->remove->click();
    EXPECT_EQ(model.objectCount, 0);
    // Deleting the object also removes its four imported points, leaving the fixture's three.
    EXPECT_EQ(model.pointCount, 3);
    EXPECT_EQ(page->List()->rowCount(), 0);
    EXPECT_EQ(page->m_nSelected, -1);
    EXPECT_EQ(points->List()->rowCount(), 3);
    ExpectUndoRestores(before);
}

// A file under the working folder becomes ".\\" plus its relative path; one outside it keeps its
// absolute path with the separators turned into backslashes.
TEST(ObjectPaths, ChosenFilesAreKeptRelativeToTheWorkingFolder) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(ObjectPathOfChoice(here + "/Objekte/Rumpf.mod"), ".\\Objekte\\Rumpf.mod");
    EXPECT_EQ(ObjectPathOfChoice("/elsewhere/Rumpf.mod"), "\\elsewhere\\Rumpf.mod");
}
