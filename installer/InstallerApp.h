#pragma once
// The installer program: wait for the interface, confirm, write the INF, install, report.
#include "installer/InstallerTexts.h"
#include "platform/hid/DriverInstall.h"

#include <filesystem>
#include <functional>
#include <string>

// The dialogs as the program sees them; the Qt shell and the tests implement it.
class InstallerUi {
  public:
    virtual ~InstallerUi() = default;
    virtual int WaitForDevice() = 0;  // dialog 140, modal: IDOK or IDCANCEL
    virtual int ConfirmInstall() = 0; // dialog 102, modal: IDOK, IDCANCEL or IDR_DEVICE_REMOVED
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual void ShowProgressNote(const std::string& text) = 0;  // dialog 141, modeless, no buttons
    virtual void DestroyProgressNote() = 0;                      // also when none is shown
    virtual void ShowMessage(const InstallMessage& message) = 0; // dialog 141, modal
};

struct InstallerServices {
    // The interface search's answer whether the interface is plugged in.
    std::function<bool()> interfacePresent;
    // The driver update for the interface's hardware id with the INF at `infPath`.
    std::function<platform::DriverInstallResult(const std::string& infPath)> updateDriver;
    // Where the INF's private folder is made.
    std::filesystem::path tempRoot;
};

class CInstallerApp {
  public:
    // The whole program; always false, so the program ends after it.
    bool InitInstance(InstallerUi& ui, const InstallerServices& services);
};

extern CInstallerApp theApp;

// The driver update for the interface: its hardware id and the INF at `infPath`, forced.
platform::DriverInstallResult UpdateInterfaceDriver(const std::string& infPath,
                                                    const platform::DeviceAccessCheck& check,
                                                    platform::PrivilegedRunner& runner);
