// toq as the end-to-end tests run it: the real program, whose windows' texts go to
// $TALVER_E2E_TEXTS, and which runs the command ids a test writes into the file $TALVER_E2E_COMMANDS
// (one a line; the file is taken away when read), as a menu item would.
#include "editor/EditorApp.h"
#include "editor/ToqMain.h"
#include "platform/ui/tests/TextProbe.h"

#include <QFile>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv) {
    program_test::StartTextProbe();
    const char* commands = std::getenv("TALVER_E2E_COMMANDS");
    return RunToq(argc, argv, [commands](CEditorApp& app) {
        if (!commands || !*commands) return;
        auto* timer = new QTimer(&app.commands);
        auto busy = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, [&app, busy, path = QString::fromLocal8Bit(commands)] {
            if (*busy) return; // a command's dialog is open
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return;
            const QList<QByteArray> ids = file.readAll().split('\n');
            file.close();
            file.remove();
            *busy = true;
            for (const QByteArray& id : ids)
                if (!id.trimmed().isEmpty()) app.commands.Execute(id.trimmed().toInt());
            *busy = false;
        });
        timer->start(100);
    });
}
