#pragma once
// An editor without main frame for the photogrammetry window tests: the windows stand alone, and a
// bitmap of three calibrated views with their isolines can be laid out in its working folder.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor/EditorApp.h"
#include "editor/PageCommands.h"
#include "editor/PhotoState.h"
#include "editor/Photogrammetry.h"
#include "editor/TextureWnd.h"
#include "editor/ViewWnd.h"
#include "modeldata/ModelRecord.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/image/Image.h"
#include "platform/ui/MessageService.h"

// A white 24-bit bitmap in the current folder.
inline void WriteBmp(const std::string& name, int w, int h) {
    platform::Image img;
    img.width = w;
    img.height = h;
    img.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    ASSERT_TRUE(platform::SaveImageFile(name, img, platform::ImageFileType::Bmp, 24));
}

struct PhotoEditor {
    testing_support::TempDir tmp;
    platform::ScriptedMessageService messages;
    std::unique_ptr<CEditorApp> app;
    std::vector<std::unique_ptr<CViewWnd>> windows;
    PhotoEditor() {
        platform::SetAppMessages(&messages);
        platform::AppProfile().SetPath(".\\TOQ.INI");
        app = std::make_unique<CEditorApp>();
        ClearModel(model);
        app->m_Views.Clear();
        app->ViewFlags() = 287;
        InstallPhotoHooks(*app);
        PhotoModelTypeQuestion() = [] { return 1; };
    }
    ~PhotoEditor() {
        for (auto& w : windows)
            w->Record().window = nullptr;
        windows.clear();
        if (Photo().textureWnd) delete Photo().textureWnd;
        Photo() = PhotoState{};
        app->m_Views.hooks = {};
        SetViewsHooks(nullptr);
        ReleaseModel3D(model);
        app.reset();
        PhotoModelTypeQuestion() = nullptr;
        platform::SetAppMessages(nullptr);
    }
    // Top, left side and front views on a 700 x 400 bitmap with the true cameras of the model
    // tests: top 0.005, side 0.0025, front 0.004 model units per pixel.
    void Calibrated() {
        WriteBmp("views.bmp", 700, 400);
        ASSERT_TRUE(OpenMultiViewBitmapFile(*app, (tmp.Path() / "views.bmp").string()));
        struct Cam {
            int code;
            ViewRect rect;
            double ox, oy;
        } cams[] = {{VIEW_TOP, {0, 0, 400, 200}, 200, 100},
                    {VIEW_LEFT, {0, 200, 300, 400}, 150, 100},
                    {VIEW_FRONT, {300, 200, 700, 400}, 200, 120}};
        for (const Cam& c : cams) {
            ViewRecord* v = app->m_Views.AddView(c.code);
            v->rect = c.rect;
            v->cal.originX = c.ox / c.rect.Width();
            v->cal.originY = c.oy / c.rect.Height();
            const int s = app->m_Views.SlotOf(v);
            windows.push_back(std::make_unique<CViewWnd>(*app, s));
            windows.back()->resize(c.rect.Width(), c.rect.Height());
        }
        app->m_Views.dim = {0.25, 0.9, 0.75, 0.9, 0, 0, 0, 0, 0};
        // Isolines where the cameras put the planes z = +-0.2, x = +-0.2 and y = +-0.1.
        struct Line {
            int axis;
            double topFrac, otherFrac;
        };
        auto insert = [&](int axis, double a, double b, bool firstX, bool secondX) {
            int first = -1;
            ASSERT_EQ(app->m_Views.InsertIsoLinePair(axis, &first), InsertResult::Inserted);
            IsoLine& l = app->m_Views[first].isoLines[app->m_Views[first].selectedIsoLine];
            (firstX ? l.x : l.y) = a;
            IsoLine& o = app->m_Views[l.partnerSlot].isoLines[l.partnerIndex];
            (secondX ? o.x : o.y) = b;
        };
        // z: top rows 100 -+ 40, side columns 150 -+ 80 (z points left there); x: top columns 200 -+ 40,
        // front columns 200 +- 50; y: side rows 100 -+ 40, front rows 120 -+ 25.
        insert(Z_AXE, 60.0 / 200, 70.0 / 300, false, true);
        insert(Z_AXE, 140.0 / 200, 230.0 / 300, false, true);
        insert(X_AXE, 160.0 / 400, 250.0 / 400, true, true);
        insert(X_AXE, 240.0 / 400, 150.0 / 400, true, true);
        insert(Y_AXE, 60.0 / 200, 95.0 / 200, false, false);
        insert(Y_AXE, 140.0 / 200, 145.0 / 200, false, false);
    }
    QImage Render(int slot) {
        CViewWnd& w = *windows[slot];
        QImage img(w.width(), w.height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        w.Render(img);
        if (const char* dump = std::getenv("PHOTO_DUMP"))
            img.save(QString("%1/view%2.png").arg(dump).arg(slot));
        return img;
    }
};
