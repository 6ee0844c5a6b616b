/*
 * Runs the installer from start to end. The user is taken through the waiting and confirming
 * dialogs, then the INF is written to a private folder and the driver update runs on it. Its
 * outcome is shown and the folder is removed; the UI and the services come in from the caller.
 */
#include "installer/InstallerApp.h"

#include "installer/InfFile.h"
#include "installer/InterfaceIds.h"
#include "platform/ui/MessageService.h"

CInstallerApp theApp;

namespace {

// Wait for the interface and ask to go on; false when the user gave up.
bool WaitAndConfirm(InstallerUi& ui, const InstallerServices& services) {
    for (;;) {
        // The waiting dialog opens only when the interface is absent; IDOK from it falls through
        // to the confirmation.
        if (!services.interfacePresent() && ui.WaitForDevice() == platform::IDCANCEL) return false;
        const int answer = ui.ConfirmInstall();
        if (answer == platform::IDOK) return true;
        // IDR_DEVICE_REMOVED loops back to waiting; IDCANCEL or any other answer ends the program.
        if (answer != IDR_DEVICE_REMOVED) return false;
    }
}

bool InstallMechanismMissing(const platform::DriverInstallResult& r) {
    return r.status == platform::DriverInstallStatus::PkexecNotFound ||
           r.status == platform::DriverInstallStatus::HelperNotFound;
}

} // namespace

bool CInstallerApp::InitInstance(InstallerUi& ui, const InstallerServices& services) {
    if (!WaitAndConfirm(ui, services)) return false;

    ui.BeginWaitCursor();
    // The note and the wait cursor go up before the INF is written, so even its failure message
    // appears over them.
    ui.ShowProgressNote(InstallerString(IDS_INSTALLING));

    const std::filesystem::path inf = WriteInfToPrivateFolder(services.tempRoot);
    if (inf.empty()) {
        ui.ShowMessage(InfCreateErrorMessage());
    } else {
        const platform::DriverInstallResult result = services.updateDriver(inf.string());
        // Without the means to install, the progress note stays behind the message.
        if (!InstallMechanismMissing(result)) ui.DestroyProgressNote();
        ui.ShowMessage(OutcomeMessage(result));
        RemoveInfFolder(inf);
    }

    // Closes the note in the INF error case, and the one kept behind the outcome message; the
    // interface allows this call when no note is shown.
    ui.DestroyProgressNote();
    ui.EndWaitCursor();
    return false;
}

platform::DriverInstallResult UpdateInterfaceDriver(const std::string& infPath,
                                                    const platform::DeviceAccessCheck& check,
                                                    platform::PrivilegedRunner& runner) {
    return platform::UpdateDriverForPlugAndPlayDevices(kInterfaceHardwareId, infPath,
                                                       platform::INSTALLFLAG_FORCE, check, runner);
}
