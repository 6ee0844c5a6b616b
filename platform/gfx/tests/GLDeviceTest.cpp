// Conformance of the GL device with Direct3D 8's pipeline: draw, read back, compare within a few levels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "GLTestHelper.h"
#include "RefCountContract.h"
#include "platform/gfx/GLShaders.h"
#include "platform/gfx/NullDevice.h"

using namespace gfxtest;

namespace {

// Tests that a GL-backed device draws what Direct3D 8's fixed-function pipeline would. Each test
// sets render and texture-stage state on the fixture's `dev` and draws, either through the
// `DrawScreenQuad` helper, through `DrawPrimitiveUP`, or from vertex and index buffers. It then
// reads the back buffer or a render target back with `ReadBack` and checks chosen pixels with
// `ExpectColor`, allowing `kTol` levels of error per channel. State set inside a test carries over
// from one draw to the next, so the order of the set-up calls matters. Reference values come from
// helpers such as `Reference` (lighting), `FogFactor` and `To8`. The null-device test compares
// recorded call logs after renumbering the objects in them.
constexpr int kTol = 2;

// Compares only red, green and blue, so alpha is never checked here. `what` labels the failure
// message, and `tol` lets a test widen the allowed error where filtering or lighting rounds more
// loosely.
void ExpectColor(const Rgba& c, int r, int g, int b, const char* what, int tol = kTol) {
    EXPECT_NEAR(c.r, r, tol) << what;
    EXPECT_NEAR(c.g, g, tol) << what;
    EXPECT_NEAR(c.b, b, tol) << what;
}

// Clamps to [0, 1], scales to 0..255 and rounds half away from zero. For example, 0.75 gives
// 191.25 and becomes 191, while 0.5 gives 127.5 and becomes 128.
int To8(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// `D3DXMatrixIdentity` fills `m` and returns a pointer to it. Dereferencing that pointer returns
// the matrix by value.
D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

// The field order must match `kCFvf`: an untransformed position followed by a packed diffuse
// colour. The stride passed to draws is `sizeof(CVertex)`.
struct CVertex {
    float x, y, z;
    D3DCOLOR color;
};
constexpr DWORD kCFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

} // namespace

// The target is filled three times in turn: the whole target, then the top 8 rows through a
// rectangle, then a 10 x 10 viewport at (40, 40). Seeing the rectangle's colour at y = 2 proves
// that row 0 is the top of the image, not the bottom as in GL's convention.
TEST_F(GLDeviceTest, ClearHonoursRectsAndViewportAndRowZeroIsTheTop) {
    D3DRECT top{0, 0, kW, 8};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0);
    dev->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 100, 50), 1.0f, 0);
    // The fields are X, Y, Width, Height, MinZ and MaxZ. A `Clear` without rectangles must now
    // touch only pixels 40..49 in each direction.
    D3DVIEWPORT8 vp{40, 40, 10, 10, 0, 1};
    dev->SetViewport(&vp);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    Image img = ReadBack();
    ASSERT_EQ(img.width, int(kW));
    ExpectColor(At(img, 5, 2), 200, 100, 50, "top rows");
    ExpectColor(At(img, 5, 30), 10, 20, 30, "rest");
    ExpectColor(At(img, 45, 45), 0, 255, 0, "inside the viewport");
    ExpectColor(At(img, 52, 45), 10, 20, 30, "right of the viewport");
}

// Clear writes colour, depth and stencil whatever the write masks say.
TEST_F(GLDeviceTest, ClearIgnoresWriteMasks) {
    // All three write masks are shut before the clear. If `Clear` honoured them, the colour would
    // stay unchanged and the depth and stencil values checked below would be wrong.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0);
    // Depth is cleared to 0.25 and stencil to 7. The draws that follow can only pass their tests
    // if both values really were written.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(90, 80, 70), 0.25f, 7);
    ExpectColor(At(ReadBack(), 1, 1), 90, 80, 70, "colour cleared under a zero write mask");

    // Colour writes are reopened so the probing quads can show. Z writes stay off, so the first
    // quad cannot disturb the depth values read by the second.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILREF, 7);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2); // the vertex colour
    DrawScreenQuad(D3DCOLOR_XRGB(255, 0, 0), 0.3f, -0.5f, -0.5f, 31.5f, kH - 0.5f);  // behind depth 0.25
    DrawScreenQuad(D3DCOLOR_XRGB(0, 0, 255), 0.2f, 31.5f, -0.5f, kW - 0.5f, kH - 0.5f); // in front, stencil 7
    Image img = ReadBack();
    ExpectColor(At(img, 10, 10), 90, 80, 70, "depth 0.3 fails against the cleared 0.25");
    ExpectColor(At(img, 50, 10), 0, 0, 255, "depth 0.2 passes and the cleared stencil equals 7");
}

TEST_F(GLDeviceTest, PreTransformedQuadSamplesTexelForTexel) {
    // A checkerboard of single texels: any half-texel shift under linear filtering would grey it.
    std::vector<std::uint32_t> texels(kW * kH);
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x)
            texels[y * kW + x] = ((x + y) & 1) ? 0xFFFFFFFFu : D3DCOLOR_XRGB(x * 4, y * 4, 0);
    Texture* tex = MakeTexture(kW, kH, texels);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    DrawScreenQuad(0xFFFFFFFF);
    Image img = ReadBack();
    int bad = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            Rgba c = At(img, int(x), int(y));
            const std::uint32_t t = texels[y * kW + x];
            // Each channel may differ by at most 1, which is stricter than `kTol`. Mismatches are
            // counted rather than asserted one by one, so a shifted image gives one failure
            // instead of one per pixel.
            if (std::abs(c.r - int((t >> 16) & 0xFF)) > 1 || std::abs(c.g - int((t >> 8) & 0xFF)) > 1 ||
                std::abs(c.b - int(t & 0xFF)) > 1)
                ++bad;
        }
    EXPECT_EQ(bad, 0) << "pixels that are not their texel";
    tex->Release();
}

// Each case pairs a cull mode and a vertex order with whether the triangle should appear. Each
// case is drawn twice: once with pre-transformed screen coordinates and once through an
// orthographic projection. Both paths must agree about which winding is clockwise on screen.
TEST_F(GLDeviceTest, CullsCounterClockwiseTrianglesAsSeenOnScreen) {
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    const float cw[3][2] = {{8, 8}, {56, 8}, {8, 56}};
    struct Case {
        DWORD cull;
        bool reversed;
        bool visible;
    } cases[] = {{D3DCULL_CCW, false, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, false},
                 {D3DCULL_CW, true, true},   {D3DCULL_NONE, true, true}};
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (const Case& c : cases) {
        for (bool transformed : {false, true}) {
            // Clearing before every draw stops a triangle left from the previous case from being
            // mistaken for a visible one.
            dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            dev->SetRenderState(D3DRS_CULLMODE, c.cull);
            int order[3] = {0, 1, 2};
            // Swapping the last two vertices reverses the winding from clockwise to
            // counter-clockwise. For example, D3DCULL_CCW then hides the triangle, which matches
            // the second case.
            if (c.reversed) std::swap(order[1], order[2]);
            if (transformed) {
                // The same triangle through world, view and an orthographic projection (y up in the world).
                D3DXMATRIX proj, id = Identity();
                // The projection spans `kW` x `kH` world units, so one world unit is one pixel.
                // The depth range 0..10 keeps z = 1 inside it.
                D3DXMatrixOrthoLH(&proj, float(kW), float(kH), 0.0f, 10.0f);
                dev->SetTransform(D3DTS_WORLD, &id);
                dev->SetTransform(D3DTS_VIEW, &id);
                dev->SetTransform(D3DTS_PROJECTION, &proj);
                // Lighting is turned off so the vertex's diffuse green is used directly. With
                // lighting on, the lit material colour would be used instead.
                dev->SetRenderState(D3DRS_LIGHTING, FALSE);
                CVertex v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = {cw[order[i]][0] - kW / 2.0f, kH / 2.0f - cw[order[i]][1], 1.0f, 0xFF00FF00};
                dev->SetVertexShader(kCFvf);
                ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(CVertex)), D3D_OK);
            } else {
                TLVertex v[3];
                for (int i = 0; i < 3; ++i) v[i] = {cw[order[i]][0], cw[order[i]][1], 0.5f, 1, 0xFF00FF00, 0, 0};
                dev->SetVertexShader(kTLFvf);
                ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)), D3D_OK);
            }
            // Pixel (16, 16) lies inside the triangle. Its x + y of 32 is below the hypotenuse at
            // 64, so it is green exactly when the triangle was drawn.
            EXPECT_EQ(At(ReadBack(), 16, 16).g > 128, c.visible)
                << "cull " << c.cull << (c.reversed ? " reversed" : " clockwise")
                << (transformed ? " transformed" : " pre-transformed");
        }
    }
}

namespace {

// Direct3D's per-vertex lighting for one directional light, as the reference.
struct LightCase {
    D3DMATERIAL8 mat;
    D3DLIGHT8 light;
    D3DCOLOR ambient;
};

D3DXVECTOR3 Normalized(D3DXVECTOR3 v) {
    D3DXVec3Normalize(&v, &v);
    return v;
}

// Lit colour (diffuse part) and specular at an eye-space position with normal n.
void Reference(const LightCase& c, D3DXVECTOR3 p, D3DXVECTOR3 n, float lit[3], float spec[3]) {
    // The global ambient is taken from the RGB bytes of the `D3DRS_AMBIENT` value. Its alpha byte
    // is ignored.
    const float ga[3] = {((c.ambient >> 16) & 0xFF) / 255.0f, ((c.ambient >> 8) & 0xFF) / 255.0f,
                         (c.ambient & 0xFF) / 255.0f};
    // Negating the light's travel direction gives the direction towards the light. For the test's
    // direction (3, 0, 4), L is (-0.6, 0, -0.8).
    const D3DXVECTOR3 L = -Normalized(D3DXVECTOR3(c.light.Direction));
    const float nl = D3DXVec3Dot(&n, &L);
    // The view is the identity, so the eye sits at the origin and V points from the vertex back to
    // it. This is what makes the specular term differ from vertex to vertex (local viewer).
    const D3DXVECTOR3 V = -Normalized(p);
    const D3DXVECTOR3 H = Normalized(V + L);
    const float nh = std::max(0.0f, D3DXVec3Dot(&n, &H));
    const float md[3] = {c.mat.Diffuse.r, c.mat.Diffuse.g, c.mat.Diffuse.b};
    const float ma[3] = {c.mat.Ambient.r, c.mat.Ambient.g, c.mat.Ambient.b};
    const float ms[3] = {c.mat.Specular.r, c.mat.Specular.g, c.mat.Specular.b};
    const float me[3] = {c.mat.Emissive.r, c.mat.Emissive.g, c.mat.Emissive.b};
    const float ld[3] = {c.light.Diffuse.r, c.light.Diffuse.g, c.light.Diffuse.b};
    const float ls[3] = {c.light.Specular.r, c.light.Specular.g, c.light.Specular.b};
    const float la[3] = {c.light.Ambient.r, c.light.Ambient.g, c.light.Ambient.b};
    for (int i = 0; i < 3; ++i) {
        // Emissive + material ambient × (global + light ambient) + diffuse × N·L, clamped to [0,
        // 1]. For the test's red channel: 0.05 + 0.5 × (32/255 + 0.1) + 0.5 × 0.8 ≈ 0.563.
        lit[i] = std::clamp(me[i] + ma[i] * (ga[i] + la[i]) + (nl > 0 ? md[i] * ld[i] * nl : 0.0f), 0.0f, 1.0f);
        // Specular is added only when the surface faces the light. So a zero normal (N·L = 0)
        // yields no specular, even though pow(0, Power) is itself 0 here.
        spec[i] = nl > 0 ? std::clamp(ms[i] * ls[i] * std::pow(nh, c.mat.Power), 0.0f, 1.0f) : 0.0f;
    }
}

// Sets a 90° field of view with aspect 1 and the near and far planes at 1 and 100. World and view
// are the identity, so eye space equals world space, with the eye at the origin looking down +z.
void SetCamera(Device* dev) {
    D3DXMATRIX id = Identity(), proj;
    D3DXMatrixPerspectiveFovLH(&proj, 3.14159265f / 2, 1.0f, 1.0f, 100.0f);
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
}

} // namespace

// The quad spans ±5 at depth 10, and a 90° view shows ±10 at that depth. The quad therefore fills
// the middle half of the target with its centre on pixel (32, 32).
TEST_F(GLDeviceTest, LitQuadFollowsTheLightingFormula) {
    LightCase c{};
    c.mat.Diffuse = {0.5f, 0.4f, 0.3f, 0.6f};
    c.mat.Ambient = {0.5f, 0.5f, 0.5f, 1};
    c.mat.Specular = {1, 1, 1, 1};
    c.mat.Emissive = {0.05f, 0, 0, 0};
    c.mat.Power = 4;
    c.light.Type = D3DLIGHT_DIRECTIONAL;
    c.light.Diffuse = {1, 1, 1, 0};
    c.light.Specular = {0.3f, 0.3f, 0.3f, 0};
    c.light.Ambient = {0.1f, 0.1f, 0.1f, 0};
    // After normalisation this is (0.6, 0, 0.8). Against the normal (0, 0, -1), N·L comes to 0.8.
    c.light.Direction = {3, 0, 4}; // not unit: the layer normalises it
    c.ambient = 0x00202020;

    SetCamera(dev);
    dev->SetMaterial(&c.mat);
    dev->SetLight(0, &c.light);
    dev->LightEnable(0, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, c.ambient);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // Disabling stage 0 sends the lit vertex colour (plus specular) to the output unchanged by any
    // texture.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // A quad at depth 10 facing the camera; its centre is pixel (32, 32), on the shared diagonal.
    const NVertex quad[4] = {{-5, 5, 10, 0, 0, -1, 0, 0},
                             {5, 5, 10, 0, 0, -1, 1, 0},
                             {-5, -5, 10, 0, 0, -1, 0, 1},
                             {5, -5, 10, 0, 0, -1, 1, 1}};
    dev->SetVertexShader(kNFvf);
    // The strip forms the triangles (0, 1, 2) and (1, 2, 3). Their shared edge runs from (5, 5) to
    // (-5, -5) through the quad's centre.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(NVertex)), D3D_OK);
    float lit1[3], spec1[3], lit2[3], spec2[3];
    const D3DXVECTOR3 n(0, 0, -1);
    Reference(c, D3DXVECTOR3(5, 5, 10), n, lit1, spec1);
    Reference(c, D3DXVECTOR3(-5, -5, 10), n, lit2, spec2);
    Rgba got = At(ReadBack(), 32, 32);
    int want[3];
    for (int i = 0; i < 3; ++i)
        want[i] = To8(std::min(1.0f, (lit1[i] + lit2[i]) / 2) + (spec1[i] + spec2[i]) / 2);
    // The tolerance is widened to 3 for the power function and the interpolation.
    ExpectColor(got, want[0], want[1], want[2], "ambient + diffuse + local-viewer specular", 3);

    // Without a normal the vertex lights as N = 0: ambient and emissive only, never NaN.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    struct P {
        float x, y, z;
    } flat[4] = {{-5, 5, 10}, {5, 5, 10}, {-5, -5, 10}, {5, -5, 10}};
    dev->SetVertexShader(D3DFVF_XYZ);
    // `D3DFVF_XYZ` alone carries no normal and no colour, so the device has to light with whatever
    // normal it assumes.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, flat, sizeof(P)), D3D_OK);
    float litN[3], specN[3];
    // The zero normal makes N·L = 0. Only emissive and ambient remain, and they are the same at
    // every vertex, so the centre's position does not matter.
    Reference(c, D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(0, 0, 0), litN, specN);
    ExpectColor(At(ReadBack(), 32, 32), To8(litN[0]), To8(litN[1]), To8(litN[2]), "no normal: ambient only");

    // Colour-vertex: the diffuse material comes from the vertex colour.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Specular is switched off so the result can be compared with the reference's `lit` part
    // alone.
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    // With `D3DRS_COLORVERTEX` on and the diffuse source set to colour 1, the vertex's green
    // replaces the material diffuse. Ambient and emissive still come from the material.
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    struct NC {
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
    } cq[4] = {{-5, 5, 10, 0, 0, -1, 0xFF00FF00},
               {5, 5, 10, 0, 0, -1, 0xFF00FF00},
               {-5, -5, 10, 0, 0, -1, 0xFF00FF00},
               {5, -5, 10, 0, 0, -1, 0xFF00FF00}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, cq, sizeof(NC)), D3D_OK);
    LightCase green = c;
    green.mat.Diffuse = {0, 1, 0, 1};
    float litC[3], specC[3];
    // The expected red is emissive 0.05 plus 0.5 × 0.2255, about 0.163, which gives 41. Green adds
    // 1 × 0.8 from the vertex colour.
    Reference(green, D3DXVECTOR3(0, 0, 10), n, litC, specC);
    ExpectColor(At(ReadBack(), 32, 32), To8(litC[0]), To8(litC[1]), To8(litC[2]), "diffuse from the vertex colour");
}

TEST_F(GLDeviceTest, FogBlendsTowardTheFogColourOnEyeDepth) {
    struct Case {
        const char* name;
        D3DRENDERSTATETYPE modeState;
        DWORD mode;
        float density;
    } cases[] = {{"table linear", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR, 0},
                 {"table exp", D3DRS_FOGTABLEMODE, D3DFOG_EXP, 0.02f},
                 {"table exp2", D3DRS_FOGTABLEMODE, D3DFOG_EXP2, 0.02f},
                 {"vertex linear", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR, 0},
                 {"vertex exp", D3DRS_FOGVERTEXMODE, D3DFOG_EXP, 0.02f}};
    SetCamera(dev);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    dev->SetRenderState(D3DRS_FOGSTART, FloatToDword(10.0f));
    dev->SetRenderState(D3DRS_FOGEND, FloatToDword(50.0f));
    // Under Direct3D's linear fog, (end - d) / (end - start) gives (50 - 30) / 40 = 0.5 at this
    // depth. That puts red at 128 and the blue fog colour at 128.
    const float depth = 30.0f;
    // At depth 30, a half-width of 40 exceeds the 30 units visible at a 90° field of view, so the
    // quad covers the whole target.
    const CVertex quad[4] = {{-40, 40, depth, 0xFFFF0000},
                             {40, 40, depth, 0xFFFF0000},
                             {-40, -40, depth, 0xFFFF0000},
                             {40, -40, depth, 0xFFFF0000}};
    for (const Case& c : cases) {
        // Both modes are reset before one is set. A table mode left over from an earlier case
        // would otherwise take precedence over the vertex mode under test.
        dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
        dev->SetRenderState(c.modeState, c.mode);
        dev->SetRenderState(D3DRS_FOGDENSITY, FloatToDword(c.density));
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->SetVertexShader(kCFvf);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(CVertex)), D3D_OK);
        const float f = FogFactor(c.mode, depth, 10.0f, 50.0f, c.density);
        // `f` is the weight kept by the surface colour and 1 - f the weight of the fog colour. So
        // red carries `f` and blue carries 1 - f.
        ExpectColor(At(ReadBack(), 20, 40), To8(f), 0, To8(1 - f), c.name);
    }
    // Pre-transformed vertices get no vertex fog.
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    // Fog is still enabled and only the vertex mode is set. A pre-transformed quad must therefore
    // come out unfogged, pure red.
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    DrawScreenQuad(0xFFFF0000, 0.5f);
    ExpectColor(At(ReadBack(), 20, 40), 255, 0, 0, "pre-transformed");
}

TEST_F(GLDeviceTest, AlphaTestGreaterComparesEightBitAlpha) {
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // Only alpha strictly above 176 may pass. Alphas one below, equal to and one above this value
    // are each drawn on a separate 20-pixel band.
    dev->SetRenderState(D3DRS_ALPHAREF, 176);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    const int alphas[] = {175, 176, 177};
    for (int i = 0; i < 3; ++i)
        DrawScreenQuad(D3DCOLOR_ARGB(alphas[i], 255, 255, 255), 0.5f, i * 20 - 0.5f, -0.5f, i * 20 + 19.5f, kH - 0.5f);
    Image img = ReadBack();
    EXPECT_EQ(At(img, 10, 10).r, 0) << "175 is not greater than 176";
    EXPECT_EQ(At(img, 30, 10).r, 0) << "176 is not greater than 176";
    EXPECT_EQ(At(img, 50, 10).r, 255) << "177 passes";

    // Texture alpha modulated by diffuse reaches the test quantised the same way.
    std::vector<std::uint32_t> t = {D3DCOLOR_ARGB(177, 255, 255, 255)};
    Texture* tex = MakeTexture(1, 1, t);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, tex);
    // Alpha 177 times diffuse alpha 255 must stay 177 after modulation. If it rounded down to 176,
    // the quad would fail the test and red would stay 0.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    DrawScreenQuad(0xFFFFFFFF);
    EXPECT_EQ(At(ReadBack(), 30, 30).r, 255);
    tex->Release();
}

TEST_F(GLDeviceTest, RenderTargetIsSampledTheRightWayUp) {
    Texture* rt = nullptr;
    // A 32 x 32 texture that can be drawn into. The GL layer has to keep its rows in Direct3D's
    // top-down order when it is sampled later.
    ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    Surface *rts = nullptr, *oldRt = nullptr, *oldDs = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    // Both getters add a reference, so the surfaces are released at the end. They are saved so the
    // back buffer and its depth buffer can be restored.
    dev->GetRenderTarget(&oldRt);
    dev->GetDepthStencilSurface(&oldDs);
    // No depth buffer is given for this target. Drawing into it relies on nothing from the depth
    // test.
    ASSERT_EQ(dev->SetRenderTarget(rts, nullptr), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0);
    // Drawn (not cleared) red into the top-left quarter; the viewport now covers the 32 x 32 target.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    DrawScreenQuad(0xFFFF0000, 0.5f, -0.5f, -0.5f, 15.5f, 15.5f);
    // Reading the target directly shows that the drawing landed at the top, before any sampling is
    // involved.
    Image direct = ReadBack(rts, ".target");
    ExpectColor(At(direct, 2, 2), 255, 0, 0, "target, top left");
    ExpectColor(At(direct, 2, 28), 0, 255, 0, "target, bottom left");

    ASSERT_EQ(dev->SetRenderTarget(oldRt, oldDs), D3D_OK);
    dev->SetTexture(0, rt);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // The 32-texel target is stretched over the screen, so each texel covers 2 x 2 pixels. The red
    // quarter must appear at the top left, and a vertical flip would move it to the bottom left.
    DrawScreenQuad(0xFFFFFFFF);
    Image img = ReadBack();
    ExpectColor(At(img, 4, 4), 255, 0, 0, "sampled, top left");
    ExpectColor(At(img, 4, 60), 0, 255, 0, "sampled, bottom left");
    ExpectColor(At(img, 60, 4), 0, 255, 0, "sampled, top right");
    // The texture is unbound before it is released, so stage 0 no longer refers to it.
    dev->SetTexture(0, nullptr);
    rts->Release();
    oldRt->Release();
    oldDs->Release();
    rt->Release();
}

// Four bands across u: red, green, blue, white. A quad whose u runs 0.875 -> 0.125 crosses the seam.
TEST_F(GLDeviceTest, Wrap0TakesTheShortWayRoundWithoutASmearedColumn) {
    // Each band is 16 texels wide: red for u 0..0.25, green to 0.5, blue to 0.75 and white to 1.
    std::vector<std::uint32_t> bands(64 * 4);
    const D3DCOLOR colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x) bands[y * 64 + x] = colours[x / 16];
    // The last argument is 0, and linear mip filtering is set below. A seam mistaken for a jump of
    // -0.75 in u would pick a coarse, smeared mip level.
    Texture* tex = MakeTexture(64, 4, bands, 0);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // Draws the full-target quad with the given `D3DRS_WRAP0` value and returns the read-back
    // image. The name passed to `ReadBack` marks which variant it is.
    auto draw = [&](DWORD wrap) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        dev->SetRenderState(D3DRS_WRAP0, wrap);
        const float l = -0.5f, r = kW - 0.5f, b = kH - 0.5f;
        TLVertex v[4] = {{l, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0.875f, 0},
                         {r, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0.125f, 0},
                         {l, b, 0.5f, 1, 0xFFFFFFFF, 0.875f, 1},
                         {r, b, 0.5f, 1, 0xFFFFFFFF, 0.125f, 1}};
        dev->SetVertexShader(kTLFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
        return ReadBack(nullptr, wrap ? ".wrap" : ".plain");
    };
    // With wrapping, u runs 0.875 → 1.125. At x = 12, u ≈ 0.875 + 0.25 × 12.5/64 ≈ 0.92, which is
    // white. At x = 52, u ≈ 1.08, which wraps to 0.08 and is red.
    Image wrapped = draw(D3DWRAP_U);
    ExpectColor(At(wrapped, 12, 30), 255, 255, 255, "left of the seam: white (u 0.9)");
    ExpectColor(At(wrapped, 52, 30), 255, 0, 0, "right of the seam: red (u 1.1)");
    // The seam, where u reaches 1.0, lies at about x = 31.5. The columns on both sides are probed.
    for (int x = 28; x <= 35; ++x) {
        Rgba c = At(wrapped, x, 30);
        // Only white and red meet at the seam (a linear blend of the two); no other band, no coarse mip level.
        EXPECT_TRUE(c.r > 240 && std::abs(c.g - c.b) < 8)
            << "seam column " << x << " is smeared: " << c.r << "," << c.g << "," << c.b;
    }
    // Without wrapping, u falls from 0.875 to 0.125. At x = 12 it is about 0.73, inside the blue
    // band near the white edge, so the tolerance is 40.
    Image plain = draw(0);
    ExpectColor(At(plain, 12, 30), 0, 0, 255, "without WRAP0 u runs through 0.5 (blue)", 40);

    // Indexed from managed buffers; the expansion follows a change of the vertices.
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // The buffer holds one quad of 4 `TLVertex`. The index buffer below holds 12 bytes, which is
    // six 16-bit indices.
    ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(TLVertex), 0, kTLFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    // Locking with an offset and size of 0 maps the whole buffer. Every call rewrites all four
    // vertices with the given u at the left and right edges.
    auto fill = [&](float uLeft, float uRight) {
        BYTE* p = nullptr;
        vb->Lock(0, 0, &p, 0);
        auto* v = reinterpret_cast<TLVertex*>(p);
        const float r = kW - 0.5f, b = kH - 0.5f;
        v[0] = {-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, uLeft, 0};
        v[1] = {r, -0.5f, 0.5f, 1, 0xFFFFFFFF, uRight, 0};
        v[2] = {-0.5f, b, 0.5f, 1, 0xFFFFFFFF, uLeft, 1};
        v[3] = {r, b, 0.5f, 1, 0xFFFFFFFF, uRight, 1};
        vb->Unlock();
    };
    fill(0.875f, 0.125f);
    BYTE* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();
    dev->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    dev->SetIndices(ib, 0);
    // The 4 vertices are drawn as 2 triangles from index 0. This is the same seam as above, but
    // the wrapped u must now be handled for indexed buffer data.
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    ExpectColor(At(ReadBack(), 52, 30), 255, 0, 0, "indexed: right of the seam");
    // With u from 0.375 to 0.625, x = 52 lands at u ≈ 0.58, in the blue band. A stale copy of the
    // first fill would still show red.
    fill(0.375f, 0.625f); // green to blue, no seam
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    ExpectColor(At(ReadBack(), 52, 30), 0, 0, 255, "indexed, after the vertices changed");
    // The stream and index bindings are cleared before the buffers are released, so the device
    // keeps no binding to them.
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GLDeviceTest, StageCascadeMultiplyAddAndDisable) {
    Texture* rt = nullptr;
    // A 16 x 16 render target that is cleared to 0 keeps this test's colours apart from those in
    // the back buffer.
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    Surface* rts = nullptr;
    rt->GetSurfaceLevel(0, &rts);
    dev->SetRenderTarget(rts, nullptr);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    // One texel of 128 in every channel, alpha included. So t = 128/255 multiplies both colour and
    // alpha.
    Texture* grey = MakeTexture(1, 1, {D3DCOLOR_ARGB(128, 128, 128, 128)});
    // Stage 0 passes the diffuse colour; stage 1: current + texture * factor, in colour and alpha.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    dev->SetTexture(1, grey);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MULTIPLYADD);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG0, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    // With the diffuse (51, 51, 25, 0): red 0.2 + t × 64/255 ≈ 0.326, or 83. Green 25/255 + t ×
    // 128/255 ≈ 0.35, or 89. Blue 0 + t × 1, or 128. Alpha is the same as red, 83.
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(64, 64, 128, 255));
    // Stage 2 disabled ends the cascade: stage 3 must not act.
    dev->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Stage 2 is never given a colour operation, so it keeps its default. The check below expects
    // stage 3's texture-factor colour (64, 128, 255) not to appear.
    dev->SetTextureStageState(3, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    DrawScreenQuad(D3DCOLOR_ARGB(51, 51, 25, 0), 0.5f, -0.5f, -0.5f, 15.5f, 15.5f);
    const float t = 128 / 255.0f;
    Rgba c = At(ReadBack(rts), 8, 8);
    ExpectColor(c, To8(0.2f + t * 64 / 255.0f), To8(25 / 255.0f + t * 128 / 255.0f), To8(t), "arg0 + arg1 * arg2");
    EXPECT_NEAR(c.a, To8(0.2f + t * 64 / 255.0f), kTol) << "alpha";

    // A stage reading a texture that is not bound passes its input on, colour and alpha.
    dev->SetTexture(1, nullptr);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    DrawScreenQuad(D3DCOLOR_ARGB(200, 255, 255, 255), 0.5f, -0.5f, -0.5f, 15.5f, 15.5f);
    c = At(ReadBack(rts), 8, 8);
    // If an unbound texture were sampled as black, modulating would give black. The input white
    // must come through instead, with its alpha of 200.
    ExpectColor(c, 255, 255, 255, "unbound texture");
    EXPECT_NEAR(c.a, 200, kTol);

    Surface* bb = nullptr;
    // `GetBackBuffer` adds a reference. It is released as soon as the back buffer is the render
    // target again.
    dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb);
    dev->SetRenderTarget(bb, nullptr);
    bb->Release();
    rts->Release();
    rt->Release();
    grey->Release();
}

TEST_F(GLDeviceTest, BlendOpMaxNeverDarkens) {
    // The destination starts at (100, 150, 200), so a component-wise maximum with (200, 100, 50)
    // gives (200, 150, 200).
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(100, 150, 200), 1.0f, 0);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_MAX);
    // The factors play no part under MAX.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCCOLOR);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    DrawScreenQuad(D3DCOLOR_ARGB(10, 200, 100, 50));
    ExpectColor(At(ReadBack(), 30, 30), 200, 150, 200, "component-wise maximum");
    // Alpha 255 black is below the destination in every channel, so MAX must leave it untouched.
    DrawScreenQuad(D3DCOLOR_ARGB(255, 0, 0, 0));
    ExpectColor(At(ReadBack(), 30, 30), 200, 150, 200, "black drawn with MAX changes nothing");

    // The back buffer has no alpha: destination alpha reads 1 even after a clear with alpha 0.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 100, 150, 200), 1.0f, 0);
    // The result is 0 × source + destination × destination alpha. A destination alpha read as 0
    // would turn the pixel black, while 1 leaves (100, 150, 200).
    dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
    DrawScreenQuad(D3DCOLOR_ARGB(0, 255, 255, 255));
    ExpectColor(At(ReadBack(), 30, 30), 100, 150, 200, "destination alpha of an X8R8G8B8 target");
}

TEST_F(GLDeviceTest, StencilEqualMasksWhatReplaceMarked) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    // Every pixel the quad covers gets the stencil value 3, because the comparison is ALWAYS.
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->SetRenderState(D3DRS_STENCILREF, 3);
    // Colour writes are shut, so the first quad only marks the left half (x up to 31) in the
    // stencil buffer.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0); // mark only
    DrawScreenQuad(0xFFFFFFFF, 0.5f, -0.5f, -0.5f, 31.5f, kH - 0.5f);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // KEEP leaves the marks unchanged, and EQUAL against 3 lets the full-screen red through only
    // on the marked half.
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    DrawScreenQuad(0xFFFF0000);
    Image img = ReadBack();
    ExpectColor(At(img, 10, 30), 255, 0, 0, "marked half");
    ExpectColor(At(img, 50, 30), 0, 0, 0, "unmarked half");
}

TEST_F(GLDeviceTest, ColourKeyedTextureIsTransparentWhereKeyed) {
    // An 8-bit BMP with a palette: magenta is the key; the palette stays readable.
    Image src;
    src.width = 4;
    src.height = 4;
    // Entry 0 is magenta and entry 1 is yellow. Every texel uses entry 1 except indices 0 and 5,
    // which are texels (0, 0) and (1, 1) of the 4 x 4 image.
    src.palette = {0x00FF00FF, 0x00FFFF00};
    src.indices.assign(16, 1);
    src.indices[0] = src.indices[5] = 0; // two magenta texels
    src.bgra.resize(64);
    for (int i = 0; i < 16; ++i) {
        // The alpha byte is forced to opaque. Copied in the machine's byte order, 0xAARRGGBB lands
        // as B, G, R, A.
        const std::uint32_t c = src.palette[src.indices[i]] | 0xFF000000u;
        std::memcpy(src.bgra.data() + i * 4, &c, 4);
    }
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(EncodeBmp(src, 8, bmp));
    Texture* tex = nullptr;
    PALETTEENTRY pal[256];
    D3DXIMAGE_INFO info;
    // The arguments are: default size, 1 level, usage 0, format taken from the file, managed pool,
    // no image filter, a box-and-mirror mip filter, and an opaque magenta colour key. The file's
    // palette is returned in `pal` and its details in `info`.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bmp.data(), UINT(bmp.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_BOX | D3DX_FILTER_MIRROR, 0xFFFF00FF, &info, pal, &tex),
              D3D_OK);
    EXPECT_EQ(info.Width, 4u);
    // The palette must come back as it was stored: entry 0 is magenta (red 255, green 0) and entry
    // 1 is yellow.
    EXPECT_EQ(pal[0].peRed, 255);
    EXPECT_EQ(pal[0].peGreen, 0);
    EXPECT_EQ(pal[1].peGreen, 255);

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 128, 0), 1.0f, 0);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With source-alpha blending, keyed texels become fully transparent and let the dark green
    // background through.
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawScreenQuad(0xFFFFFFFF);
    Image img = ReadBack();
    // Four texels stretched over the target give 16 pixels per texel. So (8, 8) is texel (0, 0),
    // (24, 24) is texel (1, 1) and (40, 8) is texel (2, 0).
    ExpectColor(At(img, 8, 8), 0, 128, 0, "keyed texel (0,0) shows the background");
    ExpectColor(At(img, 24, 24), 0, 128, 0, "keyed texel (1,1)");
    ExpectColor(At(img, 40, 8), 255, 255, 0, "unkeyed texel");
    dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GLDeviceTest, BaseVertexPartialUpdatesEvictionAndANewContextKeepManagedResources) {
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // Eight vertices make two quads: red on the left half and blue on the right. Both are drawn
    // through the same six indices.
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    auto quad = [](float x0, float x1, D3DCOLOR c, TLVertex* v) {
        v[0] = {x0, -0.5f, 0.5f, 1, c, 0, 0};
        v[1] = {x1, -0.5f, 0.5f, 1, c, 1, 0};
        v[2] = {x0, kH - 0.5f, 0.5f, 1, c, 0, 1};
        v[3] = {x1, kH - 0.5f, 0.5f, 1, c, 1, 1};
    };
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    quad(-0.5f, 31.5f, 0xFFFF0000, reinterpret_cast<TLVertex*>(p));
    // The second quad starts at vertex 4. That is the base vertex given to `SetIndices` in
    // `drawBoth`.
    quad(31.5f, kW - 0.5f, 0xFF0000FF, reinterpret_cast<TLVertex*>(p) + 4);
    vb->Unlock();
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const std::uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(p, idx, sizeof idx);
    ib->Unlock();

    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetVertexShader(kTLFvf);
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    // Re-clears the target and depth buffer, then draws both quads. Only the stream source and
    // indices are bound here, so the vertex shader and stage state set above must survive eviction
    // and the new context.
    auto drawBoth = [&] {
        // Depth too: a new context's depth buffer starts undefined, as after a reset.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        dev->SetIndices(ib, 0);
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        // A base vertex of 4 shifts indices 0..3 onto vertices 4..7. The unchanged index data thus
        // draws the right-hand quad.
        dev->SetIndices(ib, 4); // the same indices address the second quad
        EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
        return ReadBack();
    };
    Image first = drawBoth();
    ExpectColor(At(first, 10, 10), 255, 0, 0, "base vertex 0");
    ExpectColor(At(first, 50, 10), 0, 0, 255, "base vertex 4");

    // Rewrite only the colours of the second quad.
    ASSERT_EQ(vb->Lock(4 * sizeof(TLVertex), 4 * sizeof(TLVertex), &p, 0), D3D_OK);
    for (int i = 0; i < 4; ++i) reinterpret_cast<TLVertex*>(p)[i].color = 0xFF00FF00;
    vb->Unlock();
    ExpectColor(At(drawBoth(), 50, 10), 0, 255, 0, "partial update");
    // Evicting managed resources loses nothing either.
    ASSERT_EQ(dev->ResourceManagerDiscardBytes(0), D3D_OK);
    ExpectColor(At(drawBoth(), 50, 10), 0, 255, 0, "after eviction");

    // A new context: buffers come back from their system copies.
    ASSERT_TRUE(RecreateGLDeviceContext(dev));
    // The stream source is bound again before drawing.
    dev->SetStreamSource(0, vb, sizeof(TLVertex));
    Image again = drawBoth();
    ExpectColor(At(again, 10, 10), 255, 0, 0, "after a new context");
    ExpectColor(At(again, 50, 10), 0, 255, 0, "after a new context, updated part");
    vb->Release();
    ib->Release();
}

namespace {

// Serial numbers differ between devices; number objects by first appearance instead.
std::vector<std::string> Normalised(const std::vector<RecordedCall>& calls) {
    // Keyed by the argument value as recorded. `emplace` keeps an existing id, so each object gets
    // one number, counted from 1 in order of first appearance.
    std::map<double, int> ids;
    std::vector<std::string> out;
    // `c` is a copy, so renumbering never changes the recorded calls themselves.
    for (RecordedCall c : calls) {
        std::vector<int> objectArgs;
        // For `SetTexture` and `SetStreamSource`, argument 0 is the stage or stream number, so the
        // object is argument 1.
        if (c.name == "SetTexture") objectArgs = {1};
        if (c.name == "SetStreamSource") objectArgs = {1};
        if (c.name == "SetIndices" || c.name == "SetRenderTarget") objectArgs = {0};
        // `SetRenderTarget` carries two objects: the colour surface and the depth surface.
        if (c.name == "SetRenderTarget") objectArgs.push_back(1);
        for (int i : objectArgs)
            if (c.args[i] != 0) c.args[i] = ids.emplace(c.args[i], int(ids.size()) + 1).first->second;
        out.push_back(c.Text());
    }
    return out;
}

// A small frame the way the engine issues it.
void EngineLikeFrame(Device* dev) {
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    Texture* tex = nullptr;
    // Return values are not checked here. The two devices are compared by the calls they record,
    // not by the results.
    dev->CreateVertexBuffer(4 * sizeof(NVertex), D3DUSAGE_WRITEONLY, kNFvf, D3DPOOL_MANAGED, &vb);
    dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    // A level count of 0 asks for the full mip chain of a 4 x 4 texture.
    dev->CreateTexture(4, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex);
    // Only depth is cleared. The colour argument has no effect with these flags, but it is still
    // recorded.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF4F4F4F, 1.0f, 0);
    dev->BeginScene();
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    dev->SetTransform(D3DTS_WORLD, &id);
    D3DMATERIAL8 m{};
    m.Diffuse = {1, 1, 1, 1};
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, FloatToDword(-0.7f));
    dev->SetTexture(0, tex);
    dev->SetVertexShader(kNFvf);
    dev->SetStreamSource(0, vb, sizeof(NVertex));
    dev->SetIndices(ib, 0);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    // Base vertex 1 with four vertices would reach past the end of the four-vertex buffer.
    dev->SetIndices(ib, 1); // out of range: refused by both
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    vb->Release();
    ib->Release();
    tex->Release();
}

} // namespace

TEST_F(GLDeviceTest, NullDeviceRecordsWhatTheGLDeviceIsAsked) {
    // Call logging is a `DeviceBase` feature, so the test stops unless the GL device derives from
    // it.
    auto* gl = dynamic_cast<DeviceBase*>(dev);
    ASSERT_NE(gl, nullptr);
    gl->SetCallLogging(true);
    // Clearing the log drops the calls made while the fixture set up the device, so both logs
    // begin at the frame.
    gl->ClearCalls();
    EngineLikeFrame(dev);
    DeviceBase* null = CreateNullDevice(kW, kH, true);
    null->ClearCalls();
    EngineLikeFrame(null);
    // Both logs must hold the same calls in the same order once object serials are renumbered by
    // first appearance.
    EXPECT_EQ(Normalised(gl->Calls()), Normalised(null->Calls()));
    // Both draws are counted, the refused one included.
    EXPECT_EQ(null->CountCalls("DrawIndexedPrimitive"), 2u);
    null->Release();
}

TEST_F(GLDeviceTest, SamplerAddressingMipSelectionAndLodBias) {
    // Two texels across: red | green.
    Texture* tex = MakeTexture(2, 1, {0xFFFF0000, 0xFF00FF00});
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    // Draws a full-target quad whose u runs from `u0` on the left to `u1` on the right, with v
    // from 0 to 1, and returns the image.
    auto drawU = [&](float u0, float u1) {
        TLVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u0, 0},
                         {kW - 0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u1, 0},
                         {-0.5f, kH - 0.5f, 0.5f, 1, 0xFFFFFFFF, u0, 1},
                         {kW - 0.5f, kH - 0.5f, 0.5f, 1, 0xFFFFFFFF, u1, 1}};
        dev->SetVertexShader(kTLFvf);
        EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)), D3D_OK);
        return ReadBack();
    };
    // u from -1 to 2 over 64 pixels: WRAP repeats red|green three times, CLAMP holds the edge texels.
    struct Case {
        DWORD address;
        int x;
        bool red;
    } cases[] = {{D3DTADDRESS_WRAP, 3, true},   {D3DTADDRESS_WRAP, 13, false}, {D3DTADDRESS_WRAP, 60, false},
                 {D3DTADDRESS_CLAMP, 3, true},  {D3DTADDRESS_CLAMP, 13, true}, {D3DTADDRESS_CLAMP, 60, false},
                 {D3DTADDRESS_MIRROR, 3, false}, {D3DTADDRESS_MIRROR, 13, true}};
    for (const Case& c : cases) {
        dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        Image img = drawU(-1.0f, 2.0f);
        EXPECT_EQ(At(img, c.x, 10).r > 128, c.red) << "address " << c.address << " x " << c.x;
    }
    tex->Release();

    // Level 0 red, level 1 blue: texel-exact sampling takes level 0, a LOD bias of +1 level 1.
    Texture* mip = nullptr;
    // A level count of 2 gives level 0 at full size and level 1 at half size. Each level is filled
    // row by row using the pitch its lock returns.
    ASSERT_EQ(dev->CreateTexture(kW, kH, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &mip), D3D_OK);
    for (UINT level = 0; level < 2; ++level) {
        D3DSURFACE_DESC d;
        mip->GetLevelDesc(level, &d);
        D3DLOCKED_RECT lr;
        mip->LockRect(level, &lr, nullptr, 0);
        const D3DCOLOR c = level == 0 ? 0xFFFF0000 : 0xFF0000FF;
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * 4, &c, 4);
        mip->UnlockRect(level);
    }
    dev->SetTexture(0, mip);
    // The cases above left the address mode at MIRROR, so it is set back to WRAP.
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    // u from 0 to 1 across `kW` pixels maps one texel to one pixel, so the level of detail selects
    // level 0.
    ExpectColor(At(drawU(0, 1), 30, 30), 255, 0, 0, "level 0");
    dev->SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, FloatToDword(1.0f));
    ExpectColor(At(drawU(0, 1), 30, 30), 0, 0, 255, "LOD bias +1: level 1");
    // With no mip filter, only level 0 is sampled, so the bias of +1 that is still set has no
    // effect.
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    ExpectColor(At(drawU(0, 1), 30, 30), 255, 0, 0, "no mip filter: level 0 whatever the bias");
    dev->SetTexture(0, nullptr);
    mip->Release();
}

// What Windows drivers draw, probed pixel by pixel.

TEST_F(GLDeviceTest, StageWithoutItsTextureStartsFromTheDiffuse) {
    // Stage 0 modulates the texture with the diffuse; no texture: the diffuse itself, not black.
    DrawScreenQuad(D3DCOLOR_XRGB(40, 160, 220));
    ExpectColor(At(ReadBack(), 30, 30), 40, 160, 220, "modulate without a texture");
    // Stage 1 adds the texture factor onto it: the cascade goes on after the passing stage.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_XRGB(10, 20, 30));
    DrawScreenQuad(D3DCOLOR_XRGB(40, 160, 220));
    ExpectColor(At(ReadBack(), 30, 30), 50, 180, 250, "next stage");
}

TEST_F(GLDeviceTest, ClearCountsAndRectangles) {
    // `inverted` has its right and bottom edges before its left and top edges. `corner` covers
    // pixels 0..7 in each direction.
    const D3DRECT inverted{40, 40, 10, 10}, corner{0, 0, 8, 8};
    struct Case {
        const char* what;
        DWORD count;
        const D3DRECT* rects;
        bool cornerCleared, middleCleared;
    } cases[] = {{"rectangles with a count of 0", 0, &corner, false, false},
                 {"a count without rectangles", 1, nullptr, true, true},
                 {"an inverted rectangle", 1, &inverted, false, false},
                 {"one rectangle", 1, &corner, true, false}};
    for (const Case& c : cases) {
        // Resetting to black before each case keeps one case's green from counting for the next.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
        // Every case must return `D3D_OK`, even those that clear nothing.
        EXPECT_EQ(dev->Clear(c.count, c.rects, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0), D3D_OK)
            << c.what;
        const Image img = ReadBack();
        ExpectColor(At(img, 4, 4), 0, c.cornerCleared ? 255 : 0, 0, c.what);
        ExpectColor(At(img, 25, 25), 0, c.middleCleared ? 255 : 0, 0, c.what);
    }
}

TEST_F(GLDeviceTest, PreTransformedTableFogTakesTheirZ) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    // With start 0 and end 1, linear table fog on the quad's z of 0.25 gives f = 0.75. Red is
    // `To8(0.75)` = 191 and blue is `To8(0.25)` = 64.
    dev->SetRenderState(D3DRS_FOGSTART, FloatToDword(0.0f));
    dev->SetRenderState(D3DRS_FOGEND, FloatToDword(1.0f));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    DrawScreenQuad(D3DCOLOR_XRGB(255, 0, 0), 0.25f);
    ExpectColor(At(ReadBack(), 20, 20), 191, 0, 64, "z 0.25: three quarters of the colour");
}

TEST_F(GLDeviceTest, PreTransformedDepthOutsideTheRangeIsClampedWithoutADepthTest) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // The depth test is off, so out-of-range z must not clip the quad. It has to be drawn at both
    // z values.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (float z : {1.5f, -0.5f}) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        DrawScreenQuad(D3DCOLOR_XRGB(255, 255, 0), z);
        ExpectColor(At(ReadBack(), 20, 20), 255, 255, 0, z > 1 ? "z 1.5" : "z -0.5");
    }
}

namespace {

// The alpha byte of the specular colour carries a per-vertex fog factor. The tests below rely on
// this when neither fog mode is set.
struct SVertex {
    float x, y, z;
    D3DCOLOR diffuse, specular;
};
constexpr DWORD kSFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

// A red quad across the view at eye depth `z`, specular alpha `fogAlpha`.
void DrawFogQuad(Device* dev, float z, std::uint8_t fogAlpha = 255, float half = 40) {
    const D3DCOLOR spec = D3DCOLOR_ARGB(fogAlpha, 0, 0, 0);
    const SVertex quad[4] = {{-half, half, z, 0xFFFF0000, spec},
                             {half, half, z, 0xFFFF0000, spec},
                             {-half, -half, z, 0xFFFF0000, spec},
                             {half, -half, z, 0xFFFF0000, spec}};
    dev->SetVertexShader(kSFvf);
    // An `ASSERT` can be used here only because the function returns void.
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex)), D3D_OK);
}

// Turns lighting and culling off and sets the fog modes, a blue fog colour and the linear range.
// It ends by clearing colour and depth, so it must be called before the draw it prepares.
void FogSetUp(Device* dev, DWORD tableMode, DWORD vertexMode, float start, float end) {
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, tableMode);
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, vertexMode);
    dev->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
    dev->SetRenderState(D3DRS_FOGSTART, FloatToDword(start));
    dev->SetRenderState(D3DRS_FOGEND, FloatToDword(end));
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// Sets an orthographic projection 100 units across, so a 40-unit half-width quad covers the
// 64-pixel target. Eye depth is mapped linearly from `zn`..`zf` to 0..1.
void SetOrtho(Device* dev, float zn, float zf) {
    D3DXMATRIX id = Identity(), proj;
    D3DXMatrixOrthoLH(&proj, 100.0f, 100.0f, zn, zf);
    dev->SetTransform(D3DTS_WORLD, &id);
    dev->SetTransform(D3DTS_VIEW, &id);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
}

} // namespace

TEST_F(GLDeviceTest, TableFogUnderAnOrthographicProjectionTakesTheProjectedZ) {
    SetOrtho(dev, 0.0f, 100.0f);
    FogSetUp(dev, D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 1.0f);
    // With the range 0..100, eye z 25 projects to 0.25. Linear fog from 0 to 1 gives f = 0.75,
    // which is 191 red and 64 blue.
    DrawFogQuad(dev, 25.0f); // projected z 0.25; eye depth 25 would fog it all
    ExpectColor(At(ReadBack(), 32, 32), 191, 0, 64, "projected z 0.25");
}

TEST_F(GLDeviceTest, VertexFogWithStartAtEndFogsEverythingTableFogOnlyWhatLiesBeyond) {
    SetCamera(dev);
    // Start and end are both 50, so (end - d)/(end - start) has no usable range. The expectation
    // is that vertex fog then covers everything with fog colour.
    FogSetUp(dev, D3DFOG_NONE, D3DFOG_LINEAR, 50.0f, 50.0f);
    DrawFogQuad(dev, 30.0f);
    ExpectColor(At(ReadBack(), 32, 32), 0, 0, 255, "vertex fog");
    // The same range under table fog must leave depth 30, which lies before the end, unfogged red.
    FogSetUp(dev, D3DFOG_LINEAR, D3DFOG_NONE, 50.0f, 50.0f);
    DrawFogQuad(dev, 30.0f);
    ExpectColor(At(ReadBack(), 32, 32), 255, 0, 0, "table fog in front of the end");
}

TEST_F(GLDeviceTest, VertexFogBehindTheEyeCountsTheDistance) {
    // An orthographic projection whose depth range lies behind the eye: eye z -30 is drawn and fogged as 30.
    SetOrtho(dev, -100.0f, 0.0f);
    // The distance is 30, which gives (50 - 30)/(50 - 10) = 0.5. That is about 128 red and 128
    // blue.
    FogSetUp(dev, D3DFOG_NONE, D3DFOG_LINEAR, 10.0f, 50.0f);
    DrawFogQuad(dev, -30.0f);
    ExpectColor(At(ReadBack(), 32, 32), 128, 0, 128, "eye z -30", 3);
}

TEST_F(GLDeviceTest, FogWithoutAModeTakesTheSpecularAlpha) {
    SetCamera(dev);
    FogSetUp(dev, D3DFOG_NONE, D3DFOG_NONE, 10.0f, 50.0f);
    // With neither fog mode set, the specular alpha of 64 is the fog factor. Red is 64 and blue is
    // `To8`(1 - 64/255) = 191.
    DrawFogQuad(dev, 30.0f, 64);
    ExpectColor(At(ReadBack(), 32, 32), 64, 0, 191, "specular alpha 64", 3);
    // Pre-transformed vertices bring their fog factor the same way.
    struct TLSVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    // Alpha 191 as the factor gives 191 red and 64 blue from the blue fog colour.
    const D3DCOLOR spec = D3DCOLOR_ARGB(191, 0, 0, 0);
    const TLSVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, spec},
                            {kW - 0.5f, -0.5f, 0.5f, 1, 0xFFFF0000, spec},
                            {-0.5f, kH - 0.5f, 0.5f, 1, 0xFFFF0000, spec},
                            {kW - 0.5f, kH - 0.5f, 0.5f, 1, 0xFFFF0000, spec}};
    dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR); // not computed for pre-transformed vertices
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLSVertex)), D3D_OK);
    ExpectColor(At(ReadBack(), 32, 32), 191, 0, 64, "pre-transformed, specular alpha 191", 3);
}

TEST_F(GLDeviceTest, ReferenceCountsFollowTheContract) {
    // Runs the shared reference-count checks from `RefCountContract.h` against the GL device.
    CheckReferenceCounts(dev);
}
