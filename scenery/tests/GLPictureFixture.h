#pragma once
// The world fixture on a GL device (EGL surfaceless, depth and stencil) with the shipped helicopter: frames
// read back as pixels, probes, the screen position of engine points, and pictures kept for review (in
// $TALVER_TEST_PICTURES when set, else in the test's folder).
#include "WorldTestSupport.h"

#include "engine/DXFrame.h"
#include "engine/SimModel.h"
#include "flight/SimModelLink.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

struct Px {
    int r, g, b;
};

class GLPictureFixture : public WorldFixture {
  protected:
    GLPictureFixture(platform::UINT width, platform::UINT height,
                     platform::D3DFORMAT depth = platform::D3DFMT_D24S8)
        : kW(width), kH(height), depthFormat_(depth) {}

    void SetUp() override {
        using namespace platform;
        std::string error;
        d3d_ = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
        ASSERT_NE(d3d_.Get(), nullptr) << "no OpenGL 3.3 context: " << error;
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = depthFormat_;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, device_.Put()), D3D_OK);
        WorldFixture::SetUp();
        RenderViewRect = {
            0, 0, static_cast<int>(kW), static_cast<int>(kH), static_cast<int>(kW), static_cast<int>(kH)};
        ASSERT_TRUE(ReadSimParaIni().ok);
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
        SetModelParamSource(&tableParams_);
        Renderer.SetDefaultRenderStates();
        DeviceReady = 1;
    }
    void TearDown() override {
        DeviceReady = 0;
        WorldFixture::TearDown();
        d3d_.Reset();
    }

    // The helicopter at (x, z), its skids `height` above the ground, turned to show its side.
    void PlaceModel(float x, float z, float height = 0) {
        SimModel& m = *CurrentModel;
        m.attitude = Basis{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
        FlownModelPosition = {x, height - m.lowestY, z};
        CDXFrame* root = m.frames[0];
        ASSERT_NE(nullptr, root);
        const Basis& a = m.attitude;
        root->SetPosition(nullptr, -x, FlownModelPosition.y, z);
        root->SetOrientation(nullptr, -a.axis[2].x, a.axis[2].y, a.axis[2].z, -a.axis[1].x, a.axis[1].y,
                             a.axis[1].z);
    }

    // One frame, read back: 4 bytes a pixel (B, G, R, A), top row first.
    std::vector<std::uint8_t> Frame() {
        using namespace platform;
        EXPECT_EQ(0, Renderer.RenderFrame(0));
        RefPtr<Surface> bb;
        device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
        D3DLOCKED_RECT lr{};
        std::vector<std::uint8_t> px(static_cast<std::size_t>(kW) * kH * 4);
        if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < kH; ++y)
                std::memcpy(&px[static_cast<std::size_t>(y) * kW * 4],
                            static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
            bb->UnlockRect();
        }
        return px;
    }
    Px At(const std::vector<std::uint8_t>& f, int x, int y) const {
        const std::uint8_t* p = &f[(static_cast<std::size_t>(y) * kW + x) * 4];
        return {p[2], p[1], p[0]};
    }
    // The mean of the 5 x 5 pixels around (x, y): a probe that a single texel edge does not sway.
    Px Around(const std::vector<std::uint8_t>& f, int x, int y) const {
        Px sum{0, 0, 0};
        int n = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const Px p = At(f, std::clamp(x + dx, 0, static_cast<int>(kW) - 1),
                                std::clamp(y + dy, 0, static_cast<int>(kH) - 1));
                sum.r += p.r, sum.g += p.g, sum.b += p.b, ++n;
            }
        return {sum.r / n, sum.g / n, sum.b / n};
    }
    static int Luma(const Px& p) { return (p.r * 3 + p.g * 6 + p.b) / 10; }
    // Screen position of an engine-coordinate point (false: behind the camera or outside).
    bool Project(const Vector3& p, int* sx, int* sy) const {
        using namespace platform;
        D3DXMATRIX vp;
        D3DXMatrixMultiply(&vp, &Renderer.viewMatrix, &Renderer.projectionMatrix);
        D3DXVECTOR4 out;
        D3DXVECTOR3 in{p.x, p.y, p.z};
        D3DXVec3Transform(&out, &in, &vp);
        if (out.w <= 0) return false;
        *sx = static_cast<int>((out.x / out.w * 0.5f + 0.5f) * kW);
        *sy = static_cast<int>((0.5f - out.y / out.w * 0.5f) * kH);
        return *sx >= 0 && *sy >= 0 && *sx < static_cast<int>(kW) && *sy < static_cast<int>(kH);
    }
    void Keep(const std::vector<std::uint8_t>& f, const char* name) {
        const char* folder = std::getenv("TALVER_TEST_PICTURES");
        std::filesystem::path dir = folder && *folder ? std::filesystem::path(folder) : work_;
        platform::Image im;
        im.width = static_cast<int>(kW), im.height = static_cast<int>(kH);
        im.bgra = f;
        for (std::size_t i = 3; i < im.bgra.size(); i += 4)
            im.bgra[i] = 255;
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(platform::EncodePng(im, png));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    const platform::UINT kW, kH;
    const platform::D3DFORMAT depthFormat_;
    platform::RefPtr<platform::Direct3D> d3d_;
    TableModelParamSource tableParams_;
};
