/*
 * Tests the property sheet's page life cycle. A page is built only when first shown, only built
 * pages take part in data exchange, OK and cancel, and the help callback gets the page on show.
 * Each LoggingPage writes "Caption:hook" into a vector shared by the test's pages. Each test
 * drives the running sheet from a WhenModal action, which runs once exec has started its loop, and
 * then compares the log with the sequence it expects.
 */
#include "platform/ui/PropertySheet.h"

#include "TestApp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A page that logs each hook it gets. Setting refuseLeave makes OnKillActive return false, so the
// sheet must keep this page on show. log_ is a reference, so the vector has to outlive the page.
class LoggingPage : public PropertyPage {
  public:
    LoggingPage(std::string caption, std::vector<std::string>& log) : PropertyPage(caption), log_(log) {}
    bool refuseLeave = false;

  protected:
    // Logging before the base call keeps "init" ahead of anything the base OnInitDialog sets off.
    void OnInitDialog() override {
        Log("init");
        PropertyPage::OnInitDialog();
    }
    void DoDataExchange(bool save) override { Log(save ? "save" : "fill"); }
    void OnSetActive() override { Log("active"); }
    // A refused leave returns before the base call. The expected log shows that a refused "kill"
    // is followed by no "save", while an accepted one is followed by "save".
    bool OnKillActive() override {
        Log("kill");
        if (refuseLeave) return false;
        return PropertyPage::OnKillActive();
    }
    void OnOK() override { Log("ok"); }
    void OnCancel() override { Log("cancel"); }

  private:
    void Log(const char* what) { log_.push_back(Caption() + ":" + what); }
    std::vector<std::string>& log_;
};

} // namespace

TEST(PropertySheet, PagesAreCreatedWhenFirstShownAndOnlyThoseExchangeData) {
    std::vector<std::string> log;
    PropertySheet sheet("Simulationsparameter");
    auto* wind = new LoggingPage("Wind", log);
    auto* camera = new LoggingPage("Kamera", log);
    auto* other = new LoggingPage("Sonstiges", log);
    sheet.AddPage(wind);
    sheet.AddPage(camera);
    sheet.AddPage(other);
    // Index 1 is "Kamera", so the sheet opens on it and the wind page at index 0 is never built.
    sheet.SetActivePage(1);
    std::string helpedPage;
    sheet.SetHelp([&](PropertyPage* page) { helpedPage = page->Caption(); });
    EXPECT_TRUE(log.empty()); // nothing is built before the sheet shows

    ui_test::WhenModal([&](QWidget* modal) {
        auto* tabs = modal->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->currentIndex(), 1);
        // Leaving Kamera logs its kill and save, then Sonstiges is built and logs init, fill and
        // active.
        tabs->setCurrentIndex(2);                   // a tab click
        other->refuseLeave = true;
        // Only "Sonstiges:kill" is logged, and both the tab widget and the sheet stay at index 2.
        tabs->setCurrentIndex(1);                   // refused: the page stays
        EXPECT_EQ(tabs->currentIndex(), 2);
        EXPECT_EQ(sheet.ActiveIndex(), 2);
        other->refuseLeave = false;
        // Clicking the button whose text is "&Hilfe" hands the page on show to the help callback,
        // so helpedPage becomes "Sonstiges".
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "&Hilfe") b->click();
        QTest::keyClick(modal, Qt::Key_Return);     // Enter is OK, not Help
    });
    EXPECT_EQ(sheet.exec(), QDialog::Accepted);
    // The accepted second kill of Sonstiges saves it, and OK then reaches only the two built
    // pages, in the order they were added.
    const std::vector<std::string> want = {
        "Kamera:init", "Kamera:fill", "Kamera:active",                  // first shown
        "Kamera:kill", "Kamera:save", "Sonstiges:init", "Sonstiges:fill", "Sonstiges:active",
        "Sonstiges:kill",                                               // refused
        "Sonstiges:kill", "Sonstiges:save", "Kamera:ok", "Sonstiges:ok", // OK: the wind page never took part
    };
    EXPECT_EQ(log, want);
    // The wind page was never shown, so it was never built.
    EXPECT_FALSE(wind->Created());
    EXPECT_EQ(helpedPage, "Sonstiges");
}

TEST(PropertySheet, EscapeCancelsTheCreatedPages) {
    std::vector<std::string> log;
    PropertySheet sheet("Physikparameter");
    sheet.AddPage(new LoggingPage("Allgemein", log));
    sheet.AddPage(new LoggingPage("Antrieb", log));
    ui_test::WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(sheet.exec(), QDialog::Rejected);
    EXPECT_EQ(log, (std::vector<std::string>{"Allgemein:init", "Allgemein:fill", "Allgemein:active",
                                             "Allgemein:cancel"}));
}

// F1 anywhere in the sheet, and Alt+H, open the help of the page shown.
TEST(PropertySheet, F1AndAltHOpenTheHelpOfThePageShown) {
    std::vector<std::string> log, helped;
    PropertySheet sheet("Physikparameter");
    sheet.AddPage(new LoggingPage("Allgemein", log));
    sheet.AddPage(new LoggingPage("Antrieb", log));
    sheet.SetHelp([&](PropertyPage* page) { helped.push_back(page->Caption()); });
    ui_test::WhenModal([&](QWidget* modal) {
        modal->activateWindow();
        EXPECT_TRUE(ui_test::RunLoopUntil([&] { return modal->isActiveWindow(); }));
        QTest::keyClick(modal, Qt::Key_F1);
        auto* tabs = modal->findChild<QTabWidget*>();
        if (tabs) {
            tabs->setCurrentIndex(1);
            // A control of the page: the keys reach it first.
            auto* field = new QLineEdit(tabs->currentWidget());
            QTest::keyClick(field, Qt::Key_F1);
            QTest::keyClick(field, Qt::Key_H, Qt::AltModifier);
            // A button's letter clicks it a moment later.
            EXPECT_TRUE(ui_test::RunLoopUntil([&] { return helped.size() == 3; }));
        }
        sheet.reject();
    });
    EXPECT_EQ(sheet.exec(), QDialog::Rejected);
    EXPECT_EQ(helped, (std::vector<std::string>{"Allgemein", "Antrieb", "Antrieb"}));
}
