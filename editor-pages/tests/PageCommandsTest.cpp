// The command set's path to the pages on a whole sheet (Qt offscreen): each page command is
// enabled by its page's selection and does the page's operation with one undo step; click
// definitions run through the same path; the point page and the views share one selected point.
#include <QTabWidget>

#include <memory>

#include "PageTestSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/FacePage.h"
#include "editor-pages/ObjectPage.h"
#include "editor-pages/PointPage.h"
#include "editor/ModelSheet.h"
#include "editor/PageCommands.h"
#include "modeldata/FaceOps.h"
#include "platform/ui/FileDialogService.h"

namespace {

// Three P lines, so an import adds three points: the fixture's six become nine.
const std::string kCube = "RGBAM 2, 63, 0, 0, 1, 50\n"
                          "P 0,0,0, 0\nP 0.1,0,0, 0\nP 0,0.1,0, 0\nF 3, 0,1,2, 2,-1\n";

// The fixture uses a whole sheet, so the commands reach the pages that CModData creates; the three
// pages used most are fetched after the sheet is filled.
class PageCommandsTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        platform::SetAppFileDialogs(&dialogs);
        // A half model: points 0..3 right of the middle, 4 on it, 5 unused.
        AddPoint(model, 0.1f, 0, 0);
        AddPoint(model, 0.2f, 0, 0);
        AddPoint(model, 0.2f, 0.1f, 0);
        AddPoint(model, 0.1f, 0.1f, 0);
        AddPoint(model, 0, 0.2f, 0);
        AddPoint(model, 0.3f, 0.3f, 0.3f);
        model.colourCount = 3;
        // Face 0 (group 0) has four corners and face 1 (group 1) three; point 5 belongs to no
        // face.
        AddFace(model, {0, 1, 2, 3}, 1);
        AddFace(model, {0, 3, 4}, 2);
        WriteText("Objekte/cube.mod", kCube);
        app_.undo.Reset();
        sheet = std::make_unique<CModData>(nullptr);
        sheet->UpdateAllPages();
        points = ModelPageAs<CModP>(ModelPage::Point);
        faces = ModelPageAs<CModF>(ModelPage::Face);
        objects = ModelPageAs<CModObj>(ModelPage::Object);
    }
    void TearDown() override {
        sheet.reset();
        platform::SetAppFileDialogs(nullptr);
        PageTest::TearDown();
    }
    platform::ScriptedFileDialogService dialogs;
    std::unique_ptr<CModData> sheet;
    CModP* points = nullptr;
    CModF* faces = nullptr;
    CModObj* objects = nullptr;
};

} // namespace

TEST_F(PageCommandsTest, EachCommandWaitsForItsSelection) {
    ASSERT_TRUE(points && faces && objects);
    for (ModelPage page : {ModelPage::Point, ModelPage::Face, ModelPage::Object, ModelPage::Cylinder,
                           ModelPage::Wheel, ModelPage::Rotor, ModelPage::Rudder, ModelPage::Gear})
        EXPECT_TRUE(PageCmds().Has(page));
    // The actions that need a selected point, face or object; with nothing selected, all of them
    // are disabled.
    const PageAction needSelection[] = {
        PageAction::DuplicatePoint, PageAction::MirrorDuplicatePoint, PageAction::DeletePoint,
        PageAction::InsertBackFace, PageAction::ReverseFace,          PageAction::ShiftCorners,
        PageAction::DeleteFace,     PageAction::InsertObject,         PageAction::DeleteObject};
    for (PageAction a : needSelection)
        EXPECT_FALSE(PageCmds().Can(a)) << "action " << static_cast<int>(a) << " without a selection";
    // Inserting a point and starting a face need no selection.
    EXPECT_TRUE(PageCmds().Can(PageAction::InsertPoint));
    EXPECT_TRUE(PageCmds().Can(PageAction::StartFace));

    // A disabled command run anyway changes nothing.
    const std::string before = ProjectImage();
    // Each disabled action is run anyway; the unchanged image and the absence of any dialog call
    // show they did nothing.
    for (PageAction a : needSelection)
        PageCmds().Run(a);
    EXPECT_EQ(ProjectImage(), before);
    EXPECT_EQ(dialogs.Calls().size(), 0u) << "no file dialog without a point to hang the object on";

    // Selecting point 5 enables the point commands and InsertObject, which places the object at
    // that point.
    PageCmds().Select(ModelPage::Point, 5);
    for (PageAction a : {PageAction::DuplicatePoint, PageAction::MirrorDuplicatePoint,
                         PageAction::DeletePoint, PageAction::InsertObject})
        EXPECT_TRUE(PageCmds().Can(a)) << "action " << static_cast<int>(a) << " with point 5";
    // The face page is made the active page before its face is selected.
    PageCmds().Activate(ModelPage::Face);
    PageCmds().Select(ModelPage::Face, 0);
    for (PageAction a : {PageAction::InsertBackFace, PageAction::ReverseFace, PageAction::ShiftCorners,
                         PageAction::DeleteFace})
        EXPECT_TRUE(PageCmds().Can(a)) << "action " << static_cast<int>(a) << " with face 0";
    // A face with thickness has no back face and no corner shift.
    model.groups[1].GroupType = GROUP_THICK_FACE;
    PageCmds().Select(ModelPage::Face, 1);
    EXPECT_FALSE(PageCmds().Can(PageAction::InsertBackFace));
    EXPECT_FALSE(PageCmds().Can(PageAction::ShiftCorners));
    EXPECT_TRUE(PageCmds().Can(PageAction::ReverseFace));
}

TEST_F(PageCommandsTest, PointCommandsCopyMirrorAndDeleteWithUndo) {
    PageCmds().Select(ModelPage::Point, 2);
    const std::string before = ProjectImage();
    // Point 2 is at (0.2, 0.1, 0); its mirror copy is at x = -0.2 and gets index 6, after the six
    // fixture points.
    PageCmds().Run(PageAction::MirrorDuplicatePoint);
    ASSERT_EQ(model.pointCount, 7);
    EXPECT_FLOAT_EQ(model.points[6].x, -0.2f);
    EXPECT_FLOAT_EQ(model.points[6].y, 0.1f);
    EXPECT_EQ(points->ShownPoint(), 6) << "the copy is the page's point";
    EXPECT_EQ(app_.m_Views.selectedPoint, 6) << "and the views' selected point";
    ExpectUndoRestores(before);

    // After the undo, the list is refilled without a selection before the next command.
    points->UpdateList(-1);
    PageCmds().Select(ModelPage::Point, 5);
    // Point 5 is the last point, so after deleting it, point 4 (the new last point) is selected.
    PageCmds().Run(PageAction::DeletePoint);
    EXPECT_EQ(model.pointCount, 5);
    EXPECT_EQ(points->ShownPoint(), 4) << "the last point was deleted: the new last one is selected";
    // Undoing the delete brings back the image taken before the mirror, since that step was undone
    // already.
    ExpectUndoRestores(before);
}

TEST_F(PageCommandsTest, FaceCommandsReverseShiftAddABackFaceAndDelete) {
    PageCmds().Activate(ModelPage::Face);
    PageCmds().Select(ModelPage::Face, 0);
    const std::string before = ProjectImage();
    // The fixture's face is 0, 1, 2, 3 in the file: the page shows it as stored, 3, 2, 1, 0.
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{3, 2, 1, 0}));
    // Reversing turns the stored order 3, 2, 1, 0 into 0, 1, 2, 3.
    PageCmds().Run(PageAction::ReverseFace);
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{0, 1, 2, 3}));
    ExpectUndoRestores(before);

    faces->UpdateList(-1);
    PageCmds().Select(ModelPage::Face, 0);
    // Each corner moves one place forward and the first goes to the end: 3, 2, 1, 0 becomes 2, 1,
    // 0, 3.
    PageCmds().Run(PageAction::ShiftCorners);
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{2, 1, 0, 3}));
    ExpectUndoRestores(before);

    faces->UpdateList(-1);
    PageCmds().Select(ModelPage::Face, 0);
    // The back face is a new group 2 that holds face 0's corners in reverse order.
    PageCmds().Run(PageAction::InsertBackFace);
    ASSERT_EQ(model.groupCount, 3);
    EXPECT_EQ(FaceCorners(model, 2), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(faces->SelectedRow(ModelPage::Face), 2) << "the back face is shown";
    ExpectUndoRestores(before);

    faces->UpdateList(-1);
    PageCmds().Select(ModelPage::Face, 1);
    // Deleting face 1 leaves only face 0 in the model and in the list.
    PageCmds().Run(PageAction::DeleteFace);
    EXPECT_EQ(model.groupCount, 1);
    EXPECT_EQ(faces->List()->rowCount(), 1);
    ExpectUndoRestores(before);
}

TEST_F(PageCommandsTest, FaceOfFourClicksAndACancelledOne) {
    const std::string before = ProjectImage();
    // Cancelled after two clicks: the half-defined face goes without a trace.
    PageCmds().Run(PageAction::StartFace);
    ASSERT_TRUE(PageCmds().Defining(ModelPage::Face));
    // Starting a face brings the face page to the front.
    EXPECT_EQ(sheet->Tabs()->currentWidget(), faces) << "the face page shows the new face";
    PageCmds().AddDefinitionPoint(ModelPage::Face, 0);
    PageCmds().AddDefinitionPoint(ModelPage::Face, 1);
    // Ending after two points leaves no face, and the image check below shows no change stayed.
    PageCmds().EndDefinition(ModelPage::Face);
    EXPECT_FALSE(PageCmds().Defining(ModelPage::Face));
    // Escape deletes the selected face after ending the definition: no other face may be it.
    EXPECT_FALSE(PageCmds().Can(PageAction::DeleteFace));
    PageCmds().Run(PageAction::DeleteFace);
    EXPECT_EQ(ProjectImage(), before);

    PageCmds().Run(PageAction::StartFace);
    // Four clicks, including point 5, which no face used before; the new face is group 2 with its
    // corners in click order.
    for (int p : {0, 1, 5, 3})
        PageCmds().AddDefinitionPoint(ModelPage::Face, p);
    PageCmds().EndDefinition(ModelPage::Face);
    EXPECT_FALSE(PageCmds().Defining(ModelPage::Face));
    ASSERT_EQ(model.groupCount, 3);
    EXPECT_EQ(FaceCorners(model, 2), (std::vector<int>{0, 1, 5, 3}));
    // Clicks after the end reach no face.
    PageCmds().AddDefinitionPoint(ModelPage::Face, 4);
    EXPECT_EQ(FaceCorners(model, 2).size(), 4u);
    // The image taken before the cancelled definition comes back, so the cancelled face left
    // nothing to undo.
    ExpectUndoRestores(before);
}

TEST_F(PageCommandsTest, ObjectInsertedAtTheSelectedPointAndDeleted) {
    // Point 4 is the point in the middle; the object's reference is set to it.
    PageCmds().Select(ModelPage::Point, 4);
    ASSERT_TRUE(PageCmds().Can(PageAction::InsertObject));
    const std::string before = ProjectImage();
    dialogs.QueuePath((dir_ / "Objekte" / "cube.mod").string());
    PageCmds().Run(PageAction::InsertObject);
    ASSERT_EQ(model.objectCount, 1);
    EXPECT_EQ(model.objects[0].reference, 4);
    // Six fixture points plus the cube's three.
    EXPECT_EQ(model.pointCount, 9);

    PageCmds().Activate(ModelPage::Object);
    PageCmds().Select(ModelPage::Object, 0);
    ASSERT_TRUE(PageCmds().Can(PageAction::DeleteObject));
    const std::string imported = ProjectImage();
    PageCmds().Run(PageAction::DeleteObject);
    EXPECT_EQ(model.objectCount, 0);
    // Deleting the object takes its three points with it.
    EXPECT_EQ(model.pointCount, 6);
    ExpectUndoRestores(imported);
    // The deletion is undone first, then the import.
    ExpectUndoRestores(before);
}

TEST_F(PageCommandsTest, ThePointPageAndTheViewsShareTheSelectedPoint) {
    // Before any selection, neither the page nor the views have a point.
    EXPECT_EQ(points->ShownPoint(), -1) << "the sheet starts with no point";
    EXPECT_EQ(app_.m_Views.selectedPoint, -1);

    // Selected from outside (a click in a view): the page shows it.
    PageCmds().Select(ModelPage::Point, 3);
    EXPECT_EQ(points->ShownPoint(), 3);
    // The selected row maps back to point 3, so the row and the point agree.
    EXPECT_EQ(points->ElementOfRow(points->m_nSelected), 3);
    EXPECT_EQ(app_.m_Views.selectedPoint, 3);

    // Refilling the pages (an import, an undo) keeps the views' point.
    sheet->UpdateAllPages();
    EXPECT_EQ(app_.m_Views.selectedPoint, 3);

    // A row chosen in the list becomes the views' point; an emptied choice clears it.
    points->List()->selectRow(1);
    EXPECT_EQ(points->ShownPoint(), 1);
    EXPECT_EQ(app_.m_Views.selectedPoint, 1);
    points->List()->clearSelection();
    EXPECT_EQ(points->ShownPoint(), -1);
    EXPECT_EQ(app_.m_Views.selectedPoint, -1);

    PageCmds().Select(ModelPage::Point, 2);
    // Selecting -1 clears the point on both sides.
    PageCmds().Select(ModelPage::Point, -1);
    EXPECT_EQ(points->ShownPoint(), -1);
    EXPECT_EQ(app_.m_Views.selectedPoint, -1);

    // A point picked in a view window, then the selection cleared there.
    ASSERT_NE(app_.m_Views.AddView(VIEW_RIGHT), nullptr);
    app_.m_Views.SelectPoint(4);
    EXPECT_EQ(points->ShownPoint(), 4);
    EXPECT_EQ(points->ElementOfRow(points->m_nSelected), 4);
    // Clearing the selection in the views also clears the page's point.
    app_.m_Views.ClearSelection();
    EXPECT_EQ(points->ShownPoint(), -1);
}
