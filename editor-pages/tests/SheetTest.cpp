// The sheet's shared page controls: colour cells, the colour combo box, the page base with its
// registration, selection, live edits and the 3D build's questions.
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

#include "PageTestSupport.h"
#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/ModPage.h"
#include "editor/ModelSheet.h"
#include "editor/PageCommands.h"

namespace {

// A page listing the groups, faces with colour cells.
class ProbePage : public CModPage {
  public:
    // The list is of kind LK_FACES with five column headers, and the edit is bound as a live edit:
    // the change callback records each text it gets and accepts it, and the end callback counts
    // how many edits finished.
    explicit ProbePage(ModelPage kind) : CModPage(kind) {
        SetList(new CFListCtrl(this, LK_FACES, {"a", "b", "c", "col", "col2"}, this));
        edit = new QLineEdit(this);
        BindLiveEdit(
            edit,
            [this](const std::string& t) {
                changes.push_back(t);
                return true;
            },
            [this] { ++ends; });
    }
    // The title is just the kind's number, so the two probe pages are told apart only by their
    // kind.
    QString Title() const override { return QString::number(static_cast<int>(Kind())); }
    // One row is added per group of the application's model, and `fills` counts the calls so that
    // a test can see how often the sheet refilled this page.
    void FillList() override {
        ++fills;
        for (int g = 0; g < App().Model().groupCount; ++g)
            List()->AppendRow({QString::number(g)});
    }
    // `shown` starts at -2, so "never called" can be told apart from -1, which the page passes
    // when its selection is cleared.
    void ShowValues(int row) override { shown = row; }
    // A probe always reports that it is defining a face, so Pages().DefiningFace() depends only on
    // whether a probe page is registered.
    bool DefiningFace() override { return true; }
    int fills = 0, shown = -2, ends = 0;
    std::vector<std::string> changes;
    QLineEdit* edit;
};

class SheetTest : public PageTest {};

} // namespace

// Each case names a list kind, an element, a column and the expected colour: for face `face`,
// columns 3 and 4 give 3 and 5, and column 2 gives -1. The thick face has no second colour in
// column 4. Cylinder lid 2 is COLOUR_NONE and gives -1. Element groupCount and element -1 lie
// outside the model and give -1.
TEST(ListCells, ColourColumnsByKind) {
    auto m = NewModel();
    const int face = AddFace(*m, {0, 1, 2}, 3);
    m->groups[face].g.f.secondColour = 5;
    const int thick = AddFace(*m, {0, 1, 2}, 4, GROUP_THICK_FACE);
    const int cyl = AddCylinder(*m, 0, 1, 6);
    m->groups[cyl].g.c.lid1 = 7;
    m->groups[cyl].g.c.lid2 = COLOUR_NONE;
    const int wheel = AddWheel(*m, 0, 2);
    m->groups[wheel].g.w.rimColour = 9;
    m->rotors[1].colour = 8;
    struct Case {
        int kind, element, column, colour;
    } cases[] = {
        {LK_FACES, face, 3, 3},           {LK_FACES, face, 4, 5},     {LK_FACES, face, 6, 5},
        {LK_FACES, face, 2, -1},          {LK_FACES, thick, 4, -1},   {LK_CYLINDERS, cyl, 3, 7},
        {LK_CYLINDERS, cyl, 4, 6},        {LK_CYLINDERS, cyl, 5, -1}, {LK_WHEELS, wheel, 4, 9},
        {LK_WHEELS, wheel, 3, -1},        {LK_ROTORS, 1, 4, 8},       {LK_ROTORS, 4, 4, -1},
        {LK_FACES, m->groupCount, 3, -1}, {LK_FACES, -1, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListCellColour(*m, c.kind, c.element, c.column), c.colour)
            << "kind " << c.kind << " element " << c.element << " column " << c.column;
}

TEST_F(SheetTest, ColourComboTextsAndSelection) {
    // The same index 9 comes out unpadded with 10 as the last argument and padded to two digits
    // ("C09") with 11; alpha is shown with one decimal.
    EXPECT_EQ(ColourItemText(9, 1.0f, 10), " C9, alpha= 1.0");
    EXPECT_EQ(ColourItemText(9, 0.5f, 11), " C09, alpha= 0.5");

    CColorPickerCB cb;
    cb.AddColour("a", 0x0000FF);
    cb.AddColour("b", 0x00FF00);
    cb.AddColour("c", 0x0000FF);
    cb.setCurrentIndex(1);
    // Colours "a" and "c" are the same value; with item 1 selected, the search settles on item 2.
    cb.SelectColour(0x0000FF);
    EXPECT_EQ(cb.currentIndex(), 2) << "the later of two equal colours stays selected";
    cb.SelectColour(0x123456);
    EXPECT_EQ(cb.currentIndex(), 2) << "no match keeps the selection";

    // Refill: same count keeps the index; another count selects the remembered colour.
    model.colourCount = 3;
    model.colours[0] = {10, 0, 0, 0, 1, 0, 0, 0};
    model.colours[1] = {20, 0, 0, 0, 1, 0, 0, 0};
    model.colours[2] = {30, 0, 0, 0, 1, 0, 0, 0};
    CColorPickerCB fill;
    fill.FillModelColours(model);
    fill.setCurrentIndex(1);
    model.colours[1].r = 99;
    // Only a red value changed and the count stayed at 3, so the refill keeps index 1 even though
    // that item now has another colour.
    fill.FillModelColours(model);
    EXPECT_EQ(fill.currentIndex(), 1);
    model.colours[3] = {20, 0, 0, 0, 1, 0, 0, 0};
    model.colours[1].r = 25;
    model.colours[0].r = 99; // the colour of item 1 before the refill now sits at index 0
    model.colourCount = 4;
    fill.setCurrentIndex(1);
    // The colour is read before the refill, while item 1 still has red 99; after the refill, red
    // 99 belongs to item 0.
    const std::uint32_t remembered = fill.ItemColour(1);
    fill.FillModelColours(model);
    // The count went from 3 to 4, so the refill selects the item with the remembered colour rather
    // than index 1.
    EXPECT_EQ(fill.ItemColour(fill.currentIndex()), remembered);
    EXPECT_EQ(fill.count(), 4);
}

TEST_F(SheetTest, PagesJoinTheSheetInTabOrderAndAnswerTheBuild) {
    // Only the two probes make this sheet.
    for (ModelPage kind :
         {ModelPage::Colour, ModelPage::Point, ModelPage::Face, ModelPage::Cylinder, ModelPage::Wheel,
          ModelPage::Rotor, ModelPage::Rudder, ModelPage::Gear, ModelPage::Object})
        RegisterModelPage(kind, nullptr);
    // Object is registered before Face, yet Face is tab 0, so the tab order follows the page kinds
    // and not the order of registration.
    RegisterModelPage(ModelPage::Object, [] { return new ProbePage(ModelPage::Object); });
    RegisterModelPage(ModelPage::Face, [] { return new ProbePage(ModelPage::Face); });
    for (int i = 0; i < 4; ++i)
        AddPoint(model, 0, 0, 0);
    AddFace(model, {0, 1, 2});
    AddFace(model, {1, 2, 3});
    {
        // The sheet lives in this block, so its destruction at the closing brace can be checked to
        // take the pages out of the registry and the commands.
        CModData sheet(nullptr);
        ASSERT_EQ(sheet.Tabs()->count(), 2);
        auto* face = dynamic_cast<ProbePage*>(sheet.Tabs()->widget(0));
        auto* object = dynamic_cast<ProbePage*>(sheet.Tabs()->widget(1));
        ASSERT_TRUE(face && object);
        EXPECT_EQ(face->Kind(), ModelPage::Face);
        EXPECT_EQ(ModelPageOf(ModelPage::Object), object);

        // Each page is filled once; two faces make two groups, hence two rows; nothing is
        // selected, so `shown` is -1.
        sheet.UpdateAllPages();
        EXPECT_EQ(face->fills, 1);
        EXPECT_EQ(object->fills, 1);
        EXPECT_EQ(face->shown, -1);
        EXPECT_EQ(face->List()->rowCount(), 2);

        EXPECT_EQ(Pages().ActivePage(), ModelPage::Face);
        EXPECT_TRUE(PageCmds().Has(ModelPage::Face));
        EXPECT_FALSE(PageCmds().Has(ModelPage::Point));
        EXPECT_FALSE(PageCmds().Can(PageAction::DeletePoint));
        // Activating through the commands switches the tab widget too, and the page that was
        // active before is marked inactive.
        PageCmds().Activate(ModelPage::Object);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
        EXPECT_EQ(Pages().ActivePage(), ModelPage::Object);
        EXPECT_FALSE(face->m_bActive);

        face->SelectElement(1);
        EXPECT_EQ(face->shown, 1);
        EXPECT_EQ(Pages().SelectedRow(ModelPage::Face), 1);
        EXPECT_TRUE(Pages().DefiningFace());
        // The list has two rows, so row 5 clears the selection instead of showing an element.
        face->SelectElement(5);
        EXPECT_EQ(face->shown, -1) << "a row outside the list clears the selection";
        EXPECT_TRUE(face->List()->selectedRanges().isEmpty());

        // A click on a row shows its element.
        face->List()->selectRow(0);
        EXPECT_EQ(face->shown, 0);
        EXPECT_EQ(face->m_nSelected, 0);
    }
    // With the sheet gone, the registry lookup, the command set and the active page all report
    // that no page exists.
    EXPECT_EQ(ModelPageOf(ModelPage::Face), nullptr);
    EXPECT_FALSE(PageCmds().Has(ModelPage::Face));
    EXPECT_EQ(Pages().ActivePage(), ModelPage::None);
    EXPECT_FALSE(Pages().DefiningFace());
    // The probe factories are removed, so a later test that builds a sheet gets no probe pages.
    RegisterModelPage(ModelPage::Object, nullptr);
    RegisterModelPage(ModelPage::Face, nullptr);
}

TEST_F(SheetTest, LiveEditEndsOnlyWithAChangedText) {
    QWidget window;
    auto* page = new ProbePage(ModelPage::Face);
    page->setParent(&window);
    auto* other = new QLineEdit(&window);
    window.show();
    // Text set while `m_bUpdating` is true counts as the page's own fill, so no change is
    // reported.
    page->m_bUpdating = true;
    page->edit->setText("1 2 3");
    page->m_bUpdating = false;
    EXPECT_TRUE(page->changes.empty()) << "the page's own fill is no edit";

    // A focus round trip with unchanged text must not end an edit.
    page->edit->setFocus();
    ProcessEvents();
    other->setFocus();
    ProcessEvents();
    EXPECT_EQ(page->ends, 0);

    page->edit->setFocus();
    ProcessEvents();
    // Only a changed text produces a change (with the new text) and one end when the focus leaves.
    page->edit->setText("1 2 4");
    other->setFocus();
    ProcessEvents();
    EXPECT_EQ(page->changes, std::vector<std::string>{"1 2 4"});
    EXPECT_EQ(page->ends, 1);
}
