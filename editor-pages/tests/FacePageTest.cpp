// The face page on Qt's offscreen platform: faces listed and shown, defined by clicks, their
// corners and thickness typed, deleted; every change one undo step that restores the model.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "PageTestSupport.h"
#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/FacePage.h"
#include "platform/ui/Controls.h"

namespace {

class FacePageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        for (int i = 0; i < 6; ++i)
            AddPoint(model, 0.1f * i, 0.05f * (i % 2), 0);
        model.colourCount = 3;
        AddFace(model, {0, 1, 2}, 1);
        AddCylinder(model, 3, 4, 2);
        AddFace(model, {2, 3, 4}, 2, GROUP_THICK_FACE);
        model.groups[2].g.b.thickness = 0.004f;
        app_.undo.Reset();
        page = std::make_unique<CModF>();
        page->setParent(&window);
        other = new QLineEdit(&window);
        other->move(300, 560);
        window.resize(480, 600);
        window.show();
        page->UpdateList(-1);
    }
    void TearDown() override {
        page.reset();
        PageTest::TearDown();
    }
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        ProcessEvents();
        edit->setText(text);
        other->setFocus();
        ProcessEvents();
    }
    QWidget window;
    std::unique_ptr<CModF> page;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(FacePageTest, ListsTheFacesAndShowsTheSelectedOne) {
    CFListCtrl* list = page->List();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(page->ElementOfRow(1), 2) << "the cylinder has no row";
    EXPECT_EQ(list->Cell(1, 0), "F1");
    EXPECT_EQ(list->Cell(1, 4), "d= 4 mm");
    EXPECT_FALSE(page->corners->isEnabled());

    list->selectRow(1);
    EXPECT_EQ(page->SelectedRow(ModelPage::Face), 2);
    EXPECT_EQ(page->corners->text(), " " + QString::fromStdString(FaceCornerText(model, 2)));
    EXPECT_EQ(page->thickness->text(), "  4");
    EXPECT_EQ(page->colour->currentIndex(), 2);
    list->clearSelection();
    EXPECT_EQ(page->m_nSelected, -1) << "an empty selection shows no face";
    EXPECT_FALSE(page->remove->isEnabled());
}

TEST_F(FacePageTest, AFaceDefinedByClicksStaysWithThreeCornersOnly) {
    const std::string before = ProjectImage();
    page->define->click();
    ASSERT_TRUE(page->DefiningFace());
    page->AddFacePoint(3);
    page->AddFacePoint(4);
    page->AddFacePoint(3); // the first corner again ends it with two corners: the face goes
    EXPECT_FALSE(page->DefiningFace());
    EXPECT_EQ(model.groupCount, 3);
    EXPECT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(ProjectImage(), before) << "no step and no trace";

    page->define->click();
    for (int p : {3, 4, 5, 1})
        page->AddFacePoint(p);
    page->define->click();
    EXPECT_FALSE(page->define->isChecked());
    ASSERT_EQ(model.groupCount, 4);
    EXPECT_EQ(FaceCorners(model, 3).size(), 4u);
    EXPECT_EQ(page->List()->Cell(2, 1).toStdString(), FaceCornerText(model, 3));
    ExpectUndoRestores(before);
}

TEST_F(FacePageTest, CornersAndThicknessAsTyped) {
    page->SelectFace(0);
    const std::string before = ProjectImage();
    Type(page->corners, "4 5");
    EXPECT_EQ(FaceCorners(model, 0), (std::vector<int>{4, 5, 4}));
    ExpectUndoRestores(before);

    page->UpdateList(-1);
    page->SelectFace(0);
    Type(page->thickness, "2");
    EXPECT_EQ(model.groups[0].GroupType, GROUP_THICK_FACE);
    EXPECT_FLOAT_EQ(model.groups[0].g.b.thickness, 0.002f);
    EXPECT_EQ(page->List()->Cell(0, 4), "d= 2 mm");
    Type(page->thickness, "0");
    EXPECT_EQ(model.groups[0].GroupType, GROUP_FACE);

    // The control refuses a negative thickness, and the spin stops at 0.
    page->thickness->setFocus();
    page->thickness->selectAll();
    page->thickness->insert("-5");
    EXPECT_FALSE(page->thickness->text().contains('-'));
    EXPECT_EQ(model.groups[0].GroupType, GROUP_FACE);
    page->thicknessSpin->stepBy(-3);
    EXPECT_EQ(model.groups[0].GroupType, GROUP_FACE);
    page->thicknessSpin->stepBy(2);
    EXPECT_FLOAT_EQ(model.groups[0].g.b.thickness, 0.002f);
    EXPECT_EQ(page->thickness->text(), "  2");
}

TEST_F(FacePageTest, DeletingTheLastRowSelectsTheNewLastRow) {
    page->SelectFace(2);
    const std::string before = ProjectImage();
    page->remove->click();
    EXPECT_EQ(model.groupCount, 2);
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(page->m_nSelected, 0);
    EXPECT_EQ(page->SelectedRow(ModelPage::Face), 0);
    ExpectUndoRestores(before);
}

// The colour a new face takes is the project's own: after the previous project's faces were
// coloured C2, the next project (two colours) gives its first face C1, not a colour it does not have.
TEST_F(FacePageTest, ANewProjectsFirstFaceTakesAColourOfItsOwn) {
    page->SelectFace(0);
    page->colour->setCurrentIndex(2);
    emit page->colour->activated(2);
    ASSERT_EQ(model.groups[0].colour, 2);
    services_.answers = {ModelBox::IDNO}; // do not save the changes
    ASSERT_TRUE(app_.CloseProject());
    ASSERT_EQ(model.colourCount, 2);
    for (int i = 0; i < 3; ++i)
        AddPoint(model, 0.1f * i, 0.05f * (i % 2), 0);
    page->UpdateList(-1); // as the sheet's UpdateAllPages after the close
    page->define->click();
    for (int p : {0, 1, 2})
        page->AddFacePoint(p);
    page->define->click();
    ASSERT_EQ(model.groupCount, 1);
    EXPECT_EQ(model.groups[0].colour, 1);
}

// The corner edit taking the focus ends a face being defined by clicks (kept with its three
// corners); the list typed then is the face's.
TEST_F(FacePageTest, TypingCornersDuringADefinitionEndsItAndTheTypedListApplies) {
    page->define->click();
    ASSERT_TRUE(page->DefiningFace());
    for (int p : {3, 4, 5})
        page->AddFacePoint(p);
    ASSERT_TRUE(page->DefiningFace());
    const int g = model.groupCount - 1;
    Type(page->corners, "0 1 2 3");
    EXPECT_FALSE(page->DefiningFace()) << "the corner edit's focus did not end the definition";
    EXPECT_FALSE(page->define->isChecked());
    ASSERT_EQ(model.groupCount, g + 1);
    EXPECT_EQ(FaceCorners(model, g), (std::vector<int>{0, 1, 2, 3}));
}
