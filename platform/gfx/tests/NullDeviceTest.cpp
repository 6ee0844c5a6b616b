/*
 * Tests the null device, which keeps Direct3D state and records the calls made on it: its default
 * states, the recorded call list, the bounds checks on locks and draws, render-target and Reset
 * handling of the viewport, and its reference counting. Objects are held in Ref, a unique_ptr
 * whose deleter calls Release, so they are released when a test's scope ends even if an ASSERT
 * returns early.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "RefCountContract.h"
#include "platform/gfx/NullDevice.h"

using namespace platform;

namespace {
// Deleter that gives up one reference instead of deleting, and does nothing for null.
struct Releaser {
    void operator()(Unknown* u) const {
        if (u) u->Release();
    }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser>;
} // namespace

TEST(NullDevice, FreshDeviceHasDirect3DDefaults) {
    Ref<DeviceBase> dev(CreateNullDevice());
    const DeviceState& s = dev->State();
    EXPECT_EQ(s.rs(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(s.rs(D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
    EXPECT_EQ(s.rs(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
    EXPECT_EQ(s.rs(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(s.rs(D3DRS_COLORVERTEX), DWORD(TRUE));
    EXPECT_EQ(s.rs(D3DRS_DIFFUSEMATERIALSOURCE), DWORD(D3DMCS_COLOR1));
    EXPECT_EQ(s.rs(D3DRS_SPECULARMATERIALSOURCE), DWORD(D3DMCS_COLOR2));
    EXPECT_EQ(s.rs(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(s.rs(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
    EXPECT_EQ(s.rs(D3DRS_ALPHAFUNC), DWORD(D3DCMP_ALWAYS));
    EXPECT_EQ(s.tss(0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(s.tss(0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
    EXPECT_EQ(s.tss(1, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE));
    // Each stage's texture-coordinate index defaults to the stage's own number, here 3 for stage
    // 3.
    EXPECT_EQ(s.tss(3, D3DTSS_TEXCOORDINDEX), 3u);
    EXPECT_EQ(s.tss(2, D3DTSS_MAXANISOTROPY), 1u);
    EXPECT_EQ(s.viewport.Width, 640u);

    // With its third argument false the device starts with depth testing off instead of on.
    Ref<DeviceBase> noDepth(CreateNullDevice(64, 64, false));
    EXPECT_EQ(noDepth->State().rs(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
}

TEST(NullDevice, RecordsCallsInOrder) {
    Ref<DeviceBase> dev(CreateNullDevice());
    // Clearing drops anything recorded before, so the list holds exactly the five calls below.
    dev->ClearCalls();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    dev->BeginScene();
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(dev->Calls().size(), 5u);
    // Text() prints arguments as raw numbers: 137 is D3DRS_LIGHTING and 25 is D3DTOP_MULTIPLYADD,
    // with stage 1 and D3DTSS_COLOROP as 1.
    EXPECT_EQ(dev->Calls()[0].Text(), "SetRenderState(137,0)");
    EXPECT_EQ(dev->Calls()[1].Text(), "SetTextureStageState(1,1,25)");
    EXPECT_EQ(dev->Calls()[4].name, "Present");
    // Present inside a scene is refused.
    dev->BeginScene();
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // A second BeginScene while a scene is open is refused as well.
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
}

TEST(NullDevice, DrawsOutsideTheBuffersAreRefused) {
    Ref<DeviceBase> dev(CreateNullDevice());
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // 4 vertices of 32 bytes (12 position, 12 normal, 8 texture coordinates) make a 128-byte
    // buffer, and six 16-bit indices make 12 bytes.
    ASSERT_EQ(dev->CreateVertexBuffer(4 * 32, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    // A partial lock past the end fails and leaves the buffer unlocked.
    EXPECT_EQ(vb->Lock(100, 40, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(96, 32, &p, 0), D3D_OK);
    vb->Unlock();

    dev->SetVertexShader(fvf);
    dev->SetStreamSource(0, vb, 32);
    dev->SetIndices(ib, 0);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    // Start index 3 with two triangles needs indices 3 to 8, but the buffer holds only 0 to 5.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 2), D3DERR_INVALIDCALL); // past the indices
    dev->SetIndices(ib, 1); // index 3 + base 1 is vertex 4 of 4
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // A two-triangle strip needs four vertices: from 0 that is 0 to 3, from 1 it would reach
    // vertex 4.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // Three calls are counted, two of them refused, so refused draws are recorded too.
    EXPECT_EQ(dev->CountCalls("DrawIndexedPrimitive"), 3u);
    // A primitive count whose vertex count does not fit 32 bits is not taken modulo 2^32.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556u), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 0x55555556u), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    // More than eight coordinate sets is no vertex format (the GL device cannot build a shader for it).
    dev->SetVertexShader(D3DFVF_XYZ | (9 << D3DFVF_TEXCOUNT_SHIFT));
    // The stride 84 is 12 bytes of position plus nine two-float sets, so only the number of sets
    // makes the format invalid.
    dev->SetStreamSource(0, vb, 12 + 9 * 8);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);
    dev->SetVertexShader(fvf);
    dev->SetStreamSource(0, vb, 32);
    // The device keeps its own references to bound buffers.
    vb->Release();
    ib->Release();
    // The buffers were released above, yet one triangle still draws from them through the device's
    // own references.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    // From the caller's memory: every index must lie in the range the caller vouches for, as on the GL
    // device.
    const std::uint16_t up[3] = {0, 1, 4};
    const float verts[5 * 8] = {};
    // Index 4 lies outside the vertices 0 to 3 declared by MinVertexIndex 0 and NumVertices 4.
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, up, D3DFMT_INDEX16, verts, 32),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 5, 1, up, D3DFMT_INDEX16, verts, 16),
              D3DERR_INVALIDCALL); // stride below the vertex format's
    // Five vertices of 32 bytes exactly fill the 40 floats of verts.
    EXPECT_EQ(dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 5, 1, up, D3DFMT_INDEX16, verts, 32),
              D3D_OK);
}

TEST(NullDevice, RenderTargetResetsViewportAndResetRestoresDefaults) {
    Ref<Direct3D> d3d(CreateNullDirect3D());
    D3DPRESENT_PARAMETERS pp;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    Device* raw = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &raw), D3D_OK);
    Ref<Device> dev(raw);
    EXPECT_EQ(pp.BackBufferWidth, 640u); // 0 took the window's size
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, 0, &pp, &raw), D3DERR_NOTAVAILABLE);

    Texture* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    Surface* rts = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &rts), D3D_OK);
    D3DVIEWPORT8 vp{10, 10, 20, 20, 0, 1};
    dev->SetViewport(&vp);
    Surface *oldRt = nullptr, *oldDs = nullptr;
    dev->GetRenderTarget(&oldRt);
    dev->GetDepthStencilSurface(&oldDs);
    // Setting a render target resets the viewport to cover the whole target, 256 x 128 at the
    // origin, replacing the 10, 10, 20, 20 one; restoring the back buffer gives its 640 width
    // back.
    dev->SetRenderTarget(rts, nullptr);
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 256u);
    EXPECT_EQ(vp.Height, 128u);
    dev->SetRenderTarget(oldRt, oldDs);
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    // GetRenderTarget and GetDepthStencilSurface each handed out a reference, given back here.
    oldRt->Release();
    oldDs->Release();
    rts->Release();
    rt->Release();

    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 200;
    // Reset puts lighting, turned off above, back to TRUE and fits the viewport to the new
    // 320-wide back buffer.
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    DWORD v = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 320u);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

TEST(NullDevice, ReferenceCountsFollowTheContract) {
    Ref<DeviceBase> dev(CreateNullDevice(64, 64, true));
    gfxtest::CheckReferenceCounts(dev.get());
}
