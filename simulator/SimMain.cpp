#include "simulator/AppState.h"
#include "simulator/MainFrame.h"
#include "simulator/ShellActions.h"
#include "simulator/ShellLogic.h"
#include "simulator/SimApp.h"
#include "simulator/SimStrings.h"

#include "platform/base/CodePage.h"
#include "platform/base/Memory.h"
#include "platform/base/Numbers.h"
#include "platform/base/Profile.h"
#include "platform/base/WorkingFolder.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/WholeTexts.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The language a start chooses: the one the settings name, else the desktop's, when its pack is there;
// else the built-in German.
void LoadStartLanguage() {
    std::vector<std::string> names;
    int german = -1;
    for (const auto& pack : platform::ListLanguagePacks("SPRACHEN", kMaxLanguages)) {
        if (platform::ToLower1252(pack.name) == "deutsch") german = static_cast<int>(names.size());
        names.push_back(pack.name);
    }
    const std::string saved = SettingsProfile(".\\TALVER.INI").GetString("Allgemein", "Sprache", "");
    const std::string user = LanguageForLocale(QLocale::system().name().left(2).toStdString());
    const LanguageDecision d = DecideLanguage(names, german, saved, user);
    if (d.switchTo >= 0)
        LoadLanguageResources(platform::AppResources(), names[static_cast<std::size_t>(d.switchTo)]);
}

// In the language the first instance speaks now, which it answers with (a switch in its menu is not in
// the settings yet); when it answers none (it is still starting), the one its start chooses.
void ReportAlreadyRunning(const std::string& folder, const std::string& firstSpeaks) {
    RegisterSimulatorResources(platform::AppResources());
    if (firstSpeaks.empty() || !LoadLanguageResources(platform::AppResources(), firstSpeaks))
        LoadStartLanguage();
    const std::string text =
        platform::FormatC(platform::AppResources().FormatString(sid::AlreadyRunning).c_str(), folder.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

int RunTalver(int argc, char** argv, const std::function<void()>& started) {
    platform::KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    platform::SetNumericLocaleC();
    platform::KeepTextsWhole(&app);
    std::string error;
    if (!platform::EnterWorkingFolder(&error)) {
        platform::AppMessages().Show("TALVER: " + error, platform::MessageButtons::Ok,
                                     platform::MessageIcon::Stop);
        return 1;
    }
    // One instance per display and working folder: another display or folder runs its own.
    const std::filesystem::path folder = std::filesystem::current_path();
    platform::SingleInstance single("simulator", platform::SingleInstance::DisplayAndFolder(folder));
    if (!single.Claim()) {
        // The first instance has raised its window.
        ReportAlreadyRunning(folder.string(), single.Answer());
        return 0;
    }
    int result = 0;
    {
        CSimApp sim;
        if (!sim.InitInstance()) return sim.ExitInstance();
        single.SetWindow(sim.Frame());
        single.SetAnswer([&sim] { return sim.LanguageInForce(); });
        if (started) started();
        result = app.exec();
        single.SetAnswer(nullptr);
        const int exitCode = sim.ExitInstance();
        if (result == 0) result = exitCode;
    }
    return result;
}
