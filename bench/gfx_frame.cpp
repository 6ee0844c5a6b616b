// One frame as the simulator draws it: 10,000 lit, textured, fogged triangles in 100 groups (each with
// its own world matrix, material, texture and buffers) at 1280 x 720, then Present.
// BM_Frame: the whole frame, finished (glFinish) so the figure is real frames per second.
// BM_Submit: the same calls on the null device: the state tracking and validation of our layer alone.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/GLDirect3D.h"
#include "platform/gfx/NullDevice.h"

using namespace platform;

namespace {

// The back buffer's size; the projection in Frame takes its aspect ratio from the same two values,
// 1280 / 720 ≈ 1.78.
constexpr UINT kWidth = 1280, kHeight = 720;
// A group is a grid of 10 × 5 quads, two triangles each, so 100 groups draw 10,000 triangles.
constexpr int kGroups = 100, kQuadsX = 10, kQuadsZ = 5; // 100 triangles a group

// Position, normal and one texture coordinate pair, in the order kFvf declares them; the struct's
// size (32 bytes) is also the stream stride given to SetStreamSource.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Everything one draw call needs; the vertex and index buffers are held by RefPtr, while tex only
// points into Scene::textures and holds no reference.
struct Group {
    RefPtr<VertexBuffer> vb;
    RefPtr<IndexBuffer> ib;
    Texture* tex = nullptr; // one of the scene's
    D3DXMATRIX world;
    D3DMATERIAL8 material{};
    // The counts passed to DrawIndexedPrimitive; Build sets them to 66 vertices and 100 triangles.
    UINT vertices = 0, triangles = 0;
};

// Build is called once on a device, then Frame once per measured frame; the destructor unbinds the
// scene's resources from the device before they are released.
struct Scene {
    Device* dev = nullptr;
    std::vector<Group> groups;
    std::vector<RefPtr<Texture>> textures;

    // Returns false as soon as a texture or buffer cannot be created, leaving whatever was built
    // so far in the vectors.
    bool Build(Device* d) {
        dev = d;
        // Eight 256 x 256 textures with full mip chains, shared by the groups.
        for (int t = 0; t < 8; ++t) {
            RefPtr<Texture> tex;
            // A level count of 0 asks for the full mip chain, so each 256 × 256 texture gets 9
            // levels, from 256 down to 1.
            if (FAILED(dev->CreateTexture(256, 256, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, tex.Put()))) return false;
            for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc;
                tex->GetLevelDesc(level, &desc);
                D3DLOCKED_RECT lr;
                tex->LockRect(level, &lr, nullptr, 0);
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x) {
                        // An 8 × 8 texel checkerboard: x = 8, y = 0 gives (1 + 0) & 1 = 1 and the
                        // coloured square, x = y = 0 the dark one; the red channel varies with t
                        // so the eight textures differ.
                        const D3DCOLOR c = ((x / 8 + y / 8) & 1) ? D3DCOLOR_XRGB(40 * t, 200, 90) : 0xFF305020;
                        // Rows are addressed through Pitch rather than the width, since a locked
                        // row may be longer than Width × 4 bytes.
                        std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
                    }
                tex->UnlockRect(level);
            }
            textures.push_back(tex);
        }
        // A 10 x 10 grid of ground patches in front of the camera, each a group.
        for (int g = 0; g < kGroups; ++g) {
            Group gr;
            // (10 + 1) × (5 + 1) = 66 vertices (2112 bytes); the index buffer holds 100 × 3
            // indices of 2 bytes, hence triangles × 6 bytes.
            gr.vertices = (kQuadsX + 1) * (kQuadsZ + 1);
            gr.triangles = kQuadsX * kQuadsZ * 2;
            if (FAILED(dev->CreateVertexBuffer(gr.vertices * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                               gr.vb.Put())) ||
                FAILED(dev->CreateIndexBuffer(gr.triangles * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                              gr.ib.Put())))
                return false;
            BYTE* p = nullptr;
            gr.vb->Lock(0, 0, &p, 0);
            auto* v = reinterpret_cast<Vertex*>(p);
            for (int z = 0; z <= kQuadsZ; ++z)
                for (int x = 0; x <= kQuadsX; ++x) {
                    // Vertices lie 1 unit apart in x and 2 in z, so a patch covers 10 × 10 units,
                    // the same step Build uses to place the patches; the height ripple is offset
                    // by g, while every normal stays straight up.
                    const float h = 0.3f * std::sin(x * 0.7f + g) * std::cos(z * 0.5f);
                    *v++ = Vertex{x * 1.0f, h, z * 2.0f, 0, 1, 0, x * 0.25f, z * 0.5f};
                }
            gr.vb->Unlock();
            gr.ib->Lock(0, 0, &p, 0);
            auto* idx = reinterpret_cast<std::uint16_t*>(p);
            for (int z = 0; z < kQuadsZ; ++z)
                for (int x = 0; x < kQuadsX; ++x) {
                    // For the quad at x = 0, z = 0 this gives a = 0, b = 1, c = 11, d = 12,
                    // written as triangles (0, 11, 1) and (1, 11, 12); the largest index, 65, fits
                    // in 16 bits.
                    const std::uint16_t a = std::uint16_t(z * (kQuadsX + 1) + x), b = std::uint16_t(a + 1),
                                        c = std::uint16_t(a + kQuadsX + 1), d = std::uint16_t(c + 1);
                    *idx++ = a, *idx++ = c, *idx++ = b;
                    *idx++ = b, *idx++ = c, *idx++ = d;
                }
            gr.ib->Unlock();
            // Column g % 10 and row g / 10: g = 23 lands at x = -20, z = 22; y = -3 keeps the
            // ground below the eye at height 2.
            D3DXMatrixTranslation(&gr.world, (g % 10) * 10.0f - 50.0f, -3.0f, (g / 10) * 10.0f + 2.0f);
            // Diffuse red rises from 0.6 to 0.996 across the groups, so every group sets a
            // different material.
            gr.material.Diffuse = {0.6f + 0.004f * g, 0.7f, 0.5f, 1};
            gr.material.Ambient = {0.6f, 0.7f, 0.5f, 1};
            gr.material.Specular = {0.2f, 0.2f, 0.2f, 1};
            gr.material.Power = 8;
            // The eight textures are taken in turn, so neighbouring groups switch textures.
            gr.tex = textures[g % textures.size()];
            groups.push_back(gr);
        }
        return true;
    }

    // The view, projection, light, fog and sampler state is set again on every frame, then world
    // matrix, material, texture and buffers for every group, so each of the 100 draws carries its
    // own state changes.
    void Frame() {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF4F4F4F, 1.0f, 0);
        dev->BeginScene();
        D3DXMATRIX view, proj;
        D3DXVECTOR3 eye(0, 2, -5), at(0, -1, 30), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        // A 0.9 rad vertical field of view with near and far planes at 0.2 and 1000.
        D3DXMatrixPerspectiveFovLH(&proj, 0.9f, float(kWidth) / kHeight, 0.2f, 1000.0f);
        dev->SetTransform(D3DTS_VIEW, &view);
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 0.9f, 0};
        light.Specular = {1, 1, 1, 0};
        light.Direction = {-0.3f, -1, 0.5f};
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        dev->SetRenderState(D3DRS_AMBIENT, 0x00404040);
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        dev->SetRenderState(D3DRS_FOGCOLOR, 0xFFB0C0D0);
        // Render states are DWORDs, so the float fog range is passed bit for bit; fog rises
        // linearly from distance 20 to 120.
        dev->SetRenderState(D3DRS_FOGSTART, FloatToDword(20.0f));
        dev->SetRenderState(D3DRS_FOGEND, FloatToDword(120.0f));
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
        dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // With the fixed-function pipeline of this interface, SetVertexShader takes the FVF code
        // itself.
        dev->SetVertexShader(kFvf);
        for (const Group& g : groups) {
            dev->SetTransform(D3DTS_WORLD, &g.world);
            dev->SetMaterial(&g.material);
            dev->SetTexture(0, g.tex);
            // Set with the same value on every group, so each draw also carries one unchanged
            // stage state.
            dev->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 4);
            dev->SetStreamSource(0, g.vb, sizeof(Vertex));
            dev->SetIndices(g.ib, 0);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, g.vertices, 0, g.triangles);
        }
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
    }

    // Unbinding here lets the textures and buffers in the members be released without the device
    // still naming them.
    ~Scene() {
        if (dev) {
            dev->SetTexture(0, nullptr);
            dev->SetStreamSource(0, nullptr, 0);
            dev->SetIndices(nullptr, 0);
        }
    }
};

// A windowed 1280 × 720 back buffer with a 24-bit depth, 8-bit stencil buffer created with the
// device.
D3DPRESENT_PARAMETERS Params() {
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

void BM_Frame(benchmark::State& state) {
    std::string error;
    auto d3d = RefPtr<Direct3D>::Adopt(CreateGLDirect3D(&error));
    if (!d3d) {
        state.SkipWithError(("no OpenGL: " + error).c_str());
        return;
    }
    D3DPRESENT_PARAMETERS pp = Params();
    RefPtr<Device> dev;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, dev.Put()))) {
        state.SkipWithError("no device");
        return;
    }
    {
        // The scene lives in its own block so its destructor and resources go before dev and d3d
        // release the device.
        Scene scene;
        if (!scene.Build(dev)) state.SkipWithError("scene");
        // One untimed frame first, so the timed loop does not include first-use work.
        scene.Frame();
        // glFinish waits until the GPU has drawn the frame; without it only the submission would
        // be timed.
        glFinish();
        for (auto _ : state) {
            scene.Frame();
            glFinish();
        }
        // kIsRate divides the iteration count by the elapsed time, giving frames per second.
        state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
        D3DADAPTER_IDENTIFIER8 id;
        d3d->GetAdapterIdentifier(0, 0, &id);
        state.SetLabel(id.Description);
    }
}
// Real time, since the GPU's work does not show in the thread's CPU time.
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Submit(benchmark::State& state) {
    auto dev = RefPtr<DeviceBase>::Adopt(CreateNullDevice(kWidth, kHeight, true));
    // Logging is switched off so the figure covers the layer's tracking and checks alone.
    dev->SetCallLogging(false);
    {
        Scene scene;
        scene.Build(dev);
        for (auto _ : state) scene.Frame();
    }
}
BENCHMARK(BM_Submit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
