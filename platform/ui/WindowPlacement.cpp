#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#include "platform/base/Numbers.h"

namespace platform {

std::array<std::int32_t, 11> WindowPlacement::ToInts() const {
    return {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom};
}

std::optional<WindowPlacement> WindowPlacement::FromInts(std::span<const std::int32_t> v) {
    if (v.size() != 11 || v[0] != kLength) return std::nullopt;
    return WindowPlacement{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
}

std::optional<WindowPlacement> PlacementFromText(const std::string& text) {
    std::int32_t v[11] = {};
    if (ScanC(text.c_str(), WindowPlacement::kTextFormat, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
              &v[8], &v[9], &v[10]) != 11)
        return std::nullopt;
    return WindowPlacement::FromInts(v);
}

std::optional<WindowPlacement> BoundedToScreen(const WindowPlacement& placement, int screenWidth,
                                               int screenHeight) {
    WindowPlacement q = placement;
    if (q.showCmd == WindowPlacement::Minimized) q.showCmd = WindowPlacement::Normal;
    q.left = std::max(q.left, 0);
    q.top = std::max(q.top, 0);
    q.right = std::min(q.right, screenWidth);
    q.bottom = std::min(q.bottom, screenHeight);
    if (q.right > q.left && q.bottom > q.top) return q;
    return std::nullopt;
}

namespace {
QPoint WorkspaceOrigin() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().topLeft() : QPoint();
}
// A maximised window's frame is not the one it has when normal (a window manager drops the borders):
// the normal frame's extent is kept on the window whenever it is seen, and until then the rectangle the
// window was placed at stands for its normal frame.
constexpr const char* kNormalMargins = "talverNormalFrameMargins";
constexpr const char* kPlacedFrame = "talverPlacedFrame";

void KeepNormalMargins(QWidget* window, const QMargins& m) {
    if (m.isNull()) return; // not framed (yet)
    window->setProperty(kNormalMargins, QVariantList{m.left(), m.top(), m.right(), m.bottom()});
}

std::optional<QMargins> NormalMargins(const QWidget* window) {
    const QVariantList m = window->property(kNormalMargins).toList();
    if (m.size() != 4) return std::nullopt;
    return QMargins(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt());
}
} // namespace

WindowPlacement GetWindowPlacement(const QWidget* window) {
    WindowPlacement wp;
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized) {
        wp.showCmd = WindowPlacement::Minimized;
        if (state & Qt::WindowMaximized) wp.flags = WindowPlacement::kRestoreToMaximized;
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        wp.showCmd = WindowPlacement::Maximized;
    }
    // The frame's extent now, added to the normal client rectangle.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    int l = client.left() - frame.left(), t = client.top() - frame.top();
    int r = frame.right() - client.right(), b = frame.bottom() - client.bottom();
    const bool notNormal = state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    const QRect normal = notNormal ? window->normalGeometry() : client;
    const QPoint origin = WorkspaceOrigin();
    if (notNormal) {
        if (const auto m = NormalMargins(window)) {
            l = m->left(), t = m->top(), r = m->right(), b = m->bottom();
        } else if (const QRect placed = window->property(kPlacedFrame).toRect(); placed.isValid()) {
            // Never normal since it was placed: its rectangle stays as it was given.
            wp.left = placed.left() - origin.x();
            wp.top = placed.top() - origin.y();
            wp.right = placed.left() + placed.width() - origin.x();
            wp.bottom = placed.top() + placed.height() - origin.y();
            return wp;
        }
    }
    wp.left = normal.left() - l - origin.x();
    wp.top = normal.top() - t - origin.y();
    wp.right = normal.left() + normal.width() + r - origin.x();
    wp.bottom = normal.top() + normal.height() + b - origin.y();
    return wp;
}

namespace {

// Places the frame at `rect` with the frame's extent as it is known now.
void PlaceFrame(QWidget* window, const QRect& rect) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    window->move(rect.topLeft()); // a top-level window's position includes its frame
    window->resize(qMax(1, rect.width() - (frame.width() - client.width())),
                   qMax(1, rect.height() - (frame.height() - client.height())));
}

// The frame's extent as it is known now (none before the window manager framed the window).
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// A hidden window has no frame yet, and a window manager frames it only some time after it shows.
// Once shown its rectangle is set again; when the frame comes later (the window manager moves or
// resizes the window as it puts the frame around it), the window is made smaller by it, unless its
// size was changed meanwhile. Otherwise the window would grow by its frame at every start.
class PlaceAfterShow : public QObject {
  public:
    PlaceAfterShow(QWidget* window, QRect rect) : QObject(window), window_(window), rect_(rect) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown_) {
            shown_ = true;
            // Shown maximised: the rectangle is the normal frame's, set when the window first is normal.
            if (Normal(window_))
                QTimer::singleShot(0, this, [this] { PlaceAndWatch(); });
        } else if (event->type() == QEvent::WindowStateChange && shown_ && !placed_ && Normal(window_)) {
            QTimer::singleShot(0, this, [this] { PlaceAndWatch(); });
        } else if (watching_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            WatchFrame();
        }
        return false;
    }

  private:
    static bool Normal(const QWidget* w) {
        return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    }
    void PlaceAndWatch() {
        if (placed_ || !Normal(window_)) return;
        placed_ = true;
        window_->setProperty(kPlacedFrame, QVariant()); // normal now: its own geometry counts
        Place();
        watching_ = true;
        // A frame whose extent changes without moving or resizing the window (one taken off a maximised
        // window) sends no event here: a few looks over the first seconds catch it.
        for (int ms : {50, 200, 600, 1500, 4000, 9000})
            QTimer::singleShot(ms, this, [this] { FrameCame(); });
        // A frame that comes later than this is the window manager's business.
        QTimer::singleShot(10000, this, [this] {
            window_->removeEventFilter(this);
            deleteLater();
        });
    }
    void Place() {
        if (!Normal(window_)) return;
        margins_ = FrameMargins(window_);
        KeepNormalMargins(window_, margins_);
        PlaceFrame(window_, rect_);
        asked_ = ClientSize(margins_);
    }
    // The frame's extent is looked at once the event that brought it has been handled.
    void WatchFrame() {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            FrameCame();
        });
    }
    void FrameCame() {
        const QMargins margins = FrameMargins(window_);
        if (margins == margins_ || !Normal(window_)) return;
        KeepNormalMargins(window_, margins);
        // Not the size asked for: resized meanwhile, and that size stands; or the size asked for is still
        // on its way (a window manager taking a window out of its maximised state reports a size of its
        // own first), and a later look, with the margins not yet taken as known, corrects it then.
        if (window_->size() != asked_) return;
        margins_ = margins;
        asked_ = ClientSize(margins);
        window_->resize(asked_);
        // The frame stood where the margins known before put it: back to its place.
        window_->move(rect_.topLeft());
    }
    QSize ClientSize(const QMargins& m) const {
        return {qMax(1, rect_.width() - m.left() - m.right()),
                qMax(1, rect_.height() - m.top() - m.bottom())};
    }
    QWidget* window_;
    QRect rect_;
    QMargins margins_;
    QSize asked_;
    bool shown_ = false, placed_ = false, watching_ = false, queued_ = false;
};

} // namespace

bool SetWindowPlacement(QWidget* window, const WindowPlacement& wp) {
    if (wp.length != WindowPlacement::kLength) return false;
    const qint64 w = qint64(wp.right) - wp.left, h = qint64(wp.bottom) - wp.top;
    if (w <= 0 || h <= 0 || w > 100000 || h > 100000) return false;
    const QPoint origin = WorkspaceOrigin();
    QRect rect(int(std::clamp<qint64>(qint64(wp.left) + origin.x(), -1000000, 1000000)),
               int(std::clamp<qint64>(qint64(wp.top) + origin.y(), -1000000, 1000000)), int(w), int(h));
    bool visible = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect)) visible = true;
    if (!visible) {
        if (const QScreen* primary = QGuiApplication::primaryScreen()) {
            const QRect avail = primary->availableGeometry();
            rect.setSize(rect.size().boundedTo(avail.size()));
            rect.moveTopLeft(avail.topLeft());
        }
    }
    Qt::WindowStates state = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    window->setWindowState(state);
    PlaceFrame(window, rect);
    if (!window->isVisible()) {
        window->setProperty(kPlacedFrame, rect);
        // The class has no meta-object of its own, so findChildren would match every child.
        for (QObject* child : window->children())
            if (auto* old = dynamic_cast<PlaceAfterShow*>(child)) delete old;
        new PlaceAfterShow(window, rect);
    }
    if (wp.showCmd == WindowPlacement::Minimized) {
        if (wp.flags & WindowPlacement::kRestoreToMaximized) state |= Qt::WindowMaximized;
        state |= Qt::WindowMinimized;
    } else if (wp.showCmd == WindowPlacement::Maximized) {
        state |= Qt::WindowMaximized;
    }
    window->setWindowState(state);
    if (wp.showCmd == WindowPlacement::Hide) window->hide();
    return true;
}

void CentreOverOwner(QWidget* window, const QWidget* owner) {
    if (!window) return;
    if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    const QWidget* over = owner ? owner->window() : nullptr;
    if (over && (!over->isVisible() || over->isMinimized())) over = nullptr;
    const QScreen* screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    QRect r(QPoint(), window->size());
    r.moveCenter(over ? over->geometry().center() : area.center());
    if (area.isValid()) {
        // The window's frame is not known before it shows: the owner's stands for it.
        const QMargins m = over ? FrameMargins(over) : QMargins();
        const QRect inside = area.marginsRemoved(m);
        if (r.right() > inside.right()) r.moveRight(inside.right());
        if (r.bottom() > inside.bottom()) r.moveBottom(inside.bottom());
        if (r.left() < inside.left()) r.moveLeft(inside.left());
        if (r.top() < inside.top()) r.moveTop(inside.top()); // the title bar stays reachable
    }
    window->setGeometry(r);
}

} // namespace platform
