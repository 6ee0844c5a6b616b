// The landing-gear page on Qt's offscreen platform: legs listed from the gear reference points,
// their functions, angles, the duration and the retract test.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include "PageTestSupport.h"
#include "editor-pages/FListCtrl.h"
#include "editor-pages/GearPage.h"
#include "platform/ui/Controls.h"

namespace {

// The fixture gives two legs from the points added with REF_GEAR, starts every leg with retract
// function -1 (none), and pumps events through focus changes so typed edits take effect.
class GearPageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // The two points added with REF_GEAR become the list's two rows; the third point, flagged
        // SF_MAIN_GEAR_LOWEST, adds no row.
        AddPoint(model, 0.2f, 0, 0, 0, REF_GEAR);
        AddPoint(model, -0.2f, 0, 0, 0, REF_GEAR);
        AddPoint(model, 0.2f, -0.1f, 0, SF_MAIN_GEAR_LOWEST, 0);
        model.retractDuration = 0.2f;
        // With every leg at function -1, nothing retracts, so the test button and the duration
        // edit start disabled, as the first test expects.
        for (ModelGear& g : model.gears)
            g.retractFunction = -1;
        page = std::make_unique<CModG>();
        page->setParent(&window);
        other = new QLineEdit(&window);
        other->move(300, 560);
        window.resize(480, 600);
        window.show();
        // The list is filled with no row selected; the undo reset after it means every undo step
        // seen in a test comes from that test.
        page->UpdateList(-1);
        app_.undo.Reset();
    }
    void TearDown() override {
        page.reset();
        PageTest::TearDown();
    }
    // The text counts only once the edit loses focus, so focus moves to the spare edit `other` and
    // events are pumped before the model is checked.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        ProcessEvents();
        edit->setText(text);
        other->setFocus();
        ProcessEvents();
    }
    QWidget window;
    std::unique_ptr<CModG> page;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(GearPageTest, LegsFollowThePivotsAndTheirFunctionsReachTheModel) {
    CFListCtrl* list = page->List();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->Cell(1, 0), ".1");
    EXPECT_FALSE(page->testButton->isEnabled()) << "no leg retracts yet";
    EXPECT_FALSE(page->duration->isEnabled());

    list->selectRow(0);
    EXPECT_FALSE(page->angles->isEnabled()) << "function none shows no angles";
    const std::string before = ProjectImage();
    // Item 1 sets leg 0's function and its angle: rotZ becomes -pi/2 radians, which the list's
    // column 4 shows as -90 degrees.
    page->function->activated(1); // outwards
    EXPECT_EQ(model.gears[0].retractFunction, 1);
    EXPECT_NEAR(model.gears[0].rotZ, -1.5707964f, 1e-5);
    EXPECT_EQ(list->Cell(0, 4), "-90 ");
    EXPECT_TRUE(page->angles->isEnabled());
    EXPECT_TRUE(page->testButton->isEnabled());
    // The duration edit, enabled now that a leg retracts, shows the fixture's 0.2 with two
    // decimals.
    EXPECT_EQ(page->duration->text(), " 0.20");
    ExpectUndoRestores(before);
}

TEST_F(GearPageTest, TypedAnglesAndDurationAreClampedAndEndAsSteps) {
    page->List()->selectRow(1);
    page->function->activated(3); // forwards
    const std::string before = ProjectImage();
    // 200 degrees is more than 180, so rotX is held at pi; typing angles at all switches the leg
    // to function 99, the combo's last item.
    Type(page->angles, "200 0 0 0");
    EXPECT_NEAR(model.gears[1].rotX, 3.1415927f, 1e-4);
    EXPECT_EQ(model.gears[1].retractFunction, 99) << "typed angles make the function user defined";
    EXPECT_EQ(page->function->currentIndex(), kRetractItems - 1);
    ExpectUndoRestores(before);

    page->UpdateList(1);
    // A duration of 0 is raised to the smallest allowed value, 0.01.
    Type(page->duration, "0");
    EXPECT_FLOAT_EQ(model.retractDuration, 0.01f);
    page->handLaunch->click();
    EXPECT_EQ(model.handLaunch, 1);
}

TEST_F(GearPageTest, TheRetractTestRunsToItsTargetWithoutAStep) {
    page->List()->selectRow(0);
    page->function->activated(1);
    // The undo position after the function change; running the retract test must add no step of
    // its own.
    const int steps = app_.undo.current;
    model.gearPosition = 0.3f;
    page->testButton->click();
    EXPECT_TRUE(page->Testing());
    EXPECT_FALSE(page->testButton->isEnabled());
    QElapsedTimer waited;
    waited.start();
    // Events are pumped until the test ends, with a 10-second bound so a test that never ends
    // fails instead of hanging.
    while (page->Testing() && waited.elapsed() < 10000)
        ProcessEvents();
    EXPECT_FLOAT_EQ(model.gearPosition, 1.0f);
    // When the test ends, the gear has reached 1.0 from 0.3 and the button's label is string 61239
    // again.
    EXPECT_EQ(page->testButton->text(), CModPage::Text(61239));
    EXPECT_EQ(app_.undo.current, steps);
}
