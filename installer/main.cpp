// talverhidinst: gives the user access to the TALVER RC USB interface.
#include "installer/InstallerApp.h"
#include "installer/InstallerTexts.h"
#include "installer/InterfacePicture.h"
#include "installer/QtInstallerUi.h"
#include "platform/base/Numbers.h"
#include "platform/ui/MessageService.h"

#include <QApplication>

#include <cstdio>

// Starts Qt, chooses the texts' language, then hands control to the installer flow. The exit
// status is 0 whatever InitInstance returns.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // This runs after QApplication is built, so this numeric locale is the last one set.
    platform::SetNumericLocaleC();
    QApplication::setApplicationName(QStringLiteral("talverhidinst"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.1"));
    QApplication::setWindowIcon(InstallerIcon());
    // A failure only prints a note on stderr; the built-in German texts stay in use.
    if (!StartInstallerTexts())
        std::fprintf(stderr, "talverhidinst: the working folder is not usable, German texts\n");

    QtInstallerUi ui(InterfacePlugged);
    theApp.InitInstance(ui, SystemInstallerServices(QApplication::applicationDirPath().toStdString()));
    return 0;
}
