#pragma once
// The installer's German texts: its string table, the dialog texts and the outcome messages.
#include "platform/hid/DriverInstall.h"

#include <string>

enum InstallerStringId : int {
    IDS_INSTALLING = 1, // "Der Treiber wird installiert ..."
    IDS_DONE = 2,
    IDS_ERROR = 5, // followed by an error name
    IDS_CANCELLED = 6,
    IDS_MANUAL = 7, // advice to install by hand, appended to a missing-mechanism error
};

// Dialog templates and the control ids they share.
enum InstallerDialogId : int {
    IDD_WAIT_FOR_DEVICE = 140,
    IDD_CONFIRM_INSTALL = 102,
    IDD_INSTALL_MESSAGE = 141
};
enum InstallerControlId : int {
    IDC_OK = 1,
    IDC_CANCEL = 2,
    IDC_TEXT = 1004,
    IDC_BITMAP = 1006,
    IDC_GROUP = 1007,
    IDC_FRAME = 1008,
};
// Result of the confirmation dialog when its poll finds the interface gone.
inline constexpr int IDR_DEVICE_REMOVED = 100;

const char* InstallerString(int id);
extern const char* const kInstallerCaption;
// Text of static 1004 in dialogs 140 and 102 (141's is set at run time).
const char* InstallerDialogText(int dialogId);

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
