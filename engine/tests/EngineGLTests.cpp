// One small model read by the simulator's reader and drawn on a GL device (EGL surfaceless), checked by pixels.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/image/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

struct Px {
    int r, g, b, a;
};

class ModelDrawTest : public ::testing::Test {
  protected:
    static constexpr UINT kW = 160, kH = 120;
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("engine_gl_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "HELI");
        fs::current_path(dir_);
        std::string error;
        d3d_ = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
        ASSERT_NE(d3d_.Get(), nullptr) << "no OpenGL 3.3 context: " << error; // CI has Mesa: never skip
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, dev_.Put()), D3D_OK);
        Renderer.SetDevice(dev_);
        RenderViewRect = {0, 0, static_cast<int>(kW), static_cast<int>(kH), static_cast<int>(kW), static_cast<int>(kH)};
        params_.params.size = 1.0f;
        params_.params.cgY = 3.0f; // the rotor centre: no shift
        SetModelParamSource(&params_);
        CreateModelRecords();
        Renderer.SetAmbientLight(0.2f, 0.2f, 0.2f);
        Renderer.SetDirectionalLight(0, 0, -1, 0.8f, 0.8f, 0.8f); // toward the camera side
        Renderer.SetDefaultRenderStates();
        Renderer.SetFov(1.0f);
        Renderer.SetCameraPosition(0, 0, -5);
        Renderer.SetCameraOrientation(0, 0, 1, 0, 1, 0);
        DeviceReady = 1;
    }
    void TearDown() override {
        DeviceReady = 0;
        DestroyModelRecords();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        dev_.Reset();
        d3d_.Reset();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    Px At(int x, int y) {
        RefPtr<Surface> bb;
        dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
        D3DLOCKED_RECT lr{};
        Px p{};
        if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            const auto* row = static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch;
            p = {row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]};
            bb->UnlockRect();
        }
        return p;
    }

    // With TALVER_TEST_PICTURES naming a folder, the picture is kept there for review.
    void KeepPicture(const char* name) {
        const char* folder = std::getenv("TALVER_TEST_PICTURES");
        if (!folder || !*folder) return;
        RefPtr<Surface> bb;
        dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
        D3DLOCKED_RECT lr{};
        Image im;
        im.width = kW, im.height = kH;
        im.bgra.resize(kW * kH * 4);
        if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < kH; ++y)
                std::memcpy(&im.bgra[y * kW * 4], static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch, kW * 4);
            bb->UnlockRect();
        }
        fs::create_directories(folder);
        std::vector<std::uint8_t> png;
        if (EncodePng(im, png)) std::ofstream(fs::path(folder) / name, std::ios::binary).write(
            reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    fs::path old_, dir_;
    RefPtr<Direct3D> d3d_;
    RefPtr<Device> dev_;
    DefaultModelParamSource params_;
};

// A red square facing the camera, a green half-transparent square in front of its left half, a
// grey square turned away from the light, and a main rotor high above.
const char* kModel = "HELI\n"
                     "RGBAM 1,63,0,0,1,-1\nRGBAM 2,0,63,0,0.5,-1\nRGBAM 3,40,40,40,1,-1\nRGBAM 4,50,50,50,1,-1\n"
                     "P -1,-1,0,0\nP 1,-1,0,0\nP 1,1,0,0\nP -1,1,0,0\n"
                     "P 0,-0.5,-1,0\nP 1.5,-0.5,-1,0\nP 1.5,0.5,-1,0\nP 0,0.5,-1,0\n"
                     "P -2.2,-0.5,-0.5,0\nP -1.4,-0.5,0.5,0\nP -1.4,0.5,0.5,0\nP -2.2,0.5,-0.5,0\n"
                     "P 0,3,0,0\n"
                     "F 4,3,2,1,0,1,-1\nF 4,7,6,5,4,2,-1\nF 4,11,10,9,8,3,-1\n"
                     "HAUPTROTOR 12,4,4\n";

} // namespace

TEST_F(ModelDrawTest, LitFacesTransparentGroupAfterOpaqueAndRotorDiscTexture) {
    std::ofstream("HELI/M.MOD", std::ios::binary) << kModel;
    ASSERT_EQ(ReadModelText(*CurrentModel, "HELI\\M.MOD"), 0);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(Renderer.RenderFrame(0), 0);
    KeepPicture("engine_model.png");
    // Engine x is the model's x negated: the red square's model-right half is on screen left.
    const Px red = At(kW / 2 + 20, kH / 2);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 30);
    // The transparent green square covers screen x < centre: drawn after the opaque red, both show.
    const Px mixed = At(kW / 2 - 10, kH / 2);
    EXPECT_GT(mixed.r, 50);
    EXPECT_GT(mixed.g, 50);
    // The square turned away from the light is darker than one lit head-on would be.
    const Px side = At(kW / 2 + 57, kH / 2);
    EXPECT_GT(side.r, 0);
    // Background stays as cleared.
    const Px bg = At(2, 2);
    EXPECT_EQ(bg.r + bg.g + bg.b, 0);

    // The disc texture: transparent outside the blades' circle, some alpha in the blade annulus.
    Texture* disc = CurrentModel->rotors[0].outerTexture;
    ASSERT_NE(disc, nullptr);
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(disc->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto alphaAt = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(lr.pBits)[static_cast<std::size_t>(y) * lr.Pitch + 4 * x + 3];
    };
    if (const char* folder = std::getenv("TALVER_TEST_PICTURES"); folder && *folder) {
        Image im;
        im.width = im.height = 256;
        im.hasAlpha = true;
        im.bgra.resize(256 * 256 * 4);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) // alpha as grey, for review
                std::memset(&im.bgra[(y * 256 + x) * 4], alphaAt(x, y), 3), im.bgra[(y * 256 + x) * 4 + 3] = 255;
        std::vector<std::uint8_t> png;
        if (EncodePng(im, png)) std::ofstream(fs::path(folder) / "engine_disc_alpha.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_EQ(alphaAt(2, 2), 0);
    EXPECT_GT(alphaAt(128 + 80, 128), 0);
    EXPECT_GT(alphaAt(128, 128 - 80), 0);
    disc->UnlockRect(0);
}
