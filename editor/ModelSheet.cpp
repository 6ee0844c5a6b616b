#include "editor/ModelSheet.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/View3DWindow.h"
#include "modeldata/ModelRecord.h"
#include "platform/ui/Resources.h"

namespace {
void TransientForGroup(QWidget* w);
bool WindowManagerFrame(const QWidget* w, QMargins& out);
} // namespace

std::vector<ModelPageFactory>& ModelPageFactories() {
    static std::vector<ModelPageFactory> factories;
    return factories;
}

CModData::CModData(QWidget* mainFrame)
    : QWidget(mainFrame,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      tabs_(new QTabWidget(this)), summary_(new QLabel(this)), restore_(new QToolButton(this)) {
    const QString title = QString::fromStdString(platform::AppResources().String(IDS_MODEL_DATA));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(restore_);
    layout->addWidget(tabs_);
    layout->addWidget(summary_);
    restore_->setText(title);
    restore_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    restore_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    restore_->hide();
    connect(restore_, &QToolButton::clicked, this, &CModData::ShowRestored);
    // The summary follows every change of the model, whatever made it (pages, views, undo).
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &CModData::ShowSummary);
    poll->start(250);
    for (const ModelPageFactory& make : ModelPageFactories())
        make(*this);
    tabs_->setVisible(tabs_->count() > 0);
    FitToContent();
    if (mainFrame) PlaceBeside(mainFrame);
    show();
    // At a first start the frame is shown but not yet placed by the window manager: the sheet is
    // placed again, once, when the frame first shows where the window manager put it.
    QWindow* frame = mainFrame ? mainFrame->windowHandle() : nullptr;
    if (frame && !frame->isExposed()) {
        frame_ = mainFrame;
        frame->installEventFilter(this);
    }
}

void CModData::PlaceBeside(QWidget* mainFrame) {
    // Beside the frame's right edge, below its menu bar, moved onto the screen where it would reach
    // past it. Until it is framed the sheet's frame is taken to be as wide as the main frame's.
    QMargins border;
    if (!WindowManagerFrame(this, border)) WindowManagerFrame(mainFrame, border);
    const QRect client = mainFrame->geometry();
    int top = client.top() + 60;
    if (auto* window = qobject_cast<QMainWindow*>(mainFrame); window && window->menuBar()->isVisible())
        top = std::max(top, window->menuBar()->mapToGlobal(QPoint(0, window->menuBar()->height())).y() + 4);
    setGeometry(OnScreen(QRect(QPoint(client.right() - 340, top + border.top()), size()), border));
}

bool CModData::eventFilter(QObject* watched, QEvent* event) {
    if (frame_ && watched == frame_->windowHandle() && event->type() == QEvent::Expose &&
        frame_->windowHandle()->isExposed()) {
        QWidget* mainFrame = frame_;
        StopWaitingForFrame();
        PlaceBeside(mainFrame);
    }
    return QWidget::eventFilter(watched, event);
}

void CModData::StopWaitingForFrame() {
    if (!frame_) return;
    if (QWindow* frame = frame_->windowHandle()) frame->removeEventFilter(this);
    frame_ = nullptr;
}

// The sheet takes the size its content needs in the current language: every tab in the bar, no
// scroll buttons, and each table as wide as its columns with room for its scroll bar.
void CModData::FitToContent() {
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->tabBar()->setExpanding(false);
    for (int t = 0; t < tabs_->count(); ++t)
        for (QTableWidget* table : tabs_->widget(t)->findChildren<QTableWidget*>()) {
            if (!table->isVisibleTo(tabs_->widget(t))) continue;
            const QHeaderView* header = table->horizontalHeader();
            int columns = 0;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c)) {
                    const QTableWidgetItem* head = table->horizontalHeaderItem(c);
                    const int heading = head ? header->fontMetrics().horizontalAdvance(head->text()) + 28 : 0;
                    columns += std::max(header->sectionSize(c), heading);
                }
            const int bar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
            table->setMinimumWidth(
                columns + 2 * table->frameWidth() +
                (table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0) + bar + 2);
        }
    if (tabs_->count() == 0) {
        resize(320, 80);
        return;
    }
    const QSize need = minimumSizeHint();
    resize(std::max(320, need.width()), std::max(480, need.height()));
}

void CModData::AddPage(QWidget* page, const QString& title, std::function<void()> update) {
    tabs_->addTab(page, title);
    tabs_->setVisible(true);
    if (update) updates_.push_back(std::move(update));
}

void CModData::UpdateAllPages() {
    for (const auto& u : updates_)
        u();
    ShowSummary();
}

void CModData::ShowSummary() {
    std::string text = platform::AppResources().String(IDS_SHEET_SUMMARY);
    const int values[3] = {model.pointCount, model.groupCount, model.colourCount};
    std::string out;
    int k = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd' && k < 3) {
            out += std::to_string(values[k++]);
            ++i;
        } else {
            out += text[i];
        }
    }
    const QString shown = QString::fromStdString(out);
    if (summary_->text() != shown) summary_->setText(shown);
}

void CModData::ShowMinimised() {
    StopWaitingForFrame(); // docked at the 3D view, not beside the frame
    if (!minimised_) {
        restored_ = geometry();
        minimised_ = true;
        tabs_->hide();
        summary_->hide();
        restore_->show();
        setMinimumSize(0, 0);
        resize(std::max(200, restore_->sizeHint().width() + 80), sizeHint().height());
    }
    if (isHidden()) show();
    KeepIconAtView3D();
}

void CModData::ShowRestored() {
    if (minimised_) {
        minimised_ = false;
        restore_->hide();
        tabs_->setVisible(tabs_->count() > 0);
        summary_->show();
        // Restoring opens the sheet with its top-left corner where the minimised one was, moved back
        // onto the screen where it would reach past an edge (it is docked at the view's right edge).
        setGeometry(OnScreen(QRect(geometry().topLeft(), restored_.size()), FrameMargins()));
    }
    if (isHidden()) show();
    raise();
}

QMargins CModData::FrameMargins() const {
    // The window manager's own word first: Qt may keep the margins it found before the frame came.
    QMargins drawn;
    if (WindowManagerFrame(this, drawn)) return drawn;
    const QRect frame = frameGeometry(), client = geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

QRect CModData::OnScreen(QRect r, QMargins border) const {
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry(), outer = r.marginsAdded(border);
        const int dx = std::max(area.left() - outer.left(), std::min(0, area.right() - outer.right()));
        const int dy = std::max(area.top() - outer.top(), std::min(0, area.bottom() - outer.bottom()));
        r.translate(dx, dy);
    }
    return r;
}

void CModData::TakePlaceOf(const QRect& restored, bool minimised, QMargins border) {
    StopWaitingForFrame(); // the place of the sheet it replaces wins over the frame's
    takenBorder_ = border;
    if (minimised_) ShowRestored();
    setGeometry(OnScreen(QRect(restored.topLeft(), size()), border));
    if (minimised) ShowMinimised();
}

QRect CModData::RestoredGeometry() const {
    return minimised_ ? QRect(geometry().topLeft(), restored_.size()) : geometry();
}

void CModData::KeepIconAtView3D() {
    if (!minimised_ || !theApp || !theApp->m_pView3DWindow) return;
    QWidget* view = theApp->m_pView3DWindow;
    if (!view->isVisible()) return;
    const QPoint topRight = view->mapToGlobal(QPoint(view->width(), 0));
    // The frame's top right at the view's client corner. The client is placed, not the frame: a
    // window just shown has no frame yet, and Qt would then put the client where the frame belongs,
    // over the view's title bar and its buttons.
    const QMargins b = Border();
    setGeometry(QRect(QPoint(topRight.x() - b.right() - width(), topRight.y() + b.top()), size()));
}

void CModData::FollowMainFrame() {
    if (minimised_)
        KeepIconAtView3D();
    else
        KeepOnScreen();
}

void CModData::KeepOnScreen() {
    if (minimised_ || !isVisible()) return;
    // Every control within reach: a window manager may have put the sheet past an edge.
    const QRect r = OnScreen(geometry(), Border());
    if (r != geometry()) setGeometry(r);
}

QMargins CModData::Border() const {
    const QMargins known = FrameMargins();
    return known.isNull() ? takenBorder_ : known;
}

void CModData::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the platform window has been shown (and its transient hint written), and placed.
    QTimer::singleShot(0, this, [this] {
        TransientForGroup(this);
        KeepOnScreen();
    });
}

void CModData::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Iconified by the window manager (its window menu, a task bar): the sheet minimises itself.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            ShowMinimised();
        });
}

void CModData::closeEvent(QCloseEvent* event) {
    // Closing the sheet closes the editor, through the frame's close logic.
    event->ignore();
    if (theApp && theApp->m_pMainWnd) theApp->m_pMainWnd->close();
}

// Last: Xlib's macros (None, Status, Bool) clash with the Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
// The sheet stays above the editor's windows, but as a transient of the whole program rather than of
// the main frame: a window manager that iconifies a window together with the window it is transient
// for would otherwise take the whole editor with the sheet.
void TransientForGroup(QWidget* w) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !w->isVisible()) return;
    Display* d = x11->display();
    XSetTransientForHint(d, static_cast<::Window>(w->winId()), DefaultRootWindow(d));
    XFlush(d);
}

// The frame's extents as the window manager published them; false before it has framed `w`.
bool WindowManagerFrame(const QWidget* w, QMargins& out) {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !w->isVisible() || !w->testAttribute(Qt::WA_WState_Created)) return false;
    Display* d = x11->display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(d, static_cast<::Window>(w->winId()), XInternAtom(d, "_NET_FRAME_EXTENTS", False),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4;
    if (read) {
        const long* e = reinterpret_cast<const long*>(data); // left, right, top, bottom
        out = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
    }
    if (data) XFree(data);
    return read;
}
} // namespace
