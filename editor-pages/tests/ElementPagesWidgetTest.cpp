// The colour, control-surface, rotor, wheel and cylinder pages on Qt's offscreen platform: they
// list the model's elements, show the selected one, and their edits, spins, combos and buttons
// reach the model with one undo step each.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <memory>

#include "PageTestSupport.h"
#include "editor-pages/ColorPickerCB.h"
#include "editor-pages/ColourPage.h"
#include "editor-pages/ControlSurfacePage.h"
#include "editor-pages/CylinderPage.h"
#include "editor-pages/ElementPageSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/RotorPage.h"
#include "editor-pages/WheelPage.h"
#include "editor/PageCommands.h"
#include "modeldata/ModelQueries.h"
#include "platform/ui/Controls.h"

namespace {

// One fixture per page type: SetUp widens the model to five colours and gives the page its
// selected model point, and Show builds the page in a window together with a second edit that can
// take the focus.
template <class Page> class ElementPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // Colours from the model's count up to 4 become copies of colour 1 with red 40*c, so
        // colour 3 shows red 120 in the colour tests.
        for (int c = model.colourCount; c < 5; ++c) {
            model.colours[c] = model.colours[1];
            model.colours[c].r = static_cast<std::uint8_t>(40 * c);
        }
        model.colourCount = 5;
        // The page reads selectedPoint and clears it to -1 through the second lambda; the rotor
        // test checks that clearing after an insert.
        SetSelectedPointSource([this] { return selectedPoint; }, [this] { selectedPoint = -1; });
    }
    void Show() {
        // Undo is reset so that the steps a test counts are only the page's.
        app_.undo.Reset();
        page = std::make_unique<Page>();
        window.resize(520, 640);
        page->setParent(&window);
        // other only takes the focus away, which is what ends an edit.
        other = new QLineEdit(&window);
        other->move(300, 600);
        window.show();
        page->UpdateList(-1);
    }
    void TearDown() override {
        page.reset();
        // The page is destroyed before its point source is cleared, while the lambdas still refer
        // to this fixture.
        SetSelectedPointSource(nullptr, nullptr);
        PageTest::TearDown();
    }
    // Types into an edit the way a user does: focus in, text, focus out.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        // Processing events delivers the focus-in before the text changes and the focus-out after
        // it.
        ProcessEvents();
        edit->setText(text);
        other->setFocus();
        ProcessEvents();
    }
    QWidget window;
    std::unique_ptr<Page> page;
    QLineEdit* other = nullptr;
    int selectedPoint = -1;
};

using ColourPageWidgetTest = ElementPageTest<CModRGB>;
using RudderPageWidgetTest = ElementPageTest<CModR>;
using RotorPageWidgetTest = ElementPageTest<CModRot>;
using WheelPageWidgetTest = ElementPageTest<CModT>;
using CylinderPageWidgetTest = ElementPageTest<CModZ>;

} // namespace

// C3 is one of SetUp's copies with red 120; the face uses colour 4 and the cylinder shell colour 2
// with no lids, so deleting rows 2 and 4 removes both groups.
TEST_F(ColourPageWidgetTest, EditsOneColourAndDeletesSeveral) {
    int a = AddPoint(model, 0, 0, 0), b = AddPoint(model, 1, 0, 0), c = AddPoint(model, 0, 1, 0);
    AddFace(model, {a, b, c}, 4);
    int cyl = AddCylinder(model, a, b, 2);
    model.groups[cyl].g.c.lid1 = COLOUR_NONE;
    model.groups[cyl].g.c.lid2 = COLOUR_NONE;
    Show();
    CFListCtrl* list = page->List();
    ASSERT_EQ(list->rowCount(), 5);
    EXPECT_EQ(list->Cell(3, 0), "C3");
    EXPECT_EQ(list->Cell(3, 1), "120");
    EXPECT_FALSE(page->rgb->isEnabled()) << "no colour shown";
    EXPECT_FALSE(page->transparency->isEnabled()) << "no multi-view bitmap";

    list->selectRow(3);
    ProcessEvents();
    EXPECT_EQ(page->caption->title(), " C3  ");
    EXPECT_EQ(page->rgb->text(), " 120  255  255 ");
    const std::string before = ProjectImage();
    // Out-of-range parts are clamped, 300 to 255 and -5 to 0, in one undo step that restores the
    // project.
    Type(page->rgb, "10 300 -5");
    EXPECT_EQ(model.colours[3].r, 10);
    EXPECT_EQ(model.colours[3].g, 255);
    EXPECT_EQ(model.colours[3].b, 0);
    EXPECT_EQ(page->rgb->text(), "  10  255    0 ") << "the stored value in its format";
    EXPECT_EQ(list->Cell(3, 1), " 10");
    EXPECT_EQ(app_.undo.current, 1);
    ExpectUndoRestores(before);

    // Material spin: up from -1 gives 2; a run of clicks is one step.
    app_.undo.Reset();
    model.colours[3].material = -1;
    page->UpdateList(3);
    page->spinMaterial->deltaPos(-1);
    page->spinMaterial->deltaPos(-1);
    EXPECT_EQ(model.colours[3].material, 3.0f);
    EXPECT_EQ(page->material->text(), "   3");
    EXPECT_EQ(app_.undo.current, 1);

    // Rows 2 and 4 together: the cylinder (shell 2) and the face (colour 4) go after one question.
    page->SelectRows({2, 4});
    EXPECT_EQ(page->caption->title(), " 2 Farben sind selektiert. ");
    EXPECT_EQ(page->remove->text(), "Farben löschen");
    EXPECT_FALSE(page->rgb->isEnabled());
    EXPECT_TRUE(page->opaque->isEnabled());
    // The queued answer confirms the deletion question, which is asked once for both rows.
    services_.answers = {ModelBox::IDOK};
    page->remove->click();
    EXPECT_EQ(MessagesWithId(61347), 1);
    EXPECT_EQ(model.colourCount, 3);
    EXPECT_EQ(model.groupCount, 0);
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->Cell(2, 1), "120") << "colour 3 became colour 2";
}

// Return ends an edit of the colour's values as leaving it does: the stored value in its format and
// one step, which the focus leaving afterwards does not record again.
TEST_F(ColourPageWidgetTest, ReturnRecordsAnEditedValue) {
    Show();
    page->List()->selectRow(3);
    ProcessEvents();
    struct Case {
        QLineEdit* edit;
        QString typed, shown;
    };
    // Each case types past a limit or a format: blue 300 is stored as 255, material 900 as 500,
    // and alpha 0.5 is shown with two decimals.
    for (const Case& c : {Case{page->rgb, "10 20 300", "  10   20  255 "}, Case{page->alpha, "0.5", " 0.50"},
                          Case{page->material, "900", " 500"}}) {
        app_.undo.Reset();
        const std::string before = ProjectImage();
        c.edit->setFocus();
        ProcessEvents();
        c.edit->setText(c.typed);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(c.edit, &press);
        ProcessEvents();
        EXPECT_EQ(c.edit->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(app_.undo.current, 1) << c.typed.toStdString() << ": Return recorded no step";
        other->setFocus();
        ProcessEvents();
        EXPECT_EQ(app_.undo.current, 1) << c.typed.toStdString() << ": the focus leaving recorded it again";
        ExpectUndoRestores(before);
        // The restore changed the model, so the list is rebuilt and row 3 selected again before
        // the next case.
        page->UpdateList(3);
        page->SelectRow(3);
        ProcessEvents();
    }
}

// A new colour shows a material inside the range the page names (2 .. 500), in its row and its edit.
TEST_F(ColourPageWidgetTest, ANewColourStartsInsideTheMaterialRange) {
    Show();
    page->insert->click();
    ProcessEvents();
    ASSERT_EQ(model.colourCount, 6);
    // The new colour is the sixth, after SetUp's five, and its material starts at 50.
    EXPECT_EQ(model.colours[5].material, 50.0f);
    EXPECT_EQ(page->List()->Cell(5, 5), " 50");
    EXPECT_EQ(page->material->text(), "  50");
    EXPECT_EQ(app_.undo.current, 1);
}

TEST_F(ColourPageWidgetTest, TheEyedropperRecoloursLiveAndACancelRestores) {
    Show();
    // The screen reader is replaced by a lambda, so a pick gives a fixed pixel without a real
    // screen.
    page->screenPixel = [](QPoint) { return Rgb{1, 2, 3}; };
    page->List()->selectRow(2);
    ProcessEvents();
    const std::string before = ProjectImage();
    page->OnPickColour();
    ASSERT_TRUE(page->Picking());
    // A pick recolours at once, before it is accepted.
    page->PickPixel({1, 2, 3});
    EXPECT_EQ(model.colours[2].b, 3);
    other->setFocus();
    ProcessEvents();
    page->CheckPick(); // the button lost the focus: cancelled
    EXPECT_FALSE(page->Picking());
    // The cancel restores the project and records no step.
    EXPECT_TRUE(ProjectImage() == before);
    EXPECT_EQ(app_.undo.current, 0);
    page->OnPickColour();
    page->PickPixel({9, 8, 7});
    // Accepting keeps the last picked pixel and records one step.
    page->AcceptPick();
    EXPECT_EQ(model.colours[2].r, 9);
    EXPECT_EQ(app_.undo.current, 1);
    // The colour dialog: a changed custom colour wins over the chosen one.
    page->colourDialog = [](Rgb& chosen, std::vector<Rgb>& custom) {
        chosen = {50, 50, 50};
        custom[1] = {7, 7, 7};
        return true;
    };
    page->dialogButton->click();
    EXPECT_EQ(model.colours[1].r, 7);
    // Colour 2 keeps the red 9 from the accepted pick.
    EXPECT_EQ(model.colours[2].r, 9);
}

TEST_F(RudderPageWidgetTest, DefinesTheHingeAxisAndDeflectsForTheTest) {
    // Elevator left (kind 3): three points; rudder (kind 1): two, so no row.
    int h1 = AddPoint(model, 0.10f, 0, -0.5f, 768), h2 = AddPoint(model, 0.50f, 0, -0.5f, 768);
    int te = AddPoint(model, 0.30f, 0, -0.6f, 768);
    AddPoint(model, 0, 0.1f, -0.6f, 256);
    AddPoint(model, 0, 0.2f, -0.6f, 256);
    Show();
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(page->List()->Cell(0, 0), "Höhenruder hinten");
    EXPECT_EQ(page->List()->Cell(0, 1), " undefiniert");
    EXPECT_EQ(page->List()->Cell(0, 2), QString(".%1").arg(te));
    page->List()->selectRow(0);
    ProcessEvents();
    EXPECT_EQ(page->testCaption->text(), "Rudertest für Höhenruder");
    EXPECT_EQ(page->leftLabel->text(), "gedrückt");
    EXPECT_FALSE(page->slider->isEnabled()) << "no axis yet";
    // record is the rudder record behind row 0, used to read the model directly.
    const int record = page->ElementOfRow(0);
    page->define->click();
    EXPECT_EQ(page->EditMode(), MODE_DEFINE_RUDDER);
    EXPECT_EQ(page->DefiningCode(), 768);
    // The second axis point ends the definition: the mode returns to 0 and the define button is
    // released.
    page->AddAxisPoint(h1);
    page->AddAxisPoint(h2);
    EXPECT_EQ(page->EditMode(), 0);
    EXPECT_FALSE(page->define->isChecked());
    EXPECT_EQ(model.rudders[record].defined, 1);
    EXPECT_EQ(model.rudders[record].hinge1, h2) << "the point farther from the z axis first";
    EXPECT_TRUE(page->slider->isEnabled());
    page->slider->setValue(0);
    EXPECT_NEAR(page->TestValues().pitch, -29.4f, 1e-4f);
    // The same point twice in the edit fails the check: both hinge points are cleared, one step.
    const int steps = app_.undo.current;
    Type(page->hinges, QString(".%1 .%1").arg(h1));
    EXPECT_EQ(model.rudders[record].hinge1, -1);
    EXPECT_EQ(model.rudders[record].defined, 0);
    EXPECT_EQ(page->hinges->text(), " undefiniert");
    EXPECT_EQ(app_.undo.current, steps + 1);
    // Choosing another row during a definition ends it: the hinge points are cleared, one step.
    page->define->click();
    page->AddAxisPoint(h1);
    page->List()->clearSelection();
    ProcessEvents();
    EXPECT_EQ(page->EditMode(), 0);
    EXPECT_EQ(model.rudders[record].hinge1, -1);
    EXPECT_EQ(app_.undo.current, steps + 2);
    page->List()->selectRow(0);
    ProcessEvents();
    // A definition left unfinished clears the hinge points with one step.
    page->define->click();
    page->AddAxisPoint(h1);
    page->EndAxisDefinition();
    EXPECT_EQ(model.rudders[record].hinge1, -1);
    EXPECT_EQ(app_.undo.current, steps + 3);
}

TEST_F(RotorPageWidgetTest, InsertsAtTheSelectedPointEditsAndDeletes) {
    int tail = AddPoint(model, 0, 0.1f, -0.8f);
    int main = AddPoint(model, 0, 0.3f, 0);
    Show();
    EXPECT_FALSE(page->insert->isEnabled()) << "no point selected";
    selectedPoint = tail;
    page->UpdateList(-1);
    ASSERT_TRUE(page->insert->isEnabled());
    page->insert->click();
    ASSERT_EQ(page->List()->rowCount(), 1);
    EXPECT_EQ(page->List()->Cell(0, 1), "Heckrotor");
    // The tail rotor starts with diameter 190.
    EXPECT_EQ(page->List()->Cell(0, 3), "190 ");
    EXPECT_EQ(selectedPoint, -1) << "the selected point is cleared";
    selectedPoint = main;
    // The second insert calls the page method directly; the main rotor's insertion moves the tail
    // rotor to row 1.
    page->OnInsertRotor();
    ASSERT_EQ(page->List()->rowCount(), 2);
    EXPECT_EQ(page->List()->Cell(0, 1), "Hauptrotor") << "the main rotor takes slot 0";
    EXPECT_EQ(page->SelectedRotor(), 0);
    EXPECT_FALSE(page->diameter->isEnabled()) << "a main rotor's diameter is not edited";
    page->List()->selectRow(1);
    ProcessEvents();
    const std::string before = ProjectImage();
    // 120 lies beyond the side tilt's limit and is stored and shown as 90.
    Type(page->sideTilt, "120");
    EXPECT_EQ(model.rotors[1].sideTilt, 90.0f);
    EXPECT_EQ(page->sideTilt->text(), " 90");
    ExpectUndoRestores(before);
    page->UpdateList(1);
    // Two spin units down raise the diameter from 190 to 192, which is radius 0.096 times 2000.
    page->spinDiameter->deltaPos(-2);
    EXPECT_FLOAT_EQ(model.rotors[1].radius, 0.096f);
    EXPECT_EQ(page->diameter->text(), " 192");
    model.colourCount = 5;
    // Emitting activated acts as a user's choice; item 3 stores colour 3 on this page.
    page->colour->activated(3);
    EXPECT_EQ(model.rotors[1].colour, 3);
    // A point that still carries rotor 1 keeps it from going.
    AddPoint(model, 0.02f, 0.1f, -0.8f, 0xD000, tail);
    page->remove->click();
    EXPECT_EQ(MessagesWithId(61367), 1);
    EXPECT_EQ(page->List()->rowCount(), 2);
    // The speed slider writes the rotor's test speed directly.
    page->speed->setValue(40);
    EXPECT_EQ(model.rotors[1].testSpeed, 40.0f);
}

TEST_F(WheelPageWidgetTest, InsertsScalesAndDeletes) {
    int p = AddPoint(model, -0.3f, -0.1f, 0);
    Show();
    EXPECT_FALSE(page->insert->isEnabled());
    page->OnInsertWheel(); // the application's command
    EXPECT_EQ(MessagesWithId(61373), 1) << "no point selected";
    EXPECT_EQ(model.groupCount, 0);
    selectedPoint = p;
    // UpdateList refreshes the insert button once a point is chosen.
    page->UpdateList(-1);
    page->insert->click();
    ASSERT_EQ(page->List()->rowCount(), 1);
    // The insert also gives the point the gear code SF_MAIN_GEAR_LOWEST.
    EXPECT_EQ(model.points[p].SpecialFunction, SF_MAIN_GEAR_LOWEST);
    // The new wheel has radius 0.024 and rim radius 0.009, giving 48 / 18, and width -0.015,
    // giving -15.
    EXPECT_EQ(page->List()->Cell(0, 2), "48 / 18");
    EXPECT_EQ(page->List()->Cell(0, 3), "-15 ");
    EXPECT_EQ(page->List()->Cell(0, 5), "keine");
    EXPECT_EQ(page->caption->title(), " R0 ");
    const std::string before = ProjectImage();
    // A new diameter scales rim and width by the same factor: 48 to 96 doubles 18 to 36 and -15 to
    // -30.
    Type(page->diameter, "96");
    EXPECT_EQ(page->rim->text(), " 36");
    EXPECT_EQ(page->width->text(), " -30");
    ExpectUndoRestores(before);
    page->UpdateList(0);
    // After the undo the diameter is 48 again; the typed rim 100 is stored and shown as 45.
    Type(page->rim, "100");
    EXPECT_EQ(page->rim->text(), " 45");
    // With the undo the width is back at -15 mm, and one spin unit takes it to -16 mm.
    page->spinWidth->deltaPos(1);
    EXPECT_FLOAT_EQ(model.groups[0].g.w.width, -0.016f);
    page->rimColour->activated(4);
    EXPECT_EQ(model.groups[0].g.w.rimColour, 4);
    page->remove->click();
    EXPECT_EQ(page->List()->rowCount(), 0);
    EXPECT_EQ(model.groupCount, 0);
    // Deleting the only wheel empties both the group list and the pool.
    EXPECT_EQ(model.pool.count, 0);
}

TEST_F(CylinderPageWidgetTest, DefinesATubeByClicksTypesAndDeletes) {
    for (int i = 0; i < 6; ++i)
        AddPoint(model, 0.1f * i, 0, 0);
    Show();
    ASSERT_TRUE(page->define->isEnabled());
    // The command set and the 3D view reach the page through the sheet's dispatcher.
    ASSERT_TRUE(PageCmds().Has(ModelPage::Cylinder));
    ASSERT_TRUE(PageCmds().Can(PageAction::StartCylinder));
    PageCmds().Run(PageAction::StartCylinder);
    EXPECT_EQ(page->EditMode(), MODE_DEFINE_CYLINDER);
    EXPECT_TRUE(page->define->isChecked());
    EXPECT_TRUE(PageCmds().Defining(ModelPage::Cylinder));
    ASSERT_EQ(page->List()->rowCount(), 1);
    // The dispatcher passes the first definition point on to the page.
    PageCmds().AddDefinitionPoint(ModelPage::Cylinder, 3);
    EXPECT_EQ(page->List()->Cell(0, 1), ".3") << "one click shows its first end only";
    page->AddCylinderPoint(1);
    page->AddCylinderPoint(5);
    // Three points make the group a tube.
    EXPECT_EQ(model.groups[0].GroupType, GROUP_TUBE);
    page->AddCylinderPoint(3); // the first point again closes the ring
    EXPECT_EQ(page->EditMode(), 0);
    EXPECT_FALSE(page->define->isChecked());
    EXPECT_EQ(page->List()->Cell(0, 1), ".3 .1 .5 .3 ");
    EXPECT_EQ(page->List()->Cell(0, 3), "kein");
    EXPECT_EQ(page->List()->Cell(0, 2), " 5 mm");
    // Two numbers make it a cylinder again and free the list.
    page->List()->selectRow(0);
    ProcessEvents();
    const std::string before = ProjectImage();
    Type(page->points, ".2 .4");
    EXPECT_EQ(model.groups[0].GroupType, GROUP_CYLINDER);
    EXPECT_EQ(model.pool.count, 0);
    EXPECT_EQ(page->List()->Cell(0, 1), ".2 .4");
    ExpectUndoRestores(before);
    page->UpdateList(0);
    // 300 is stored as radius 0.125 with 10 segments, and the page keeps that radius for the next
    // new cylinder.
    Type(page->diameter, "300");
    EXPECT_FLOAT_EQ(model.groups[0].g.c.radius, 0.125f);
    EXPECT_EQ(model.groups[0].g.c.segments, 10);
    EXPECT_FLOAT_EQ(page->NewCylinderValues().radius, 0.125f);
    // Combo item 3 stores lid colour 2, one below the item index.
    page->lid1->activated(3);
    EXPECT_EQ(model.groups[0].g.c.lid1, 2);
    // Removing the selected row deletes its group and its row.
    page->remove->click();
    EXPECT_EQ(model.groupCount, 0);
    EXPECT_EQ(page->List()->rowCount(), 0);
}
