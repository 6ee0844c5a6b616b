#pragma once
// The installer's three dialogs: a picture on the left, a text on the right, OK and "Abbrechen" below.
#include "installer/DialogTemplate.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class CPictureCtrl;
class QGroupBox;
class QLabel;
class QPushButton;

// The interface search's answer whether the interface is plugged in.
using InterfaceProbe = std::function<bool()>;

class CInstallerDialog : public QDialog {
  public:
    // Initialises the dialog and runs it modally; returns its result.
    int DoModal();

    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QLabel* TextStatic() const { return text_; }
    CPictureCtrl* Picture() const { return picture_; }
    QPushButton* FramePlaceholder() const { return frame_; }
    // The static the picture replaces; null once it has.
    QLabel* BitmapStatic() const { return bitmapStatic_; }

  protected:
    CInstallerDialog(int templateId, QWidget* parent);
    // The start every dialog shares: the picture takes the bitmap static's place and the placeholder's
    // placement.
    virtual void OnInitDialog();
    void reject() override; // Escape and "Abbrechen" end with IDCANCEL

    DialogBaseUnits base_;

  private:
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* bitmapStatic_ = nullptr;
    CPictureCtrl* picture_ = nullptr;
    QPushButton* frame_ = nullptr;
    QGroupBox* group_ = nullptr;
};

// Dialog 140: waits until the interface is plugged in (IDOK) or the user cancels (IDCANCEL).
class CWaitForDeviceDlg : public CInstallerDialog {
  public:
    explicit CWaitForDeviceDlg(InterfaceProbe findInterface, QWidget* parent = nullptr);
    static constexpr int kPollMs = 1000;

  protected:
    void OnInitDialog() override;
    void done(int result) override;

  private:
    void OnTimer();
    InterfaceProbe findInterface_;
    QTimer timer_;
};

// Dialog 102: asks to go on (IDOK, IDCANCEL); ends with IDR_DEVICE_REMOVED when the interface is pulled out.
class CConfirmInstallDlg : public CInstallerDialog {
  public:
    explicit CConfirmInstallDlg(InterfaceProbe findInterface, QWidget* parent = nullptr);
    static constexpr int kPollMs = 1000;

  protected:
    void OnInitDialog() override;
    void done(int result) override;

  private:
    void OnTimer();
    InterfaceProbe findInterface_;
    QTimer timer_;
};

// Dialog 141: a text given at run time; the modeless progress note and the modal result message.
class CInstallMessageDlg : public CInstallerDialog {
  public:
    explicit CInstallMessageDlg(QWidget* parent = nullptr);
    // Set before the dialog is created.
    std::string m_text; // UTF-8, may hold CR LF
    int bShowOK = 0;
    int bShowCancel = 0;
    // Creates the dialog modeless and shows it.
    void Create();

  protected:
    void OnInitDialog() override;
};

// A text with Windows line breaks as a label shows it.
QString DialogText(const std::string& text);
