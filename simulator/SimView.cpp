/*
 * Passes the render window's Qt events on to the application object `theApp`, turning Qt key codes
 * into Windows virtual-key codes first. Every handler does nothing while `theApp` is null, so
 * events that arrive before the application exists, or after it is gone, are dropped.
 */
#include "simulator/SimView.h"

#include "flight/KeyCodes.h"
#include "simulator/SimApp.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

CSimView::CSimView() {
    setSurfaceType(QSurface::OpenGLSurface);
    setTitle("TalverView");
}

// Expose events also arrive when the window becomes hidden, so only a real exposure is reported.
void CSimView::exposeEvent(QExposeEvent*) {
    if (theApp && isExposed()) theApp->ViewExposed();
}

void CSimView::resizeEvent(QResizeEvent*) {
    if (theApp) theApp->ViewResized();
}

// Qt's codes for letters and digits equal their ASCII characters, so the range checks pass them
// through unchanged. On the keypad only 1 gets its own code: keypad 1 gives vk::Numpad1, while
// keypad 2 gives '2'.
int VirtualKeyOf(int key, bool keypad) {
    switch (key) {
    case Qt::Key_F4:
        return vk::F4;
    case Qt::Key_Delete:
        return vk::Delete;
    case Qt::Key_Escape:
        return vk::Escape;
    case Qt::Key_Left:
        return vk::Left;
    case Qt::Key_Right:
        return vk::Right;
    case Qt::Key_Up:
        return vk::Up;
    case Qt::Key_Down:
        return vk::Down;
    case Qt::Key_PageUp:
        return vk::PageUp;
    case Qt::Key_PageDown:
        return vk::PageDown;
    case Qt::Key_Home:
        return vk::Home;
    case Qt::Key_Space:
        return vk::Space;
    case Qt::Key_A:
        return 'A';
    case Qt::Key_1:
        return keypad ? vk::Numpad1 : '1';
    default:
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
        return 0;
    }
}

void CSimView::keyPressEvent(QKeyEvent* event) {
    if (!theApp) return;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    // Plus and minus fall through to 0 in VirtualKeyOf, so they reach the application only as the
    // two flags.
    theApp->ViewKeyDown(VirtualKeyOf(event->key(), keypad), event->key() == Qt::Key_Plus,
                        event->key() == Qt::Key_Minus);
}

void CSimView::mousePressEvent(QMouseEvent* event) {
    if (!theApp) return;
    if (event->button() == Qt::LeftButton) theApp->ViewMousePress(event->position().toPoint());
}

void CSimView::mouseMoveEvent(QMouseEvent* event) {
    if (theApp) theApp->ViewMouseMove(event->position().toPoint());
}

void CSimView::mouseReleaseEvent(QMouseEvent* event) {
    if (!theApp) return;
    if (event->button() == Qt::LeftButton) theApp->ViewMouseRelease(event->position().toPoint());
    // A right-button release opens the context menu; it gets the screen position to place the menu
    // and the window position of the click.
    if (event->button() == Qt::RightButton)
        theApp->ViewContextMenu(event->globalPosition().toPoint(), event->position().toPoint());
}

void CSimView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (theApp && event->button() == Qt::LeftButton) theApp->ViewDoubleClick();
}

void CSimView::wheelEvent(QWheelEvent* event) {
    // The vertical angle delta is in eighths of a degree; one usual wheel notch is 120.
    if (theApp) theApp->ViewWheel(event->position().toPoint(), event->angleDelta().y());
}
