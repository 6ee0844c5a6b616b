/*
 * Checks the installer's Qt dialogs on the offscreen platform: how dialog units map to pixels, how
 * the wait and confirmation dialogs end on their own when a plug-state callback changes, which
 * buttons the message dialog shows, and how the picture control replaces its placeholder static
 * and fits the bitmap into it. One QApplication serves every test through the global environment.
 * Because DoModal blocks, WhenModal polls for the active modal widget and runs its checks and
 * closing action inside the modal loop.
 */
#include "installer/InstallerDialogs.h"

#include "installer/InstallerTexts.h"
#include "installer/InterfacePicture.h"
#include "installer/PictureCtrl.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Qt allows only one QApplication per process, so it is built once for the whole test binary, and
// the installer resources are registered before any dialog loads its texts or picture.
class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app_ = new QApplication(argc_, argv_);
        RegisterInstallerResources(platform::AppResources());
    }
    void TearDown() override { delete app_; }

  private:
    // QApplication keeps references to argc and argv, so both are members that outlive app_. name_
    // is a writable array because argv needs char*.
    int argc_ = 1;
    char name_[16] = "installer";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};
// Registering during static initialisation means gtest calls SetUp before the first test runs.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs `action` on the dialog once its modal loop runs.
void WhenModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The timer ticks every 5 ms until a modal widget exists. It then stops and deletes itself, so
    // the action runs exactly once. If no modal widget ever appears, the timer keeps ticking.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Each edge is mapped on its own (x*6/4, y*13/8, rounded) and the size is the mapped right edge
// minus the mapped left. For example, 5..108 becomes 8..162, a width of 154 rather than the 155
// that 103*6/4 would give.
TEST(DialogTemplate, DialogUnitsMapAsWindowsMapsThem) {
    const DialogBaseUnits msSansSerif8{6, 13};
    EXPECT_EQ(MapDialogRect(QRect(0, 0, 329, 139), msSansSerif8), QRect(0, 0, 494, 226));
    EXPECT_EQ(MapDialogRect(QRect(5, 5, 103, 104), msSansSerif8), QRect(8, 8, 154, 169));
    EXPECT_EQ(MapDialogRect(QRect(217, 118, 50, 14), msSansSerif8), QRect(326, 192, 75, 23));
    EXPECT_EQ(TemplateLayout(IDD_INSTALL_MESSAGE).size.height(), 138);
    EXPECT_EQ(TemplateLayout(IDD_INSTALL_MESSAGE).okButton.topLeft(), QPoint(214, 117));
    EXPECT_EQ(TemplateLayout(IDD_WAIT_FOR_DEVICE).okButton.topLeft(), QPoint(217, 118));
}

TEST(InstallerDialogs, TheWaitDialogOffersOnlyCancel) {
    // A key of 0 clicks Cancel and Escape presses the key; both paths must yield IDCANCEL.
    for (int key : {0, static_cast<int>(Qt::Key_Escape)}) {
        // The poll never reports a device, so only the user can end this dialog.
        CWaitForDeviceDlg dlg([] { return false; });
        WhenModal([key](QWidget* w) {
            auto* d = static_cast<CWaitForDeviceDlg*>(w);
            EXPECT_FALSE(d->OkButton()->isVisible());
            EXPECT_FALSE(d->OkButton()->isEnabled());
            EXPECT_TRUE(d->CancelButton()->isVisible());
            EXPECT_EQ(d->CancelButton()->text(), "Abbrechen");
            EXPECT_EQ(d->windowTitle(), "TALVER RC Interface Treiberinstallation");
            EXPECT_TRUE(d->TextStatic()->text().startsWith(QString::fromUtf8(
                "Zur Einrichtung des Zugriffs auf das TALVER RC Interface stecken Sie bitte")));
            if (key)
                QTest::keyClick(w, static_cast<Qt::Key>(key));
            else
                d->CancelButton()->click();
        });
        EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    }
}

// The first block ends with IDOK once the poll turns true after 300 ms, with no input. The second
// ends with IDR_DEVICE_REMOVED once the poll turns false. The captured flags stay alive because
// singleShot fires inside DoModal's loop.
TEST(InstallerDialogs, PollsEndTheWaitAndTheConfirmation) {
    {
        bool plugged = false;
        CWaitForDeviceDlg dlg([&] { return plugged; });
        QTimer::singleShot(300, [&] { plugged = true; });
        EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    }
    {
        bool plugged = true;
        CConfirmInstallDlg dlg([&] { return plugged; });
        QTimer::singleShot(300, [&] { plugged = false; });
        EXPECT_EQ(dlg.DoModal(), IDR_DEVICE_REMOVED);
    }
    {
        CConfirmInstallDlg dlg([] { return true; });
        WhenModal([](QWidget* w) {
            auto* d = static_cast<CConfirmInstallDlg*>(w);
            EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_TRUE(d->TextStatic()->text().contains("\n\nDas System fragt dazu nach dem Passwort"));
            EXPECT_FALSE(d->windowIcon().isNull());
            d->OkButton()->click();
        });
        EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    }
}

TEST(InstallerDialogs, MessageButtonsFollowTheFlags) {
    struct Case {
        int ok, cancel;
    };
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{1, 0}}) {
        CInstallMessageDlg dlg;
        // The CRLF line breaks must come out as plain \n in the label.
        dlg.m_text = "Zeile 1\r\n\r\nZeile 2";
        dlg.bShowOK = c.ok;
        dlg.bShowCancel = c.cancel;
        // Create builds the widgets without a modal loop, so they can be inspected directly.
        dlg.Create();
        EXPECT_EQ(dlg.OkButton()->isVisible(), c.ok != 0);
        EXPECT_EQ(dlg.OkButton()->isEnabled(), c.ok != 0);
        EXPECT_EQ(dlg.CancelButton()->isVisible(), c.cancel != 0);
        EXPECT_EQ(dlg.CancelButton()->isEnabled(), c.cancel != 0);
        EXPECT_EQ(dlg.TextStatic()->text(), "Zeile 1\n\nZeile 2");
    }
}

TEST(InstallerDialogs, ThePictureTakesTheStaticsPlaceAndFitsThePlaceholder) {
    CInstallMessageDlg dlg;
    dlg.Create();
    // Once the picture control has taken the IDC_BITMAP static's place, no QLabel with that name
    // is left.
    EXPECT_EQ(dlg.BitmapStatic(), nullptr);
    EXPECT_EQ(dlg.findChildren<QLabel*>(QString::number(IDC_BITMAP)).size(), 0);
    CPictureCtrl* pic = dlg.Picture();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->objectName(), QString::number(IDC_BITMAP));
    EXPECT_EQ(pic->geometry(), dlg.FramePlaceholder()->geometry());
    EXPECT_EQ(pic->Bitmap().size(), QSize(155, 170));
    EXPECT_EQ(pic->State().stretchMode, STRETCH_FIT);

    // Fitted inside at the top left, the strip beside it in the button-face colour.
    const PictureRect d = pic->State().dest;
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, 0);
    // Fitting keeps the aspect ratio, so at least one edge reaches the control's border.
    EXPECT_TRUE(d.right == pic->width() || d.bottom == pic->height());
    EXPECT_LE(d.right, pic->width());
    EXPECT_LE(d.bottom, pic->height());
    const QImage shot = pic->grab().toImage();
    const QColor face = dlg.palette().color(QPalette::Button);
    // Any strip the bitmap does not cover must be painted in the dialog's button-face colour.
    if (d.right < pic->width()) {
        EXPECT_EQ(shot.pixelColor(pic->width() - 1, pic->height() / 2), face);
    }
    if (d.bottom < pic->height()) {
        EXPECT_EQ(shot.pixelColor(pic->width() / 2, pic->height() - 1), face);
    }
    // The picture's own background shows at its top left corner.
    EXPECT_EQ(shot.pixelColor(2, 2), InterfaceBitmap().pixelColor(2, 2));
}

// Grabs the dialog as shown: the picture at the left, the text to its right.
void CheckLooks(CInstallerDialog* dlg, const char* name) {
    const QImage shot = dlg->grab().toImage();
    const QRect pic = dlg->Picture()->geometry();
    EXPECT_EQ(shot.pixelColor(pic.left() + 2, pic.top() + 2), InterfaceBitmap().pixelColor(2, 2)) << name;
    EXPECT_LT(pic.right(), dlg->TextStatic()->geometry().left()) << name;
    if (const char* out = std::getenv("TALVER_SCREENSHOT_DIR"))
        shot.save(QString("%1/dialog-%2.png").arg(out, name));
}

// The wait and confirmation dialogs are checked and then rejected inside their modal loops, while
// the message dialog is only created.
TEST(InstallerDialogs, EachShowsThePictureBesideItsText) {
    CWaitForDeviceDlg wait([] { return false; });
    WhenModal([](QWidget* w) {
        CheckLooks(static_cast<CInstallerDialog*>(w), "140");
        static_cast<QDialog*>(w)->reject();
    });
    wait.DoModal();
    CConfirmInstallDlg confirm([] { return true; });
    WhenModal([](QWidget* w) {
        CheckLooks(static_cast<CInstallerDialog*>(w), "102");
        static_cast<QDialog*>(w)->reject();
    });
    confirm.DoModal();
    CInstallMessageDlg message;
    // The message text is the one OutcomeMessage builds for AccessDenied, giving the longest text
    // to lay out beside the picture.
    message.m_text = OutcomeMessage({platform::DriverInstallStatus::AccessDenied, 127}).text;
    message.bShowCancel = 1;
    message.Create();
    CheckLooks(&message, "141");
}

TEST(PictureCtrl, CreateFromStaticRefusesWhatIsNoPlacedStatic) {
    CPictureCtrl pic;
    // A null pointer and a label without a parent are both refused.
    EXPECT_FALSE(pic.CreateFromStatic(nullptr));
    QLabel orphan;
    EXPECT_FALSE(pic.CreateFromStatic(&orphan));

    // A static without a picture: the control takes its place and stays one to one.
    QWidget parent;
    auto* label = new QLabel(&parent);
    label->setGeometry(3, 4, 50, 60);
    // No delete follows, because CreateFromStatic reparents the control to the label's parent,
    // which then owns it.
    auto* empty = new CPictureCtrl;
    EXPECT_TRUE(empty->CreateFromStatic(label));
    EXPECT_EQ(empty->parentWidget(), &parent);
    EXPECT_EQ(empty->geometry(), QRect(3, 4, 50, 60));
    EXPECT_EQ(empty->State().stretchMode, STRETCH_NONE);
    EXPECT_TRUE(empty->State().dest.Empty());
}

} // namespace
