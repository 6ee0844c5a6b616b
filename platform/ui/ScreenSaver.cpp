/*
 * Holds the desktop's screen saver off through org.freedesktop.ScreenSaver on the session bus.
 * Inhibit sends an asynchronous call, and the cookie it answers with is kept only while wanted_
 * still holds; otherwise Release hands it straight back. UnInhibit and the destructor give a held
 * cookie back. pending_ stops a second call from going out while an answer is still on its way.
 */
#include "platform/ui/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>

namespace platform {
namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

// Only a bus that is there: no address and no user bus means no desktop session, and asking the
// D-Bus library anyway could start a bus daemon of its own.
bool SessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

QDBusConnection* Bus() {
    if (!SessionBusNamed()) return nullptr;
    // The connection is made once, on the first call that finds a bus named, and every later call
    // checks that same connection.
    static QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() ? &bus : nullptr;
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(std::string application, QObject* parent)
    : QObject(parent), application_(std::move(application)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (held_) Release(cookie_);
}

void ScreenSaverInhibitor::Inhibit(const std::string& reason) {
    wanted_ = true;
    if (held_ || pending_) return;
    QDBusConnection* bus = Bus();
    if (!bus) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Inhibit");
    call << QString::fromStdString(application_) << QString::fromStdString(reason);
    pending_ = true;
    // After 5000 ms the call ends with an error reply, which the handler treats as no service.
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) return; // no such service: nothing to hold
        // UnInhibit may have run while the call was out; the cookie is then given back at once, so
        // nothing stays held.
        if (wanted_) {
            cookie_ = reply.value();
            held_ = true;
        } else {
            Release(reply.value());
        }
    });
}

void ScreenSaverInhibitor::UnInhibit() {
    wanted_ = false;
    if (!held_) return;
    // Cleared before Release, so the destructor cannot give the same cookie back a second time.
    held_ = false;
    Release(cookie_);
}

void ScreenSaverInhibitor::Release(std::uint32_t cookie) {
    QDBusConnection* bus = Bus();
    if (!bus) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "UnInhibit");
    call << static_cast<uint>(cookie);
    bus->send(call);
}

} // namespace platform
