/*
 * Turns editor keys into commands ahead of the accelerators, and redirects the wheel and middle
 * button to the 3D view. FilterKey only maps a key plus the Shift state and the running definition
 * modes to an action, and RunKeyAction then carries that action out. An application-wide event
 * filter feeds both from key presses and shortcut overrides, but only for the main frame's and the
 * sheet's windows and only while no modal dialog is open.
 */
#include "editor/KeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include "editor/CommandIds.h"
#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/ModelSheet.h"
#include "editor/PageCommands.h"
#include "editor/View3DWindow.h"

KeyFilterAction FilterKey(int key, bool shift, bool faceDefining, bool cylinderDefining) {
    KeyFilterAction a;
    // run sets the command and whether the 3D view takes the focus, and marks the key as consumed.
    auto run = [&a](int id, bool focus = false) {
        a.command = id;
        a.focus3D = focus;
        a.consumed = true;
    };
    switch (key) {
    case Qt::Key_Backtab:
        run(ID_SHIFT_CORNERS);
        break;
    case Qt::Key_Tab:
        // Tab without Shift is left alone.
        if (shift) run(ID_SHIFT_CORNERS);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter ends the face definition if one is running, otherwise the cylinder definition, and
        // otherwise is left alone.
        if (faceDefining) {
            a.endFace = a.consumed = true;
        } else if (cylinderDefining) {
            a.endCylinder = a.consumed = true;
        }
        break;
    case Qt::Key_Escape:
        // Esc sets a command but does not consume the key: RunKeyAction runs ID_ESCAPE and returns
        // false, so the key goes on.
        a.command = ID_ESCAPE;
        break; // and on to normal processing
    case Qt::Key_F1:
        run(ID_HELP);
        break;
    case Qt::Key_F2:
        run(ID_INSERT_POINT);
        break;
    case Qt::Key_F3:
        run(shift ? ID_MIRROR_DUPLICATE_POINT : ID_DUPLICATE_POINT, true);
        break;
    case Qt::Key_F4:
        if (shift)
            run(ID_BACK_FACE);
        else
            run(ID_NEW_FACE, true);
        break;
    case Qt::Key_F6:
        run(ID_VIEW_GUIDE_PLANE);
        break;
    case Qt::Key_F7:
        run(ID_VIEW_POINTS);
        break;
    case Qt::Key_F8:
        run(ID_VIEW_FACE_EDGES);
        break;
    case Qt::Key_F9:
        run(ID_NEW_CYLINDER, true);
        break;
    case Qt::Key_F11:
        run(ID_EDGES_SHARP);
        break;
    case Qt::Key_F12:
        run(ID_EDGES_ROUNDED);
        break;
    default:
        break;
    }
    return a;
}

bool RunKeyAction(CEditorApp& app, const KeyFilterAction& action) {
    if (action.endFace) {
        // Ending a definition returns at once, and no command runs.
        PageCmds().EndDefinition(ModelPage::Face);
        return true;
    }
    if (action.endCylinder) {
        PageCmds().EndDefinition(ModelPage::Cylinder);
        return true;
    }
    // The focus moves before the command runs, so the command finds the 3D view already focused.
    if (action.focus3D && app.m_pView3DWindow) app.m_pView3DWindow->setFocus();
    if (action.command) app.commands.Execute(action.command);
    return action.consumed;
}

namespace {

class KeyFilterObject : public QObject {
  public:
    explicit KeyFilterObject(CEditorApp& app) : QObject(app.m_pMainWnd.get()), app_(app) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // All other event types pass through untouched.
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::Wheel &&
            type != QEvent::MouseButtonPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !Ours(widget) || QApplication::activeModalWidget()) return false;
        if (type == QEvent::Wheel) return Wheel(widget, static_cast<QWheelEvent*>(event));
        if (type == QEvent::MouseButtonPress) return Middle(widget, static_cast<QMouseEvent*>(event));
        auto* key = static_cast<QKeyEvent*>(event);
        const KeyFilterAction a =
            FilterKey(key->key(), key->modifiers() & Qt::ShiftModifier, PageCmds().Defining(ModelPage::Face),
                      PageCmds().Defining(ModelPage::Cylinder));
        if (!a.command && !a.consumed) return false;
        if (type == QEvent::ShortcutOverride) {
            // Keys of the filter never reach the accelerators: they come back as a key press.
            event->accept();
            return true;
        }
        // A held-down Esc runs only once; its repeats pass on without running ID_ESCAPE.
        if (key->isAutoRepeat() && a.command == ID_ESCAPE) return false;
        return RunKeyAction(app_, a);
    }

  private:
    bool Ours(QWidget* w) const {
        QWidget* top = w->window();
        // Windows are compared by their top-level window, and the sheet is checked only while it
        // exists.
        return top == app_.m_pMainWnd.get() || (app_.m_pModData && top == app_.m_pModData.get());
    }

    QWidget* View3DUnder(const QPointF& global) const {
        QWidget* v = app_.m_pView3DWindow;
        if (!v || !v->isVisible()) return nullptr;
        // Returns nullptr when there is no visible 3D view or the point lies outside its
        // rectangle.
        return v->rect().contains(v->mapFromGlobal(global.toPoint())) ? v : nullptr;
    }

    bool Wheel(QWidget* target, QWheelEvent* e) {
        QWidget* v = View3DUnder(e->globalPosition());
        // A wheel event already on the 3D view goes on as it is. Elsewhere, a copy with its
        // position mapped into the view is sent to the view, and the original is stopped.
        if (!v || target == v) return false;
        QWheelEvent copy(v->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                         e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted());
        QApplication::sendEvent(v, &copy);
        return true;
    }

    bool Middle(QWidget*, QMouseEvent* e) {
        // A middle click over the 3D view ends the face definition first, otherwise the cylinder
        // definition; if neither is running, the click passes on.
        if (e->button() != Qt::MiddleButton || !View3DUnder(e->globalPosition())) return false;
        if (PageCmds().Defining(ModelPage::Face)) {
            PageCmds().EndDefinition(ModelPage::Face);
            return true;
        }
        if (PageCmds().Defining(ModelPage::Cylinder)) {
            PageCmds().EndDefinition(ModelPage::Cylinder);
            return true;
        }
        return false;
    }

    CEditorApp& app_;
};

} // namespace

void InstallKeyFilter(CEditorApp& app) {
    if (!app.m_pMainWnd || !qApp) return;
    // A filter on the application sees the events of every object. Its parent is the main window,
    // so it is deleted with that window.
    qApp->installEventFilter(new KeyFilterObject(app));
}
