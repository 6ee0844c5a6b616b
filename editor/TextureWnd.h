#pragma once
// The multi-view bitmap window: the whole bitmap stretched to its client area (512 x 512, or the
// MDI area while maximised), the outlines of the declared views, the rubber band that declares a
// new one, and the reload when another program saves the bitmap.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <string>

#include "platform/image/Image.h"

class CEditorApp;
class CViews;
class QMdiSubWindow;

// Bitmap pixels per client pixel in each direction (the picture is stretched to the client area).
struct BitmapScale {
    float h = 1, v = 1;
    static BitmapScale For(int width, int height, int clientW = 512, int clientH = 512) {
        if (width <= 0 || height <= 0 || clientW <= 0 || clientH <= 0) return {};
        return {static_cast<float>(width) / clientW, static_cast<float>(height) / clientH};
    }
    int ToBitmapX(int cx) const { return static_cast<int>(cx * h); }
    int ToBitmapY(int cy) const { return static_cast<int>(cy * v); }
    int ToClientX(int bx) const { return static_cast<int>(bx / h); }
    int ToClientY(int by) const { return static_cast<int>(by / v); }
};

// A multi-view bitmap read from its file: the picture the bitmap and view windows draw and, when asked
// for, the 3D view's texture of it.
struct PhotoFile {
    QImage picture;
    platform::Image texture;
};
// Reads a photo within platform::kPhotoLimit; false with the reason in `error` when it cannot be used.
bool LoadPhotoFile(const std::string& path, PhotoFile& out, bool withTexture, std::string* error);

// Keeps every windowed view on its place when the bitmap changes size.
void RescaleViewRects(CViews& views, int oldW, int oldH, int newW, int newH);

// A changed file time counts once it has stood still for half a second: the program that
// saves the bitmap may still be writing it.
class BitmapFileWatch {
  public:
    // `known` the time of the loaded file, `now` the file's time, `ms` the clock; true: reload.
    bool Changed(std::int64_t known, std::int64_t now, std::uint32_t ms);

  private:
    std::int64_t seen_ = 0;
    std::uint32_t seenAt_ = 0;
    std::int64_t known_ = 0;
    bool gone_ = false; // the file was missing since `known_` was loaded
};

class CTextureWnd : public QWidget {
    Q_OBJECT
  public:
    explicit CTextureWnd(CEditorApp& app, QWidget* parent = nullptr);
    ~CTextureWnd() override;
    // Loads the application's bitmap; false (and a message) when it cannot be read: the previous
    // bitmap and all views stay as they were.
    bool LoadBitmap();
    bool ReloadBitmap(bool show);
    void CloseBitmap();
    void AttachSubWindow(QMdiSubWindow* sub);
    QMdiSubWindow* SubWindow() const { return sub_; }
    // The bitmap as the window shows it now (a band keeps the geometry it was started in).
    BitmapScale Scale() const;
    // The periodic check (the 500 ms timer calls it).
    void CheckFile(std::uint32_t ms);
    void Render(QImage& target);
    std::string Title() const;
    // The window's side of an ended view definition: the mouse let go, the arrow, the band gone.
    void DefinitionEnded();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Load(std::string* error);
    void UpdateCursor();
    QPoint Clamp(QPoint p) const;
    // The client area follows the child's state: 512 x 512 with no sizing border while normal, the
    // whole MDI area while maximised.
    void FollowState();
    CEditorApp& app_;
    QMdiSubWindow* sub_ = nullptr;
    BitmapScale bandScale_; // the geometry a band is mapped in, from its press to its release
    int timer_ = 0;
    bool reloadPending_ = false;
    std::int64_t fileTime_ = 0;
    BitmapFileWatch watch_;
};
