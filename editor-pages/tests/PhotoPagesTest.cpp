// The views of the multi-view bitmap on the face and wheel pages: offered as texture sources, and
// the colour a view gives the faces and wheels textured from it.
#include <QComboBox>

#include "PageTestSupport.h"
#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/FacePage.h"
#include "editor-pages/WheelPage.h"
#include "modeldata/Views.h"
#include "modeldata/WheelCylinderOps.h"

namespace {

// Four points, one face in colour 1, and two views, the top view over the bitmap's upper band and
// the side view below it with texture colour 3, so a face textured from the side view has a colour
// to take.
class PhotoPagesTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // i = 1 gives (0.1, 0.05, 0) and i = 2 gives (0.2, 0, 0); the face uses points 0, 1 and 2.
        for (int i = 0; i < 4; ++i)
            AddPoint(model, 0.1f * i, 0.05f * (i % 2), 0);
        // Four colours make indices 0 to 3 valid, so the side view's colour 3 exists.
        model.colourCount = 4;
        AddFace(model, {0, 1, 2}, 1);
        ViewRecord* top = app_.m_Views.AddView(VIEW_TOP);
        ViewRecord* side = app_.m_Views.AddView(VIEW_LEFT);
        ASSERT_TRUE(top && side);
        top->rect = {0, 0, 400, 200};
        side->rect = {0, 200, 300, 400};
        side->textureColour = 3;
        // The history starts here, so the undo steps in the tests cannot undo the fixture's
        // points, face or views.
        app_.undo.Reset();
    }
    // Undo reads the views anew: they are looked up each time.
    ViewRecord& Top() { return *app_.m_Views.FindView(VIEW_TOP); }
    ViewRecord& Side() { return *app_.m_Views.FindView(VIEW_LEFT); }
};

// Pairs of each item's data and text, in list order, so a whole drop-down list compares in one
// expectation.
std::vector<std::pair<int, QString>> Items(const QComboBox* combo) {
    std::vector<std::pair<int, QString>> out;
    for (int i = 0; i < combo->count(); ++i)
        out.emplace_back(combo->itemData(i).toInt(), combo->itemText(i));
    return out;
}

// A choice in a drop-down list as the user makes it.
void Choose(QComboBox* combo, int index) {
    // setCurrentIndex alone does not emit activated, the signal a page reacts to as a user's
    // choice.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

TEST_F(PhotoPagesTest, TheFacePageTexturesAFaceFromAView) {
    CModF page;
    page.UpdateList(-1);
    // Item 0, "keine", carries 0; the views follow in the order they were added.
    const std::vector<std::pair<int, QString>> sources = {
        {0, "keine"}, {VIEW_TOP, "Draufsicht"}, {VIEW_LEFT, "Seitenansicht links"}};
    EXPECT_EQ(Items(page.front), sources);
    EXPECT_EQ(Items(page.back), sources);
    page.List()->selectRow(0);
    const std::string before = ProjectImage();
    // Item 2 is the side view.
    Choose(page.front, 2);
    const ModelGroup& g = model.groups[0];
    EXPECT_EQ(g.g.f.texture, VIEW_LEFT);
    EXPECT_TRUE(g.g.f.tu.IsSet());
    EXPECT_EQ(g.colour, 3) << "the face takes the view's colour";
    EXPECT_EQ(page.colour->currentIndex(), 3);
    EXPECT_EQ(page.List()->Cell(0, 2), "Seitenansicht links");
    // A colour chosen for the face becomes the view's colour; undo takes both steps back.
    const std::string textured = ProjectImage();
    // The face's colour change is also written to the side view the face is textured from; the top
    // view keeps its colour.
    Choose(page.colour, 2);
    EXPECT_EQ(Side().textureColour, 2);
    EXPECT_EQ(Top().textureColour, 1);
    // One undo takes back the colour choice, including the view's colour; the next takes back the
    // texturing.
    ExpectUndoRestores(textured);
    EXPECT_EQ(Side().textureColour, 3);
    ExpectUndoRestores(before);
    // A renamed view is listed by its new name.
    Choose(page.front, 2);
    Side().SetName("Rumpf links");
    page.UpdateList(0);
    EXPECT_EQ(page.List()->Cell(0, 2), "Rumpf links");
    EXPECT_EQ(page.front->currentText(), "Rumpf links");
}

TEST_F(PhotoPagesTest, TheWheelPageOffersTheViews) {
    CModT page;
    const int wheel = InsertWheel(app_, 3);
    ASSERT_GE(wheel, 0);
    page.UpdateList(-1);
    const std::vector<std::pair<int, QString>> sources = {
        {0, "keine"}, {VIEW_TOP, "Draufsicht"}, {VIEW_LEFT, "Seitenansicht links"}};
    EXPECT_EQ(Items(page.texture), sources);
    page.List()->selectRow(0);
    Choose(page.texture, 2);
    EXPECT_EQ(model.groups[wheel].g.w.texture, VIEW_LEFT);
    // A wheel textured from the side view takes its colour 3 for both its colour and its rim.
    EXPECT_EQ(model.groups[wheel].colour, 3);
    EXPECT_EQ(model.groups[wheel].g.w.rimColour, 3);
    EXPECT_EQ(page.List()->Cell(0, 5), "Seitenansicht links");
}

TEST_F(PhotoPagesTest, AChoiceInTheFaceListDropsTheIsolineSelection) {
    // Stub windows that only count repaint requests, to show that clearing the selection repaints
    // both views.
    struct Shown : ViewWindow {
        void CloseView() override {}
        void InvalidateView() override { ++repaints; }
        int repaints = 0;
    } topWindow, sideWindow;
    CViews& views = app_.m_Views;
    Top().window = &topWindow;
    Side().window = &sideWindow;
    // The partners are linked by hand; the assertion checks that selecting one line also selects
    // its partner.
    const int a = views.AddIsoLine(0, Z_AXE, 1), b = views.AddIsoLine(1, Z_AXE, 0);
    views[0].isoLines[a].partnerIndex = b;
    views[1].isoLines[b].partnerIndex = a;
    views.SelectIsoLine(0, a);
    ASSERT_TRUE(views.IsIsoLineSelected(1, b));
    CModF page;
    page.UpdateList(-1);
    page.List()->selectRow(0);
    EXPECT_FALSE(views.IsIsoLineSelected(0, a));
    EXPECT_FALSE(views.IsIsoLineSelected(1, b));
    EXPECT_GT(topWindow.repaints, 0);
    EXPECT_GT(sideWindow.repaints, 0);
    // The stub windows die with the test, so the views must not keep pointers to them.
    Top().window = Side().window = nullptr;
}
