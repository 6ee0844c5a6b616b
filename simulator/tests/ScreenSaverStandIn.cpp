// A stand-in for the desktop's org.freedesktop.ScreenSaver on a private session bus: answers Inhibit with
// a cookie and UnInhibit, and writes down each call ("inhibit <cookie> <application>", "uninhibit
// <cookie>") in the file its one argument names. Ends when the bus goes away.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

namespace {

// Answers every message on the ScreenSaver object path by hand, so no Qt meta-object declarations
// are needed.
class ScreenSaver : public QDBusVirtualObject {
  public:
    explicit ScreenSaver(const char* log) : log_(log) {}
    QString introspect(const QString&) const override {
        return "<interface name=\"org.freedesktop.ScreenSaver\">"
               "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
               "<arg type=\"u\" direction=\"out\"/></method>"
               "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>";
    }
    // Returning false for other interfaces, members or argument counts leaves the message
    // unhandled by this object, and nothing is logged.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.ScreenSaver") return false;
        const QList<QVariant> args = message.arguments();
        if (message.member() == "Inhibit" && args.size() == 2) {
            // Pre-increment from 40 makes the first cookie 41, logged as "inhibit 41
            // <application>", then 42, and so on.
            const uint cookie = ++next_;
            Note(QString("inhibit %1 %2").arg(cookie).arg(args[0].toString()));
            connection.send(message.createReply(QVariant::fromValue(cookie)));
            return true;
        }
        if (message.member() == "UnInhibit" && args.size() == 1) {
            // The cookie is not checked against issued ones, so any number is logged and
            // acknowledged.
            Note(QString("uninhibit %1").arg(args[0].toUInt()));
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

  private:
    // Opens the log in append mode and closes it on each call, so every line is on disk before the
    // reply is sent. If the open fails, the line is dropped.
    void Note(const QString& line) {
        if (FILE* f = std::fopen(log_, "a")) {
            std::fprintf(f, "%s\n", line.toUtf8().constData());
            std::fclose(f);
        }
    }
    const char* log_;
    uint next_ = 40;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exit code 2 means a wrong argument count, and 1 means the bus or registration failed.
    if (argc != 2) return 2;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaver saver(argv[1]);
    // The object is registered before the name is claimed, so a client that sees the name already
    // finds the path answered.
    if (!bus.isConnected() || !bus.registerVirtualObject("/org/freedesktop/ScreenSaver", &saver) ||
        !bus.registerService("org.freedesktop.ScreenSaver"))
        return 1;
    QTimer watch;
    // Polls every 200 ms and quits once the session bus connection is gone.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QDBusConnection::sessionBus().isConnected()) app.quit();
    });
    watch.start(200);
    return app.exec();
}
