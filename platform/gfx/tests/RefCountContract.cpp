#include "RefCountContract.h"

#include <gtest/gtest.h>

namespace gfxtest {

using namespace platform;

void CheckReferenceCounts(Device* dev) {
    const ULONG deviceRefs = dev->RefCount();

    // Created with a count of 1.
    Texture* tex = nullptr;
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    Surface* depth = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    ASSERT_EQ(dev->CreateDepthStencilSurface(4, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    for (Unknown* u : {static_cast<Unknown*>(tex), static_cast<Unknown*>(vb), static_cast<Unknown*>(ib),
                       static_cast<Unknown*>(depth)})
        EXPECT_EQ(u->RefCount(), 1u);

    // Every Get... that hands out an object adds a reference.
    Device* back = nullptr;
    ASSERT_EQ(tex->GetDevice(&back), D3D_OK);
    EXPECT_EQ(back, dev);
    EXPECT_EQ(dev->RefCount(), deviceRefs + 1);
    back->Release();
    Direct3D* d3d = nullptr;
    if (dev->GetDirect3D(&d3d) == D3D_OK) { // a stand-alone null device has none
        const ULONG d3dRefs = d3d->RefCount();
        Direct3D* again = nullptr;
        dev->GetDirect3D(&again);
        EXPECT_EQ(d3d->RefCount(), d3dRefs + 1);
        again->Release();
        d3d->Release();
    }

    // A texture level handed out holds its own reference, given back by the caller.
    Surface* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
    EXPECT_GE(level->RefCount(), 1u);
    const ULONG levelRefs = level->RefCount();
    level->AddRef();
    EXPECT_EQ(level->Release(), levelRefs);
    level->Release();

    Surface* bb1 = nullptr;
    Surface* bb2 = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb1), D3D_OK);
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb2);
    EXPECT_EQ(bb1, bb2);
    const ULONG bbRefs = bb1->RefCount();
    Surface* rt = nullptr;
    ASSERT_EQ(dev->GetRenderTarget(&rt), D3D_OK);
    EXPECT_EQ(rt, bb1);
    EXPECT_EQ(bb1->RefCount(), bbRefs + 1);
    rt->Release();
    bb2->Release();

    // The device holds a reference to what is bound, and lets it go when unbound or replaced.
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    EXPECT_EQ(tex->RefCount(), 2u);
    dev->SetTexture(0, tex); // binding it again takes no second reference
    EXPECT_EQ(tex->RefCount(), 2u);
    Texture* got = nullptr;
    dev->GetTexture(0, &got);
    EXPECT_EQ(got, tex);
    EXPECT_EQ(tex->RefCount(), 3u);
    got->Release();
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(tex->RefCount(), 1u);

    dev->SetStreamSource(0, vb, 12);
    dev->SetIndices(ib, 0);
    EXPECT_EQ(vb->RefCount(), 2u);
    EXPECT_EQ(ib->RefCount(), 2u);
    // A draw from the caller's memory unbinds the stream.
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    dev->SetVertexShader(D3DFVF_XYZ);
    dev->BeginScene();
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12), D3D_OK);
    dev->EndScene();
    EXPECT_EQ(vb->RefCount(), 1u);
    dev->SetIndices(nullptr, 0);
    EXPECT_EQ(ib->RefCount(), 1u);

    // A render target and depth surface set on the device are held until replaced.
    Surface* oldDepth = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&oldDepth), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(nullptr, depth), D3D_OK);
    EXPECT_EQ(depth->RefCount(), 2u);
    Surface* gotDepth = nullptr;
    dev->GetDepthStencilSurface(&gotDepth);
    EXPECT_EQ(gotDepth, depth);
    EXPECT_EQ(depth->RefCount(), 3u);
    gotDepth->Release();
    ASSERT_EQ(dev->SetRenderTarget(bb1, oldDepth), D3D_OK);
    EXPECT_EQ(depth->RefCount(), 1u);
    oldDepth->Release();
    EXPECT_EQ(bb1->RefCount(), bbRefs - 1);
    bb1->Release();

    // The last Release answers 0; the device's own count is back where it was.
    EXPECT_EQ(tex->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(depth->Release(), 0u);
    EXPECT_EQ(dev->RefCount(), deviceRefs);
}

} // namespace gfxtest
