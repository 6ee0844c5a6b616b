#pragma once
// CWinApp::OnIdle for a Qt event loop: the handler runs when the events of a burst are done, with a
// count that starts at 0 after new events and grows while the handler returns true (it runs again
// between further bursts as long as it returns true). It never runs while a modal dialog, a message
// box or a popup menu has its own loop open, and never re-entrantly.
//
// New events are input, timer events, queued calls and user events that arrive outside the handler;
// painting, layout and deferred deletes don't count (OnIdle itself causes those), nor does a mouse
// move that doesn't move.
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

namespace platform {

class IdleDriver : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<bool(long count)>;

    explicit IdleDriver(Handler onIdle, QObject* parent = nullptr);
    ~IdleDriver() override;

    // Hooks the application's event dispatcher; the first idle pass follows the first burst.
    void Start();
    void Stop();
    bool Running() const { return running_; }

    // True while a modal dialog, message box or popup menu is open.
    static bool Blocked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AboutToBlock();
    void RunIdle();
    bool IsNewEvent(QObject* watched, QEvent* event);

    Handler onIdle_;
    QTimer timer_;
    bool running_ = false;
    bool inIdle_ = false;
    bool woken_ = true; // new events since the last pass: count restarts at 0
    bool more_ = false; // the last pass returned true
    long count_ = 0;
    QPoint lastMousePos_{-1000000, -1000000};
};

} // namespace platform
