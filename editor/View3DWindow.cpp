/*
 * Hosts the 3D view in a Qt widget. View3DInput's default handlers turn the view on left drags,
 * zoom with the wheel and reset the camera on a double click, and View3DWindow hands every Qt
 * mouse, wheel and key event to whichever input handler is installed. The window owns two scroll
 * bars that mirror the view's visible window and pass bar actions to CView3D::Scroll; the view's
 * onPicture callback re-syncs the bars and repaints. A 250 ms timer shows the hover tip once the
 * mouse rests and checks one edited texture file per tick.
 */
#include "editor/View3DWindow.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDateTime>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/ToolTip2.h"
#include "editor/View3D.h"
#include "modeldata/ModFile.h"
#include "platform/base/Paths.h"
#include "platform/ui/Resources.h"

// ---- default input ----

void View3DInput::MousePress(CView3D&, int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers) {
    // The press position becomes the base of the first move's delta; only the left button starts
    // turning.
    lastX_ = x;
    lastY_ = y;
    turning_ = button == Qt::LeftButton;
}

void View3DInput::MouseMove(CView3D& view, int x, int y, Qt::MouseButtons buttons, Qt::KeyboardModifiers) {
    // The delta is in pixels from the previous move, and the position is stored on every move so a
    // later press never jumps.
    if (turning_ && (buttons & Qt::LeftButton))
        view.Turn(static_cast<float>(x - lastX_), static_cast<float>(y - lastY_));
    lastX_ = x;
    lastY_ = y;
}

void View3DInput::MouseRelease(CView3D&, int, int, Qt::MouseButton) {
    turning_ = false;
}

void View3DInput::DoubleClick(CView3D& view, int, int) {
    view.ResetView();
    view.RenderScene();
}

// intervalSeconds is the time since the previous wheel event, 1.0 for the first one (see
// wheelEvent).
void View3DInput::Wheel(CView3D& view, int delta, double intervalSeconds) {
    view.Zoom(delta, intervalSeconds);
}

// False makes the window pass the key on to QWidget's default handling.
bool View3DInput::Key(CView3D&, int, Qt::KeyboardModifiers) {
    return false;
}

std::string View3DInput::HoverText(CView3D&, int, int) {
    return {};
}

// ---- window ----

View3DWindow::View3DWindow(CView3D* view, CEditorApp& app, QWidget* parent)
    : QWidget(parent), view_(view), app_(app), input_(std::make_unique<View3DInput>()) {
    // Tracking delivers moves without a pressed button, which the hover tip needs.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The right button is a button like the left until it is let go, where the menu opens: X11 would
    // send the context-menu event at the press.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // paintEvent covers every pixel with the picture or the grey, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    tip_ = new CToolTip2(this);
    timer_ = startTimer(250);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    // Neither bar takes focus, so the arrow keys stay with the input handler.
    for (QScrollBar* bar : {hbar_, vbar_}) {
        bar->setFocusPolicy(Qt::NoFocus);
        const bool vertical = bar == vbar_;
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, vertical](int action) { ScrollAction(vertical, action); });
    }
    SyncScrollBars();
    // Cleared again in the destructor, so the view never calls back into a destroyed window.
    view_->onPicture = [this] {
        SyncScrollBars();
        update();
    };
}

int View3DWindow::ClientWidth() const {
    return std::max(width() - vbar_->sizeHint().width(), 0);
}

int View3DWindow::ClientHeight() const {
    return std::max(height() - hbar_->sizeHint().height(), 0);
}

// The bars show the visible window of the view: page and position in thousandths of the base size
// over a range of 2000; at the full view they stay, disabled.
void View3DWindow::SyncScrollBars() {
    // Example: baseSize 2 gives a scale and total of 2000; a visible window of 0.5 to 1.5 gives
    // page 1000, range 0 to 1000, value 1000 and single step 40.
    const double scale = view_->baseSize * 1000.0;
    const int total = static_cast<int>(std::lround(scale));
    auto sync = [&](QScrollBar* bar, double lo, double hi) {
        // Blocks the bar's signals while its range, step and value are set from code.
        const QSignalBlocker block(bar);
        // The page is at least 1 and at most the total, so the range never goes negative.
        const int page = std::clamp(static_cast<int>(std::lround((hi - lo) * scale)), 1, total);
        bar->setRange(0, total - page);
        bar->setPageStep(page);
        bar->setSingleStep(std::max(static_cast<int>(std::lround(0.02 * scale)), 1));
        bar->setValue(static_cast<int>(std::lround(lo * scale)));
        bar->setEnabled(page < total);
    };
    sync(hbar_, view_->hLow, view_->hHigh);
    sync(vbar_, view_->vLow, view_->vHigh);
}

void View3DWindow::ScrollAction(bool vertical, int action) {
    QScrollBar* bar = vertical ? vbar_ : hbar_;
    // Actions left at -1, such as jumping to the minimum or maximum, only re-sync the bars.
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = 0;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = 2;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = 3;
        break;
    case QAbstractSlider::SliderMove:
        code = 5;
        break;
    default:
        break;
    }
    if (code >= 0) {
        // During actionTriggered Qt has already moved sliderPosition for the action but not yet
        // the value, so the new position is passed.
        view_->Scroll(vertical, code, bar->sliderPosition(), bar->pageStep());
        view_->RenderScene();
    }
    // The view decides where the window went; the bar follows it, not its own step.
    SyncScrollBars();
    // Setting the slider position here replaces the position Qt would apply after the action.
    bar->setSliderPosition(view_->ScrollPosition(vertical));
}

View3DWindow::~View3DWindow() {
    if (view_) view_->onPicture = nullptr;
}

void View3DWindow::AttachSubWindow(QMdiSubWindow* sub) {
    sub_ = sub;
    // The filter on the MDI child catches its close, move and resize events.
    sub_->installEventFilter(this);
}

void View3DWindow::SetInput(std::unique_ptr<View3DInput> input) {
    // input_ is never null: a null handler restores the default one.
    input_ = input ? std::move(input) : std::make_unique<View3DInput>();
}

bool View3DWindow::eventFilter(QObject* watched, QEvent* event) {
    // Closing the 3D view only minimises it: it lives as long as the program.
    if (watched == sub_ && event->type() == QEvent::Close) {
        // With the main window hidden the close goes through; otherwise, including without a main
        // window, the child is minimised instead.
        if (!app_.m_pMainWnd || !app_.m_pMainWnd->isHidden()) {
            event->ignore();
            sub_->showMinimized();
            return true;
        }
    }
    if (watched == sub_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        app_.m_pModData)
        app_.m_pModData->KeepIconAtView3D();
    return QWidget::eventFilter(watched, event);
}

void View3DWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const platform::Image& pic = view_->Picture();
    if (pic.Empty()) {
        painter.fillRect(rect(), QColor(77, 77, 77));
        return;
    }
    // The QImage wraps the picture's buffer, four bytes per pixel, and is used only while
    // painting.
    QImage img(pic.bgra.data(), pic.width, pic.height, pic.width * 4, QImage::Format_RGB32);
    painter.drawImage(QPoint(0, 0), img);
    // Beside the picture, and the corner between the bars, the view's grey.
    if (pic.width < width() || pic.height < height()) {
        // The right strip runs the full height and so also fills the corner under the vertical
        // bar.
        painter.fillRect(pic.width, 0, width() - pic.width, height(), QColor(77, 77, 77));
        painter.fillRect(0, pic.height, pic.width, height() - pic.height, QColor(77, 77, 77));
    }
}

void View3DWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The horizontal bar stops short of the vertical bar's width, leaving the corner square free.
    const int bw = vbar_->sizeHint().width(), bh = hbar_->sizeHint().height();
    hbar_->setGeometry(0, height() - bh, std::max(width() - bw, 0), bh);
    vbar_->setGeometry(width() - bw, 0, bw, std::max(height() - bh, 0));
    // Before start-up made the device there is nothing to size; after a failed re-creation each
    // resize tries again.
    if (!view_->HasDevice() && !view_->DeviceLost()) return;
    // The device is at least 50 by 50 and is only re-created when it is missing or the client size
    // differs from the view's.
    const int w = std::max(ClientWidth(), 50), h = std::max(ClientHeight(), 50);
    if (!view_->HasDevice() || w != view_->ClientWidth() || h != view_->ClientHeight()) {
        view_->RecreateDevice(w, h);
        view_->RenderScene();
    }
}

void View3DWindow::mousePressEvent(QMouseEvent* e) {
    tip_->Hide();
    input_->MousePress(*view_, e->position().toPoint().x(), e->position().toPoint().y(), e->button(),
                       e->modifiers());
}

void View3DWindow::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // A move to the same position neither hides the tip nor restarts the rest time that timerEvent
    // measures from lastMove_.
    if (p != lastMouse_) {
        tip_->Hide();
        lastMove_ = QDateTime::currentMSecsSinceEpoch();
        lastMouse_ = p;
        // Only the text is set here; the timer shows it after the mouse has rested.
        if (app_.ViewFlags() & VF_HOVER_INFO) tip_->SetText(input_->HoverText(*view_, p.x(), p.y()));
    }
    input_->MouseMove(*view_, p.x(), p.y(), e->buttons(), e->modifiers());
}

void View3DWindow::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    input_->MouseRelease(*view_, p.x(), p.y(), e->button());
    // The menu opens after the handler has seen the release.
    if (e->button() == Qt::RightButton) ShowPopup(p);
}

void View3DWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        input_->DoubleClick(*view_, e->position().toPoint().x(), e->position().toPoint().y());
}

void View3DWindow::wheelEvent(QWheelEvent* e) {
    tip_->Hide();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // lastWheel_ of zero means no earlier wheel event, so the first one counts as one second
    // apart.
    const double interval = lastWheel_ ? (now - lastWheel_) / 1000.0 : 1.0;
    lastWheel_ = now;
    input_->Wheel(*view_, e->angleDelta().y(), interval);
}

void View3DWindow::keyPressEvent(QKeyEvent* e) {
    if (!input_->Key(*view_, e->key(), e->modifiers())) QWidget::keyPressEvent(e);
}

// The first popup of menu 138, centred on the point where the button went up.
void View3DWindow::ShowPopup(QPoint at) {
    const platform::MenuResource res = platform::AppResources().Menu(138);
    // Nothing opens when the menu has no items or its first item is no popup.
    if (res.items.empty() || res.items.front().kind != platform::MenuItem::Kind::Popup) return;
    QMenu* menu = app_.commands.BuildPopup(res.items.front(), this);
    // exec blocks until the menu closes; the menu is shifted left by half its width to centre it
    // on the point.
    menu->exec(mapToGlobal(at) - QPoint(menu->sizeHint().width() / 2, 0));
    delete menu;
}

void View3DWindow::leaveEvent(QEvent* e) {
    tip_->Hide();
    QWidget::leaveEvent(e);
}

void View3DWindow::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timer_) return QWidget::timerEvent(e);
    // The tip stays up only while neither the window nor its MDI child is minimised and the mouse
    // is over the window.
    const bool shown = !window()->isMinimized() && !(sub_ && sub_->isMinimized()) && underMouse();
    if (!shown)
        tip_->Hide();
    else if ((app_.ViewFlags() & VF_HOVER_INFO) && QDateTime::currentMSecsSinceEpoch() - lastMove_ > 100)
        tip_->Show(lastMouse_);
    // The texture check runs on every tick, whether or not a tip is shown.
    WatchTextures();
}

void View3DWindow::WatchTextures() {
    // Keeps a tick that arrives during a reload from starting a second one.
    if (reloading_) return;
    for (int t = 0; t < model.textureCount; ++t) {
        const std::string file = TexFileName(t);
        // Textures whose file is missing or that hold no loaded texture are skipped, as are files
        // whose time is unreadable or unchanged.
        if (!platform::FileExists(file) || !model.textures[t].texture) continue;
        const auto time = platform::FileTimeSeconds(file);
        if (!time || *time == model.textureTimes[t]) continue;
        reloading_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (app_.TakeEditedTexture(t)) {
            // A point count of -1 cannot match the model, so the snapshot differs from it when
            // RefreshModel3D runs.
            modelSnapshot.pointCount = -1;
            RefreshModel3D();
            update();
            app_.undo.PushId(61487);
            app_.modified = 1;
        }
        // Focus goes back to the main window whether or not the texture was taken.
        if (app_.m_pMainWnd) app_.m_pMainWnd->activateWindow();
        QApplication::restoreOverrideCursor();
        reloading_ = false;
        break; // one texture per tick
    }
}
