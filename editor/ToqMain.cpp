/*
 * Runs the editor program. It builds the Qt application, enters the working folder, registers
 * resources, and hands the arguments after the program name to the editor application. While the
 * event loop runs, an idle driver calls the application's OnIdle.
 */
#include "editor/ToqMain.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/EditorResources.h"
#include "platform/base/WorkingFolder.h"
#include "platform/ui/IdleDriver.h"

int RunToq(int argc, char** argv, const std::function<void(CEditorApp&)>& started) {
    QApplication qapp(argc, argv);
    // Numbers are read and written with a dot as the decimal separator, whatever the user's
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    std::string error;
    if (!platform::EnterWorkingFolder(&error)) {
        std::fprintf(stderr, "toq: %s\n", error.c_str());
        return 1;
    }
    RegisterEditorResources();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // Stays 1 when initialisation fails, so a failed start exits with 1.
    int result = 1;
    {
        CEditorApp app;
        if (app.InitInstance(args)) {
            if (started) started(app);
            platform::IdleDriver idle([&app](long count) { return app.OnIdle(count); });
            idle.Start();
            result = QApplication::exec();
            idle.Stop();
        }
    }
    return result;
}
