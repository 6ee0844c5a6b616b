// The point page on Qt's offscreen platform: it lists the points, shows the selected one, and its
// edits, spins, combo and buttons reach the model with one undo step each.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "PageTestSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/PointPage.h"
#include "platform/ui/Controls.h"

namespace {

// The four points are added and the undo history is reset before the page exists, so each test
// counts undo steps from the built model and the page's first fill already sees all four rows.
class PointPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        AddPoint(model, 0.1f, 0.0f, 0.0f);
        AddPoint(model, -0.1f, 0.0f, 0.0f);
        AddPoint(model, 0.0f, 0.2f, 0.3f);
        AddPoint(model, 0.0f, 0.0f, 0.5f, 256, 2); // refers to point 2
        // Resetting here keeps the four AddPoint calls out of the history, so `app_.undo.current`
        // starts at the built model.
        app_.undo.Reset();
        page = std::make_unique<CModP>();
        window.resize(480, 600);
        page->setParent(&window);
        // `other` is only a focus target: Type and the focus tests move the focus to it so that
        // the page's edit loses focus and ends its edit.
        other = new QLineEdit(&window);
        other->move(300, 560);
        window.show();
        // Filling with -1 selects no row, which is why the coordinate edit starts disabled in the
        // first test.
        page->UpdateList(-1);
    }
    void TearDown() override {
        // The page is destroyed before the base tear-down; deleting a child QWidget detaches it
        // from `window`, so the window's own destruction later does not delete it a second time.
        page.reset();
        PageTest::TearDown();
    }
    // Types into an edit the way a user does: focus in, text, focus out.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // Events are processed after each focus change so that the focus-in is handled before the
        // text changes and the focus-out is handled before the caller checks the model.
        ProcessEvents();
        // setText puts the whole value in at once; no key events reach the edit.
        edit->setText(text);
        other->setFocus();
        ProcessEvents();
    }
    QWidget window;
    std::unique_ptr<CModP> page;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(PointPageTest, ListsThePointsAndShowsTheSelectedOne) {
    CFListCtrl* list = page->List();
    ASSERT_EQ(list->rowCount(), 4);
    // Row 3 is point 3: z 0.5 m appears as 500 mm, five characters wide, and column 5 holds its
    // reference; row 0 has no reference, so that cell is empty.
    EXPECT_EQ(list->Cell(3, 0), " .3");
    EXPECT_EQ(list->Cell(3, 3), "  500");
    EXPECT_EQ(list->Cell(3, 5), " .2");
    EXPECT_EQ(list->Cell(0, 5), "");
    EXPECT_FALSE(page->coordinates->isEnabled()) << "no point shown";

    list->selectRow(2);
    EXPECT_EQ(page->ShownPoint(), 2);
    // The coordinates in millimetres, each five characters wide and followed by a blank: 0, 0.2
    // and 0.3 m give "    0", "  200" and "  300".
    EXPECT_EQ(page->coordinates->text(), "    0   200   300 ");
    EXPECT_FALSE(page->reference->isEnabled()) << "a point without special function has no reference";
    page->SelectPoint(3);
    EXPECT_EQ(page->reference->text(), " .2  ");
    // Function 256 shows as combo index 5; SpecialFunctionAndReference sets the same value by
    // activating index 5.
    EXPECT_EQ(page->function->currentIndex(), 5);

    // Sorting by Z descending keeps the shown point selected.
    page->SortBy(3);
    // The second sort on the same column gives descending order, so point 3, with the largest z of
    // 500, moves to row 0.
    page->SortBy(3);
    EXPECT_EQ(list->Cell(0, 0), " .3");
    // The selected row is mapped back to its point: after the sort, row 0 must still be point 3.
    EXPECT_EQ(page->ElementOfRow(list->selectedRanges().first().topRow()), 3);
    page->SelectPoint(-1);
    EXPECT_EQ(page->m_nSelected, -1);
    EXPECT_FALSE(page->remove->isEnabled());
}

TEST_F(PointPageTest, TypedCoordinatesMoveThePointWithItsDependentsAndUndoRestores) {
    page->SelectPoint(2);
    const std::string before = ProjectImage();
    const int steps = app_.undo.current;
    Type(page->coordinates, "0 250 300");
    EXPECT_FLOAT_EQ(model.points[2].y, 0.25f);
    // Point 3 refers to point 2 and moves by the same 0.05 m: its y goes from 0 to 0.05, which the
    // list shows as "   50".
    EXPECT_FLOAT_EQ(model.points[3].y, 0.05f) << "the point referring to it moves along";
    EXPECT_EQ(page->List()->Cell(3, 2), "   50");
    EXPECT_EQ(app_.undo.current, steps + 1);
    ExpectUndoRestores(before);

    // Focus in and out without a change is no step.
    page->SelectPoint(2);
    page->coordinates->setFocus();
    ProcessEvents();
    other->setFocus();
    ProcessEvents();
    // The count is compared with the one from before the typed edit, so this holds only when the
    // undone step is gone and the focus round trip added none.
    EXPECT_EQ(app_.undo.current, steps);
}

TEST_F(PointPageTest, SpinsMoveByAMillimetreAndTheMirrorPartnerFollows) {
    // Mirror moving is switched on before point 0 is shown; point 1 is its partner at x = -0.1.
    page->mirrorMove->setChecked(true);
    page->SelectPoint(0);
    const std::string before = ProjectImage();
    page->spins[0]->stepBy(1);
    page->spins[0]->stepBy(1);
    // Two steps of 1 mm each: 0.1 + 0.002 = 0.102, and the partner goes from -0.1 to -0.102.
    EXPECT_NEAR(model.points[0].x, 0.102f, 1e-6);
    EXPECT_NEAR(model.points[1].x, -0.102f, 1e-6);
    EXPECT_EQ(page->coordinates->text(), "  102     0     0 ");
    // OnIdle runs before the undo so that the steps from both spin clicks are recorded; the undo
    // must then bring back the image from before the first click.
    app_.undo.OnIdle();
    ExpectUndoRestores(before);
}

TEST_F(PointPageTest, ButtonsDuplicateDeleteAndInsert) {
    page->SelectPoint(0);
    page->duplicate->click();
    ASSERT_EQ(model.pointCount, 5);
    // The copy is appended after the four points, at index 4, and becomes the shown point.
    EXPECT_EQ(page->ShownPoint(), 4);
    EXPECT_FALSE(page->mirrorMove->isChecked()) << "the copy of a point with a mirror partner";

    // A used point is refused with its usage text; the list is unchanged.
    const std::string before = ProjectImage();
    // Point 2 is the point that point 3 refers to.
    page->SelectPoint(2);
    page->remove->click();
    EXPECT_EQ(model.pointCount, 5);
    EXPECT_EQ(MessagesWithId(61301), 1);
    EXPECT_EQ(ProjectImage(), before);

    // Deleting point 1 renumbers the reference of point 3 and selects the point now at index 1.
    page->SelectPoint(1);
    page->remove->click();
    ASSERT_EQ(model.pointCount, 4);
    // After point 1 is deleted, old point 2 becomes 1 and old point 3 becomes 2, so that point's
    // reference goes from 2 to 1.
    EXPECT_EQ(model.points[2].reference, 1);
    EXPECT_EQ(page->ShownPoint(), 1);
    EXPECT_EQ(page->List()->rowCount(), 4);
    EXPECT_EQ(page->List()->Cell(2, 5), " .1");
    // `before` was taken with five points, so undoing the deletion has to restore the state that
    // follows the duplication.
    ExpectUndoRestores(before);

    // The list is filled again after the undo, so that its rows match the restored five points
    // before a point is selected.
    page->UpdateList(-1);
    page->SelectPoint(2);
    page->insert->click();
    ASSERT_EQ(model.pointCount, 6);
    EXPECT_FLOAT_EQ(model.points[5].z, 0.3f) << "inserted at the last shown coordinates";
    EXPECT_EQ(page->ShownPoint(), 5);
}

TEST_F(PointPageTest, SpecialFunctionAndReference) {
    page->SelectPoint(0);
    page->function->activated(1); // smoke outlet
    // Index 1 makes point 0 the model's smoke point, and column 4 of its row shows the text for
    // that function.
    EXPECT_EQ(model.smokePoint, 0);
    EXPECT_EQ(page->List()->Cell(0, 4), CModPage::Text(61265));
    page->SelectPoint(1);
    page->function->activated(1);
    // A second point can't take the function while point 0 holds it: the smoke point stays 0, and
    // one message is shown.
    EXPECT_EQ(model.smokePoint, 0);
    EXPECT_EQ(MessagesWithId(61295), 1);
    EXPECT_EQ(page->function->currentIndex(), 0) << "the refused choice is not shown";

    page->SelectPoint(1);
    page->function->activated(5);
    EXPECT_EQ(model.points[1].SpecialFunction, 256);
    EXPECT_TRUE(page->reference->isEnabled());
    const std::string before = ProjectImage();
    Type(page->reference, "");
    EXPECT_EQ(model.points[1].reference, 0) << "an empty reference means point 0";
    // The model has four points (0 to 3), so the typed point 9 is clamped to 3 and the edit shows
    // the clamped value.
    Type(page->reference, " .9");
    EXPECT_EQ(model.points[1].reference, 3) << "clamped to the last point";
    EXPECT_EQ(page->reference->text(), " .3  ");
    // The two typed references make two steps: this Undo takes back the second, and
    // ExpectUndoRestores takes back the first.
    app_.undo.Undo();
    ExpectUndoRestores(before);
}
