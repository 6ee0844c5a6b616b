#pragma once
// One running instance per user and program. The first start listens on a local socket named after the
// program and the user; a later start sends "raise" to it and ends. A socket left by a crashed
// instance (nobody answers) is removed and taken over.
#include <QObject>
#include <QPointer>

#include <string>

class QLocalServer;
class QWidget;

namespace platform {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(std::string programId, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket: "talver-<program>-<uid>" in $XDG_RUNTIME_DIR, else in the temporary folder.
    static std::string ServerName(const std::string& programId);

    // true: this is the first instance and now listens. false: another instance runs and has been
    // asked to raise its window; this one should end. A socket that can't be created at all lets
    // the program run (true) without the single-instance guard.
    bool Claim();
    bool Listening() const;

    // The window to bring to the front on a "raise" request (its active modal dialog, when it has one).
    void SetWindow(QWidget* window) { window_ = window; }

  signals:
    void raiseRequested();

  private:
    void OnConnection();
    void Raise();

    std::string name_;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};

} // namespace platform
