// Rotor visuals: the generated discs and blades, the switch between standstill and rotating sets
// at test speed 40, and the preview turning of the blades.
#include <cmath>
#include <limits>

#include "editor/Scene3D.h"

using namespace platform::rm;

// Blade angle per rotor slot, in radians since AnimateRotors passes it to D3DXMatrixRotationAxis.
// AnimateRotors adds to it every frame and nothing here resets it, so it keeps growing.
float rotorBladeAngle[MODEL_ROTORS] = {0, 0, 0, 0};

namespace {

// Test speed where the visuals swap. Below 40 a rotor shows its standstill blades, above 40 its
// disc. At exactly 40 neither branch of SwitchRotorVisuals runs, so whichever set is shown stays.
constexpr float kSwitchSpeed = 40.0f;
// Indices into ModelRotor::visualSets. kAlways is a set shown in both states; when it exists,
// BuildRotorVisuals generates no standstill blades.
enum { kStandstill = 0, kRotating = 1, kAlways = 2 };

// Blade of a helicopter rotor before scaling (the second blade is the first turned by 180 degrees).
constexpr float kHeliBlade[24][3] = {{0.12f, -0.238f, 0},
                                     {-0.12f, 0.238f, 0},
                                     {1, -0.238f, 0},
                                     {-1, 0.238f, 0},
                                     {1, 0.762f, 0},
                                     {-1, -0.762f, 0},
                                     {0.194f, 0.762f, 0},
                                     {-0.194f, -0.762f, 0},
                                     {0.12f, 0.238f, 0.0055f},
                                     {-0.12f, -0.238f, 0.0055f},
                                     {0.12f, 0, 0.006f},
                                     {-0.12f, 0, 0.006f},
                                     {0.12f, 0, -0.006f},
                                     {-0.12f, 0, -0.006f},
                                     {1, 0, 0.006f},
                                     {-1, 0, 0.006f},
                                     {1, 0, -0.006f},
                                     {-1, 0, -0.006f},
                                     {0.12f, 0.238f, -0.0055f},
                                     {-0.12f, -0.238f, -0.0055f},
                                     {0.17f, 0, 0.01f},
                                     {-0.17f, 0, 0.01f},
                                     {0.17f, 0, -0.01f},
                                     {-0.17f, 0, -0.01f}};
// Count-prefixed faces ending in 0: a 4 or 5 (or 3) followed by that many vertex indices into
// kHeliBlade. Blades colours the first four faces, which use vertices 20 to 23, in the rotor's
// second colour.
constexpr unsigned kHeliFaces[] = {4,  0,  20, 21, 9,  4,  20, 8,  1,  21, 4,  22, 0,  9,  23, 4,  8, 22, 23,
                                   1,  4,  0,  2,  14, 10, 4,  0,  12, 16, 2,  4,  2,  16, 4,  14, 4, 1,  3,
                                   15, 11, 4,  1,  13, 17, 3,  4,  3,  17, 5,  15, 5,  10, 14, 4,  6, 8,  5,
                                   16, 12, 18, 6,  4,  5,  11, 15, 5,  7,  9,  5,  17, 13, 19, 7,  5, 5,  0,
                                   10, 8,  18, 12, 3,  8,  6,  18, 5,  1,  11, 9,  19, 13, 3,  9,  7, 19, 0};
// Two propeller blades: each odd vertex is the even one before it with x and y negated, so the
// second blade is the first turned 180 degrees about z.
constexpr float kPropeller[16][3] = {
    {0.081f, 0.085f, 0.03575f},    {-0.081f, -0.085f, 0.03575f}, {0.099f, 0.4165f, 0.02925f},
    {-0.099f, -0.4165f, 0.02925f}, {0.099f, 0.697f, 0.01625f},   {-0.099f, -0.697f, 0.01625f},
    {0.054f, 0.969f, 0.00325f},    {-0.054f, -0.969f, 0.00325f}, {-0.036f, 0.969f, -0.01625f},
    {0.036f, -0.969f, -0.01625f},  {-0.081f, 0.697f, -0.02275f}, {0.081f, -0.697f, -0.02275f},
    {-0.081f, 0.391f, -0.02925f},  {0.081f, -0.391f, -0.02925f}, {-0.072f, 0.085f, -0.03575f},
    {0.072f, -0.085f, -0.03575f}};
// Triangles in the same count-prefixed, 0-terminated form. The even-index vertices (first blade)
// come first, then the odd ones, each listed in both windings so both sides are drawn.
constexpr unsigned kPropellerFaces[] = {
    3, 0,  2, 14, 3, 2,  12, 14, 3, 4, 12, 2, 3, 4,  10, 12, 3, 6,  10, 4, 3, 6,  8, 10,
    3, 14, 2, 0,  3, 14, 12, 2,  3, 2, 12, 4, 3, 12, 10, 4,  3, 4,  10, 6, 3, 10, 8, 6,
    3, 1,  3, 15, 3, 3,  13, 15, 3, 5, 13, 3, 3, 5,  11, 13, 3, 7,  11, 5, 3, 7,  9, 11,
    3, 15, 3, 1,  3, 15, 13, 3,  3, 3, 13, 5, 3, 13, 11, 5,  3, 11, 9,  7, 0};
// Alpha bytes of the four disc shades. 84 of 255 is about a third opaque; shade 0 is the densest.
constexpr std::uint32_t kShades[4] = {84, 63, 51, 38};

// Packs an ARGB colour. For example, alpha 84 with colour (255, 0, 0) gives 0x54FF0000.
std::uint32_t Shade(const ModelRecord& m, int colour, std::uint32_t alpha) {
    const ModelColour& c = m.colours[colour];
    return alpha << 24 | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// The main rotor's disc: four rings in 18 directions, both sides, grouped by shade.
RmMesh* MainRotorDisc(const ModelRecord& m, const ModelRotor& r) {
    // The caller keeps the new mesh in visualSets; DetachRotorFrames releases it through
    // ReleaseHandle.
    auto* mesh = new RmMesh;
    // Ring radii: 3%, 60% and 85% of the radius, then the tip. A radius of 5 gives 0.15, 3, 4.25
    // and 5.
    const float radii[4] = {0.03f * r.radius, 0.6f * r.radius, 0.85f * r.radius, r.radius};
    // Sectors 0 and 9 lie 180 degrees apart and get the densest shade. Their neighbours fade out
    // to shade 3 (sectors 3–6 and 12–15), so the disc shows two opposite darker bands.
    auto shadeOf = [](int sector) {
        if (sector == 0 || sector == 9) return 0;
        if (sector == 1 || sector == 8 || sector == 10 || sector == 17) return 1;
        if (sector == 2 || sector == 7 || sector == 11 || sector == 16) return 2;
        return 3;
    };
    // One mesh group per shade, so that each group carries a single colour.
    for (int shade = 0; shade < 4; ++shade) {
        std::vector<RmVertex> verts;
        std::vector<unsigned> faces;
        for (int sector = 0; sector < 18; ++sector) {
            if (shadeOf(sector) != shade) continue;
            // Indices are local to this shade's group, because verts starts empty for each shade.
            const unsigned base = static_cast<unsigned>(verts.size());
            for (int side = 0; side < 2; ++side)
                for (int d = 0; d < 2; ++d) {
                    // a = 90° + (sector + d)·20° (π/2 and π/9). Sector 0 therefore spans 90° to
                    // 110°, and a = 90° lies on +x.
                    const float a = 1.5707963f + static_cast<float>(sector + d) * 0.34906585f;
                    for (float rho : radii) {
                        RmVertex v;
                        v.position = Vec3(rho * std::sin(a), rho * std::cos(a), 0);
                        // Both sides share positions and differ only in normal: side 0 faces −z,
                        // side 1 faces +z.
                        v.normal = Vec3(0, 0, side == 0 ? -1.0f : 1.0f);
                        verts.push_back(v);
                    }
                }
            // Vertex (side, direction d, ring k) = base + side * 8 + d * 4 + k.
            for (int k = 0; k < 3; ++k) {
                // Front quad between ring k and k+1, joining direction 0 (base+k) and direction 1
                // (base+4+k). The back quad below uses the side-1 vertices (base+8) in reverse
                // order.
                const unsigned f[4] = {base + k, base + k + 1, base + 4 + k + 1, base + 4 + k};
                faces.insert(faces.end(), f, f + 4);
                const unsigned b[4] = {base + 8 + 4 + k, base + 8 + 4 + k + 1, base + 8 + k + 1,
                                       base + 8 + k};
                faces.insert(faces.end(), b, b + 4);
            }
        }
        // Four indices per face. Shade 0 has 2 sectors × 16 vertices = 32 vertices and 2 × 6 = 12
        // quads.
        const int g = mesh->AddGroup(static_cast<unsigned>(verts.size()),
                                     static_cast<unsigned>(faces.size() / 4), 4, faces.data());
        mesh->SetVertices(g, 0, static_cast<unsigned>(verts.size()), verts.data());
        mesh->SetGroupColor(g, Shade(m, r.colour, kShades[shade]));
        mesh->SetGroupQuality(g, kQualityGouraud);
    }
    return mesh;
}

// The disc of a tail rotor or propeller: two rings in 18 directions.
RmMesh* SmallRotorDisc(const ModelRecord& m, const ModelRotor& r) {
    // Adopt takes over the reference of the new builder, so the RefPtr releases it when the
    // function returns.
    auto b = platform::RefPtr<RmMeshBuilder>::Adopt(new RmMeshBuilder);
    // 36 vertices: even indices on the inner ring at 12% of the radius, odd ones at the tip, 20°
    // apart starting on +y.
    for (int k = 0; k < 18; ++k) {
        const float a = static_cast<float>(k) * 0.34906585f;
        b->AddVertex(Vec3(0.12f * r.radius * std::sin(a), 0.12f * r.radius * std::cos(a), 0));
        b->AddVertex(Vec3(r.radius * std::sin(a), r.radius * std::cos(a), 0));
    }
    std::vector<unsigned> data;
    for (int k = 0; k < 18; ++k) {
        // Quad between directions k and k+1; % 36 wraps the last one, so k = 17 gives 34, 35, 1,
        // 0.
        const unsigned q[4] = {static_cast<unsigned>(2 * k), static_cast<unsigned>(2 * k + 1),
                               static_cast<unsigned>((2 * k + 3) % 36),
                               static_cast<unsigned>((2 * k + 2) % 36)};
        data.push_back(4);
        data.insert(data.end(), q, q + 4);
    }
    // The same 18 quads in reverse order form the back side, faces 18 to 35.
    for (int k = 0; k < 18; ++k) {
        const unsigned q[4] = {static_cast<unsigned>((2 * k + 2) % 36),
                               static_cast<unsigned>((2 * k + 3) % 36), static_cast<unsigned>(2 * k + 1),
                               static_cast<unsigned>(2 * k)};
        data.push_back(4);
        data.insert(data.end(), q, q + 4);
    }
    // The 0 ends the count-prefixed face list.
    data.push_back(0);
    b->AddFaces(data.data());
    b->GenerateNormals(0.2f);
    // Nine shades repeated around the disc, so sectors 0 and 9 are densest, as on the main disc.
    static const std::uint32_t pattern[9] = {84, 63, 51, 38, 38, 38, 38, 51, 63};
    for (int k = 0; k < 18; ++k) {
        b->GetFace(k)->SetColor(Shade(m, r.colour, pattern[k % 9]));
        b->GetFace(18 + k)->SetColor(Shade(m, r.colour, pattern[k % 9]));
    }
    b->SetQuality(kQualityGouraud);
    return b->CreateMesh();
}

// Helicopter models (modelType 0) get two blades from kHeliBlade, mirrored in y and z. After the
// mesh is made, its y is scaled by the chord factor times the radius and its x and z by the
// radius; radius 5 with type 0 gives a y scale of 0.43. Other model types get the propeller,
// scaled evenly before the mesh is made.
RmMesh* Blades(const ModelRecord& m, const ModelRotor& r, RmMaterial* material) {
    auto b = platform::RefPtr<RmMeshBuilder>::Adopt(new RmMeshBuilder);
    const ModelColour& c = m.colours[r.colour];
    const ModelColour& hub = m.colours[r.secondColour];
    RmMesh* mesh;
    if (m.modelType == 0) {
        for (const auto& p : kHeliBlade)
            b->AddVertex(Vec3(p[0], p[1], p[2]));
        b->AddFaces(kHeliFaces);
        b->Scale(1, -1, -1);
        b->GenerateNormals(1.0f);
        b->SetColorRGB(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
        b->SetMaterial(material);
        for (int f = 0; f < 4; ++f)
            b->GetFace(f)->SetColor(0xFF000000u | std::uint32_t(hub.r) << 16 | std::uint32_t(hub.g) << 8 |
                                    hub.b);
        mesh = b->CreateMesh();
        const float chord = r.type == 0 ? 0.086f : 0.17894736842105266f;
        mesh->Scale(r.radius, chord * r.radius, r.radius);
    } else {
        for (const auto& p : kPropeller)
            b->AddVertex(Vec3(p[0], p[1], p[2]));
        b->AddFaces(kPropellerFaces);
        b->Scale(r.radius, r.radius, r.radius);
        b->GenerateNormals(2.0f);
        b->SetColorRGB(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
        b->SetMaterial(material);
        mesh = b->CreateMesh();
    }
    return mesh;
}

} // namespace

// A rotor's colour byte always names one of the model's colours.
static_assert(std::numeric_limits<decltype(ModelRotor::colour)>::max() < MODEL_COLOUR_SLOTS);

// Rotor axes are computed first because frame orientation reads r.axes. Frames and sets are made
// only where their handles are null, so a rebuild reuses what DetachRotorFrames left. The rotating
// set is attached later, by SwitchRotorVisuals.
void BuildRotorVisuals(ModelRecord& m) {
    Pages().ComputeRotorAxes(m);
    auto* material = new RmMaterial(100);
    material->SetSpecular(1, 1, 1);
    m.meshSet.rotorMaterial = material;
    // Stops at the first unused slot, so rotors must fill the slots from 0 without gaps.
    for (int slot = 0; slot < MODEL_ROTORS && m.rotors[slot].inUse; ++slot) {
        ModelRotor& r = m.rotors[slot];
        if (!r.frame) {
            auto* f = new RmFrame(sceneTarget.rootFrame);
            // The position is the rotor centre point converted to retained-mode axes (x negated).
            f->SetPosition(sceneTarget.rootFrame, D3D(PointPos(m, r.centre)));
            // Axis 2 becomes the frame's direction and axis 1 its up vector, the blade angle at 0.
            f->SetOrientation(sceneTarget.rootFrame, D3D(r.axes[2]), D3D(r.axes[1]));
            r.frame = f;
        }
        if (!r.visualSets[kRotating])
            r.visualSets[kRotating] =
                slot == 0 && m.modelType == 0 ? MainRotorDisc(m, r) : SmallRotorDisc(m, r);
        if (!r.visualSets[kStandstill] && !r.visualSets[kAlways])
            r.visualSets[kStandstill] = Blades(m, r, material);
        RmFrame* frame = r.frame;
        // currentVisual records which set hangs on the frame. IsRotorStill and SwitchRotorVisuals
        // compare against it.
        r.currentVisual = nullptr;
        if (r.visualSets[kStandstill]) {
            r.currentVisual = r.visualSets[kStandstill];
            frame->AddVisual(r.currentVisual);
        }
        // The kAlways set is attached as well, and becomes currentVisual only when there is no
        // standstill set.
        if (r.visualSets[kAlways]) {
            frame->AddVisual(r.visualSets[kAlways]);
            if (!r.currentVisual) r.currentVisual = r.visualSets[kAlways];
        }
    }
}

// Every slot is visited, including unused ones, and each frame is unhooked from its parent.
void DetachRotorFrames(ModelRecord& m) {
    for (ModelRotor& r : m.rotors) {
        if (!r.frame) continue;
        RmFrame* f = r.frame;
        if (f->Parent()) f->Parent()->DeleteChild(f);
        // What the record's release would not reach is released here.
        if (!m.rotors[0].inUse || !r.inUse || !r.currentVisual) {
            // The visual is taken off the frame before its mesh handles are released.
            if (r.currentVisual) f->DeleteVisual(r.currentVisual);
            for (RmMesh*& set : r.visualSets)
                ReleaseHandle(set);
            ReleaseHandle(r.frame);
            r.currentVisual = nullptr;
        }
    }
}

// Compares pointers only. A rotor with neither a rotating set nor a current visual has both null,
// so it counts as not still.
bool IsRotorStill(const ModelRecord& m, int slot) {
    const ModelRotor& r = m.rotors[slot];
    return r.currentVisual != r.visualSets[kRotating];
}

void SwitchRotorVisuals(ModelRecord& m) {
    // Stops at the first slot that is unused or has no frame yet.
    for (int slot = 0; slot < MODEL_ROTORS && m.rotors[slot].inUse && m.rotors[slot].frame; ++slot) {
        ModelRotor& r = m.rotors[slot];
        RmFrame* frame = r.frame;
        RmMesh* rotating = r.visualSets[kRotating];
        if (!rotating) continue;
        // Speed falling below 40 while the disc shows (say 45 → 30): the disc is removed and the
        // blades are attached. Without blades the kAlways set, which stays attached, becomes
        // current.
        if (r.testSpeed < kSwitchSpeed && r.currentVisual == rotating) {
            frame->DeleteVisual(rotating);
            if (r.visualSets[kStandstill]) {
                r.currentVisual = r.visualSets[kStandstill];
                frame->AddVisual(r.currentVisual);
            } else {
                r.currentVisual = r.visualSets[kAlways];
            }
        } else if (r.testSpeed > kSwitchSpeed && r.currentVisual != rotating) {
            if (r.visualSets[kStandstill]) frame->DeleteVisual(r.visualSets[kStandstill]);
            r.currentVisual = rotating;
            frame->AddVisual(rotating);
        }
    }
}

void AnimateRotors(ModelRecord& m, float dt) {
    // Switching first makes IsRotorStill reflect this frame's speed.
    SwitchRotorVisuals(m);
    for (int slot = 0; slot < MODEL_ROTORS && m.rotors[slot].inUse; ++slot) {
        ModelRotor& r = m.rotors[slot];
        const float speed = std::fabs(r.testSpeed);
        // Still: the angle grows by |speed|·dt (speed 20, dt 0.02 → 0.4). Spinning without a
        // kAlways set: by dt·11·sin(|speed|·0.058). Speed 60 and dt 0.02 give 0.22·sin(3.48) ≈
        // −0.073, so the blades appear to turn backwards.
        if (IsRotorStill(m, slot))
            rotorBladeAngle[slot] += speed * dt;
        else if (r.visualSets[kAlways])
            rotorBladeAngle[slot] += std::fabs(r.testSpeed - kSwitchSpeed) * 0.0018f + std::fabs(dt) * 14.0f;
        else
            rotorBladeAngle[slot] += dt * 11.0f * std::sin(speed * 0.058f);
        // Only positive speeds turn the frame, though the angle above still changes.
        if (r.testSpeed > 0.0001f && r.frame) {
            const Vec3 axis = D3D(r.axes[2]), b = D3D(r.axes[1]);
            platform::D3DXMATRIX turn;
            // Turns axis 1 about axis 2 by the accumulated angle, so the frame keeps its direction
            // and only its up vector rotates.
            platform::D3DXMatrixRotationAxis(&turn, &axis, rotorBladeAngle[slot]);
            Vec3 up;
            platform::D3DXVec3TransformNormal(&up, &b, &turn);
            r.frame->SetOrientation(sceneTarget.rootFrame, axis, up);
        }
    }
}

// Sets each frame back to the unturned axes without touching rotorBladeAngle. The next
// AnimateRotors with positive speed turns it again from that angle.
void OrientRotorFrames(ModelRecord& m) {
    for (int slot = 0; slot < MODEL_ROTORS && m.rotors[slot].inUse; ++slot) {
        ModelRotor& r = m.rotors[slot];
        if (r.frame)
            r.frame->SetOrientation(sceneTarget.rootFrame, D3D(r.axes[2]), D3D(r.axes[1]));
    }
}
