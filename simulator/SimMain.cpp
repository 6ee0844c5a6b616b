#include "simulator/MainFrame.h"
#include "simulator/SimApp.h"

#include "platform/base/Numbers.h"
#include "platform/base/WorkingFolder.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>

int RunTalver(int argc, char** argv, const std::function<void()>& started) {
    QApplication app(argc, argv);
    platform::SetNumericLocaleC();
    platform::SingleInstance single("simulator");
    if (!single.Claim()) return 0; // the first instance raises its window
    std::string error;
    if (!platform::EnterWorkingFolder(&error)) {
        platform::AppMessages().Show("TALVER: " + error, platform::MessageButtons::Ok,
                                     platform::MessageIcon::Stop);
        return 1;
    }
    int result = 0;
    {
        CSimApp sim;
        if (!sim.InitInstance()) return sim.ExitInstance();
        single.SetWindow(sim.Frame());
        if (started) started();
        result = app.exec();
        const int exitCode = sim.ExitInstance();
        if (result == 0) result = exitCode;
    }
    return result;
}
