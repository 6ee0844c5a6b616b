#include "platform/ui/DesktopOpener.h"

#include <QCoreApplication>
#include <QObject>

#include <mutex>

namespace platform {
namespace {

std::mutex g_mutex;
QObject* g_receiver = nullptr; // under g_mutex; a child of the application, gone with it

// The receiver, made on the user-interface thread the first time.
bool MakeReceiver() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_receiver) return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    g_receiver = new QObject(app);
    QObject::connect(g_receiver, &QObject::destroyed, [] {
        std::lock_guard<std::mutex> gone(g_mutex);
        g_receiver = nullptr;
    });
    return true;
}

} // namespace

OpenDone OnUiThread(OpenDone done) {
    if (!done || !MakeReceiver()) return {};
    return [done = std::move(done)](const OpenOutcome& outcome) {
        // Posting is safe from any thread; the lock keeps the receiver alive while it is posted to.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_receiver)
            QMetaObject::invokeMethod(
                g_receiver, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    };
}

} // namespace platform
