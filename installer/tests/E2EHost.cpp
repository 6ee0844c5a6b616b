// The installer as the end-to-end test runs it: the real program, with the interface "plugged in"
// while the file $TALVER_E2E_PLUGGED exists and the privileged step answering $TALVER_E2E_INSTALL
// (a status name: INSTALLED, CANCELLED, ACCESS_DENIED, PKEXEC_NOT_FOUND) instead of asking pkexec;
// the texts of its windows go to $TALVER_E2E_TEXTS.
#include "installer/InstallerApp.h"
#include "installer/InstallerTexts.h"
#include "installer/InterfacePicture.h"
#include "installer/QtInstallerUi.h"
#include "platform/base/Numbers.h"
#include "platform/ui/tests/TextProbe.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    program_test::StartTextProbe();
    QApplication app(argc, argv);
    platform::SetNumericLocaleC();
    QApplication::setApplicationName(QStringLiteral("talverhidinst"));
    QApplication::setWindowIcon(InstallerIcon());
    StartInstallerTexts();

    const char* plugged = std::getenv("TALVER_E2E_PLUGGED");
    const std::string pluggedFile = plugged ? plugged : "";
    auto present = [pluggedFile] { return !pluggedFile.empty() && std::filesystem::exists(pluggedFile); };
    InstallerServices services = SystemInstallerServices(QApplication::applicationDirPath().toStdString());
    services.interfacePresent = present;
    const char* install = std::getenv("TALVER_E2E_INSTALL");
    const std::string answer = install ? install : "";
    services.updateDriver = [answer](const std::string&) {
        using S = platform::DriverInstallStatus;
        if (answer == "INSTALLED") return platform::DriverInstallResult{S::Installed, 0};
        if (answer == "CANCELLED") return platform::DriverInstallResult{S::Cancelled, 126};
        if (answer == "PKEXEC_NOT_FOUND") return platform::DriverInstallResult{S::PkexecNotFound, 0};
        return platform::DriverInstallResult{S::AccessDenied, 127};
    };
    QtInstallerUi ui(present);
    theApp.InitInstance(ui, services);
    return 0;
}
