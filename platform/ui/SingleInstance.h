#pragma once
// One running instance per program and scope (for the programs: the display and the working folder, so
// one user may run one on each display or folder). The first start listens on a local socket named after
// the program, the user and the scope; a later start sends "raise" to it, reads the line the first
// answers, and ends. A socket left by a crashed instance (nobody answers) is removed and taken over.
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;
class QWidget;

namespace platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(std::string programId, std::string scope = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket: "talver-<program>-<uid>" and, with a scope, a short hash of it, in $XDG_RUNTIME_DIR,
    // else in the temporary folder.
    static std::string ServerName(const std::string& programId, const std::string& scope = {});
    // The scope of a program's window: the display it shows on and its working folder.
    static std::string DisplayAndFolder(const std::filesystem::path& folder);

    // true: this is the first instance and now listens. false: another instance runs and has been
    // asked to raise its window; this one should end. A socket that can't be created at all lets
    // the program run (true) without the single-instance guard.
    bool Claim();
    bool Listening() const;

    // The window to bring to the front on a "raise" request (its active modal dialog, when it has one).
    void SetWindow(QWidget* window) { window_ = window; }
    // The line this instance answers a later start with, asked anew at each request (one line; none set:
    // an empty line).
    void SetAnswer(std::function<std::string()> answer) { answer_ = std::move(answer); }
    // After Claim() returned false: the line the running instance answered, "" when it answered nothing
    // in time.
    const std::string& Answer() const { return answered_; }

  signals:
    void raiseRequested();

  private:
    void OnConnection();
    void Raise();

    std::string name_;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
    std::function<std::string()> answer_;
    std::string answered_;
};

} // namespace platform
