/*
 * Implements the drawing-test fixture: SetUp creates the GL Direct3D object and a 64 x 64 windowed
 * device with a D24S8 depth-stencil buffer and clears it, tests then draw through dev and inspect
 * pixels with ReadBack and At, and TearDown releases the device before the Direct3D object.
 * DrawScreenQuad and MakeTexture build pre-transformed geometry and managed textures on that same
 * device.
 */
#include "GLTestHelper.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gfxtest {

void GLDeviceTest::SetUp() {
    std::string error;
    d3d = CreateGLDirect3D(&error);
    // No EGL display is a failure, never a silent skip: CI has Mesa.
    ASSERT_NE(d3d, nullptr) << "no OpenGL 3.3 context: " << error;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = kW;
    pp.BackBufferHeight = kH;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    // Every test starts from opaque black colour, depth 1.0 and stencil 0 in all three buffers.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
}

void GLDeviceTest::TearDown() {
    SafeRelease(dev);
    SafeRelease(d3d);
}

Image GLDeviceTest::ReadBack(Surface* surface, const char* suffix) {
    Surface* s = surface;
    // Only a back buffer fetched here carries a reference taken by this call, so only that one is
    // released below; a surface passed in stays the caller's.
    if (!s) dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s);
    Image img;
    EXPECT_EQ(ReadSurfaceImage(s, img), D3D_OK);
    if (!surface) s->Release();
    // A dump goes to <folder>/<suite>.<test><suffix>.png; an unset or empty variable writes
    // nothing.
    if (const char* dir = std::getenv("TALVER_TEST_PICTURES"); dir && *dir) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png";
        std::vector<std::uint8_t> png;
        if (EncodePng(img, png)) {
            std::filesystem::create_directories(dir);
            if (FILE* f = std::fopen((std::filesystem::path(dir) / name).c_str(), "wb")) {
                std::fwrite(png.data(), 1, png.size(), f);
                std::fclose(f);
            }
        }
    }
    return img;
}

Rgba GLDeviceTest::At(const Image& img, int x, int y) const {
    const std::uint8_t* p = img.Pixel(x, y);
    // Pixel bytes are stored blue, green, red, alpha, so they are reordered into the Rgba fields.
    return Rgba{p[2], p[1], p[0], p[3]};
}

void GLDeviceTest::DrawScreenQuad(D3DCOLOR color, float z, float x0, float y0, float x1, float y1) {
    // Corners in strip order top-left, top-right, bottom-left, bottom-right, which draws two
    // triangles covering the rectangle.
    TLVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                     {x1, y0, z, 1, color, 1, 0},
                     {x0, y1, z, 1, color, 0, 1},
                     {x1, y1, z, 1, color, 1, 1}};
    dev->SetVertexShader(kTLFvf);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
}

Texture* GLDeviceTest::MakeTexture(UINT w, UINT h, const std::vector<std::uint32_t>& argb, UINT levels,
                                   D3DFORMAT format) {
    Texture* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t), D3D_OK);
    if (!t) return nullptr;
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
        D3DSURFACE_DESC d;
        t->GetLevelDesc(level, &d);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x) {
                // Smaller levels repeat level 0's texels at the matching position.
                const std::uint32_t c = argb[(y * h / d.Height) * w + x * w / d.Width];
                // Rows advance by the lock's Pitch, which can exceed the width times four bytes.
                std::memcpy(static_cast<std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
            }
        t->UnlockRect(level);
    }
    return t;
}

} // namespace gfxtest
