// Drawing a retained-mode scene on the GL device: a lit face, a translucent square and a
// colour-keyed texture, read back and probed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/rm/Rm.h"

using namespace platform;
using namespace platform::rm;

namespace {

// tu runs 0 to 1 from x0 to x1. tv is 0 along the top edge (y1) and 1 along the bottom, so the
// image's first row lands at the top.
int AddQuad(RmMesh* mesh, float x0, float y0, float x1, float y1, float z) {
    const unsigned quad[] = {0, 1, 2, 3}; // clockwise seen from the camera at -z: front
    int g = mesh->AddGroup(4, 1, 4, quad);
    RmVertex v[4];
    const float xy[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int k = 0; k < 4; ++k) {
        v[k].position = Vec3(xy[k][0], xy[k][1], z);
        v[k].normal = Vec3(0, 0, -1);
        v[k].tu = xy[k][0] > x0 ? 1.0f : 0.0f;
        v[k].tv = xy[k][1] > y0 ? 0.0f : 1.0f;
    }
    mesh->SetVertices(g, 0, 4, v);
    return g;
}

} // namespace

TEST(RmRender, FaceTranslucentSquareAndColourKeyedTexture) {
    std::string error;
    Direct3D* d3d = CreateGLDirect3D(&error);
    ASSERT_NE(d3d, nullptr) << error;
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 96;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    Device* gfx = nullptr;
    // A depth buffer is requested because the scene states enable depth testing.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &gfx), D3D_OK);

    RmFrame* scene = new RmFrame;
    RmFrame* camera = new RmFrame(scene);
    camera->SetPosition(nullptr, Vec3(0, 0, -5));
    RmLight* ambient = new RmLight(RmLight::Type::Ambient, 0.5f, 0.5f, 0.5f);
    RmLight* sun = new RmLight(RmLight::Type::Directional, 0.5f, 0.5f, 0.5f);
    scene->AddLight(ambient);
    camera->AddLight(sun); // shines along the camera's z onto the faces
    RmMesh* mesh = new RmMesh;
    scene->AddVisual(mesh);
    int red = AddQuad(mesh, -3, -1, -1, 1, 0);
    mesh->SetGroupColor(red, 0xFFFF0000u);
    // The glass quad is nearer the camera than the red face, and its alpha of 0x80 blends it at
    // about half strength.
    int glass = AddQuad(mesh, -2, -1.5f, 0, 0, -1); // half over the red face, half over background
    mesh->SetGroupColor(glass, 0x800000FFu);
    Image img;
    img.width = img.height = 2;
    // The bytes are in BGRA order per pixel: the top row is green then magenta, the bottom row
    // magenta then green.
    img.bgra = {0, 255, 0, 255, 255, 0, 255, 255, 255, 0, 255, 255, 0, 255, 0, 255}; // green / magenta
    RmTexture* tex = new RmTexture(img);
    tex->SetDecalTransparentColor(0xFFFF00FFu);
    tex->SetDecalTransparency(true);
    int textured = AddQuad(mesh, 1, -1, 3, 1, 0);
    mesh->SetGroupColor(textured, 0xFFFFFFFFu);
    mesh->SetGroupTexture(textured, tex);

    RmDevice* dev = new RmDevice(gfx, 96, 64);
    RmViewport* vp = new RmViewport(dev, camera, 0, 0, 96, 64);
    vp->SetFront(1);
    vp->SetBack(20);
    vp->SetField(1.4f);
    vp->SetBackground(0xFF202020u);
    ASSERT_TRUE(vp->Render(scene));
    Image out;
    auto readBack = [&] {
        Surface* bb = nullptr;
        gfx->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
        ASSERT_EQ(ReadSurfaceImage(bb, out), D3D_OK);
        bb->Release();
    };
    readBack();
    // The picture is saved only when the environment variable is set and non-empty.
    if (const char* dir = std::getenv("TALVER_TEST_PICTURES"); dir && *dir)
        SaveImageFile(std::string(dir) + "/RmRender.png", out, ImageFileType::Png);

    // Projects a world point through the viewport, divides by w to get a pixel, and returns its
    // red, green and blue from the BGRA bytes.
    auto at = [&](const Vec3& world) {
        D3DXVECTOR4 s = vp->Transform(world);
        const std::uint8_t* p = out.Pixel(static_cast<int>(s.x / s.w), static_cast<int>(s.y / s.w));
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    auto redPx = at(Vec3(-2.5f, 0.5f, 0));
    EXPECT_GT(redPx[0], 200); // ambient 0.5 + sun 0.5 head-on
    EXPECT_LT(redPx[1], 20);
    auto mixed = at(Vec3(-1.5f, -0.5f, 0)); // glass over red
    // At alpha 128/255, roughly half the lit red remains under half of the blue.
    EXPECT_GT(mixed[0], 90);
    EXPECT_LT(mixed[0], 170);
    EXPECT_GT(mixed[2], 90);
    // This point lies on the glass but outside the red face, so blue shows over the dark 0x20
    // background and red stays low.
    auto overBackground = at(Vec3(-0.4f, -1.3f, -1));
    EXPECT_GT(overBackground[2], 90);
    EXPECT_LT(overBackground[0], 40);
    auto green = at(Vec3(1.5f, 0.5f, 0)); // top-left texel
    EXPECT_GT(green[1], 200);
    EXPECT_LT(green[0], 40);
    auto keyed = at(Vec3(2.5f, 0.5f, 0)); // magenta texel: background shows through
    EXPECT_NEAR(keyed[0], 0x20, 12);
    EXPECT_NEAR(keyed[1], 0x20, 12);

    // Without the key the texture is drawn from the picture's own pixels, not a copy: the magenta shows.
    tex->SetDecalTransparency(false);
    // The same RmDevice is reused here; its texture cache rebuilds the device texture only if the
    // texture's Version changed.
    ASSERT_TRUE(vp->Render(scene));
    readBack();
    const auto magenta = at(Vec3(2.5f, 0.5f, 0));
    EXPECT_GT(magenta[0], 200);
    EXPECT_LT(magenta[1], 40);
    EXPECT_GT(magenta[2], 200);
    EXPECT_GT(at(Vec3(1.5f, 0.5f, 0))[1], 200);

    // Each object made with new is released once; the viewport and device hold their own
    // references to what they use.
    vp->Release();
    dev->Release();
    tex->Release();
    mesh->Release();
    sun->Release();
    ambient->Release();
    camera->Release();
    scene->Release();
    gfx->Release();
    d3d->Release();
}
