/*
 * Builds the three installer dialogs as Qt dialogs from the dialog-unit templates. The base
 * constructor places every control, OnInitDialog swaps the bitmap label for a picture control, and
 * DoModal or Create run that setup before showing. The waiting and confirming dialogs poll the
 * interface probe once a second and end themselves when its answer changes. Each of the two
 * overrides done, so polling stops however the dialog closes. Results are the platform IDOK and
 * IDCANCEL codes, not QDialog's accepted and rejected values.
 */
#include "installer/InstallerDialogs.h"

#include "installer/InstallerTexts.h"
#include "installer/InterfacePicture.h"
#include "installer/PictureCtrl.h"
#include "platform/ui/MessageService.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

QString DialogText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // Resource texts carry CR LF, and each pair becomes one LF, so "a\r\n\r\nb" keeps a single
    // blank line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

CInstallerDialog::CInstallerDialog(int templateId, QWidget* parent) : QDialog(parent) {
    // No system menu, so no close box; 102 and 141 stay on top.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (templateId != IDD_WAIT_FOR_DEVICE) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(DialogText(InstallerDialogText(templateId, IDC_CAPTION)));
    // The templates' 8-point dialog font.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    // The base units come from the 8-point font, so every rectangle below scales with how large
    // that font renders.
    base_ = BaseUnitsOf(QFontMetrics(font));

    const DialogTemplateLayout t = TemplateLayout(templateId);
    setFixedSize(MapDialogRect(t.size, base_).size());

    group_ = new QGroupBox(this);
    group_->setGeometry(MapDialogRect(t.group, base_));
    // Only the confirmation template numbers its group box.
    if (templateId == IDD_CONFIRM_INSTALL) group_->setObjectName(QString::number(IDC_GROUP));

    bitmapStatic_ = new QLabel(this);
    // Each control is named by its template id, written as a number.
    bitmapStatic_->setObjectName(QString::number(IDC_BITMAP));
    bitmapStatic_->setGeometry(MapDialogRect(t.bitmap, base_));
    bitmapStatic_->setPixmap(QPixmap::fromImage(InterfaceBitmap()));

    text_ = new QLabel(DialogText(InstallerDialogText(templateId)), this);
    text_->setObjectName(QString::number(IDC_TEXT));
    text_->setGeometry(MapDialogRect(t.text, base_));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    frame_ = new QPushButton(this);
    frame_->setObjectName(QString::number(IDC_FRAME));
    frame_->setGeometry(MapDialogRect(t.frame, base_));
    frame_->setEnabled(false);
    // The frame is never shown; it only lends its rectangle (103 x 104 units, one shorter than the
    // bitmap's) to the picture.
    frame_->hide();

    ok_ = new QPushButton(DialogText(InstallerDialogText(templateId, IDC_OK)), this);
    ok_->setObjectName(QString::number(IDC_OK));
    ok_->setGeometry(MapDialogRect(t.okButton, base_));
    // Enter triggers OK.
    ok_->setDefault(true);
    cancel_ = new QPushButton(DialogText(InstallerDialogText(templateId, IDC_CANCEL)), this);
    cancel_->setObjectName(QString::number(IDC_CANCEL));
    cancel_->setGeometry(MapDialogRect(t.cancelButton, base_));
    connect(ok_, &QPushButton::clicked, this, [this] { done(platform::IDOK); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(platform::IDCANCEL); });
}

void CInstallerDialog::OnInitDialog() {
    // The static is null once the picture has replaced it, so a second call changes nothing.
    if (!bitmapStatic_) return;
    picture_ = new CPictureCtrl();
    if (!picture_->CreateFromStatic(bitmapStatic_)) {
        delete picture_;
        picture_ = nullptr;
        // On failure the plain bitmap label stays in place.
        return;
    }
    bitmapStatic_ = nullptr;
    picture_->setGeometry(frame_->geometry());
}

int CInstallerDialog::DoModal() {
    // OnInitDialog is virtual, so a subclass's setup, such as starting its timer, runs before the
    // event loop.
    OnInitDialog();
    return exec();
}

void CInstallerDialog::reject() {
    // Escape ends with IDCANCEL rather than QDialog's rejected value.
    done(platform::IDCANCEL);
}

CWaitForDeviceDlg::CWaitForDeviceDlg(InterfaceProbe findInterface, QWidget* parent)
    : CInstallerDialog(IDD_WAIT_FOR_DEVICE, parent), findInterface_(std::move(findInterface)) {
    OkButton()->setEnabled(false);
    // With no OK button, the dialog ends only through the timer or Abbrechen.
    OkButton()->hide();
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CWaitForDeviceDlg::OnInitDialog() {
    CInstallerDialog::OnInitDialog();
    timer_.start(kPollMs);
}

void CWaitForDeviceDlg::OnTimer() {
    // With no probe, the dialog never ends by itself.
    if (findInterface_ && findInterface_()) done(platform::IDOK);
}

void CWaitForDeviceDlg::done(int result) {
    // Stopping here covers every way out, so the probe is never called after the dialog has ended.
    timer_.stop();
    CInstallerDialog::done(result);
}

CConfirmInstallDlg::CConfirmInstallDlg(InterfaceProbe findInterface, QWidget* parent)
    : CInstallerDialog(IDD_CONFIRM_INSTALL, parent), findInterface_(std::move(findInterface)) {
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CConfirmInstallDlg::OnInitDialog() {
    CInstallerDialog::OnInitDialog();
    setWindowIcon(InstallerIcon());
    timer_.start(kPollMs);
}

void CConfirmInstallDlg::OnTimer() {
    // An unplugged interface ends the dialog with IDR_DEVICE_REMOVED, which sends the caller back
    // to waiting.
    if (findInterface_ && !findInterface_()) done(IDR_DEVICE_REMOVED);
}

void CConfirmInstallDlg::done(int result) {
    timer_.stop();
    CInstallerDialog::done(result);
}

CInstallMessageDlg::CInstallMessageDlg(QWidget* parent) : CInstallerDialog(IDD_INSTALL_MESSAGE, parent) {}

void CInstallMessageDlg::OnInitDialog() {
    CInstallerDialog::OnInitDialog();
    TextStatic()->setText(DialogText(m_text));
    // A nonzero flag shows its button; with both flags zero no buttons appear, as with the
    // progress note.
    OkButton()->setEnabled(bShowOK != 0);
    OkButton()->setVisible(bShowOK != 0);
    CancelButton()->setEnabled(bShowCancel != 0);
    CancelButton()->setVisible(bShowCancel != 0);
}

void CInstallMessageDlg::Create() {
    // Same setup as DoModal, but the dialog is shown modeless, so the caller carries on at once.
    OnInitDialog();
    show();
}
