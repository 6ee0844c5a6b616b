/*
 * Watches the X root window for a new value of a settle property and hands that value to a
 * callback after two queued hops on the application's event loop. InstallSettleEcho interns the
 * atom and adds property changes to the root window's event mask without dropping what is already
 * selected. It then installs a SettleFilter, which reads the property as one 32-bit cardinal and
 * schedules the callback. The filter is removed and deleted when the application is about to quit.
 * Without an X11 connection or the atom, nothing is installed.
 */
#include "simulator/tests/SettleEcho.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <xcb/xcb.h>

namespace {

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // XCB_ATOM_NONE when no reply comes, which makes InstallSettleEcho give up.
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

class SettleFilter : public QAbstractNativeEventFilter {
  public:
    SettleFilter(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom, std::function<void(long)> echo)
        : c_(c), root_(root), atom_(atom), echo_(std::move(echo)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks events sent by another client, so masking it counts
        // those too.
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
        if (p->window != root_ || p->atom != atom_ || p->state != XCB_PROPERTY_NEW_VALUE) return false;
        long value = -1;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, atom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // Only a single 32-bit item is accepted; anything else leaves value at -1 and the event is
        // ignored.
        if (r && r->format == 32 && xcb_get_property_value_length(r) == 4)
            value = static_cast<long>(*static_cast<const uint32_t*>(xcb_get_property_value(r)));
        std::free(r);
        if (value < 0) return false;
        // The keys before the change are delivered by the time the first hop runs; what they posted
        // runs before the second.
        const std::function<void(long)> echo = echo_;
        QMetaObject::invokeMethod(
            qApp,
            [echo, value] {
                QMetaObject::invokeMethod(
                    qApp, [echo, value] { echo(value); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        // False lets Qt go on handling the event as usual.
        return false;
    }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t atom_;
    std::function<void(long)> echo_;
};

} // namespace

void InstallSettleEcho(std::function<void(long)> echo) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    // The test's server has one screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t atom = InternAtom(c, "_TALVER_E2E_SETTLE");
    if (atom == XCB_ATOM_NONE) return;
    // Property changes on the root window, beside what the toolkit already listens to there.
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
    // Setting the event mask replaces this client's selection on the root, so the existing bits
    // are ORed in to keep the toolkit's events.
    const uint32_t mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(a);
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Sends the mask before any later property change can arrive.
    xcb_flush(c);
    auto* filter = new SettleFilter(c, root, atom, std::move(echo));
    qApp->installNativeEventFilter(filter);
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, qApp,
        [filter] {
            qApp->removeNativeEventFilter(filter);
            delete filter;
        },
        Qt::SingleShotConnection);
}
