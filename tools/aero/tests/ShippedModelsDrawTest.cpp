// Every shipped model drawn on the GL device (EGL surfaceless) from six directions, once with
// back-face culling and once without: a face wound against the format's corner order would show as
// a hole with culling on, so the covered pixels of both pictures must agree.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr UINT kW = 512, kH = 512;
constexpr D3DCOLOR kBackground = 0xFFFF00FF; // no model colour is pure magenta

struct Shipped {
    const char* path;
    const char* name; // of the pictures
    int type;
    float size, cgY;
};
// The model sizes and the helicopter's rotor height above its centre of gravity of the shipped
// parameter files.
const Shipped kModels[] = {{"HELI\\TRAINER.MOD", "helicopter", 0, 1.35f, 0.25f},
                           {"FLUGZEUG\\TRAINER.MOD", "aeroplane", 1, 1.6f, 0},
                           {"FLUGZEUG\\AKRO.MOD", "aerobatic", 1, 1.3f, 0}};

class ShippedModelsDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("aero_models_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const char* folder : {"HELI", "FLUGZEUG"})
            fs::copy(fs::path(TALVER_BUILT_DATA) / folder, dir_ / folder, fs::copy_options::recursive);
        fs::current_path(dir_);
        std::string error;
        d3d_ = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
        ASSERT_NE(d3d_.Get(), nullptr) << "no OpenGL 3.3 context: " << error;
        D3DPRESENT_PARAMETERS pp;
        pp.BackBufferWidth = kW;
        pp.BackBufferHeight = kH;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, dev_.Put()), D3D_OK);
        Renderer.SetDevice(dev_);
        RenderViewRect = {
            0, 0, static_cast<int>(kW), static_cast<int>(kH), static_cast<int>(kW), static_cast<int>(kH)};
        SetModelParamSource(&params_);
        CreateModelRecords();
        Renderer.SetAmbientLight(0.35f, 0.35f, 0.35f);
        Renderer.SetDirectionalLight(-0.4f, -0.7f, 0.6f, 0.8f, 0.8f, 0.8f);
        Renderer.SetDefaultRenderStates();
        Renderer.SetFov(0.8f);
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
    // Draws the model seen from `eye` toward `target` and returns the picture (BGRA).
    std::vector<std::uint8_t> Draw(const float eye[3], const float target[3], const float up[3], bool cull) {
        Renderer.SetCameraPosition(eye[0], eye[1], eye[2]);
        float d[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
        float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float& c : d)
            c /= l;
        // The engine takes an up vector square to the direction.
        const float k = up[0] * d[0] + up[1] * d[1] + up[2] * d[2];
        float u[3] = {up[0] - k * d[0], up[1] - k * d[1], up[2] - k * d[2]};
        const float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float& c : u)
            c /= lu;
        Renderer.SetCameraOrientation(d[0], d[1], d[2], u[0], u[1], u[2]);
        dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
        dev_->SetRenderState(D3DRS_CULLMODE, cull ? D3DCULL_CCW : D3DCULL_NONE);
        EXPECT_EQ(Renderer.RenderFrame(0), 0);
        dev_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        std::vector<std::uint8_t> px(kW * kH * 4);
        RefPtr<Surface> bb;
        dev_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, bb.Put());
        D3DLOCKED_RECT lr{};
        if (bb && SUCCEEDED(bb->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
            for (UINT y = 0; y < kH; ++y)
                std::memcpy(&px[y * kW * 4], static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch,
                            kW * 4);
            bb->UnlockRect();
        }
        return px;
    }
    static bool Covered(const std::vector<std::uint8_t>& px, std::size_t i) {
        return !(px[4 * i] == 0xFF && px[4 * i + 1] == 0x00 && px[4 * i + 2] == 0xFF);
    }
    // Whether a pixel shows something else: a hole, or the far inside wall of a solid turned inside out.
    static bool Differ(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                       std::size_t i) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(static_cast<int>(a[4 * i + c]) - static_cast<int>(b[4 * i + c])) > 8) return true;
        return false;
    }
    // With TALVER_TEST_PICTURES naming a folder, the picture is kept there for review.
    static void Keep(const std::vector<std::uint8_t>& px, const std::string& name) {
        const char* folder = std::getenv("TALVER_TEST_PICTURES");
        if (!folder || !*folder) return;
        Image im;
        im.width = kW, im.height = kH;
        im.bgra = px;
        for (std::size_t i = 0; i < kW * kH; ++i)
            im.bgra[4 * i + 3] = 255;
        fs::create_directories(folder);
        std::vector<std::uint8_t> png;
        if (EncodePng(im, png))
            std::ofstream(fs::path(folder) / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    fs::path old_, dir_;
    RefPtr<Direct3D> d3d_;
    RefPtr<Device> dev_;
    DefaultModelParamSource params_;
};

} // namespace

TEST_F(ShippedModelsDraw, EveryFaceIsWoundAsTheFormatSaysSeenFromSixSides) {
    for (const Shipped& s : kModels) {
        SCOPED_TRACE(s.path);
        params_.params = ModelBuildParams{};
        params_.params.modelType = s.type;
        params_.params.size = s.size;
        params_.params.cgY = s.cgY;
        ASSERT_EQ(0, ReadModelText(*CurrentModel, s.path));
        float radius = 0;
        for (int i = 0; i < CurrentModel->pointCount; ++i) {
            const SimPoint& p = CurrentModel->points[i];
            radius = std::fmax(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
        }
        ASSERT_GT(radius, 0.3f);
        const float dist = 2.8f * radius, target[3] = {0, 0, 0};
        // The six sides, each turned a little so that no face is seen exactly edge-on.
        const float dirs[6][3] = {{1, 0.12f, 0.08f},   {-1, 0.12f, -0.08f}, {0.08f, 1, 0.12f},
                                  {-0.08f, -1, 0.12f}, {0.12f, 0.08f, 1},   {-0.12f, 0.08f, -1}};
        const char* names[6] = {"left", "right", "top", "bottom", "front", "back"};
        // First the model's own faces alone, then with the rotors' blades and hubs at rest. Culling
        // must change nothing: a face wound the wrong way shows a hole or the far inside wall.
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 0; r < SIM_MAX_ROTORS; ++r) {
                SimRotor& ro = CurrentModel->rotors[r];
                if (!ro.frame) continue;
                for (auto [mesh, flag] :
                     {std::pair{ro.meshA, &ro.attachedA}, std::pair{ro.meshB, &ro.attachedB},
                      std::pair{ro.meshC, &ro.attachedC}}) {
                    const bool want = pass == 1 && mesh == ro.meshA;
                    if (!mesh || (*flag != 0) == want) continue;
                    if (want)
                        ro.frame->AddMesh(mesh);
                    else
                        ro.frame->DeleteMesh(mesh);
                    *flag = want ? 1 : 0;
                }
            }
            for (int d = 0; d < 6; ++d) {
                SCOPED_TRACE(names[d]);
                const float eye[3] = {dirs[d][0] * dist, dirs[d][1] * dist, dirs[d][2] * dist};
                const bool vertical = std::fabs(dirs[d][1]) > 0.5f;
                const float up[3] = {0, vertical ? 0.0f : 1.0f, vertical ? 1.0f : 0.0f};
                auto culled = Draw(eye, target, up, true);
                auto all = Draw(eye, target, up, false);
                std::size_t covered = 0, differ = 0;
                for (std::size_t i = 0; i < kW * kH; ++i) {
                    covered += Covered(all, i);
                    differ += Differ(all, culled, i);
                }
                const std::string stem = std::string(s.name) + "_" + names[d];
                if (pass == 1) Keep(culled, stem + ".png");
                if (pass == 0) {
                    std::vector<std::uint8_t> diff = all;
                    for (std::size_t i = 0; i < kW * kH; ++i)
                        if (Differ(all, culled, i))
                            diff[4 * i] = 0, diff[4 * i + 1] = 255, diff[4 * i + 2] = 0;
                    Keep(diff, stem + "_diff.png");
                }
                EXPECT_GT(covered, 2000u);
                EXPECT_LE(differ, 3 + covered / 1000) << covered << " pixels covered";
            }
        }
        // A three-quarter view from the front left and above, for the reviewer's eye.
        const float eye[3] = {-1.6f * radius, 1.1f * radius, 2.0f * radius}, up[3] = {0, 1, 0};
        Keep(Draw(eye, target, up, true), std::string(s.name) + "_view.png");
    }
}
