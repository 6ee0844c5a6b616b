#include "editor/ProjectWindows.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <array>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/PhotoState.h"
#include "editor/TextureWnd.h"
#include "editor/View3DWindow.h"
#include "editor/ViewWnd.h"
#include "platform/ui/WindowPlacement.h"

namespace {

constexpr int kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3;

class NormalGeometry : public QObject {
  public:
    explicit NormalGeometry(QMdiSubWindow* sub) : QObject(sub), sub_(sub) { Take(); }
    QRect rect;
    void Take() {
        if (!sub_->isMinimized() && !sub_->isMaximized()) rect = sub_->geometry();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) Take();
        return false;
    }

  private:
    QMdiSubWindow* sub_;
};

NormalGeometry* Tracker(QMdiSubWindow* sub) {
    for (QObject* child : sub->children())
        if (auto* t = dynamic_cast<NormalGeometry*>(child)) return t;
    auto* t = new NormalGeometry(sub);
    sub->installEventFilter(t);
    return t;
}

WindowPlacement FromPlatform(const platform::WindowPlacement& p) {
    WindowPlacement w;
    w.length = p.length;
    w.flags = p.flags;
    w.showCmd = p.showCmd;
    w.minX = p.minX;
    w.minY = p.minY;
    w.maxX = p.maxX;
    w.maxY = p.maxY;
    w.left = p.left;
    w.top = p.top;
    w.right = p.right;
    w.bottom = p.bottom;
    return w;
}

QMdiSubWindow* TextureSub() {
    return Photo().textureWnd ? Photo().textureWnd->SubWindow() : nullptr;
}

// The stored normal rectangle of a child shown normal (a rectangle without area is not applied).
void PlaceNormal(QMdiSubWindow* sub, const WindowPlacement& p, bool fixedClient) {
    const long width = static_cast<long>(p.right) - p.left, height = static_cast<long>(p.bottom) - p.top;
    if (width <= 0 || height <= 0 || width >= 32768 || height >= 32768) return;
    if (fixedClient) {
        sub->move(p.left, p.top);
        sub->adjustSize();
    } else if (CViewWnd* view = CViewWnd::In(sub)) {
        // A stored view window larger than the area is fitted into it like a new one.
        const QSize frame = sub->size() - sub->contentsRect().size();
        sub->setGeometry(p.left, p.top, static_cast<int>(width), static_cast<int>(height));
        view->FitInArea(QSize(static_cast<int>(width), static_cast<int>(height)) - frame);
    } else {
        sub->setGeometry(p.left, p.top, static_cast<int>(width), static_cast<int>(height));
    }
}

} // namespace

void TrackNormalGeometry(QMdiSubWindow* sub) {
    if (sub) Tracker(sub);
}

WindowPlacement GetChildPlacement(QMdiSubWindow* sub) {
    WindowPlacement w;
    w.minX = w.minY = w.maxX = w.maxY = -1;
    w.showCmd = sub->isMinimized() ? kShowMinimized : sub->isMaximized() ? kShowMaximized : kShowNormal;
    const QRect r = Tracker(sub)->rect.isValid() ? Tracker(sub)->rect : sub->geometry();
    w.left = r.left();
    w.top = r.top();
    w.right = r.left() + r.width();
    w.bottom = r.top() + r.height();
    return w;
}

void SetChildPlacement(QMdiSubWindow* sub, const WindowPlacement& p, bool fixedClient, bool inArea) {
    NormalGeometry* tracker = Tracker(sub);
    const long width = static_cast<long>(p.right) - p.left, height = static_cast<long>(p.bottom) - p.top;
    // A window already as stored stays untouched: a minimised one shown normal on the way would
    // become the active window and take the maximised state from another (a reload for an export
    // or an undo would un-maximise the 3D view).
    const int now = sub->isMinimized() ? kShowMinimized : sub->isMaximized() ? kShowMaximized : kShowNormal;
    if (sub->isVisible() && now == p.showCmd && tracker->rect.isValid() &&
        tracker->rect.topLeft() == QPoint(p.left, p.top) &&
        (fixedClient || tracker->rect.size() == QSize(static_cast<int>(width), static_cast<int>(height))))
        return;
    if (sub->isMinimized() || sub->isMaximized()) sub->showNormal();
    PlaceNormal(sub, p, fixedClient);
    if (inArea) KeepInArea(sub);
    tracker->Take();
    if (p.showCmd == kShowMinimized)
        sub->showMinimized();
    else if (p.showCmd == kShowMaximized)
        sub->showMaximized();
    else
        sub->show();
}

QSize AreaRoom(const QMdiSubWindow* sub) {
    const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    return area ? area->maximumViewportSize() : QSize();
}

void KeepInArea(QMdiSubWindow* sub) {
    if (!sub || sub->isMinimized() || sub->isMaximized()) return;
    const QSize room = AreaRoom(sub);
    if (room.isEmpty()) return;
    if (sub->width() > room.width() || sub->height() > room.height()) {
        if (CViewWnd* view = CViewWnd::In(sub))
            view->FitInArea(sub->contentsRect().size());
        else if (sub != TextureSub()) // the bitmap window shows the bitmap at one size only
            sub->resize(sub->size().boundedTo(room).expandedTo(sub->minimumSizeHint()));
    }
    sub->move(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
              std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
}

namespace {

// A window manager frames, places and maximises the main window some time after it shows: the area
// the windows of a project opened at the start were placed in is then not yet the area they are shown
// in. Until the user first acts, every window shown normal is placed again as the project stored it,
// fitted to the area as it comes to be, as if the project had been opened in it.
class AreaSettling : public QObject {
  public:
    struct Held {
        QPointer<QMdiSubWindow> sub;
        WindowPlacement stored;
        bool fixedClient = false;
    };
    explicit AreaSettling(QMdiArea* area) : QObject(area), area_(area) {
        area->installEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~AreaSettling() override {
        if (qApp) qApp->removeEventFilter(this);
    }
    void Arm(std::vector<Held> held) {
        held_ = std::move(held);
        armed_ = true;
        Fit();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
            // Once the area has laid out its viewport for the new size.
            if (watched == area_ && armed_)
                QMetaObject::invokeMethod(
                    this, [this] { Fit(); }, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            // From here on the windows are the user's: none is moved for the area any more.
            if (event->spontaneous()) {
                armed_ = false;
                held_.clear();
            }
            break;
        default:
            break;
        }
        return false;
    }

  private:
    void Fit() {
        if (!armed_) return;
        const QSize room = area_->maximumViewportSize();
        std::vector<QMdiSubWindow*> placed;
        for (const Held& h : held_) {
            if (!h.sub || !h.sub->isVisible() || h.sub->isMinimized() || h.sub->isMaximized()) continue;
            WindowPlacement p = h.stored;
            if (!room.isEmpty()) FitWindowPlacement(p, room.width(), room.height());
            PlaceNormal(h.sub, p, h.fixedClient);
            KeepInArea(h.sub);
            placed.push_back(h.sub);
        }
        for (QMdiSubWindow* sub : area_->subWindowList())
            if (sub->isVisible() && std::find(placed.begin(), placed.end(), sub) == placed.end())
                KeepInArea(sub);
    }
    QMdiArea* area_;
    std::vector<Held> held_;
    bool armed_ = false;
};

void KeepInAreaWhileItSettles(QMdiArea* area, std::vector<AreaSettling::Held> held) {
    AreaSettling* settling = nullptr;
    for (QObject* child : area->children())
        if (auto* s = dynamic_cast<AreaSettling*>(child)) settling = s;
    if (!settling) settling = new AreaSettling(area);
    settling->Arm(std::move(held));
}

} // namespace

QPoint LeastCoveringPlace(QMdiSubWindow* sub, QPoint preferred) {
    QMdiArea* area = sub->mdiArea();
    if (!area) return preferred;
    std::vector<QRect> others;
    for (QMdiSubWindow* other : area->subWindowList())
        if (other != sub && other->isVisible() && !other->isMinimized() && !other->isMaximized())
            others.push_back(other->geometry());
    // The model-data sheet floats over the area: a window opened under it is hidden too.
    if (theApp && theApp->m_pModData && theApp->m_pModData->isVisible() && !theApp->m_pModData->IsMinimised()) {
        const QWidget* sheet = theApp->m_pModData.get();
        const QRect frame = sheet->frameGeometry();
        others.emplace_back(area->viewport()->mapFromGlobal(frame.topLeft()), frame.size());
    }
    const QSize size = sub->size();
    auto covered = [&](QPoint at) {
        long long a = 0;
        for (const QRect& o : others) {
            const QRect both = QRect(at, size) & o;
            if (!both.isEmpty()) a += static_cast<long long>(both.width()) * both.height();
        }
        return a;
    };
    auto distance = [&](QPoint at) {
        const QPoint d = at - preferred;
        return static_cast<long long>(d.x()) * d.x() + static_cast<long long>(d.y()) * d.y();
    };
    QPoint best = preferred;
    long long bestCover = covered(best), bestDistance = 0;
    const QSize room = AreaRoom(sub);
    const int maxX = std::max(0, room.width() - size.width()),
              maxY = std::max(0, room.height() - size.height());
    constexpr int kStep = 10;
    for (int y = 0;; y = std::min(y + kStep, maxY)) {
        for (int x = 0;; x = std::min(x + kStep, maxX)) {
            const QPoint at(x, y);
            const long long c = covered(at);
            if (c < bestCover || (c == bestCover && distance(at) < bestDistance)) {
                best = at;
                bestCover = c;
                bestDistance = distance(at);
            }
            if (x == maxX) break;
        }
        if (y == maxY) break;
    }
    return best;
}

void CEditorApp::CollectWindows(ProjectWindows& out) {
    if (m_pMainWnd) out.mainFrame = FromPlatform(platform::GetWindowPlacement(m_pMainWnd.get()));
    out.hasSheet = m_pModData != nullptr;
    if (m_pModData) {
        out.sheet = FromPlatform(platform::GetWindowPlacement(m_pModData.get()));
        // The minimised sheet keeps the size it will be restored to.
        const QRect r = m_pModData->RestoredGeometry(), now = m_pModData->geometry();
        out.sheet.showCmd = m_pModData->IsMinimised() ? kShowMinimized : kShowNormal;
        out.sheet.right += r.width() - now.width();
        out.sheet.bottom += r.height() - now.height();
    }
    out.bitmapWindow = {};
    out.view3D = {};
    for (StoredWindow& v : out.views)
        v = {};
    QMdiArea* area = m_pMainWnd ? m_pMainWnd->MdiArea() : nullptr;
    if (!area) return;
    // Numbered from the top of the stacking order down.
    const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::StackingOrder);
    int position = 0;
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (sub->isHidden()) continue; // a window on its way out
        StoredWindow* stored = nullptr;
        if (sub == TextureSub()) {
            stored = &out.bitmapWindow;
        } else if (m_pView3DWindow && sub == m_pView3DWindow->SubWindow()) {
            stored = &out.view3D;
        } else if (auto* w = CViewWnd::In(sub)) {
            const int s = w->Slot();
            if (s >= 0 && s < VIEW_SLOTS && m_Views[s].Defined() && m_Views[s].window == w)
                stored = &out.views[s];
        }
        if (!stored) continue;
        stored->exists = true;
        stored->placement = GetChildPlacement(sub);
        stored->stacking = position++;
    }
}

void CEditorApp::ApplyWindows(const ProjectWindows& in, bool undoFile) {
    // The sheet takes only the state it was stored in, and only from a project: an undo step
    // changes the model, not the windows the user has arranged since.
    if (m_pModData && m_pModData->isVisible() && !undoFile) {
        if (in.sheet.showCmd == kShowMinimized)
            m_pModData->ShowMinimised();
        else if (in.sheet.showCmd == kShowNormal)
            m_pModData->ShowRestored();
    }
    struct Entry {
        QMdiSubWindow* sub = nullptr;
        const StoredWindow* stored = nullptr;
        bool place = true, fixedClient = false;
    };
    std::vector<Entry> entries;
    if (QMdiSubWindow* sub = TextureSub(); sub && in.bitmapWindow.exists)
        entries.push_back({sub, &in.bitmapWindow, true, true});
    if (m_pView3DWindow && m_pView3DWindow->SubWindow() && in.view3D.exists)
        entries.push_back({m_pView3DWindow->SubWindow(), &in.view3D, !undoFile, false});
    for (int s = 0; s < VIEW_SLOTS; ++s) {
        auto* w = dynamic_cast<CViewWnd*>(m_Views[s].window);
        if (w && w->SubWindow() && m_Views[s].Defined() && in.views[s].exists)
            entries.push_back({w->SubWindow(), &in.views[s], true, false});
    }
    // From the lowest stacking place to the top; windows without a valid place go first.
    std::array<const Entry*, WINDOW_ENTRIES> table{};
    for (const Entry& e : entries) {
        const int pos = e.stored->stacking;
        if (pos >= 0 && pos < WINDOW_ENTRIES && !table[pos]) {
            table[pos] = &e;
        } else if (e.place) {
            SetChildPlacement(e.sub, e.stored->placement, e.fixedClient, !undoFile);
        }
    }
    for (int pos = WINDOW_ENTRIES - 1; pos >= 0; --pos) {
        const Entry* e = table[pos];
        if (!e) continue;
        if (e->place) SetChildPlacement(e->sub, e->stored->placement, e->fixedClient, !undoFile);
        e->sub->raise();
    }
    for (const Entry* e : table)
        if (e) {
            if (QMdiArea* area = e->sub->mdiArea()) area->setActiveSubWindow(e->sub);
            e->sub->widget()->setFocus();
            break;
        }
    // A project opened lies in the area as the main window comes to show it.
    if (undoFile || !m_pMainWnd || !m_pMainWnd->MdiArea()) return;
    const auto asStored = [&](const StoredWindow* w) -> const WindowPlacement& {
        if (w == &in.bitmapWindow) return windowsAsStored_.bitmapWindow.placement;
        if (w == &in.view3D) return windowsAsStored_.view3D.placement;
        return windowsAsStored_.views[w - in.views].placement;
    };
    std::vector<AreaSettling::Held> held;
    for (const Entry& e : entries)
        if (e.place) held.push_back({e.sub, asStored(e.stored), e.fixedClient});
    KeepInAreaWhileItSettles(m_pMainWnd->MdiArea(), std::move(held));
}
