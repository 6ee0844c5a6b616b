#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <algorithm>

#include <unistd.h>

namespace platform {
namespace {
constexpr int kTimeoutMs = 1000;

// Asks a running instance to raise its window; false when none answers. `answer` gets its line ("" when
// it says nothing in time: one busy with its start, say).
bool SendRaise(const QString& name, std::string& answer) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kTimeoutMs)) return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(kTimeoutMs);
    QElapsedTimer waited;
    waited.start();
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           waited.elapsed() < kTimeoutMs)
        socket.waitForReadyRead(static_cast<int>(kTimeoutMs - waited.elapsed()));
    answer = socket.canReadLine() ? socket.readLine().trimmed().toStdString() : std::string();
    socket.disconnectFromServer();
    return true;
}
} // namespace

SingleInstance::SingleInstance(std::string programId, std::string scope, QObject* parent)
    : QObject(parent), name_(ServerName(programId, scope)) {}

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::DisplayAndFolder(const std::filesystem::path& folder) {
    QString display = QGuiApplication::platformName();
    if (display == "xcb")
        display += ":" + qEnvironmentVariable("DISPLAY");
    else if (display.startsWith("wayland"))
        display += ":" + qEnvironmentVariable("WAYLAND_DISPLAY", "wayland-0");
    std::error_code ec;
    std::filesystem::path where = std::filesystem::weakly_canonical(folder, ec);
    if (ec) where = std::filesystem::absolute(folder, ec);
    return display.toStdString() + "\n" + where.string();
}

std::string SingleInstance::ServerName(const std::string& programId, const std::string& scope) {
    std::string name = "talver-" + programId + "-" + std::to_string(getuid());
    // A socket path is short (about 100 bytes): the scope enters as a hash.
    if (!scope.empty())
        name += "-" + QCryptographicHash::hash(QByteArray::fromStdString(scope), QCryptographicHash::Sha1)
                          .toHex()
                          .left(16)
                          .toStdString();
    // The user's runtime folder is private to the user; the temporary folder is the fallback.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(folder).filePath(QString::fromStdString(name)).toStdString();
}

bool SingleInstance::Listening() const { return server_ && server_->isListening(); }

bool SingleInstance::Claim() {
    if (Listening()) return true;
    const QString name = QString::fromStdString(name_);
    // A live instance answers; a socket nobody answers on is stale. (Listening first is no test:
    // with access options Qt renames its socket over whatever has the name.)
    if (SendRaise(name, answered_)) return false;
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        qWarning("Single instance: cannot listen on %s: %s", qPrintable(name), qPrintable(server->errorString()));
        delete server;
        return true;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto readLines = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine().trimmed() != "raise") continue;
                Raise();
                std::string line = answer_ ? answer_() : std::string();
                line.erase(
                    std::remove_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }),
                    line.end());
                socket->write(QByteArray::fromStdString(line + "\n"));
                socket->flush();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readLines);
        readLines();
    }
}

void SingleInstance::Raise() {
    if (window_) {
        QWidget* target = window_;
        if (QWidget* modal = QApplication::activeModalWidget()) target = modal;
        if (window_->isMinimized()) window_->showNormal();
        target->raise();
        target->activateWindow();
    }
    emit raiseRequested();
}

} // namespace platform
