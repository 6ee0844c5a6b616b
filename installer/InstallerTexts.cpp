#include "installer/InstallerTexts.h"

const char* const kInstallerCaption = "TALVER RC Interface Treiberinstallation";

const char* InstallerString(int id) {
    switch (id) {
    case IDS_INSTALLING:
        return "Der Treiber wird installiert ...";
    case IDS_DONE:
        return "Die Installation wurde erfolgreich beendet.";
    case IDS_ERROR:
        return "Bei der Installation ist ein Fehler aufgetreten: ";
    case IDS_CANCELLED:
        return "Die Installation wurde abgebrochen.";
    case IDS_MANUAL:
        return "\r\n\r\nBitte installieren Sie den Treiber manuell wie in der TALVER-Online-Hilfe "
               "beschrieben.";
    default:
        return "";
    }
}

const char* InstallerDialogText(int dialogId) {
    switch (dialogId) {
    case IDD_WAIT_FOR_DEVICE:
        return "Zur Installation des HID-Treibers stecken Sie bitte zunächst das TALVER RC Interface in "
               "einen "
               "freien USB-Steckplatz. ";
    case IDD_CONFIRM_INSTALL:
        return "Der HID-Treiber für das TALVER RC Interface kann nun installiert werden. \r\n\r\n"
               "Sollte Windows® Sie darauf hinweisen, dass der Treiber nicht den Logo-Test bestanden hat, "
               "klicken Sie bitte  trotzdem auf  \"Installation fortsetzen\".";
    default:
        return "";
    }
}

std::string InstallErrorName(const platform::DriverInstallResult& result) {
    using S = platform::DriverInstallStatus;
    switch (result.status) {
    case S::Installed:
    case S::Cancelled:
        return {};
    case S::FileNotFound:
        return "FILE_NOT_FOUND";
    case S::InvalidFlags:
        return "INVALID_FLAGS";
    case S::NoSuchDevice:
        return "ERROR_NO_SUCH_DEVINST";
    case S::InfHardwareId:
        return "INF_HARDWARE_ID_ERROR";
    case S::PkexecNotFound:
        return "PKEXEC_NOT_FOUND";
    case S::HelperNotFound:
        return "TALVERHIDINST-UDEV_NOT_FOUND";
    case S::AccessDenied:
        return "ACCESS_DENIED";
    case S::RuleWriteError:
        return "UDEV_RULE_WRITE_ERROR";
    case S::UdevError:
        return "UDEVADM_ERROR";
    case S::Failed:
        break;
    }
    // An unknown failure keeps its number rather than passing for a cancellation.
    return std::to_string(result.code);
}

InstallMessage OutcomeMessage(const platform::DriverInstallResult& result) {
    using S = platform::DriverInstallStatus;
    switch (result.status) {
    case S::Installed:
        return {InstallerString(IDS_DONE), true, false};
    case S::Cancelled:
        return {InstallerString(IDS_CANCELLED), true, false};
    case S::PkexecNotFound:
    case S::HelperNotFound:
        // The system lacks the means to install: advise the manual way.
        return {InstallerString(IDS_ERROR) + InstallErrorName(result) + InstallerString(IDS_MANUAL), false,
                true};
    default:
        return {InstallerString(IDS_ERROR) + InstallErrorName(result), false, true};
    }
}

InstallMessage InfCreateErrorMessage() {
    return {std::string(InstallerString(IDS_ERROR)) + "INF_CREATE_ERROR", false, true};
}
