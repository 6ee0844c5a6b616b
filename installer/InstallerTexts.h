#pragma once
// The installer's texts: its string table and dialog texts, German built in, replaced by a language
// pack (SPRACHEN.HID\<name>.lng), and the outcome messages made of them.
#include "platform/hid/DriverInstall.h"

#include <string>
#include <vector>

namespace platform {
class ResourceRegistry;
}

enum InstallerStringId : int {
    IDS_INSTALLING = 1, // "Die Zugriffsregel wird installiert ..."
    IDS_DONE = 2,
    IDS_ERROR = 5, // followed by an error name
    IDS_CANCELLED = 6,
    IDS_MANUAL = 7,        // advice to install the rule by hand, appended to a missing-mechanism error
    IDS_ACCESS_DENIED = 8, // advice after ACCESS_DENIED
};

// Dialog templates and the control ids they share.
enum InstallerDialogId : int {
    IDD_WAIT_FOR_DEVICE = 140,
    IDD_CONFIRM_INSTALL = 102,
    IDD_INSTALL_MESSAGE = 141
};
enum InstallerControlId : int {
    IDC_CAPTION = 0, // the dialog's caption in the texts
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_TEXT = 1004,
    IDC_BITMAP = 1006,
    IDC_GROUP = 1007,
    IDC_FRAME = 1008,
};
// Result of the confirmation dialog when its poll finds the interface gone.
inline constexpr int IDR_DEVICE_REMOVED = 100;

// Adds the German texts (and the platform's) to `resources`.
void RegisterInstallerResources(platform::ResourceRegistry& resources);
// From the program's resources (the pack in force, else German).
std::string InstallerString(int id);
// A dialog's text: caption (IDC_CAPTION), static 1004 (140 and 102; 141's is set at run time), buttons.
std::string InstallerDialogText(int dialogId, int controlId = IDC_TEXT);

// The language packs "SPRACHEN.HID\*.lng" of the working folder; the installer has no menu and no
// settings of its own: it speaks the simulator's language (TALVER.INI, [Allgemein] Sprache) when a
// pack of that name exists, else the user's (German for a German locale, else English).
std::string ChooseInstallerLanguage(const std::vector<std::string>& packs,
                                    const std::string& simulatorLanguage, const std::string& localeLanguage);
// Loads the chosen language into the program's resources ("deutsch": the built-in texts); false
// when its pack cannot be read (the German texts stay).
bool UseInstallerLanguage(const std::string& name);
// At start: the German texts registered, the working folder entered (where the packs and the
// simulator's settings are) and the language chosen; false when there is no working folder (the
// texts stay German).
bool StartInstallerTexts();

// A result message: its text and which of OK and Cancel it shows.
struct InstallMessage {
    std::string text;
    bool showOK = false;
    bool showCancel = false;
    bool operator==(const InstallMessage&) const = default;
};

// The error name of a failed driver update ("" for success and cancellation).
std::string InstallErrorName(const platform::DriverInstallResult& result);
// What the user is told after the driver update.
InstallMessage OutcomeMessage(const platform::DriverInstallResult& result);
// The INF could not be written.
InstallMessage InfCreateErrorMessage();
