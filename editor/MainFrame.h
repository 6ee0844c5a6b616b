#pragma once
// The editor's main window: the MDI area with the 3D view and the view windows, the status bar,
// the window placement in "TOQ.INI", the language packs of "SPRACHEN.TOQ" and the close logic.
#include <QMainWindow>

#include <string>
#include <vector>

class CEditorApp;
class CView3D;
class QMdiArea;
class QMenu;
class QLabel;
class View3DWindow;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    explicit CMainFrame(CEditorApp& app);
    ~CMainFrame() override;

    void BuildMenu();
    void ShowAsPlaced();
    View3DWindow* CreateView3DWindow(CView3D* view);
    QMdiArea* MdiArea() const { return mdi_; }
    void ClientSize(int& width, int& height) const;

    // Languages.
    const std::vector<std::string>& LanguageNames() const { return languages_; }
    int CurrentLanguage() const { return current_; }
    void SetLanguage(int index);
    void InsertLanguageMenu();
    std::string CurrentLanguageName() const;

    // The title as the program sets it. What the window shows adds the title of a maximised child
    // whose buttons stand in the menu bar, as "<title> - [<child>]"; the frame alone composes it.
    void SetTitle(const QString& title);
    const QString& Title() const { return title_; }

    void RestorePlacement();
    void SavePlacement();
    // The close logic; false when the user cancelled.
    bool CloseFrame();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CEditorApp& app_;
    QMdiArea* mdi_;
    QLabel* message_;
    QMenu* languageMenu_ = nullptr;
    std::vector<std::string> languages_;
    std::vector<std::string> languageFiles_;
    int current_ = -1;
    int storedShowCmd_ = 1;
    bool languageMenuInserted_ = false;
    bool closing_ = false;
    bool sheetHidden_ = false; // hidden while the frame is minimised
    QString title_;
    bool titlePending_ = false;
    bool composingTitle_ = false;
    void ComposeTitle();
    void ComposeTitleLater();
};
