#include "editor/MainFrame.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <cstdio>

#include "editor/EditorApp.h"
#include "editor/EditorCommands.h"
#include "editor/ModelSheet.h"
#include "editor/View3D.h"
#include "editor/View3DWindow.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/Undo.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/ui/MenuBarKeys.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowPlacement.h"

using namespace platform;

namespace {
const char* const kTmpProject = "Undo\\tmp.mop";

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The views' built-in names in a language pack (German where it has none).
ViewNameTexts ViewNamesIn(const std::string& pack) {
    ResourceRegistry texts;
    ViewNameTexts out;
    if (!texts.LoadLanguagePack(pack)) return out;
    for (int id : kViewNameIds)
        if (texts.HasString(id)) out[id] = texts.String(id);
    return out;
}
} // namespace

CMainFrame::CMainFrame(CEditorApp& app) : app_(app), mdi_(new QMdiArea(this)) {
    setCentralWidget(mdi_);
    mdi_->setBackground(QBrush(QColor(128, 128, 128)));
    // As the Windows MDI client: windows beyond the area's edges can be scrolled to.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    message_ = new QLabel(QString::fromStdString(AppResources().String(IDS_IDLE_MESSAGE)), this);
    // No key-state indicators: X gives no reliable Caps/Num/Scroll Lock state to every client.
    statusBar()->addWidget(message_, 1);
    // Every change of a child that may change the title: its maximised state, its title, its coming
    // and going (Qt writes a maximised child's title into the frame's title on its own).
    mdi_->viewport()->installEventFilter(this);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { ComposeTitleLater(); });
    platform::ShowKeyboardTitle(menuBar());
    RestorePlacement();
    // Language packs, at most ten, in the order the folder lists them.
    for (const LanguagePackFile& f : ListLanguagePacks("SPRACHEN.TOQ", 10, PackNameCut::LastDot)) {
        languages_.push_back(f.name);
        languageFiles_.push_back(f.fileName);
        app_.m_Views.languageNames.push_back(ViewNamesIn("SPRACHEN.TOQ\\" + f.fileName));
    }
    if (!languages_.empty()) {
        languageMenu_ = new QMenu(this);
        for (std::size_t i = 0; i < languages_.size(); ++i) {
            QAction* a = app_.commands.CreateAction(ID_LANGUAGE_FIRST + static_cast<int>(i),
                                                    QString::fromStdString(languages_[i]), languageMenu_);
            a->setCheckable(true);
            languageMenu_->addAction(a);
            if (Lower(languages_[i]) == "deutsch") current_ = static_cast<int>(i);
        }
        app_.commands.Track(languageMenu_);
    }
}

CMainFrame::~CMainFrame() {
    // The area's children go in QWidget's destructor, when this is no longer a frame: nothing of
    // theirs may reach it then.
    disconnect(mdi_, nullptr, this, nullptr);
    mdi_->viewport()->removeEventFilter(this);
    for (QMdiSubWindow* w : mdi_->subWindowList()) w->removeEventFilter(this);
}

void CMainFrame::BuildMenu() {
    app_.commands.BuildMenuBar(menuBar(), AppResources().Menu(128));
    HookRecentFileMenu(app_, menuBar());
    if (languageMenuInserted_) {
        languageMenuInserted_ = false;
        InsertLanguageMenu();
    }
}

void CMainFrame::ShowAsPlaced() {
    if (storedShowCmd_ == platform::WindowPlacement::Maximized)
        showMaximized();
    else
        show();
}

View3DWindow* CMainFrame::CreateView3DWindow(CView3D* view) {
    auto* w = new View3DWindow(view, app_);
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setWindowTitle(QString::fromStdString(AppResources().String(IDS_VIEW3D)));
    sub->setGeometry(5, 5, 495, 395);
    w->AttachSubWindow(sub);
    sub->show();
    return w;
}

void CMainFrame::ClientSize(int& width, int& height) const {
    width = mdi_->viewport()->width();
    height = mdi_->viewport()->height();
}

std::string CMainFrame::CurrentLanguageName() const {
    if (languages_.size() < 2 || current_ < 0) return "deutsch";
    return languages_[static_cast<std::size_t>(current_)];
}

void CMainFrame::InsertLanguageMenu() {
    if (!languageMenu_ || languageMenuInserted_) return;
    languageMenu_->setTitle(QString::fromStdString(AppResources().String(IDS_LANGUAGE)));
    QAction* before = nullptr;
    for (QAction* a : menuBar()->actions())
        if (a->text() == "&?") {
            before = a;
            break;
        }
    menuBar()->insertMenu(before, languageMenu_);
    languageMenuInserted_ = true;
}

void CMainFrame::SetLanguage(int index) {
    if (index == current_ || index < 0 || index >= static_cast<int>(languages_.size())) return;
    // A click definition in progress is finished first: the copy must not hold a half-made face.
    app_.EndDefineModes();
    // The model goes through "Undo\tmp.mop" and comes back. The copy comes first, and is read back
    // at once: when it cannot be written or read (its message says why) the language stays and so
    // does the model. What comes back is what was read now, whatever happens to the file meanwhile.
    const bool sheet = app_.m_pModData != nullptr;
    std::shared_ptr<EditorProject::Loaded> copy;
    if (sheet) {
        CreateFolder("Undo");
        if (!app_.WriteProject(kTmpProject)) return;
        copy = app_.ReadBack(kTmpProject, "\r\n\r\n" + ModelText(mtext::LanguageKeptForBitmap,
                                                                 "Die Sprache wurde nicht umgeschaltet. Legen Sie "
                                                                 "die Mehrseitenansicht wieder an ihren Platz\r\n"
                                                                 "oder öffnen Sie sie neu (Fotogrammetrie > "
                                                                 "Mehrseitenansicht öffnen...)\r\nund wählen Sie "
                                                                 "die Sprache dann noch einmal."));
        if (!copy) {
            DeleteFileAt(kTmpProject);
            return;
        }
    }
    // Then the pack: a pack that cannot be read keeps the current language and the project.
    const bool toGerman = Lower(languages_[index]) == "deutsch";
    ResourceRegistry& res = AppResources();
    const QString oldTitle = QString::fromStdString(res.String(IDS_MAIN_TITLE));
    if (current_ >= 0 && Lower(languages_[current_]) != "deutsch" && toGerman) {
        res.UseBuiltIn();
    } else if (!res.LoadLanguagePack("SPRACHEN.TOQ\\" + languageFiles_[index])) {
        if (sheet) DeleteFileAt(kTmpProject);
        return;
    }
    platform::ApplyQtTranslation(res);
    AppMessages().SetTitle(res.String(IDS_APP_TITLE));
    // The windows stay as the user arranged them (the 3D view maximised, the sheet where it was,
    // minimised or not).
    QRect sheetRect;
    QMargins sheetBorder;
    bool sheetMinimised = false;
    if (sheet) {
        sheetRect = app_.m_pModData->RestoredGeometry();
        sheetBorder = app_.m_pModData->FrameMargins();
        sheetMinimised = app_.m_pModData->IsMinimised();
        app_.ResetModel();
    }
    BuildMenu();
    message_->setText(QString::fromStdString(res.String(IDS_IDLE_MESSAGE)));
    // The title keeps its document (a model file started from the command line has no project path).
    if (!app_.projectPath.empty())
        app_.SetTitleFromProject();
    else if (!oldTitle.isEmpty() && title_.startsWith(oldTitle))
        SetTitle(QString::fromStdString(res.String(IDS_MAIN_TITLE)) + title_.mid(oldTitle.size()));
    else
        app_.SetTitleFromProject();
    if (app_.m_pView3DWindow && app_.m_pView3DWindow->SubWindow())
        app_.m_pView3DWindow->SubWindow()->setWindowTitle(QString::fromStdString(res.String(IDS_VIEW3D)));
    if (sheet) {
        app_.DestroyModelSheet();
        app_.CreateModelSheet();
        app_.m_pModData->TakePlaceOf(sheetRect, sheetMinimised, sheetBorder);
    }
    if (copy) {
        app_.Reload(*copy, true);
        DeleteFileAt(kTmpProject);
    }
    InsertLanguageMenu();
    current_ = index;
}

void CMainFrame::SetTitle(const QString& title) {
    title_ = title;
    ComposeTitle();
}

void CMainFrame::ComposeTitle() {
    titlePending_ = false;
    QString shown = title_;
    // The child whose buttons stand in the menu bar: the one shown in front, maximised.
    const QWidget* corner = menuBar()->cornerWidget(Qt::TopRightCorner);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        const QWidget* buttons = sub->maximizedButtonsWidget();
        if (!buttons || buttons != corner || sub->windowTitle().isEmpty()) continue;
        shown = title_.isEmpty() ? sub->windowTitle()
                                 : QMdiSubWindow::tr("%1 - [%2]").arg(title_, sub->windowTitle());
        break;
    }
    if (windowTitle() == shown) return;
    // A maximised child would write its own composition over this one at once, from the title it kept
    // from before (another child's, another file's): the frame's own filter, installed last and so
    // asked first, keeps the change from it.
    installEventFilter(this);
    composingTitle_ = true;
    setWindowTitle(shown);
    composingTitle_ = false;
}

// After the event at hand: Qt changes the title of the frame while it maximises, restores and
// renames its children, and the frame's title is composed once that is done.
void CMainFrame::ComposeTitleLater() {
    if (titlePending_) return;
    titlePending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ComposeTitle(); }, Qt::QueuedConnection);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this) return event->type() == QEvent::WindowTitleChange && composingTitle_;
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
        if (watched == mdi_->viewport()) {
            // A child being added may not be made yet: it is known for what it is once polished.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (event->type() != QEvent::ChildRemoved && qobject_cast<QMdiSubWindow*>(child))
                child->installEventFilter(this);
            ComposeTitleLater();
        }
        break;
    case QEvent::WindowTitleChange:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        if (qobject_cast<QMdiSubWindow*>(watched)) ComposeTitleLater();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::RestorePlacement() {
    const std::string value = AppProfile().GetString("Allgemein", "Hauptfenster", "dummy");
    storedShowCmd_ = platform::WindowPlacement::Normal;
    if (value == "dummy") return;
    const auto read = platform::PlacementFromText(value);
    if (!read) return;
    // Bounded by the screen as the simulator bounds its own: a stored 99999 x 99999 would put the
    // title and the menus off the screen, and be written back so.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    auto wp = platform::BoundedToScreen(*read, area.width(), area.height());
    if (!wp) return;
    storedShowCmd_ = wp->showCmd;
    platform::WindowPlacement hidden = *wp;
    hidden.showCmd = platform::WindowPlacement::Hide;
    SetWindowPlacement(this, hidden);
}

void CMainFrame::SavePlacement() {
    const auto v = GetWindowPlacement(this).ToInts();
    char text[160];
    std::snprintf(text, sizeof text, platform::WindowPlacement::kTextFormat, v[0], v[1], v[2], v[3], v[4],
                  v[5], v[6], v[7], v[8], v[9], v[10]);
    AppProfile().WriteString("Allgemein", "Hauptfenster", text);
}

bool CMainFrame::CloseFrame() {
    {
        Profile::Batch save(AppProfile());
        SavePlacement();
        app_.KeepSetting("Allgemein", "Projekt", app_.projectPath);
        AppProfile().WriteString("Allgemein", "Sprache", CurrentLanguageName());
    }
    app_.EndDefineModes(); // the save below must not write a half-made face
    if (app_.SaveModified() == ModelBox::IDCANCEL) return false;
    app_.ResetModel();
    DeleteUndoFiles();
    for (const FoundFile& f : FindFiles("Tex\\*.bmp"))
        if (!f.isFolder) DeleteFileAt("Tex\\" + f.name);
    return true;
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (app_.m_pModData) app_.m_pModData->FollowMainFrame();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (app_.m_pModData) app_.m_pModData->FollowMainFrame();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A title Qt wrote (a maximised child's, or the one from before it was maximised) is composed again.
    if (event->type() == QEvent::WindowTitleChange && !composingTitle_) ComposeTitleLater();
    if (event->type() != QEvent::WindowStateChange || !app_.m_pModData) return;
    // The sheet belongs to the frame: it goes with the minimised frame and comes back with it.
    if (isMinimized()) {
        sheetHidden_ = app_.m_pModData->isVisible();
        if (sheetHidden_) app_.m_pModData->hide();
    } else if (sheetHidden_) {
        sheetHidden_ = false;
        app_.m_pModData->show();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    if (!CloseFrame()) {
        event->ignore();
        return;
    }
    closing_ = true;
    app_.ExitInstance();
    event->accept();
}
