#include "simulator/MainFrame.h"

#include "platform/ui/MenuBarKeys.h"
#include "simulator/SimApp.h"
#include "simulator/SimView.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <algorithm>

CMainFrame::CMainFrame() {
    view_ = new CSimView();
    // The main window keeps the keyboard, so that Alt alone reaches the menu bar: the picture is a window
    // of its own, and one that took the focus at a click kept the menu bar from seeing Alt. The picture
    // gets its keys through the application's key filter all the same.
    view_->setFlag(Qt::WindowDoesNotAcceptFocus);
    container_ = QWidget::createWindowContainer(view_, this);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->setMinimumSize(1, 1);
    setCentralWidget(container_);
    panes_[0] = new QLabel(this);
    panes_[1] = new QLabel(this);
    panes_[1]->setFixedWidth(160);
    statusBar()->addWidget(panes_[0], 1);
    statusBar()->addPermanentWidget(panes_[1]);
    setMinimumSize(300, 250);
    platform::ShowKeyboardTitle(menuBar());
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane > 1 || panes_[pane]->text() == text) return;
    panes_[pane]->setText(text);
}

QString CMainFrame::PaneText(int pane) const {
    return pane >= 0 && pane <= 1 ? panes_[pane]->text() : QString();
}

void CMainFrame::RepaintPanes() {
    if (!statusBar()->isVisible()) return;
    panes_[0]->repaint();
    panes_[1]->repaint();
}

void CMainFrame::FitRatePane(const QStringList& texts) {
    const QFontMetrics metrics(panes_[1]->font());
    int width = 160;
    for (const QString& t : texts)
        width = std::max(width, metrics.horizontalAdvance(t) + 2 * panes_[1]->margin() + 8);
    panes_[1]->setFixedWidth(width);
}

QRect CMainFrame::FreeClientRect() const {
    QRect r = rect();
    r.setBottom(r.bottom() - statusBar()->height());
    return QRect(mapToGlobal(r.topLeft()), r.size());
}

void CMainFrame::EnterFullScreen() {
    if (fullScreenActive_) return;
    wasMaximized_ = isMaximized();
    normalGeometry_ = isMaximized() ? normalGeometry() : geometry();
    fullScreenActive_ = true;
    menuBar()->hide();
    statusBar()->hide();
    showFullScreen();
    // Without a window manager nobody answers the full-screen request: the frame takes the screen itself.
    if (QScreen* s = screen()) setGeometry(s->geometry());
}

void CMainFrame::LeaveFullScreen() {
    if (!fullScreenActive_) return;
    fullScreenActive_ = false;
    menuBar()->show();
    statusBar()->show();
    if (wasMaximized_) {
        showMaximized();
    } else {
        showNormal();
        if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
    }
}

bool CMainFrame::MenuShown() const {
    return menuBar()->isVisible();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (theApp && !theApp->OnClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && theApp)
        theApp->OnSimStop();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (theApp) theApp->ViewResized();
}
