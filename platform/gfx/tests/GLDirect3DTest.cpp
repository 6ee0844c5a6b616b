// Enumeration, caps, reset and raster status of the GL Direct3D object, and the pure helpers behind
// present and the raster estimate.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>

#include <cstring>

#include "GLTestHelper.h"
#include "platform/gfx/GLInternal.h"

using namespace gfxtest;

// Checks that the Direct3D object describes only what the GL side provides: one adapter, a HAL
// device named after the renderer, no REF device, and no multisampling.
TEST_F(GLDeviceTest, ReportsOneHardwareAdapterHonestly) {
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    // An adapter description containing llvmpipe must come with a software-renderer report; other
    // renderers are not checked either way.
    if (std::string(id.Description).find("llvmpipe") != std::string::npos) {
        EXPECT_TRUE(d3d->IsSoftwareRenderer());
    }
    // The device type is listed by the renderer that draws, never by a Windows name.
    const std::string name = d3d->GetDeviceName(0, D3DDEVTYPE_HAL);
    // rfind with start position 0 can only match at the beginning, so this asserts that "OpenGL "
    // is a prefix of the name.
    EXPECT_EQ(name.rfind("OpenGL ", 0), 0u) << name;
    EXPECT_NE(name.find(id.Description), std::string::npos) << name;
    EXPECT_EQ(d3d->GetDeviceName(0, D3DDEVTYPE_REF), "");

    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    EXPECT_GE(caps.MaxTextureBlendStages, 6u);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);

    // Modes are render resolutions of the desktop's format; the desktop mode is among them.
    D3DDISPLAYMODE desk, m;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desk), D3D_OK);
    bool found = false;
    // Each listed mode must share the desktop's format and be no wider than the desktop, and one
    // must equal the desktop's width and height exactly.
    for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
        ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
        EXPECT_EQ(m.Format, desk.Format);
        EXPECT_LE(m.Width, desk.Width);
        found |= m.Width == desk.Width && m.Height == desk.Height;
    }
    EXPECT_TRUE(found);
    // Mode indices run from 0 to count - 1, so asking for index count is past the end and refused.
    EXPECT_EQ(d3d->EnumAdapterModes(0, d3d->GetAdapterModeCount(0), &m), D3DERR_INVALIDCALL);

    struct Check {
        D3DFORMAT format;
        HRESULT want;
    } depth[] = {{D3DFMT_D24S8, D3D_OK}, {D3DFMT_D16, D3D_OK}, {D3DFMT_D15S1, D3DERR_NOTAVAILABLE}};
    for (const Check& c : depth)
        EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desk.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.format),
                  c.want)
            << c.format;
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
    // Multisampling is reported as unavailable even for two samples.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desk.Format, TRUE, D3DMULTISAMPLE_2_SAMPLES),
              D3DERR_NOTAVAILABLE);
    EXPECT_GT(dev->GetAvailableTextureMem(), 0u);
}

// Without vblank timing neither the device nor the display sync claims a scan line: the caps bit
// is clear and both raster queries fail.
TEST_F(GLDeviceTest, WithoutVblankTimingThereIsNoScanLine) {
    D3DCAPS8 caps;
    dev->GetDeviceCaps(&caps);
    EXPECT_FALSE(caps.Caps & D3DCAPS_READ_SCANLINE);
    // InVBlank 7 and ScanLine 99 are values no query would write, so a failed query that wrote
    // anything would show in the last check.
    D3DRASTER_STATUS rs{7, 99};
    EXPECT_EQ(dev->GetRasterStatus(&rs), D3DERR_INVALIDCALL);
    EXPECT_FALSE(d3d->GetDisplaySync()->CanReadScanLine());
    EXPECT_FALSE(d3d->GetDisplaySync()->GetRasterStatus(&rs));
    EXPECT_EQ(rs.ScanLine, 99u) << "status untouched";
}

// Reset must resize the back buffer and viewport to 96 x 40 and put changed render states back to
// their defaults, here cull mode from NONE back to CCW.
TEST_F(GLDeviceTest, ResetResizesTheBackBufferAndRestoresDefaultStates) {
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 96;
    pp.BackBufferHeight = 40;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    Surface* bb = nullptr;
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    D3DSURFACE_DESC d;
    bb->GetDesc(&d);
    bb->Release();
    EXPECT_EQ(d.Width, 96u);
    EXPECT_EQ(d.Height, 40u);
    DWORD cull = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    D3DVIEWPORT8 vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 96u);
    // The device draws at the new size, and presents (no window: nothing to show) outside a scene only.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
    Image img = ReadBack();
    EXPECT_EQ(img.width, 96);
    // Pixel (95, 39) is the last column and row of the 96 x 40 buffer, so a blue of 3 there shows
    // the clear covered the whole new size.
    EXPECT_EQ(At(img, 95, 39).b, 3);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    dev->BeginScene();
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    dev->EndScene();
    // A size no texture can have is refused and leaves a working device.
    pp.BackBufferWidth = 1u << 20;
    EXPECT_NE(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST(GLPresent, BlitFlipsAndStretchesTheBackBufferOverTheWindow) {
    // A 320 x 200 back buffer in a 640 x 480 window: stretched, row 0 (top) to the window's top.
    BlitRects r = PresentBlit(nullptr, nullptr, 320, 200, 640, 480);
    EXPECT_TRUE(r.stretched);
    EXPECT_EQ(r.sy0, 0);
    EXPECT_EQ(r.sy1, 200);
    EXPECT_EQ(r.dy0, 480);
    EXPECT_EQ(r.dy1, 0);
    EXPECT_EQ(r.dx1, 640);
    // Source and destination rectangles.
    RECT src{10, 20, 110, 70}, dst{0, 0, 100, 50};
    // The 100 x 50 source matches the 100 x 50 destination, so nothing is stretched; destination
    // top 0 and bottom 50 become GL rows 480 - 0 = 480 and 480 - 50 = 430.
    r = PresentBlit(&src, &dst, 320, 200, 640, 480);
    EXPECT_FALSE(r.stretched);
    EXPECT_EQ(r.sx0, 10);
    EXPECT_EQ(r.sy0, 20);
    EXPECT_EQ(r.dy0, 480);
    EXPECT_EQ(r.dy1, 430);
}

TEST(GLRaster, EstimatedFromVblankTiming) {
    const double period = 0.01; // 100 Hz, 1000 visible of 1040 lines: blanking is the first 4 %
    struct Case {
        double since;
        bool inBlank;
        unsigned line;
    } cases[] = {{0.0001, true, 0}, {0.005, false, 480}, {0.0099, false, 989}, {0.0201, true, 0}};
    for (const Case& c : cases) {
        D3DRASTER_STATUS s;
        ASSERT_TRUE(EstimateRasterStatus(100.0 + c.since, 100.0, period, 1000, 1040, &s)) << c.since;
        EXPECT_EQ(s.InVBlank != 0, c.inBlank) << c.since;
        EXPECT_NEAR(double(s.ScanLine), double(c.line), 1.0) << c.since;
    }
    D3DRASTER_STATUS s;
    // The estimate is refused when the last vblank lies after now, when the period is zero, and
    // when total lines equal visible lines so there is no blanking.
    EXPECT_FALSE(EstimateRasterStatus(99.0, 100.0, period, 1000, 1040, &s)) << "vblank in the future";
    EXPECT_FALSE(EstimateRasterStatus(100.0, 100.0, 0.0, 1000, 1040, &s)) << "no refresh period";
    EXPECT_FALSE(EstimateRasterStatus(100.0, 100.0, period, 1000, 1000, &s)) << "no blanking lines";
}

// Without a GL-capable window system (the offscreen platform has none) a window device is refused cleanly.
TEST(GLWindow, AWindowWithoutOpenGLIsRefusedNotCrashed) {
    int argc = 1;
    char name[] = "gfx";
    char* argv[] = {name, nullptr};
    // A QGuiApplication must exist before any QWindow is made, and its platform decides whether a
    // GL window surface is possible.
    QGuiApplication app(argc, argv);
    std::string error;
    Direct3D* d3d = CreateGLDirect3D(&error);
    ASSERT_NE(d3d, nullptr) << error;
    QWindow window;
    window.resize(64, 48);
    // The window must be marked as an OpenGL surface before a device is created on it.
    PrepareGLWindow(&window, true);
    EXPECT_EQ(window.surfaceType(), QSurface::OpenGLSurface);
    D3DPRESENT_PARAMETERS pp;
    pp.Windowed = TRUE;
    pp.hDeviceWindow = &window;
    Device* dev = nullptr;
    HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &dev);
    // The refusal is asserted only on the offscreen platform; elsewhere the device may be created,
    // and SafeRelease releases it either way.
    if (QGuiApplication::platformName() == "offscreen") {
        EXPECT_EQ(hr, D3DERR_NOTAVAILABLE);
        EXPECT_EQ(dev, nullptr);
    }
    SafeRelease(dev);
    d3d->Release();
}
