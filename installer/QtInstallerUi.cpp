/*
 * Connects the installer's flow to Qt dialogs and to the running system. QtInstallerUi builds a
 * fresh modal dialog for each wait or confirmation and hands it the interface probe to poll. The
 * progress note and the wait cursor are members whose lifetime is the time they are shown.
 * SystemInstallerServices supplies the probe, the driver update run through a pkexec helper, and
 * the temp folder.
 */
#include "installer/QtInstallerUi.h"

#include "installer/InterfaceIds.h"
#include "transmitter/Transmitter.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

QtInstallerUi::QtInstallerUi(InterfaceProbe findInterface) : findInterface_(std::move(findInterface)) {}
QtInstallerUi::~QtInstallerUi() = default;

int QtInstallerUi::WaitForDevice() {
    CWaitForDeviceDlg dlg(findInterface_);
    return dlg.DoModal();
}

int QtInstallerUi::ConfirmInstall() {
    CConfirmInstallDlg dlg(findInterface_);
    return dlg.DoModal();
}

void QtInstallerUi::BeginWaitCursor() {
    // emplace destroys any current cursor before making a new one, so repeated calls do not stack
    // cursors.
    wait_.emplace();
}
void QtInstallerUi::EndWaitCursor() {
    wait_.reset();
}

void QtInstallerUi::ShowProgressNote(const std::string& text) {
    // Assigning a new note deletes any note still shown.
    note_ = std::make_unique<CInstallMessageDlg>();
    note_->m_text = text;
    // The ten rounds of event processing exclude user input, so nothing in the dialogs can be
    // clicked before the blocking install starts.
    note_->Create();
    // The install step blocks this thread: let the note appear and paint first.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtInstallerUi::DestroyProgressNote() {
    note_.reset();
}

void QtInstallerUi::ShowMessage(const InstallMessage& message) {
    CInstallMessageDlg dlg;
    dlg.m_text = message.text;
    dlg.bShowOK = message.showOK;
    dlg.bShowCancel = message.showCancel;
    // The buttons must look pressable while the wait cursor is on.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    dlg.DoModal();
    // Each override is paired with one restore, which removes only this arrow and leaves the wait
    // cursor beneath it.
    QGuiApplication::restoreOverrideCursor();
}

bool InterfacePlugged() {
    // Also true when the box is present but this user may not open it yet, which is the case the
    // installer exists for.
    return FindUsbInterface(false) || UsbBoxWithoutAccess();
}

InstallerServices SystemInstallerServices(const std::string& programFolder) {
    InstallerServices s;
    s.interfacePresent = InterfacePlugged;
    // The helper path is built once and captured by value, so the lambda does not depend on
    // programFolder after this returns.
    const std::string helper = programFolder + "/" + kUdevHelperName;
    s.updateDriver = [helper](const std::string& infPath) {
        platform::PkexecRunner runner(helper, InterfaceUdevRule());
        // Opened as the simulator opens it.
        auto check = [] {
            // The check reports one of three states: opened, present without access, or absent.
            if (FindUsbInterface(false)) return platform::DeviceAccess::Opened;
            return UsbBoxWithoutAccess() ? platform::DeviceAccess::NoAccess : platform::DeviceAccess::Absent;
        };
        return UpdateInterfaceDriver(infPath, check, runner);
    };
    std::error_code ec;
    s.tempRoot = std::filesystem::temp_directory_path(ec);
    // When the system's temp folder cannot be found, /tmp is used.
    if (ec) s.tempRoot = "/tmp";
    return s;
}
