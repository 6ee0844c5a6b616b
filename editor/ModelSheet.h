#pragma once
// The modeless model-data sheet: a floating tool window beside the main frame holding the model
// pages. Pages are added by the page areas through AddPage; until they exist the sheet shows a
// summary of the model.
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QTabWidget;

class CModData : public QWidget {
    Q_OBJECT
  public:
    explicit CModData(QWidget* mainFrame);
    // Adds a page; `update` refills it from the model (UpdateAllPages).
    void AddPage(QWidget* page, const QString& title, std::function<void()> update = {});
    QTabWidget* Tabs() const { return tabs_; }
    void UpdateAllPages();

    // The minimised sheet: only its caption button stays, docked at the 3D view's top-right
    // corner. It is the sheet's own state, not the window manager's: an owned window iconified
    // there would take the whole editor with it.
    void ShowMinimised();
    void ShowRestored();
    bool IsMinimised() const { return minimised_; }
    // The rectangle of the restored sheet (its current one while it is not minimised).
    QRect RestoredGeometry() const;
    // Keeps the minimised sheet at the 3D view's top-right corner (nothing while it is restored).
    void KeepIconAtView3D();
    // After the main frame moved or changed its size: minimised, docked at the 3D view again; else
    // moved back within the screen's available area where it reaches past an edge.
    void FollowMainFrame();
    void KeepOnScreen();
    // A new sheet (after a language switch) where the old one was: its restored top-left corner,
    // minimised when it was, moved onto the screen with the old sheet's frame `border`.
    void TakePlaceOf(const QRect& restored, bool minimised, QMargins border);
    QMargins FrameMargins() const;
    // Whether the sheet still waits for the window manager to place the main frame.
    bool WaitsForFrame() const { return frame_ != nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ShowSummary();
    // The client rectangle `r` moved so that it lies on the screen with its frame `border`.
    QRect OnScreen(QRect r, QMargins border) const;
    // The frame's extent: as the window manager drew it, or until it has, the one the sheet this
    // one took the place of had.
    QMargins Border() const;
    void FitToContent();
    void PlaceBeside(QWidget* mainFrame);
    void StopWaitingForFrame();
    QTabWidget* tabs_;
    QLabel* summary_;
    QToolButton* restore_;
    bool minimised_ = false;
    QRect restored_;
    QMargins takenBorder_;
    QPointer<QWidget> frame_; // the main frame, while the sheet waits for its first expose
    std::vector<std::function<void()>> updates_;
};

// Builders of the sheet's pages; each page area appends its own before the sheet is created.
using ModelPageFactory = std::function<void(CModData& sheet)>;
std::vector<ModelPageFactory>& ModelPageFactories();
