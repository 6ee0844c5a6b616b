// talverhidinst: gives the user access to the TALVER RC USB interface.
#include "installer/InstallerApp.h"
#include "installer/InterfacePicture.h"
#include "installer/QtInstallerUi.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("talverhidinst"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.1"));
    QApplication::setWindowIcon(InstallerIcon());

    QtInstallerUi ui(InterfacePlugged);
    theApp.InitInstance(ui, SystemInstallerServices(QApplication::applicationDirPath().toStdString()));
    return 0;
}
