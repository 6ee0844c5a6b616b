#pragma once
// The installer's dialogs behind InstallerUi, and the services of the running system.
#include "installer/InstallerApp.h"
#include "installer/InstallerDialogs.h"
#include "platform/ui/Controls.h"

#include <memory>
#include <optional>

class QtInstallerUi final : public InstallerUi {
  public:
    explicit QtInstallerUi(InterfaceProbe findInterface);
    ~QtInstallerUi() override;
    int WaitForDevice() override;
    int ConfirmInstall() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void ShowProgressNote(const std::string& text) override;
    void DestroyProgressNote() override;
    void ShowMessage(const InstallMessage& message) override;

  private:
    InterfaceProbe findInterface_;
    std::unique_ptr<CInstallMessageDlg> note_;
    std::optional<platform::WaitCursor> wait_;
};

// Plugged in: the box is listed, whether or not this user may open it yet.
bool InterfacePlugged();
// The real search, the pkexec install with the helper beside `programFolder`, the system's temp folder.
InstallerServices SystemInstallerServices(const std::string& programFolder);
