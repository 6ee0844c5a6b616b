/*
 * Drives an idle handler from the Qt event loop in three steps: an application-wide event filter
 * marks new events, the dispatcher's aboutToBlock signal, sent before the loop waits, starts a
 * zero-interval single-shot timer, and that timer's timeout runs one pass. woken_ resets the count
 * and allows passes again, while more_ keeps them coming as long as the handler returns true. Stop
 * undoes the filter and the connection, and the destructor calls it.
 */
#include "platform/ui/IdleDriver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMouseEvent>
#include <QThread>

namespace platform {

IdleDriver::IdleDriver(Handler onIdle, QObject* parent) : QObject(parent), onIdle_(std::move(onIdle)) {
    // Single-shot so that each pass must be rescheduled by AboutToBlock, which checks the blocking
    // conditions first.
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &IdleDriver::RunIdle);
}

IdleDriver::~IdleDriver() { Stop(); }

void IdleDriver::Start() {
    if (running_) return;
    running_ = true;
    // Set so that the first pass runs with count 0.
    woken_ = true;
    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleDriver::AboutToBlock);
    timer_.start();
}

void IdleDriver::Stop() {
    if (!running_) return;
    running_ = false;
    timer_.stop();
    // qApp is null once the application object is destroyed, which can precede this destructor.
    if (qApp) qApp->removeEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &IdleDriver::AboutToBlock);
}

bool IdleDriver::Blocked() {
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

bool IdleDriver::IsNewEvent(QObject* watched, QEvent* event) {
    // The timer's own events would otherwise wake the driver after every pass and the handler
    // would never come to rest.
    if (watched == &timer_) return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A move report at the same screen position does not count as new.
        if (pos == lastMousePos_) return false;
        lastMousePos_ = pos;
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::Timer:
    case QEvent::MetaCall:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Drop:
    case QEvent::FileOpen:
        return true;
    default:
        // Custom event types from QEvent::User up to MaxUser count as new.
        return event->type() >= QEvent::User && event->type() <= QEvent::MaxUser;
    }
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* event) {
    // Events sent from inside the handler are its own doing.
    if (!inIdle_ && IsNewEvent(watched, event)) woken_ = true;
    return false;
}

void IdleDriver::AboutToBlock() {
    // Nothing is scheduled while blocked: a zero timer would spin until the dialog closes,
    // and closing it brings events of its own that end up here again.
    if (!running_ || inIdle_ || timer_.isActive() || Blocked()) return;
    // With neither flag set nothing is scheduled, and the loop sleeps until a real event arrives.
    if (woken_ || more_) timer_.start();
}

void IdleDriver::RunIdle() {
    if (!running_ || inIdle_ || Blocked()) return;
    if (woken_) {
        woken_ = false;
        // Counts run 0, 1, 2, ... while the handler returns true; once it returns false, passes
        // stop until an event sets woken_ again.
        count_ = 0;
        more_ = true;
    }
    if (!more_) return;
    inIdle_ = true;
    const bool more = onIdle_(count_++);
    inIdle_ = false;
    more_ = more;
}

} // namespace platform
