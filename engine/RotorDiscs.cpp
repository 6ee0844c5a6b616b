/*
 * Sets up the rotors of a SimModel and builds and animates their visuals. After a model is read,
 * InitRotorDiscs sets speeds and radii, and AddRotorPoints appends six rim points around each
 * rotor's centre, which MarkRotorPoints then tags. BuildRotorVisuals gives each rotor its own
 * frame under frames[0], a disc mesh C and, when neither A nor B exists, a box-built blade mesh A.
 * CreateRotorDiscTextures renders blurred-blade textures for the discs by drawing meshes B, A and
 * D many times into a 256 x 256 target, or reads them back from tmpN.dds cache files when the
 * device is not ready. Each frame, UpdateRotorDiscs attaches or detaches meshes by visibility,
 * turns the frames by the blade angle and reshapes the main heli disc by its cone value.
 */
#include "engine/RotorDiscs.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/MeshLogic.h"
#include "engine/ModelFiles.h"
#include "engine/ModelGeometry.h"
#include "engine/ModelParams.h"
#include "engine/VecOps.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace eng;
using namespace platform;

namespace {
// Copies a model point's coordinates unchanged; callers negate x themselves where a frame needs
// it.
Vector3 Pos(const SimPoint& p) { return {p.x, p.y, p.z}; }

// Acts only when the stored flag differs from the wanted state, so per-frame calls never add a
// mesh twice or delete one that is not attached. A null frame or mesh changes nothing, not even
// the flag.
void Attach(CDXFrame* frame, CDXMesh* mesh, int& flag, bool on) {
    if (!frame || !mesh || (flag != 0) == on) return;
    if (on) frame->AddMesh(mesh);
    else frame->DeleteMesh(mesh);
    flag = on ? 1 : 0;
}

// A box of 8 corners as 6 quads (24 vertices with flat normals), appended to `verts`/`faces`.
void AddBox(std::vector<MeshVertex>& verts, std::vector<int>& faces, Vector3 lo, Vector3 hi) {
    // The six face normals. For each face, `a` and `b` span the face plane, and the corners are
    // offset by ±1 along them, scaled component-wise by the half extents `e`.
    const Vector3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& nn : n) {
        // Takes y as the helper axis for the x faces and x for the others, so the helper is never
        // parallel to the normal and `b` is never zero.
        Vector3 a = std::fabs(nn.x) > 0 ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
        Vector3 b = Cross(nn, a);
        Vector3 c = 0.5f * (lo + hi), e = 0.5f * (hi - lo);
        auto corner = [&](float s, float t) {
            // For the +x face of lo=(0,0,0), hi=(2,2,2): c=(1,1,1), e=(1,1,1), a=(0,1,0) and
            // b=(0,0,1), so corner(-1,-1) lands at (2,0,0) on the box surface.
            Vector3 p = c + Vector3{nn.x * e.x, nn.y * e.y, nn.z * e.z} + Vector3{s * a.x * e.x, s * a.y * e.y, s * a.z * e.z} +
                        Vector3{t * b.x * e.x, t * b.y * e.y, t * b.z * e.z};
            verts.push_back({p.x, p.y, p.z, nn.x, nn.y, nn.z, 0, 0});
        };
        // Index of this face's first vertex. Each face record is a count of 4 followed by four
        // vertex indices, which is the layout AddGroup takes.
        int base = static_cast<int>(verts.size());
        corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1);
        // Clockwise seen from outside, as the device's counter-clockwise culling keeps them.
        faces.insert(faces.end(), {4, base, base + 1, base + 2, base + 3});
    }
}

// `faceCount` is the number of quads, 6 per box. When AddGroup fails, no vertices, colour or
// shininess are set.
void AddGroupFrom(CDXMesh* mesh, const std::vector<MeshVertex>& verts, const std::vector<int>& faces, int faceCount,
                  float r, float g, float b, float power) {
    int group = -1;
    if (!mesh->AddGroup(static_cast<unsigned>(verts.size()), faceCount, 0, faces.data(), static_cast<int>(faces.size()),
                        &group, nullptr))
        return;
    mesh->SetGroupVertices(group, 0, static_cast<unsigned>(verts.size()), verts.data());
    mesh->SetGroupColor(group, r, g, b, 1.0f);
    mesh->SetGroupShininess(group, power);
}

// Divides by the model's colour scale, or by 63 when that scale is not positive; for example, 63
// with scale 63 gives 1.0. A slot outside the palette falls back to slot 0.
void ColourOf(const SimModel& m, int colour, float& r, float& g, float& b) {
    if (colour < 0 || colour >= SIM_COLOUR_SLOTS) colour = 0;
    const SimColour& c = m.colours[colour];
    const float s = m.colourScale > 0 ? m.colourScale : 63.0f;
    r = c.r / s, g = c.g / s, b = c.b / s;
}

} // namespace

// Any non-zero inUse counts, so struck rotors (-1) are counted too.
int CountRotors(const SimModel& m) {
    int n = 0;
    for (const SimRotor& r : m.rotors)
        if (r.inUse != 0) ++n;
    return n;
}

// First clears the kind of every point carrying rotor bits. Then, for each rotor in use, it tags
// the six rim points (kind 2, ref set to the rotor slot, special cleared) and gives the centre
// kind 1 unless it already has another kind. Out-of-range indices are skipped.
void MarkRotorPoints(SimModel& m) {
    for (int i = 0; i < m.pointCount; ++i)
        if (m.points[i].special & kRotorBits) m.points[i].kind = 0;
    for (int r = 0; r < SIM_MAX_ROTORS; ++r) {
        SimRotor& ro = m.rotors[r];
        if (ro.inUse == 0) continue;
        for (int k = 0; k < 6; ++k) {
            int p = ro.firstRimPoint + k;
            if (p < 0 || p >= m.pointCount) continue;
            m.points[p].ref = r;
            m.points[p].special = 0;
            m.points[p].kind = 2;
        }
        if (ro.centrePoint >= 0 && ro.centrePoint < m.pointCount && m.points[ro.centrePoint].kind == 0)
            m.points[ro.centrePoint].kind = 1;
    }
}

int AddRotorPoints(SimModel& m) {
    int count = CountRotors(m);
    // Needs six points per counted rotor while leaving the last slot of SIM_MAX_MODEL_P unused.
    // When they don't fit it returns 1 and adds nothing; otherwise it returns 0.
    if (m.pointCount + 6 * count > SIM_MAX_MODEL_P - 1) return 1;
    for (int r = 0; r < SIM_MAX_ROTORS; ++r) {
        SimRotor& ro = m.rotors[r];
        if (ro.inUse == 0) continue;
        ro.firstRimPoint = m.pointCount;
        Vector3 a = ro.radius * ro.axis1, b = ro.radius * ro.axis2;
        // A rotor whose centre index is out of range is centred at the origin.
        Vector3 c = (ro.centrePoint >= 0 && ro.centrePoint < m.pointCount) ? Pos(m.points[ro.centrePoint]) : Vector3{};
        for (int k = 0; k < 6; ++k) {
            // Places the points 60 degrees apart (degrees times pi/180). k=0 lies at c + b and k=1
            // at c + 0.866a + 0.5b, which is a circle of radius `radius` when axis1 and axis2 are
            // unit and perpendicular.
            float ang = k * 60.0f * 0.017453292f;
            Vector3 p = c + std::sin(ang) * a + std::cos(ang) * b;
            // The other point fields keep SimPoint's defaults; MarkRotorPoints sets kind, ref and
            // special below.
            SimPoint sp;
            sp.x = p.x, sp.y = p.y, sp.z = p.z;
            m.points[m.pointCount++] = sp;
        }
    }
    MarkRotorPoints(m);
    return 0;
}

// Every slot gets speed 100, used or not. With no rotor in use nothing else changes. Otherwise
// slot 0 gets radius r0 and the rest r1, rim points are added, blade angle and cone are zeroed,
// and slot 0's axes are stored as nine floats: axis1, axis2, axis3, each as xyz.
void InitRotorDiscs(SimModel& m, float r0, float r1) {
    for (SimRotor& r : m.rotors) r.speed = 100.0f;
    if (CountRotors(m) == 0) return;
    m.rotors[0].radius = r0;
    for (int i = 1; i < SIM_MAX_ROTORS; ++i) m.rotors[i].radius = r1;
    AddRotorPoints(m);
    for (SimRotor& r : m.rotors) r.bladeAngle = r.coneValue = 0;
    SimRotor& r = m.rotors[0];
    const Vector3* axes[3] = {&r.axis1, &r.axis2, &r.axis3};
    for (int k = 0; k < 3; ++k) {
        r.savedAxes[3 * k] = axes[k]->x;
        r.savedAxes[3 * k + 1] = axes[k]->y;
        r.savedAxes[3 * k + 2] = axes[k]->z;
    }
}

// Each of the frame, mesh C and mesh A is made only when missing, so a second call reuses what
// exists. It returns false only when the renderer fails to create a frame or mesh; anything made
// before that stays on the rotor.
bool BuildRotorVisuals(SimModel& m, int slot) {
    SimRotor& ro = m.rotors[slot];
    const bool heli = m.modelType == kModelHeli;
    if (!ro.frame) {
        Renderer.CreateFrame(m.frames[0], &ro.frame);
        if (!ro.frame) return false;
        Vector3 c = (ro.centrePoint >= 0 && ro.centrePoint < m.pointCount) ? Pos(m.points[ro.centrePoint]) : Vector3{};
        // Places the frame at the centre point with x negated, and orients it along axis3 with
        // axis2 as up, also with x negated, as UpdateRotorDiscs does each frame.
        ro.frame->SetPosition(m.frames[0], -c.x, c.y, c.z);
        ro.frame->SetOrientation(m.frames[0], -ro.axis3.x, ro.axis3.y, ro.axis3.z, -ro.axis2.x, ro.axis2.y, ro.axis2.z);
    }
    if (ro.meshA) {
        float outer = 0, outerZ = 0, inner = 0, innerZ = 0;
        // Mesh A and then D feed the same four extremes. The measured outer radius replaces the
        // configured one only above 0.0001, and the inner radius and height survive only for slot
        // 0 of a heli.
        ro.meshA->FindRadialExtremes(outer, outerZ, inner, innerZ);
        if (ro.meshD) ro.meshD->FindRadialExtremes(outer, outerZ, inner, innerZ);
        ro.geometryRadius = outer;
        ro.discBaseHeight = outerZ;
        ro.innerRadius = inner;
        ro.innerHeight = innerZ;
        if (outer > 0.0001f) ro.radius = outer;
        if (slot != 0 || !heli) ro.innerRadius = ro.innerHeight = 0;
    } else {
        // Without mesh A, the disc sits at height 0 with the configured radius.
        ro.discBaseHeight = 0;
        ro.geometryRadius = ro.radius;
    }
    const float base = ro.discBaseHeight, R = ro.radius;
    if (!ro.meshC) {
        Renderer.CreateMesh(&ro.meshC);
        if (!ro.meshC) return false;
        ro.meshC->SetKind(2);
        // Builds the main heli disc from 24 spokes every 15 degrees from 90, crossed by 4 rings at
        // fractions 0.001, 0.6, 0.85 and 1 of R, each raised by its dz. Vertices 0..95 face down;
        // their copies 96..191 face up, with the outer ring lowered by 0.006. discVertices must
        // hold at least 192 vertices.
        if (slot == 0 && heli) {
            MeshVertex* v = m.discVertices.data();
            const float ks[4] = {0.001f, 0.6f, 0.85f, 1.0f}, dz[4] = {0.0012f, 0.0108f, 0.021675f, 0.033f};
            for (int s = 0; s < 24; ++s) {
                float t = (90.0f + 15.0f * s) * 0.017453292f;
                for (int r = 0; r < 4; ++r) {
                    float k = ks[r];
                    // Maps the disc onto the unit texture square, offset by 1/512, half a texel of
                    // the 256-wide disc texture. Spoke 0 (t = 90°) gives the outer vertex (R, 0)
                    // with u = 1 + 1/512.
                    v[4 * s + r] = {R * k * std::sin(t), R * k * std::cos(t), base + dz[r], 0, 0, -1,
                                    (k * std::sin(t) + 1) / 2 + 1.0f / 512, (k * std::cos(t) + 1) / 2 + 1.0f / 512};
                    MeshVertex c = v[4 * s + r];
                    c.nz = 1;
                    if (r == 3) c.z -= 0.006f;
                    v[96 + 4 * s + r] = c;
                }
            }
            std::vector<int> faces;
            // Quads join neighbouring rings and spokes, with spoke 23 wrapping to 0: 24 x 3 per
            // side, 144 in all, matching AddGroup below. The upper side is listed in reverse order
            // so that it faces the other way.
            for (int s = 0; s < 24; ++s) {
                int s2 = (s + 1) % 24;
                for (int r = 0; r < 3; ++r) {
                    faces.insert(faces.end(), {4, 4 * s + r, 4 * s + r + 1, 4 * s2 + r + 1, 4 * s2 + r});
                    faces.insert(faces.end(), {4, 96 + 4 * s2 + r, 96 + 4 * s2 + r + 1, 96 + 4 * s + r + 1, 96 + 4 * s + r});
                }
            }
            int group = -1;
            ro.meshC->AddGroup(192, 144, 0, faces.data(), static_cast<int>(faces.size()), &group, nullptr);
            ro.meshC->SetGroupVertices(group, 0, 192, v);
            ro.meshC->SetGroupColor(group, 1, 1, 1, 1);
            ro.meshC->SetDrawGroupsSeparately(1);
            ro.meshC->SetGroupShininess(group, 14.0f);
            ro.meshC->SetGroupKind(group, 1);
            // The rim ring becomes the group after the disc; UpdateRotorDiscs rewrites it as group
            // 1 from rimBandVertices using rimHalfHeight.
            ro.shownCone = 0.05f;
            ro.rimHalfHeight = 0.005f;
            BuildHubRing(ro.meshC, m.rimBandVertices.data(), R, base + 0.03f, 0.005f, 15.0f * 0.017453292f,
                         1.0f / 512, 1, 1, 1, 1, 42.0f);
            // Added only when mesh A gave an inner radius. Its first group index is kept so the
            // inner texture can later be set on it and the group after it.
            if (ro.innerRadius > 0.0001f) {
                ro.rimHalfHeight = 0.0024f;
                ro.innerGroupFirst = ro.meshC->GroupCount();
                BuildHubDisc(ro.meshC, ro.innerRadius, ro.innerHeight, 15.0f * 0.017453292f, 1.0f / 512, 1, 1, 1, 1,
                             21.0f);
            }
        } else {
            // Every other rotor, and any non-heli model, gets a flat hub disc of the full radius
            // at height 0, whatever the measured base height.
            BuildHubDisc(ro.meshC, R, 0, 15.0f * 0.017453292f, 1.0f / 512, 1, 1, 1, 1, 14.0f);
            ro.rimHalfHeight = 0.0024f;
        }
    }
    // Generated blades are unit-sized boxes, scaled afterwards. A heli gets two blades with a 0.24
    // gap at the centre plus a hub box in the second colour; other models get two narrower blades.
    if (!ro.meshA && !ro.meshB) {
        Renderer.CreateMesh(&ro.meshA);
        if (!ro.meshA) return false;
        ro.meshA->SetKind(1);
        float r, g, b;
        ColourOf(m, ro.colour, r, g, b);
        std::vector<MeshVertex> verts;
        std::vector<int> faces;
        if (heli) {
            AddBox(verts, faces, {0.12f, -0.5f, -0.004f}, {1.0f, 0.5f, 0.004f});
            AddBox(verts, faces, {-1.0f, -0.5f, -0.004f}, {-0.12f, 0.5f, 0.004f});
            AddGroupFrom(ro.meshA, verts, faces, 12, r, g, b, 14.0f);
            verts.clear(), faces.clear();
            ColourOf(m, ro.secondColour, r, g, b);
            // The hub is a closed box: seen from any side no face is missing.
            AddBox(verts, faces, {-0.12f, -0.3f, -0.01f}, {0.12f, 0.3f, 0.01f});
            AddGroupFrom(ro.meshA, verts, faces, 6, r, g, b, 14.0f);
            ModelBuildParams bp = ModelParams().Get();
            // For rotation direction 1, y and z are mirrored first. Then x and z scale by R and y
            // by the main or tail blade depth, so the unit blade width of 1 becomes that depth.
            if (bp.rotationDirection == 1) ro.meshA->ScaleGroups(1, -1, -1);
            float depth = slot == 0 ? bp.bladeDepth : bp.tailBladeDepth;
            ro.meshA->ScaleGroups(R, depth, R);
        } else {
            AddBox(verts, faces, {0.1f, -0.06f, -0.01f}, {1.0f, 0.06f, 0.01f});
            AddBox(verts, faces, {-1.0f, -0.06f, -0.01f}, {-0.1f, 0.06f, 0.01f});
            AddGroupFrom(ro.meshA, verts, faces, 12, r, g, b, 14.0f);
            // Non-heli blades scale uniformly, so their width of 0.12 and thickness of 0.02 grow
            // with R.
            ro.meshA->ScaleGroups(R, R, R);
        }
        ro.meshA->SetDrawGroupsSeparately(1);
    }
    // Only the blade meshes are attached here; UpdateRotorVisibility attaches mesh C once the disc
    // becomes visible.
    Attach(ro.frame, ro.meshA, ro.attachedA, true);
    Attach(ro.frame, ro.meshB, ro.attachedB, true);
    return true;
}

namespace {

// For example, 3 gives tmp3.dds. The same names are read back in CreateRotorDiscTextures and
// deleted in DeleteRotorDiscFiles.
std::string DiscFileName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "tmp%d.dds", number);
    return name;
}

// Sets the texture on `firstGroup` and on the group right after it: 0 and 1 for the outer disc, or
// innerGroupFirst and the next group for the inner one.
void SetDiscTexture(CDXMesh* mesh, int firstGroup, Texture* texture) {
    if (!mesh) return;
    mesh->SetGroupTexture(firstGroup, texture, 0);
    mesh->SetGroupTexture(firstGroup + 1, texture, 0);
}

// Copies the rendered target into a managed, mip-mapped texture (read back from the render target, so
// no file is needed); the cache file is written best-effort for a later device that cannot render. It is
// made again by every build, so it is written as a cache: never torn, but not synced to disk.
GfxTextureRef CopyTarget(Surface* target, int number) {
    D3DLOCKED_RECT lr{};
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // On a failed lock it returns null without unlocking; the unlock below follows only a
    // successful lock.
    if (FAILED(target->LockRect(&lr, nullptr, D3DLOCK_READONLY)) || !lr.pBits) return nullptr;
    Image image;
    image.width = static_cast<int>(desc.Width);
    image.height = static_cast<int>(desc.Height);
    image.hasAlpha = true;
    image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Copies row by row because the locked pitch can be wider than width*4.
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.bgra.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch,
                    static_cast<std::size_t>(image.width) * 4);
    target->UnlockRect();
    // The save's result is not checked, so the texture is made whether or not the file was
    // written.
    SaveCacheImageFile(DiscFileName(number), image, ImageFileType::Dds, 32);
    return CreateTextureFromImage(image, 0);
}

void DrawRotorMeshes(CDXMesh* b, CDXMesh* a, CDXMesh* d, float alphaB, float alphaAD, float colour) {
    if (b) b->DrawAllGroupsWithAlpha(alphaB, colour);
    if (a) a->DrawAllGroupsWithAlpha(alphaAD, colour);
    if (d) d->DrawAllGroupsWithAlpha(alphaAD, colour);
}

} // namespace

// The orthographic view is 2*radius wide, so a disc of that radius fills the target. The target is
// first cleared to transparent black, then blurred by many low-alpha draws at rotated up vectors.
GfxTextureRef RenderRotorDiscTexture(float eyeSide, float nearZ, float farZ, float radius, CDXMesh* b, CDXMesh* a,
                                     CDXMesh* d, Surface* target, int number) {
    Device* dev = Renderer.Device();
    if (!dev || !target) return nullptr;
    // Without this capability, the masks below are not set and both passes write all channels.
    const bool mask = (Renderer.caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    D3DXMATRIX proj, view;
    D3DXMatrixOrthoLH(&proj, 2 * radius, 2 * radius, nearZ, farZ);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    // With lighting on, light 0 off and full white ambient, faces show their material colour
    // unshaded.
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->LightEnable(0, FALSE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Mask 7 covers red, green and blue, so on a capable device the first pass leaves alpha at the
    // cleared 0.
    if (mask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
    dev->BeginScene();
    D3DXVECTOR3 eye, at, up;
    eye.x = 0, eye.y = 0, eye.z = eyeSide;
    at.x = at.y = at.z = 0;
    float angle = 0;
    // 4000 draws, each turning the up vector a fixed step about the eye axis so the blades sweep
    // around the disc. Each draw blends 2.5% of the blade over what is there, with colour argument
    // 1.3.
    for (int pass = 0; pass < 4000; ++pass) {
        angle += 0.20067663628314106f;
        up.x = std::cos(angle), up.y = std::sin(angle), up.z = 0;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        dev->SetTransform(D3DTS_VIEW, &view);
        DrawRotorMeshes(b, a, d, 0.025f, 0.025f, 1.3f);
    }
    // Destination factor ONE makes the second pass additive; with the alpha-only mask it builds up
    // the disc's opacity.
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    if (mask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA);
    angle = 0;
    for (int pass = 0; pass < 700; ++pass) {
        angle += 0.056452699748653606f;
        up.x = std::cos(angle), up.y = std::sin(angle), up.z = 0;
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        dev->SetTransform(D3DTS_VIEW, &view);
        // s runs from 0 to 2, so mesh B's alpha swings between 0.6 and 1.4 at twice the angle's
        // rate, while A and D stay at 0.08.
        float s = 1 + std::sin(2 * angle);
        if (b) b->DrawAllGroupsWithAlpha(0.6f + 0.2f * s * s, 1.0f);
        if (a) a->DrawAllGroupsWithAlpha(0.08f, 1.0f);
        if (d) d->DrawAllGroupsWithAlpha(0.08f, 1.0f);
    }
    dev->EndScene();
    // Restores fixed values rather than the earlier ones; CreateRotorDiscTextures calls
    // SetDefaultRenderStates once all discs are done.
    dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    if (mask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    return CopyTarget(target, number);
}

void CreateRotorDiscTextures(SimModel& m) {
    Device* dev = Renderer.Device();
    if (!dev) return;
    // Only a hardware device renders the discs; the device says what it is (the GL device always is).
    if (Renderer.caps.DeviceType != D3DDEVTYPE_HAL) return;
    // One job per rotor in use that has a disc mesh and no outer texture yet, plus a second job
    // for an inner disc. Numbers count up across rotors: if rotor 0 has an inner disc and rotor 1
    // does not, the jobs are 0 outer, 1 inner and 2 outer, stored as tmp0..tmp2.dds.
    struct Job {
        SimRotor* rotor;
        int number;
        bool inner;
    };
    std::vector<Job> jobs;
    int number = 0;
    for (SimRotor& r : m.rotors) {
        if (r.inUse == 0 || r.outerTexture || !r.meshC) continue;
        jobs.push_back({&r, number++, false});
        if (r.innerRadius > 0.0001f && r.innerGroupFirst >= 0) jobs.push_back({&r, number++, true});
    }
    if (jobs.empty()) return;
    // One 256 x 256 A8R8G8B8 render target is shared by all jobs; if it cannot be made, no disc
    // gets a texture.
    if (SUCCEEDED(dev->TestCooperativeLevel())) {
        RefPtr<Texture> rt;
        RefPtr<Surface> surface;
        if (FAILED(dev->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, rt.Put())) ||
            !rt)
            return;
        if (FAILED(rt->GetSurfaceLevel(0, surface.Put())) || !surface) return;
        for (const Job& job : jobs) {
            SimRotor& r = *job.rotor;
            RefPtr<Surface> oldTarget, oldDepth;
            // Each job saves the current colour and depth targets and restores them after
            // rendering. The disc is drawn with no depth surface, since z is off there.
            dev->GetRenderTarget(oldTarget.Put());
            dev->GetDepthStencilSurface(oldDepth.Put());
            dev->SetRenderTarget(surface, nullptr);
            dev->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
            // With an inner disc, the far plane always lands at z = m3, between the two heights,
            // so each job sees only its own side. For example, with base 0.1 and inner 0, m3 =
            // 0.03: the outer job looks from +1 with far 0.97 and the inner job from -1 with far
            // 1.03.
            const float m3 = 0.3f * r.discBaseHeight + 0.7f * r.innerHeight;
            const bool withInner = r.innerRadius > 0.0001f && r.innerGroupFirst >= 0;
            float side = 1, farZ = 2.0f;
            if (withInner) {
                const bool baseAbove = r.discBaseHeight > r.innerHeight;
                if (!job.inner) side = baseAbove ? 1.0f : -1.0f, farZ = baseAbove ? 1 - m3 : 1 + m3;
                else side = baseAbove ? -1.0f : 1.0f, farZ = baseAbove ? 1 + m3 : 1 - m3;
            }
            GfxTextureRef tex = RenderRotorDiscTexture(side, 0, farZ, job.inner ? r.innerRadius : r.radius, r.meshB,
                                                       r.meshA, r.meshD, surface, job.number);
            (job.inner ? r.innerTexture : r.outerTexture) = tex;
            SetDiscTexture(r.meshC, job.inner ? r.innerGroupFirst : 0, tex);
            dev->SetRenderTarget(oldTarget, oldDepth);
        }
        Renderer.SetDefaultRenderStates();
        return;
    }
    // The device failed its cooperative-level test, so textures come from cache files left by
    // earlier builds. Jobs whose file is missing or fails to load are skipped.
    for (const Job& job : jobs) {
        std::string name = DiscFileName(job.number);
        if (!FileExists(name)) continue;
        Image image;
        // The discs are rendered at 256 x 256; a cache file far larger is not one of ours.
        if (!LoadImageFile(name, image, nullptr, ImageLimit{1024, 1024, 1024 * 1024})) continue;
        GfxTextureRef tex = CreateTextureFromImage(image, 0);
        (job.inner ? job.rotor->innerTexture : job.rotor->outerTexture) = tex;
        SetDiscTexture(job.rotor->meshC, job.inner ? job.rotor->innerGroupFirst : 0, tex);
    }
}

// Stops at the first slot without a frame, so rotors after a gap are not updated. Because the
// tests are strict, visibility exactly at 0.05 or 0.01 keeps the current attachment.
void UpdateRotorVisibility(SimModel& m, float, float dt) {
    for (int i = 0; i < SIM_MAX_ROTORS; ++i) {
        SimRotor& r = m.rotors[i];
        if (!r.frame) break;
        RotorVisibility vis = RotorVisibilityForSpeed(r.speed, m.modelType == kModelHeli && r.inUse == -1);
        if (r.meshA) {
            if (vis.blade < 0.05f) Attach(r.frame, r.meshA, r.attachedA, false);
            else if (vis.blade > 0.05f) Attach(r.frame, r.meshA, r.attachedA, true);
        }
        if (r.meshC) {
            if (vis.disc < 0.01f) Attach(r.frame, r.meshC, r.attachedC, false);
            else if (vis.disc > 0.01f) Attach(r.frame, r.meshC, r.attachedC, true);
        }
        // The angle keeps advancing while the meshes are detached, so the blades continue from it
        // when shown again.
        r.bladeAngle += (46.6f * vis.disc * vis.disc + std::fabs(r.speed) * vis.blade) * dt;
        if (r.meshA) r.meshA->SetOpacity(vis.blade * vis.blade);
        if (r.meshC) r.meshC->SetOpacity(0.8f * vis.disc);
    }
}

// Each rotor in use that has a frame and positive speed is turned about axis3 by bladeAngle, with
// axis2 rotated into the new up vector and x negated as at build time. The negated comparison also
// skips a NaN speed. The parent is the world placement frame when a world model exists.
void UpdateRotorDiscs(SimModel& m, float unused, float dt) {
    UpdateRotorVisibility(m, unused, dt);
    for (int i = 0; i < SIM_MAX_ROTORS; ++i) {
        SimRotor& r = m.rotors[i];
        if (r.inUse == 0 || !r.frame || !(r.speed > 0.0001f)) continue;
        D3DXVECTOR3 axis, up;
        axis.x = -r.axis3.x, axis.y = r.axis3.y, axis.z = r.axis3.z;
        up.x = -r.axis2.x, up.y = r.axis2.y, up.z = r.axis2.z;
        D3DXMATRIX rot;
        D3DXMatrixRotationAxis(&rot, &axis, r.bladeAngle);
        D3DXVECTOR4 out;
        D3DXVec3Transform(&out, &up, &rot);
        r.frame->SetOrientation(WorldModel ? WorldModel->placementFrame : m.frames[0], axis.x, axis.y, axis.z, out.x,
                                out.y, out.z);
    }
    SimRotor& r = m.rotors[0];
    // Reshapes the disc only while it is attached and has at least its disc and rim groups.
    // Heights are the built dz offsets times c = 22 * coneValue, so a cone of 0.05 gives 1.1 times
    // the built heights.
    if (m.modelType == kModelHeli && r.meshC && r.attachedC && r.meshC->GroupCount() >= 2) {
        // Heights from the rest heights with the absolute factor: a zero cone never divides by zero.
        const float c = 1.1f * r.coneValue / 0.05f;
        const float base = r.discBaseHeight;
        const float dz[4] = {0.0012f, 0.0108f, 0.021675f, 0.033f};
        for (int s = 0; s < 24; ++s)
            for (int ring = 0; ring < 4; ++ring) {
                m.discVertices[4 * s + ring].z = base + dz[ring] * c;
                m.discVertices[96 + 4 * s + ring].z = base + (dz[ring] - (ring == 3 ? 0.006f : 0)) * c;
            }
        r.meshC->SetGroupVertices(0, 0, 192, m.discVertices.data());
        // Vertex 191 is the outer ring of spoke 23 on the upper side. The rim band's first 24
        // vertices sit rimHalfHeight below it and the other 24 above.
        const float d = m.discVertices[191].z;
        for (int k = 0; k < 48; ++k) m.rimBandVertices[k].z = k < 24 ? d - r.rimHalfHeight : d + r.rimHalfHeight;
        r.meshC->SetGroupVertices(1, 0, 48, m.rimBandVertices.data());
        r.shownCone = c * 0.05f;
    }
}

void DeleteRotorDiscFiles() {
    // Covers job numbers 0 to 15 only.
    for (int n = 0; n < 16; ++n) {
        const std::string name = DiscFileName(n);
        if (FileExists(name)) DeleteFileAt(name);
    }
}
