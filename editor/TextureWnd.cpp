#include "editor/TextureWnd.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>

#include <cstdio>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/MainFrame.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/Scene3D.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/Views.h"
#include "platform/base/Clock.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

PhotoState& Photo() {
    static PhotoState state;
    return state;
}

void RescaleViewRects(CViews& views, int oldW, int oldH, int newW, int newH) {
    if (oldW <= 0 || oldH <= 0) return;
    const double fx = static_cast<double>(newW) / oldW, fy = static_cast<double>(newH) / oldH;
    for (ViewRecord& v : views.All()) {
        if (!v.Defined() || !v.window) continue;
        v.rect.left = static_cast<int>(v.rect.left * fx);
        v.rect.right = static_cast<int>((v.rect.right + 0.5001) * fx);
        v.rect.top = static_cast<int>(v.rect.top * fy);
        v.rect.bottom = static_cast<int>((v.rect.bottom + 0.5001) * fy);
        v.rect.CutTo(newW, newH); // the bias may reach a pixel past the new edge
    }
}

bool BitmapFileWatch::Changed(std::int64_t known, std::int64_t now, std::uint32_t ms) {
    if (known != known_) { // another file loaded, or the same one again
        known_ = known;
        gone_ = false;
    }
    if (now == 0) {
        // Missing, as while an image editor writes a new file in its place: nothing to read yet,
        // but whatever comes back is a new picture.
        gone_ = gone_ || known != 0;
        seen_ = 0;
        return false;
    }
    if ((now == known && !gone_) || now != seen_) {
        seen_ = now;
        seenAt_ = ms;
        return false;
    }
    if (ms - seenAt_ < 500) return false;
    gone_ = false;
    return true;
}

CTextureWnd::CTextureWnd(CEditorApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(512, 512);
    timer_ = startTimer(500);
}

BitmapScale CTextureWnd::Scale() const {
    return BitmapScale::For(Photo().bitmap.width(), Photo().bitmap.height(), width(), height());
}

void CTextureWnd::FollowState() {
    const bool maximised = sub_ && sub_->isMaximized();
    if (maximised) {
        setMinimumSize(1, 1);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(512, 512);
    }
    // The window has no maximise box; maximised with the others, it gets the button that restores it.
    if (sub_ && sub_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint) != maximised)
        sub_->setWindowFlag(Qt::WindowMaximizeButtonHint, maximised);
}

CTextureWnd::~CTextureWnd() {
    if (Photo().textureWnd == this) Photo().textureWnd = nullptr;
}

void CTextureWnd::AttachSubWindow(QMdiSubWindow* sub) {
    sub_ = sub;
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sub->installEventFilter(this);
    sub->setWindowTitle(QString::fromStdString(Title()));
    FollowState();
}

std::string CTextureWnd::Title() const {
    return FormatModelText(61482, "Mehrseitenansicht - %s (%dx%d)", app_.data.bitmapName.c_str(),
                           Photo().bitmap.width(), Photo().bitmap.height());
}

namespace {
// A picture over the decoded pixels themselves: it takes them over, nothing is copied.
QImage PictureTaking(platform::Image& image) {
    auto* pixels = new std::vector<std::uint8_t>(std::move(image.bgra));
    QImage picture(
        pixels->data(), image.width, image.height, static_cast<qsizetype>(image.width) * 4, QImage::Format_RGB32,
        [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, pixels);
    if (picture.isNull()) delete pixels; // refused: the cleanup is not called
    return picture;
}
} // namespace

// The photo is decoded once and the picture takes those pixels: a photo of 200 million pixels is 800 MB
// decoded, and each further copy another 800 MB. The texture is made from them first, shrunk to a texture's
// size.
bool LoadPhotoFile(const std::string& path, PhotoFile& out, bool withTexture, std::string* error) {
    out = PhotoFile{};
    platform::Image image;
    if (!platform::LoadImageFile(path, image, error, platform::kPhotoLimit) || image.Empty()) return false;
    if (withTexture) out.texture = platform::ScaledToFit(image, platform::kTextureLimit);
    image.indices = std::vector<std::uint8_t>();
    // RGB32 is 0xffRRGGBB: the windows draw the photo opaque whatever alpha it carries.
    if (image.hasAlpha)
        for (std::size_t i = 3; i < image.bgra.size(); i += 4)
            image.bgra[i] = 255;
    out.picture = PictureTaking(image);
    if (out.picture.isNull()) {
        out.texture = platform::Image{};
        if (error) *error = "not enough memory for the picture";
        return false;
    }
    return true;
}

bool CTextureWnd::Load(std::string* error) {
    const std::string path = app_.GetBitmapPath();
    PhotoFile photo;
    if (!LoadPhotoFile(path, photo, !path.empty() && app_.View3DExists(), error)) return false;
    const int width = photo.picture.width(), height = photo.picture.height();
    Photo().bitmap = std::move(photo.picture);
    Photo().bitmapPath = path;
    model.bitmapWidth = width;
    model.bitmapHeight = height;
    std::snprintf(model.bitmapName, sizeof model.bitmapName, "%s", path.substr(0, 255).c_str());
    platform::rm::RmTexture* texture = nullptr;
    if (!photo.texture.Empty() && app_.RmPhotoTexture(std::move(photo.texture), &texture)) {
        if (model.bitmapTexture) app_.RmRelease(model.bitmapTexture);
        model.bitmapTexture = texture;
        const std::size_t cut = path.find_last_of("\\/");
        app_.WriteProfileString("Allgemein", "Texturpfad",
                                cut == std::string::npos ? "" : path.substr(0, cut + 1));
    }
    fileTime_ = platform::FileTimeSeconds(path).value_or(0);
    if (sub_) sub_->setWindowTitle(QString::fromStdString(Title()));
    return true;
}

namespace {
// The project's message for a bitmap that cannot be opened, with what the reader found beneath it.
std::string BitmapUnreadable(const std::string& path, const std::string& error) {
    return FormatModelText(61423, "Die Mehrseitenansicht %s \r\nkann nicht geöffnet werden.", path.c_str()) +
           "\r\n" + error;
}
} // namespace

bool CTextureWnd::LoadBitmap() {
    std::string error;
    if (Load(&error)) return true;
    // The bitmap is not used half loaded: the views keep their rectangles and the old picture.
    app_.Message(61423, BitmapUnreadable(app_.GetBitmapPath(), error), 0x10);
    fileTime_ = platform::FileTimeSeconds(app_.GetBitmapPath()).value_or(0);
    return false;
}

bool CTextureWnd::ReloadBitmap(bool show) {
    const int oldW = Photo().bitmap.width(), oldH = Photo().bitmap.height();
    std::string error;
    bool ok = Load(&error);
    if (!ok) {
        // The writing program may still hold the file.
        QThread::msleep(200);
        ok = Load(&error);
    }
    if (!ok) {
        app_.Message(61423, BitmapUnreadable(app_.GetBitmapPath(), error), 0x10);
        fileTime_ = platform::FileTimeSeconds(app_.GetBitmapPath()).value_or(0);
        return false;
    }
    if (oldW > 0 && oldH > 0)
        RescaleViewRects(app_.m_Views, oldW, oldH, Photo().bitmap.width(), Photo().bitmap.height());
    RebuildViewPictures(app_);
    if (show && sub_) {
        sub_->showNormal();
        sub_->raise();
    }
    update();
    app_.m_Views.RedrawAll();
    modelSnapshot.pointCount = -1;
    ::RefreshModel3D();
    return true;
}

void CTextureWnd::CloseBitmap() {
    // Deletion waits for the event loop, and a message box's own loop does not run it: the file
    // must not be watched meanwhile, as another project's path may already be in force.
    if (timer_) killTimer(timer_);
    timer_ = 0;
    reloadPending_ = false;
    Photo().bitmap = QImage();
    if (Photo().textureWnd == this) Photo().textureWnd = nullptr;
    if (sub_) {
        sub_->removeEventFilter(this);
        sub_->close();
        sub_->deleteLater();
    } else {
        deleteLater();
    }
}

void CTextureWnd::CheckFile(std::uint32_t ms) {
    // The title names the bitmap as the project holds it, which a save under a new name changes
    // from the full path to the file name beside the project.
    if (sub_ && !Photo().bitmap.isNull()) {
        const QString title = QString::fromStdString(Title());
        if (sub_->windowTitle() != title) sub_->setWindowTitle(title);
    }
    const std::int64_t now = platform::FileTimeSeconds(app_.GetBitmapPath()).value_or(0);
    if (watch_.Changed(fileTime_, now, ms)) reloadPending_ = true;
    if (!reloadPending_) return;
    reloadPending_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ReloadBitmap(false);
    fileTime_ = now; // a file that cannot be read is not tried again until it changes
    if (app_.m_pMainWnd) app_.m_pMainWnd->activateWindow();
    QApplication::restoreOverrideCursor();
}

void CTextureWnd::timerEvent(QTimerEvent* event) {
    if (timer_ && event->timerId() == timer_) CheckFile(platform::TimeGetTime());
}

bool CTextureWnd::eventFilter(QObject* watched, QEvent* event) {
    // Closing only minimises: the window lives as long as the project.
    if (watched == sub_ && event->type() == QEvent::Close) {
        event->ignore();
        sub_->showMinimized();
        return true;
    }
    if (watched == sub_ && event->type() == QEvent::WindowStateChange) {
        // Out of the maximised state the restore box goes only once the change is through: taken
        // away while the window is being restored, it leaves the window maximised.
        if (sub_->isMaximized())
            FollowState();
        else
            QMetaObject::invokeMethod(this, [this] { FollowState(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

void DrawRegion(QPainter& p, const BitmapScale& s, const ViewRect& r) {
    const QPoint a(s.ToClientX(r.left), s.ToClientY(r.top)), b(s.ToClientX(r.right), s.ToClientY(r.top)),
        c(s.ToClientX(r.right), s.ToClientY(r.bottom)), d(s.ToClientX(r.left), s.ToClientY(r.bottom));
    const QPoint poly[] = {a, b, c, d, a};
    p.drawPolyline(poly, 5);
}

} // namespace

void CTextureWnd::Render(QImage& target) {
    QPainter p(&target);
    const QRect all(QPoint(0, 0), target.size());
    if (!Photo().bitmap.isNull())
        p.drawImage(all, Photo().bitmap);
    else
        p.fillRect(all, Qt::white);
    const BitmapScale scale =
        BitmapScale::For(Photo().bitmap.width(), Photo().bitmap.height(), target.width(), target.height());
    QPen red(QColor(255, 0, 0), 0, Qt::DotLine);
    p.setPen(red);
    if (app_.EditMode == MODE_DEFINE_VIEW && app_.EditPhase == 2 && Photo().newView) {
        ViewRect r = Photo().newView->rect;
        r.Normalise();
        DrawRegion(p, scale, r);
    }
    for (const ViewRecord& v : app_.m_Views.All())
        if (v.Defined()) DrawRegion(p, scale, v.rect);
    if (model.texMinU < model.texMaxU && model.texMinV < model.texMaxV) {
        p.setPen(QPen(QColor(125, 100, 255), 0, Qt::DotLine));
        DrawRegion(p, scale, {model.texMinU - 1, model.texMinV - 1, model.texMaxU + 1, model.texMaxV + 1});
    }
}

void CTextureWnd::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QImage frame(size(), QImage::Format_RGB32);
    Render(frame);
    QPainter(this).drawImage(0, 0, frame);
}

void CTextureWnd::UpdateCursor() {
    const bool cross = app_.EditMode == MODE_DEFINE_VIEW && (app_.EditPhase == 1 || app_.EditPhase == 2);
    setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

QPoint CTextureWnd::Clamp(QPoint p) const {
    return {std::clamp(p.x(), 0, std::max(0, width() - 1)), std::clamp(p.y(), 0, std::max(0, height() - 1))};
}

void CTextureWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    if (app_.EditMode == MODE_DEFINE_VIEW && app_.EditPhase == 1 && Photo().newView) {
        bandScale_ = Scale();
        Photo().newView->rect.left = bandScale_.ToBitmapX(p.x());
        Photo().newView->rect.top = bandScale_.ToBitmapY(p.y());
        Photo().newView->rect.right = Photo().newView->rect.left;
        Photo().newView->rect.bottom = Photo().newView->rect.top;
        app_.EditPhase = 2;
        grabMouse();
    }
    UpdateCursor();
}

void CTextureWnd::mouseMoveEvent(QMouseEvent* event) {
    if (app_.EditMode == MODE_DEFINE_VIEW && app_.EditPhase == 2 && Photo().newView) {
        const QPoint p = Clamp(event->position().toPoint());
        Photo().newView->rect.right = bandScale_.ToBitmapX(p.x());
        Photo().newView->rect.bottom = bandScale_.ToBitmapY(p.y());
        update();
    }
    UpdateCursor();
}

void CTextureWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        QMenu* menu = BuildDefineViewMenu(app_, this);
        menu->exec(mapToGlobal(event->position().toPoint()));
        delete menu;
        return;
    }
    if (event->button() != Qt::LeftButton || app_.EditMode != MODE_DEFINE_VIEW || app_.EditPhase != 2) return;
    releaseMouse();
    ViewRecord* v = Photo().newView;
    if (v) {
        const QPoint p = Clamp(event->position().toPoint());
        v->rect.right = bandScale_.ToBitmapX(p.x());
        v->rect.bottom = bandScale_.ToBitmapY(p.y());
        v->rect.Normalise();
        if (v->rect.TooSmallForView()) {
            app_.m_Views.DeleteView(v);
            Photo().newView = nullptr;
            app_.EditMode = MODE_NONE;
        }
    }
    app_.EditPhase = 3;
    setCursor(Qt::ArrowCursor);
    update();
    PhotoIdle(app_); // the idle handler's step for a complete rectangle
}

void CTextureWnd::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || app_.EditMode != MODE_DEFINE_VIEW) return;
    EndViewDefinition(app_);
}

void CTextureWnd::DefinitionEnded() {
    releaseMouse();
    setCursor(Qt::ArrowCursor);
    update();
}

void CTextureWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const BitmapScale scale = Scale();
    const int bx = scale.ToBitmapX(p.x()), by = scale.ToBitmapY(p.y());
    ViewRecord* hit = nullptr;
    int count = 0;
    for (ViewRecord& v : app_.m_Views.All())
        if (v.Defined() && bx >= v.rect.left && bx < v.rect.right && by >= v.rect.top && by < v.rect.bottom) {
            hit = &v;
            ++count;
        }
    if (count == 1 && hit->window) ShowViewWindow(*hit);
}
