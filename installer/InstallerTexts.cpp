/*
 * Supplies the installer's texts and picks their language. RegisterInstallerResources enters the
 * built-in German strings and dialog texts into the registry. StartInstallerTexts then enters the
 * working folder, chooses a language pack from the simulator's setting, the system locale and the
 * installed packs, and loads it. InstallerString and InstallerDialogText read from whichever texts
 * are in use. The last three functions turn a driver-update result into the message that dialog
 * 141 shows.
 */
#include "installer/InstallerTexts.h"

#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "platform/base/WorkingFolder.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"

#include <QLocale>

void RegisterInstallerResources(platform::ResourceRegistry& r) {
    // On Linux the box needs no driver of its own (the kernel's HID driver serves it): what is
    // installed is a udev rule that lets the logged-in user open it, through pkexec.
    r.AddStrings({
        {IDS_INSTALLING, "Die Zugriffsregel wird installiert ..."},
        {IDS_DONE, "Die Installation wurde erfolgreich beendet."},
        {IDS_ERROR, "Bei der Installation ist ein Fehler aufgetreten: "},
        {IDS_CANCELLED, "Die Installation wurde abgebrochen."},
        {IDS_MANUAL, "\r\n\r\nBitte installieren Sie die udev-Regel von Hand, wie in der TALVER-Online-Hilfe "
                     "unter \"Kein TALVER-Interface gefunden\" beschrieben."},
        {IDS_ACCESS_DENIED,
         "\r\n\r\nDas Passwort wurde nicht bestätigt, kein Dienst konnte danach fragen (etwa bei einer "
         "Anmeldung über ssh), oder das Interface lässt sich noch nicht öffnen. Stecken Sie es neu ein und "
         "starten Sie die Installation erneut, oder installieren Sie die udev-Regel von Hand "
         "(TALVER-Online-Hilfe, \"Kein TALVER-Interface gefunden\")."},
    });
    // Caption and buttons are the same in all three templates. Only 140 and 102 get a fixed body
    // text below, because 141's is set at run time.
    for (int dialog : {IDD_WAIT_FOR_DEVICE, IDD_CONFIRM_INSTALL, IDD_INSTALL_MESSAGE})
        r.AddDialogTexts(dialog, {{IDC_CAPTION, "TALVER RC Interface Treiberinstallation"},
                                  {IDC_OK, "OK"},
                                  {IDC_CANCEL, "Abbrechen"}});
    r.AddDialogTexts(IDD_WAIT_FOR_DEVICE,
                     {{IDC_TEXT, "Zur Einrichtung des Zugriffs auf das TALVER RC Interface stecken Sie bitte "
                                 "zunächst das TALVER RC Interface in einen freien USB-Steckplatz. "}});
    r.AddDialogTexts(
        IDD_CONFIRM_INSTALL,
        {{IDC_TEXT, "Die Zugriffsregel (udev-Regel) für das TALVER RC Interface kann nun installiert "
                    "werden. \r\n\r\nDas System fragt dazu nach dem Passwort eines Administrators "
                    "(pkexec). Geben Sie es bitte ein und bestätigen Sie."}});
    // Entered last, after the installer's own ids.
    platform::RegisterPlatformTexts(r);
}

std::string InstallerString(int id) {
    return platform::AppResources().String(id);
}

std::string InstallerDialogText(int dialogId, int controlId) {
    return platform::AppResources().DialogText(dialogId, controlId);
}

std::string ChooseInstallerLanguage(const std::vector<std::string>& packs,
                                    const std::string& simulatorLanguage, const std::string& localeLanguage) {
    // Matches without regard to case and returns the pack's own spelling, or an empty string when
    // none matches.
    auto installed = [&](const std::string& name) {
        for (const std::string& p : packs)
            if (platform::EqualsNoCase(p, name)) return p;
        return std::string();
    };
    // Order: the simulator's language if installed, German for a German locale, English if
    // installed, else German. Example: packs {"ENGLISH"}, no simulator setting and locale "fr"
    // give "ENGLISH". Simulator "Polski", not installed, with locale "de" gives "deutsch".
    if (!simulatorLanguage.empty())
        if (std::string p = installed(simulatorLanguage); !p.empty()) return p;
    // German needs no pack, so it is returned without checking the list.
    if (localeLanguage == "de") return "deutsch";
    if (std::string p = installed("english"); !p.empty()) return p;
    return "deutsch";
}

bool UseInstallerLanguage(const std::string& name) {
    platform::ResourceRegistry& r = platform::AppResources();
    // German is the built-in text and needs no file.
    if (platform::ToLower1252(name) == "deutsch") {
        r.UseBuiltIn();
    } else {
        std::string file;
        for (const auto& pack : platform::ListLanguagePacks("SPRACHEN.HID"))
            if (platform::EqualsNoCase(pack.name, name)) file = pack.fileName;
        // On failure no translation is applied, and the caller decides what to fall back to.
        if (file.empty() || !r.LoadLanguagePack("SPRACHEN.HID\\" + file)) return false;
    }
    platform::ApplyQtTranslation(r);
    return true;
}

bool StartInstallerTexts() {
    RegisterInstallerResources(platform::AppResources());
    // The message service reads its texts from the same registry.
    platform::AppMessages().SetResources(&platform::AppResources());
    std::string error;
    if (!platform::EnterWorkingFolder(&error)) {
        // Without the working folder no pack can be found, so the built-in German texts are
        // applied and false reports this.
        platform::ApplyQtTranslation(platform::AppResources());
        return false;
    }
    std::vector<std::string> packs;
    for (const auto& pack : platform::ListLanguagePacks("SPRACHEN.HID"))
        packs.push_back(pack.name);
    // The simulator's language setting, empty when absent.
    const std::string simulator = platform::Profile(".\\TALVER.INI").GetString("Allgemein", "Sprache", "");
    // Only the two-letter language part of a locale name such as de_AT is compared.
    const std::string locale = QLocale::system().name().left(2).toStdString();
    if (!UseInstallerLanguage(ChooseInstallerLanguage(packs, simulator, locale)))
        UseInstallerLanguage("deutsch");
    return true;
}

std::string InstallErrorName(const platform::DriverInstallResult& result) {
    using S = platform::DriverInstallStatus;
    switch (result.status) {
    case S::Installed:
    // Success and cancellation carry no error name.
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
    // Failed leaves the switch and is reported by the numeric code below.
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
        // Success and cancellation set the first of the message's two flags; every failure below
        // sets the second.
        return {InstallerString(IDS_DONE), true, false};
    case S::Cancelled:
        return {InstallerString(IDS_CANCELLED), true, false};
    case S::PkexecNotFound:
    case S::HelperNotFound:
        // The system lacks the means to install: advise the manual way.
        return {InstallerString(IDS_ERROR) + InstallErrorName(result) + InstallerString(IDS_MANUAL), false,
                true};
    case S::AccessDenied:
        // Not authorised (no password, or no agent to ask for one): try again or install by hand.
        return {InstallerString(IDS_ERROR) + InstallErrorName(result) + InstallerString(IDS_ACCESS_DENIED),
                false, true};
    default:
        // Every other status, Failed included, gets the error text with its name or number and no
        // further advice.
        return {InstallerString(IDS_ERROR) + InstallErrorName(result), false, true};
    }
}

InstallMessage InfCreateErrorMessage() {
    // Same shape as a failed update, with a fixed name for an INF that could not be written.
    return {InstallerString(IDS_ERROR) + "INF_CREATE_ERROR", false, true};
}
