#include "simulator/ShellActions.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/AppState.h"
#include "simulator/SimStrings.h"

#include <filesystem>
#include <unistd.h>

bool StartModelEditor(const std::string& editor, const std::string& modelPath,
                      platform::MessageService& messages, const std::string& missingFormat) {
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(editor, ec);
    if (!file || ::access(editor.c_str(), X_OK) != 0) {
        messages.Show(platform::FormatC(missingFormat.c_str(), editor.c_str()), platform::MessageButtons::Ok,
                      platform::MessageIcon::Exclamation);
        return false;
    }
    // As the system does, the result of the start is not looked at.
    platform::StartProgram(editor, {modelPath});
    return true;
}

bool OpenWebLink(const std::string& url, platform::MessageService& messages, const std::string& errorFormat) {
    // What the shell answers: 31 no program is associated with it, 2 it could not be opened.
    if (!platform::IsAllowedUrl(url)) {
        messages.Show(platform::FormatC(errorFormat.c_str(), 31));
        return false;
    }
    if (!platform::OpenUrl(url)) {
        messages.Show(platform::FormatC(errorFormat.c_str(), 2));
        return false;
    }
    return true;
}

bool OpenHelpPage(const std::string& page, platform::MessageService& messages, const std::string& errorFormat,
                  const std::string& noBrowser) {
    if (platform::OpenDocument(page)) return true;
    // The pilot learns which page it was and where it lies, to open it some other way; the number is
    // the shell's for what went wrong.
    std::error_code ec;
    const std::filesystem::path where = std::filesystem::absolute(platform::ResolvePath(page), ec);
    std::error_code missing;
    const bool there = !ec && std::filesystem::is_regular_file(where, missing);
    messages.Show(platform::FormatC(errorFormat.c_str(), there ? 31 : 2) + "\r\n" +
                  (there ? noBrowser + "\r\n" : std::string()) + (ec ? page : where.string()));
    return false;
}

bool CopySettingsAs(const std::string& settingsFile, const std::string& target,
                    platform::MessageService& messages) {
    if (platform::CopyFileKeepTime(settingsFile, target, false)) return true;
    messages.Show(sid::FileWriteError, platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    return false;
}

void ReportSettingsRefused(const std::string& path, platform::ReadStatus status, int outcomeId,
                           platform::MessageService& messages) {
    const platform::ResourceRegistry& texts = messages.Resources();
    // Named where the pilot finds it.
    std::error_code ec;
    std::filesystem::path where = std::filesystem::absolute(platform::ResolvePath(path), ec);
    if (ec) where = path;
    std::string what;
    if (status == platform::ReadStatus::TooLarge)
        what = platform::FormatC(texts.FormatString(sid::SettingsTooLarge).c_str(), where.c_str(),
                                 std::to_string(platform::FileSize(path).value_or(0)).c_str(),
                                 std::to_string(platform::kMaxSettingsFileBytes).c_str());
    else
        what = platform::FormatC(texts.FormatString(sid::SettingsUnreadable).c_str(), where.c_str());
    messages.Show(what + "\r\n" + texts.String(outcomeId), platform::MessageButtons::Ok,
                  platform::MessageIcon::Stop);
}

bool LoadLanguageResources(platform::ResourceRegistry& resources, const std::string& name) {
    if (platform::ToLower1252(name) == "deutsch") {
        resources.UseBuiltIn();
        return true;
    }
    std::string file;
    for (const auto& pack : platform::ListLanguagePacks("SPRACHEN", kMaxLanguages))
        if (pack.name == name) file = pack.fileName;
    if (file.empty()) return false;
    std::string error;
    return resources.LoadLanguagePack("SPRACHEN\\" + file, &error);
}
