#pragma once
// A GL device on an EGL surfaceless context (llvmpipe in CI) for drawing tests: draw, read the back
// buffer back, compare with tolerances. With TALVER_TEST_PICTURES naming a folder, every read-back is
// also written there as a PNG for review.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/gfx/DeviceBase.h"
#include "platform/gfx/GLDirect3D.h"

namespace gfxtest {

using namespace platform;

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Pre-transformed, coloured, one texture coordinate set.
struct TLVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTLFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Position, normal, one texture coordinate set (the engine's format).
struct NVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kNFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class GLDeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kW = 64, kH = 64;
    void SetUp() override;
    void TearDown() override;

    // The back buffer (or the given surface) as an image; also dumped when asked.
    Image ReadBack(Surface* surface = nullptr, const char* suffix = "");
    Rgba At(const Image& img, int x, int y) const;
    // A w x h full-viewport pre-transformed quad (x from -0.5 to w - 0.5) with uv 0..1.
    void DrawScreenQuad(D3DCOLOR color, float z = 0.5f, float x0 = -0.5f, float y0 = -0.5f, float x1 = kW - 0.5f,
                        float y1 = kH - 0.5f);
    // A texture from BGRA rows (top first).
    Texture* MakeTexture(UINT w, UINT h, const std::vector<std::uint32_t>& argb, UINT levels = 1,
                         D3DFORMAT format = D3DFMT_A8R8G8B8);

    Direct3D* d3d = nullptr;
    Device* dev = nullptr;
};

} // namespace gfxtest
