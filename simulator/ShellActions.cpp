/*
 * Carries out the simulator's shell actions and builds the messages shown when they fail. These
 * actions start the model editor, open web links and help pages through the desktop opener, save
 * the channel assignment and copy the settings file to a saved simulation. It also builds the
 * texts for settings files that cannot be read or written, and loads language resources, either
 * the built-in German ones or a pack from SPRACHEN. Failures go to a MessageService or, for the
 * asynchronous openers, to a callback run on the UI thread.
 */
#include "simulator/ShellActions.h"

#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/base/Process.h"
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/AppState.h"
#include "simulator/DialogTexts.h"
#include "simulator/FncFile.h"
#include "simulator/Settings.h"
#include "simulator/SimStrings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

bool StartModelEditor(const std::string& editor, const std::string& modelPath,
                      platform::MessageService& messages, const std::string& missingFormat) {
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(editor, ec);
    // The editor must be a regular file with execute permission; otherwise the message names it
    // through missingFormat and nothing is started.
    if (!file || ::access(editor.c_str(), X_OK) != 0) {
        messages.Show(platform::FormatC(missingFormat.c_str(), editor.c_str()), platform::MessageButtons::Ok,
                      platform::MessageIcon::Exclamation);
        return false;
    }
    // As the system does, the result of the start is not looked at.
    platform::StartProgram(editor, {modelPath});
    return true;
}

std::string OpenerMessage(const platform::OpenOutcome& outcome, const OpenerTexts& texts,
                          const std::string& page) {
    using Kind = platform::OpenOutcome::Kind;
    // The reason the opener gives: its exit status or the signal that ended it, not a number of the
    // Windows shell's.
    std::string why;
    // Each failure kind has its own text. NotStarted inserts the opener's detail, and Failed and
    // Killed insert the number; for example, exit status 3 goes into texts.exitStatus.
    switch (outcome.kind) {
    case Kind::Opened:
        return {};
    case Kind::Missing:
        why = texts.missing;
        break;
    case Kind::Refused:
        why = texts.refused;
        break;
    case Kind::NotStarted:
        why = platform::FormatC(texts.notStarted.c_str(), outcome.detail.c_str());
        break;
    case Kind::Failed:
        why = platform::FormatC(texts.exitStatus.c_str(), outcome.code);
        break;
    case Kind::Killed:
        why = platform::FormatC(texts.signal.c_str(), outcome.code);
        break;
    }
    // Without a page, the message is the home-page headline and the reason; lines are joined with
    // CRLF.
    if (page.empty()) return texts.homePage + "\r\n" + why;
    // The pilot learns which page it was and where it lies, to open it some other way.
    const bool there = outcome.kind != Kind::Missing;
    return texts.helpPage + "\r\n" + why + "\r\n" + (there ? texts.noBrowser + "\r\n" : std::string()) + page;
}

void OpenWebLink(const std::string& url, const OpenerTexts& texts,
                 std::function<void(const std::string&)> failed) {
    // `failed` runs on the UI thread, so it may show a dialog. It is called only for an outcome
    // that is not Ok, and only when given, with the home-page wording.
    platform::OpenUrl(url, platform::OnUiThread([texts, failed](const platform::OpenOutcome& outcome) {
                          if (!outcome.Ok() && failed) failed(OpenerMessage(outcome, texts));
                      }));
}

void OpenHelpPage(const std::string& page, const OpenerTexts& texts,
                  std::function<void(const std::string&)> failed) {
    std::error_code ec;
    // The absolute path is used only in the message, while the document opened is `page` as given.
    // If the path cannot be made absolute, the message shows `page` unchanged.
    const std::filesystem::path where = std::filesystem::absolute(platform::ResolvePath(page), ec);
    const std::string full = ec ? page : where.string();
    platform::OpenDocument(page,
                           platform::OnUiThread([texts, failed, full](const platform::OpenOutcome& outcome) {
                               if (!outcome.Ok() && failed) failed(OpenerMessage(outcome, texts, full));
                           }));
}

std::string NotWrittenText(int id, const std::string& path, const std::string& reason, int headline) {
    return DlgString(headline) + "\r\n" +
           platform::FormatC(DlgFormat(id).c_str(), platform::FullPathOf(path).c_str(), reason.c_str());
}

bool SaveChannelAssignmentAs(const std::string& path, platform::MessageService& messages) {
    // errno is cleared first so that the value read after a failure belongs to this write.
    errno = 0;
    const FncResult r = WriteFncFile(path);
    if (r == FncResult::Ok) return true;
    const int err = errno;
    // When the calibration file was not written, the message names that file instead of the
    // channel file.
    const std::string file = r == FncResult::CalibrationNotWritten ? KalPathFor(path) : path;
    messages.Show(NotWrittenText(dlgid::FileNotWritten, file, platform::SystemReason(err), 19),
                  platform::MessageButtons::Ok, platform::MessageIcon::Stop);
    return false;
}

bool CopySettingsAs(const std::string& settingsFile, const std::string& target,
                    platform::MessageService& messages) {
    auto failed = [&](const std::string& text) {
        messages.Show(text, platform::MessageButtons::Ok, platform::MessageIcon::Stop);
        return false;
    };
    // The settings file itself is no saved simulation of its own: there is no copy to make.
    std::error_code ec;
    // With an error code, equivalent reports false when the target does not exist yet, so a new
    // target passes. Only a target that is the settings file itself is refused, with its own
    // reason.
    if (std::filesystem::equivalent(platform::ResolvePath(settingsFile), platform::ResolvePath(target), ec))
        return failed(NotWrittenText(dlgid::FileNotWritten, target, DlgString(dlgid::IsTheSettingsFile)));
    errno = 0;
    if (platform::CopyFileKeepTime(settingsFile, target, false)) return true;
    return failed(NotWrittenText(dlgid::FileNotWritten, target, platform::SystemReason(errno)));
}

namespace {

std::string RefusalText(const std::string& path, platform::ReadStatus status,
                        const platform::ResourceRegistry& texts) {
    // The message for a too-large file carries its full path, its size (0 if the size cannot be
    // read) and the size limit of a settings profile for that path.
    if (status == platform::ReadStatus::TooLarge)
        return platform::FormatC(texts.FormatString(sid::SettingsTooLarge).c_str(), platform::FullPathOf(path).c_str(),
                                 std::to_string(platform::FileSize(path).value_or(0)).c_str(),
                                 std::to_string(SettingsProfile(path).SizeLimit()).c_str());
    return platform::FormatC(texts.FormatString(sid::SettingsUnreadable).c_str(), platform::FullPathOf(path).c_str());
}
} // namespace

void ReportSettingsRefused(const std::string& path, platform::ReadStatus status, int outcomeId,
                           platform::MessageService& messages) {
    const platform::ResourceRegistry& texts = messages.Resources();
    messages.Show(RefusalText(path, status, texts) + "\r\n" + texts.String(outcomeId),
                  platform::MessageButtons::Ok, platform::MessageIcon::Stop);
}

std::string SettingsNotSavedText(const platform::Profile& profile, const platform::ResourceRegistry& texts) {
    std::string text = texts.String(sid::IniWriteError);
    // Trailing spaces are trimmed so that the line break follows the headline directly.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const std::string& path = profile.Path();
    // One too large to be read is never written over: its size is the reason.
    if (const platform::ReadStatus status = profile.Status(); status == platform::ReadStatus::TooLarge)
        return text + "\r\n" + RefusalText(path, status, texts);
    text += "\r\n" +
            platform::FormatC(texts.FormatString(sid::SettingsNotWritable).c_str(), platform::FullPathOf(path).c_str());
    // What the system said, as its other file messages have it.
    if (const int err = profile.WriteError(); err != 0) text += "\r\n" + std::string(std::strerror(err));
    return text;
}

bool LoadLanguageResources(platform::ResourceRegistry& resources, const std::string& name) {
    // Lowering in code page 1252 lets "Deutsch" match too, and that name uses the built-in texts.
    // Other names must match a pack name exactly; if several packs match, the last one listed
    // wins, and a load error is not passed on.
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
