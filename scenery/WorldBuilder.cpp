/*
 * Builds the 3D world of the flying field from the settings and the simulation's parameter table.
 * BuildWorld3D runs the steps in a fixed order. ApplySkyFile sets the lights, the fog and
 * SunDirection first, because the dome normals, the grass shadow bands and the windsock shadows
 * read SunDirection. BuildAirfieldMesh sets the terrain parameters before the trees and the
 * windsock ask for TerrainHeight. The circuits and the windsock follow, and the scenery root
 * merges mesh groups last. Flat surfaces are registered with the shadow target when one exists.
 */
#include "scenery/WorldBuilder.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "flight/ParamTable.h"
#include "flight/Terrain.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/gfx/D3DXTexture.h"
#include "scenery/SceneryValues.h"
#include "scenery/Trees.h"
#include "scenery/Windsock.h"

#include <cmath>

using namespace platform;

std::string SkyTexturePath;

// Each rectangle is an x range followed by a z range, as RunwayMarkings builds them; the runway is
// 7.7 m wide and 60.7 m long.
const Rect kRunway{-0.85f, 6.85f, -45.35f, 15.35f};
const Rect kHelipadOuter{-10.35f, -3.65f, -36.35f, -29.65f};
// The tall grass covers this rectangle outside the holes, and its corners close the gap to the
// terrain's inner circle.
const Rect kAirfield{-40, 15, -55, 40};
const Rect kMownRects[6] = {{-29, -13, -50, 30},    {-10, -3, -28, 8},    {-3, -0.85f, 4, 8},
                            {-3, -0.85f, -28, -24}, {-13, -10, -28, -22}, {-13, -10, 2, 8}};

namespace {
constexpr float kDeg = 0.01745329f;
// Indices into WorldModel->worldTextures; the tree textures use slots 6 to 9.
enum TextureSlot { kSky, kLogo, kConcrete, kMown, kGrass, kRaster };

Vector3 Sub3(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Cross3(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot3(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Pos(const MeshVertex& v) {
    return {v.x, v.y, v.z};
}

// A quad shown from the side `toward`: (P1 - P0) x (P2 - P1) of a visible face points at the viewer.
void OrientedQuad(GroupData& g, int a, int b, int c, int d, const Vector3& toward) {
    Vector3 n =
        Cross3(Sub3(Pos(g.vertices[b]), Pos(g.vertices[a])), Sub3(Pos(g.vertices[c]), Pos(g.vertices[b])));
    // A face whose normal points away from `toward` is added in reverse order, so either vertex
    // order gives a face seen from that side.
    if (Dot3(n, toward) >= 0)
        g.Face({a, b, c, d});
    else
        g.Face({d, c, b, a});
}

// Textures the world cannot use are named by the scenery build.
std::vector<RefusedTexture>* Refusals() {
    return WorldModel ? &WorldModel->texturesRefused : nullptr;
}

CDXShadowTarget* Receivers() {
    return WorldModel ? WorldModel->shadowTarget : nullptr;
}

// Each rectangle becomes one flat quad at height y.
void AddRects(GroupData& g, const std::vector<Rect>& rects, float y, float uv) {
    for (const Rect& r : rects)
        AddFlatRect(g, r, y, uv);
}
} // namespace

WorldParams WorldParamsFromTable() {
    WorldParams p;
    // Within the limits the flight uses too: a file's GRASHOEHE=1000 builds no wall of grass.
    p.grassHeight = LimitedSlotNumber(SimParamTable[SimSlot::GRASHOEHE]);
    p.vegetation = LimitedSlotNumber(SimParamTable[SimSlot::VEGETATIONSDICHTE]);
    p.hills = LimitedSlotNumber(SimParamTable[SimSlot::GELAENDEERHEBUNGEN]);
    p.terrain1 = LimitedSlotNumber(SimParamTable[SimSlot::GELAENDEPARAMETER1]);
    p.terrain2 = LimitedSlotNumber(SimParamTable[SimSlot::GELAENDEPARAMETER2]);
    p.windSpeed = LimitedSlotNumber(SimParamTable[SimSlot::V_WIND]);
    p.windDirection = LimitedSlotNumber(SimParamTable[SimSlot::WINDRICHTUNG]);
    return p;
}

// ---------------------------------------------------------------- sky

namespace {
const char* const kDefaultSky = "UMWELT\\sonnig.sky";

// The sky file's values; CannotRead when it is not there, TooLarge for a file far longer than seven short
// lines (no sky file) and for one whose values are not numbers.
ReadStatus ReadSky(const std::string& path, SkyFile& s) {
    std::string content;
    // Files longer than kMaxSkyFileBytes are not parsed.
    const ReadStatus status = ReadFileBounded(path, content, kMaxSkyFileBytes);
    if (status != ReadStatus::Ok) return status;
    s = ParseOwnedSkyFile(std::move(content));
    // Unreadable numbers are reported as TooLarge, so the caller handles both cases the same way.
    return s.readable ? ReadStatus::Ok : ReadStatus::TooLarge;
}
} // namespace

std::string ApplySkyFile(const std::string& path) {
    SkyFile s;
    std::string refused;
    switch (ReadSky(path, s)) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotRead:
        // Not there: the lights stay as they are.
        SkyTexturePath.clear();
        // The shadow target still receives the current SunDirection, so it agrees with the lights
        // that stay in place.
        if (CDXShadowTarget* t = Receivers()) t->SetLightDirection(SunDirection);
        return refused;
    case ReadStatus::TooLarge:
        // A sky that cannot be used would leave the world in the engine's black: the default sky's lights
        // instead, or the built-in ones when that is the file refused or cannot be used either.
        refused = path;
        // s falls back to the built-in defaults when the refused file is the default sky (compared
        // without case) or when the default does not read as Ok, so a partly parsed default is
        // never applied.
        if (EqualsNoCase(path, kDefaultSky) || ReadSky(kDefaultSky, s) != ReadStatus::Ok) s = SkyFile{};
        break;
    }
    // The texture lies in the scenery folder; a line that leaves it gives no sky texture.
    SkyTexturePath = s.texture.empty() || LeavesFolder(s.texture) ? std::string() : "UMWELT\\" + s.texture;
    Renderer.SetAmbientLight(s.ambient[0], s.ambient[1], s.ambient[2]);
    Vector3 S = SunLightVector(s.azimuth, s.elevation);
    Renderer.SetDirectionalLight(S.x, S.y, S.z, s.sun[0], s.sun[1], s.sun[2]);
    // Later steps read SunDirection as the unit vector toward the sun.
    SunDirection = SunDirectionFor(S);
    // The fog runs from fogStart to fogEnd in the packed colour, and the Dunst setting switches it
    // on or off.
    Renderer.SetFog(s.fogStart, s.fogEnd, 0.1f, PackFogColour(s.fog), Dunst ? 1 : 0);
    LightScaleOffset = s.lightScaleOffset;
    if (CDXShadowTarget* t = Receivers()) t->SetLightDirection(SunDirection);
    // Returns the refused path, or an empty string when the sky was used or missing.
    return refused;
}

void BuildSkyMesh() {
    SimModel& w = *WorldModel;
    Renderer.CreateMesh(&w.skyMesh);
    CDXMesh* mesh = w.skyMesh;
    // Logo cap over the zenith.
    GroupData logo;
    // A 36 m square 190 m up, with the texture spread once across it.
    logo.Add(18, 190, 18, 0, 1, 0, 1, 1);
    logo.Add(-18, 190, 18, 0, 1, 0, 0, 1);
    logo.Add(-18, 190, -18, 0, 1, 0, 0, 0);
    logo.Add(18, 190, -18, 0, 1, 0, 1, 0);
    logo.Face({0, 1, 2, 3});
    int g = logo.Commit(mesh);
    mesh->SetGroupColor(g, 1, 1, 1, 1);
    w.worldTextures[kLogo] = LoadPlainTexture("umwelt\\logo.bmp", Refusals());
    if (w.worldTextures[kLogo]) mesh->SetGroupTexture(g, w.worldTextures[kLogo], 0);

    // Dome: 7 rings of 16 vertices.
    GroupData dome;
    for (int ring = 0; ring < 7; ++ring) {
        // Ring angles rise from the horizon in steps of about 0.259 rad, so ring 6 sits at about
        // 1.553 rad, just short of the zenith; 16 points at π/8 steps go round each ring.
        const float a = ring * 0.2588905f;
        for (int k = 0; k < 16; ++k) {
            const float b = k * 0.39269909f;
            // The rim lies 900 m out and 5 m below the ground, and the top is flattened to about
            // 185 m.
            Vector3 p{900 * std::cos(b) * std::cos(a), 190 * std::sin(a) - 5,
                      900 * std::sin(b) * std::cos(a)};
            Vector3 up, n, sum;
            VecNormalize(&up, &p);
            VecAdd(&sum, &SunDirection, &up);
            VecNormalize(&n, &sum);
            // Each normal is the bisector of the outward direction and SunDirection, so the side
            // toward the sun takes more light. u = b/2π wraps the texture once around, and v =
            // √cos a runs from 1 at the rim to about 0.13 at ring 6.
            dome.Add(p.x, p.y, p.z, n.x, n.y, n.z, b * 0.15915494f, std::sqrt(std::max(0.0f, std::cos(a))));
        }
    }
    // Quads join ring r - 1 to ring r, 16 per ring pair, with j % 16 closing each ring: 96 faces
    // in all.
    for (int r = 1; r <= 6; ++r) {
        const int i0 = 16 * r;
        for (int j = 1; j <= 16; ++j)
            dome.Face({i0 - 16 + j - 1, i0 - 16 + (j % 16), i0 + (j % 16), i0 + j - 1});
    }
    g = dome.Commit(mesh);
    // Without Wolkenbild the dome stays untextured, in a light blue.
    if (Wolkenbild) {
        mesh->SetGroupColor(g, 1, 1, 1, 1);
        w.worldTextures[kSky] = SkyTexturePath.empty() ? nullptr : LoadPlainTexture(SkyTexturePath, Refusals());
        if (w.worldTextures[kSky]) {
            mesh->SetGroupTexture(g, w.worldTextures[kSky], 0);
            mesh->SetGroupWrap(g, 1);
        }
    } else {
        mesh->SetGroupColor(g, 0.85f, 0.99f, 1.0f, 1.0f);
    }

    // Raster plane (and sides), only with a raster bitmap that loads.
    if (Rastertyp != kNoRaster && !LeavesFolder(Rastertyp)) {
        const float W = static_cast<float>(Rasterweite);
        LoadColourKeyTexture("UMWELT\\RASTER\\" + Rastertyp + ".BMP", &w.worldTextures[kRaster], 0, 0, 0, 0,
                             Refusals());
        if (w.worldTextures[kRaster]) {
            GroupData raster;
            // The top plane at 100 m spans ±500 m, faces downward and repeats the bitmap
            // Rasterweite times; 30 gives one tile every 33.3 m. Vertices 4 to 11 are the
            // ground-level corners used by the four side faces.
            const float v[12][5] = {
                {500, 100, 500, 0, 0},        {-500, 100, 500, W, 0},       {-500, 100, -500, W, W},
                {500, 100, -500, 0, W},       {500, 0, 500, 0, 0.2f * W},   {-500, 0, 500, W, 0.2f * W},
                {-500, 0, -500, W, 0.8f * W}, {500, 0, -500, 0, 0.8f * W},  {500, 0, 500, 0.2f * W, 0},
                {-500, 0, 500, 0.8f * W, 0},  {-500, 0, -500, 0.8f * W, W}, {500, 0, -500, 0.2f * W, W}};
            // Without Seitenraster, only the top's four vertices and one face are added.
            const int count = Seitenraster ? 12 : 4;
            for (int i = 0; i < count; ++i)
                raster.Add(v[i][0], v[i][1], v[i][2], 0, -1, 0, v[i][3], v[i][4]);
            raster.Face({0, 1, 2, 3});
            if (Seitenraster) {
                raster.Face({4, 5, 1, 0});
                raster.Face({6, 7, 3, 2});
                raster.Face({10, 2, 1, 9});
                raster.Face({8, 0, 3, 11});
            }
            g = raster.Commit(mesh);
            // Alpha 0.75 lets the world show through the raster.
            mesh->SetGroupColor(g, 1, 1, 1, 0.75f);
            mesh->SetGroupTexture(g, w.worldTextures[kRaster], 2);
        }
    }
    w.sceneryRoot->AddMesh(mesh);
}

// ---------------------------------------------------------------- airfield

std::vector<Rect> RunwayMarkings() {
    // Six threshold bars of 0.5 × 3 m at each end, then 14 centre dashes 0.18 m wide. dash =
    // 46.5/29 ≈ 1.603 m, and dash k is centred at (2k + 1.5)·dash - 38.25, so the first spans
    // about -36.65 to -35.04 and the last about 5.04 to 6.65.
    std::vector<Rect> m;
    for (float x : {0.15f, 1.05f, 1.95f, 3.55f, 4.45f, 5.35f}) {
        m.push_back({x, x + 0.5f, 9.5f, 12.5f});
        m.push_back({x, x + 0.5f, -42.5f, -39.5f});
    }
    const float dash = 46.5f / 29.0f;
    for (int k = 0; k < 14; ++k) {
        const float c = (2 * k + 1.5f) * dash - 38.25f;
        m.push_back({2.91f, 3.09f, c - 0.5f * dash, c + 0.5f * dash});
    }
    return m;
}

TerrainMesh BuildTerrainGroup(float hills) {
    TerrainMesh t;
    // A flat setting (hills below 0.0001) needs only one ring; otherwise ten rings of 56 m each
    // cover radius 70 to 630.
    t.rings = hills < 0.0001f ? 1 : 10;
    const float ringWidth = (630.0f - 70.0f) / t.rings;
    auto add = [&](float x, float z) {
        float y = TerrainHeight(x, z);
        Vector3 n;
        TerrainNormal(n, x, z);
        const float r = std::sqrt(x * x + z * z);
        // The texture scale grows with distance, from 0.0082 at 70 m to 0.0138 at 630 m.
        const float k = (r - 50) * 0.00001f + 0.008f;
        return t.group.Add(x, y, z, n.x, n.y, n.z, x * k, z * k);
    };
    for (int ring = 0; ring <= t.rings; ++ring) {
        const float r = 70 + ring * ringWidth;
        for (int s = 0; s < 40; ++s) {
            // 40 points per circle at π/20 steps; point s lies s·9 degrees from +z toward +x, so
            // index 0 is (0, 70) on the inner circle.
            const float a = s * 0.15707964f;
            add(r * std::sin(a), r * std::cos(a));
        }
    }
    // N is the index of the first of the four airfield corners added next, at N to N + 3: (15,
    // -55), (15, 40), (-40, 40) and (-40, -55).
    const int N = static_cast<int>(t.group.vertices.size());
    add(15, -55), add(15, 40), add(-40, 40), add(-40, -55);
    for (int i = 0; i < t.rings; ++i)
        for (int j = 0; j < 40; ++j) {
            const int j1 = (j + 1) % 40;
            // Two triangles per segment between circle i and circle i + 1, 80 per ring; triangles
            // counts only these, not the filler polygons.
            t.group.Face({(i + 1) * 40 + j, i * 40 + j1, i * 40 + j});
            t.group.Face({(i + 1) * 40 + j, (i + 1) * 40 + j1, i * 40 + j1});
        }
    t.triangles = t.rings * 80;
    // filler makes one polygon from two corners followed by the inner-circle points from `from` to
    // `to`, wrapping past 39 to 0.
    auto filler = [&](std::initializer_list<int> head, int from, int to) {
        std::vector<int> f(head);
        for (int s = from;; s = (s + 1) % 40) {
            f.push_back(s);
            if (s == to) break;
        }
        t.group.Face(f);
    };
    // The four fillers cover the gap between the airfield rectangle and the inner circle, each
    // sharing its end points with the next; 35 to 5, round through 0, gives 11 points beside the z
    // = 40 edge.
    filler({N + 1, N + 2}, 35, 5);
    filler({N, N + 1}, 5, 16);
    filler({N + 3, N}, 16, 24);
    filler({N + 2, N + 3}, 24, 35);
    return t;
}

namespace {

void LoadGroundTextures(SimModel& w) {
    w.worldTextures[kConcrete] = LoadPlainTexture("UMWELT\\Beton.bmp", Refusals());
    w.worldTextures[kMown] = LoadPlainTexture("UMWELT\\Gras1.bmp", Refusals());
    w.worldTextures[kGrass] = LoadPlainTexture("UMWELT\\Gras2.bmp", Refusals());
}

void CommitConcreteGroup(CDXMesh* mesh, GfxTexture* concrete, const GroupData& g, float r, float gg,
                         float b) {
    int i = g.Commit(mesh);
    mesh->SetGroupColor(i, r, gg, b, 1);
    // A group without a loaded concrete texture keeps only its colour.
    if (concrete) mesh->SetGroupTexture(i, concrete, 0);
}

// Pad (without the H), the yellow line and the border ring; the H.
void BuildHelipad(CDXMesh* mesh, GfxTexture* concrete, CDXShadowTarget* rx) {
    // The border ring (outer minus ringInner) is 0.25 m wide and the yellow line (ringInner minus
    // pad) 0.15 m; the pad is cut around the three bars of the H.
    const Rect pad{-9.95f, -4.05f, -35.95f, -30.05f}, ringInner{-10.1f, -3.9f, -36.1f, -29.9f};
    const Rect H[3] = {{-7.475f, -7.325f, -33.7f, -32.3f},
                       {-6.675f, -6.525f, -33.7f, -32.3f},
                       {-7.325f, -6.675f, -33.075f, -32.925f}};
    GroupData padGroup, hGroup, lineGroup;
    AddRects(padGroup, CutRectangle(pad, H), 0, 1);
    AddRects(padGroup, CutRectangle(kHelipadOuter, std::span<const Rect>(&ringInner, 1)), 0, 1);
    for (const Rect& r : H)
        AddFlatRect(hGroup, r, 0, 1);
    AddRects(lineGroup, CutRectangle(ringInner, std::span<const Rect>(&pad, 1)), 0, 1);
    CommitConcreteGroup(mesh, concrete, padGroup, 0.5f, 0.5f, 0.5f);
    CommitConcreteGroup(mesh, concrete, hGroup, 1, 1, 1);
    CommitConcreteGroup(mesh, concrete, lineGroup, 0.8f, 0.7f, 0);
    // A single receiver covers the whole helipad, border included.
    AddRectReceiver(rx, kHelipadOuter, 0);
}

// The surface around the markings, then the markings.
void BuildRunway(CDXMesh* mesh, GfxTexture* concrete, CDXShadowTarget* rx) {
    const std::vector<Rect> marks = RunwayMarkings();
    GroupData surface, markGroup;
    // The surface is cut around the markings, so the marks and the grey never overlap.
    AddRects(surface, CutRectangle(kRunway, marks), 0, 1);
    AddRects(markGroup, marks, 0, 1);
    CommitConcreteGroup(mesh, concrete, surface, 0.5f, 0.5f, 0.5f);
    CommitConcreteGroup(mesh, concrete, markGroup, 1, 1, 1);
    AddRectReceiver(rx, kRunway, 0);
}

void BuildMownGrass(SimModel& w, CDXMesh* mesh, CDXShadowTarget* rx) {
    GroupData mown;
    for (const Rect& r : kMownRects) {
        AddFlatRect(mown, r, 0, 0.5f);
        AddRectReceiver(rx, r, 0);
    }
    int g = mown.Commit(mesh);
    // Plain green without Bodentexturen; with it, a grey tint under the texture, set only when
    // Gras1 loaded.
    if (!Bodentexturen)
        mesh->SetGroupColor(g, 0.3f, 0.65f, 0.07f, 1);
    else if (w.worldTextures[kMown]) {
        mesh->SetGroupColor(g, 0.75f, 0.75f, 0.75f, 1);
        mesh->SetGroupTexture(g, w.worldTextures[kMown], 0);
    }
}

void BuildTerrain(const WorldParams& p, SimModel& w, CDXMesh* mesh, CDXShadowTarget* rx) {
    // The terrain parameters go first, because BuildTerrainGroup's height and normal queries and
    // the later tree placement read them.
    SetTerrainParameters(p.grassHeight, p.hills, p.terrain1, p.terrain2);
    BuildTerrainPlanes();
    TerrainMesh terrain = BuildTerrainGroup(p.hills);
    int g = terrain.group.Commit(mesh);
    if (!Bodentexturen)
        mesh->SetGroupColor(g, 0.2f, 0.55f, 0.05f, 1);
    else if (w.worldTextures[kGrass]) {
        mesh->SetGroupColor(g, 0.4f, 0.8f, 0.3f, 1);
        mesh->SetGroupTexture(g, w.worldTextures[kGrass], 0);
    }
    if (rx) {
        const auto& f = terrain.group.faces;
        const auto& v = terrain.group.vertices;
        // faces is a flat list in which each face is its vertex count followed by that many
        // indices, so the loop steps by f[i] + 1; each face becomes one polygon receiver.
        for (std::size_t i = 0; i < f.size(); i += f[i] + 1) {
            std::vector<Vector3> corners;
            for (int k = 1; k <= f[i]; ++k)
                corners.push_back(Pos(v[f[i + k]]));
            AddPolygonReceiver(rx, corners);
        }
    }
}

// The wall from the grass top G down into a hole, along one hole edge.
void AddGrassWall(GroupData& grass, const HoleEdge& e, float G, CDXShadowTarget* rx) {
    const Vector3 n{e.nx, 0, e.nz};
    // The top edge is at G and the bottom edge at 0; the texture coordinates follow ground x and
    // z, with the bottom pair shifted 0.06 along the normal.
    int a = grass.Add(e.ax, G, e.az, e.nx, 0, e.nz, e.ax, e.az);
    int b = grass.Add(e.bx, G, e.bz, e.nx, 0, e.nz, e.bx, e.bz);
    int c = grass.Add(e.bx, 0, e.bz, e.nx, 0, e.nz, e.bx + 0.06f * e.nx, e.bz + 0.06f * e.nz);
    int d = grass.Add(e.ax, 0, e.az, e.nx, 0, e.nz, e.ax + 0.06f * e.nx, e.az + 0.06f * e.nz);
    OrientedQuad(grass, a, b, c, d, n);
    if (rx) {
        const auto& f = grass.faces;
        // The face OrientedQuad just added fills the last five entries: the count 4 and its four
        // indices, in whichever order was chosen.
        const std::size_t at = f.size() - 5;
        Vector3 q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = Pos(grass.vertices[f[at + 1 + k]]);
        rx->AddPolygon(0, &q[0], &q[1], &q[2], &q[3]);
    }
}

// The shadow the grass wall casts into the hole, offset (sx, sz) along the sun.
void AddShadowBand(GroupData& band, const HoleEdge& e, float sx, float sz) {
    // The band is a parallelogram 0.005 m above the ground, made from the edge and its copy pushed
    // (sx, sz) along the sun.
    int a = band.Add(e.ax, 0.005f, e.az, 0, 1, 0, 0, 0);
    int b = band.Add(e.bx, 0.005f, e.bz, 0, 1, 0, 0, 0);
    int c = band.Add(e.bx + sx, 0.005f, e.bz + sz, 0, 1, 0, 0, 0);
    int d = band.Add(e.ax + sx, 0.005f, e.az + sz, 0, 1, 0, 0, 0);
    // An offset parallel to the edge, or a zero one as with G = 0, gives no area, so no face is
    // added.
    if (std::fabs(sx * (e.bz - e.az) - sz * (e.bx - e.ax)) > 1e-6f) OrientedQuad(band, a, b, c, d, {0, 1, 0});
}

// Its top around the holes, the walls down into them, and the shadow band.
void BuildTallGrass(float G, SimModel& w, CDXMesh* mesh, CDXShadowTarget* rx) {
    // The holes are the helipad, the runway and the six mown rectangles; the grass top is the
    // airfield rectangle with all of them cut out.
    std::vector<Rect> holes{kHelipadOuter, kRunway};
    holes.insert(holes.end(), std::begin(kMownRects), std::end(kMownRects));
    GroupData grass;
    for (const Rect& r : CutRectangle(kAirfield, holes)) {
        AddFlatRect(grass, r, G, 1);
        AddRectReceiver(rx, r, G);
    }
    GroupData band;
    const Vector3 sun = SunDirection;
    const float dy = std::max(sun.y, 0.05f); // a sun on the horizon would stretch the band without end
    for (const HoleEdge& e : HoleOutline(kAirfield, holes)) {
        // Walls are built only when the grass has height.
        if (G > 0.0001f) AddGrassWall(grass, e, G, rx);
        // Example: G = 0.3 with a sun of (0.4, 0.5, 0.2) offsets the band by (0.24, -0.12); the z
        // component takes the opposite sign.
        AddShadowBand(band, e, sun.x * G / dy, -sun.z * G / dy);
    }
    int g = grass.Commit(mesh);
    if (Bodentexturen && w.worldTextures[kGrass]) {
        mesh->SetGroupColor(g, 0.4f, 0.81f, 0.3f, 1);
        mesh->SetGroupTexture(g, w.worldTextures[kGrass], 0);
    } else {
        mesh->SetGroupColor(g, 0.2f, 0.55f, 0.05f, 1);
    }
    // When no band has a face, no band group is committed.
    if (band.faceCount > 0) {
        g = band.Commit(mesh);
        mesh->SetGroupColor(g, 0, 0, 0, 0.4f);
    }
}

} // namespace

void BuildAirfieldMesh(const WorldParams& p) {
    SimModel& w = *WorldModel;
    CDXShadowTarget* rx = Receivers();
    Renderer.CreateMesh(&w.airfieldMesh);
    CDXMesh* mesh = w.airfieldMesh;
    // Ground textures load only with Bodentexturen; otherwise every ground group keeps a plain
    // colour.
    if (Bodentexturen) LoadGroundTextures(w);
    GfxTexture* concrete = w.worldTextures[kConcrete];
    BuildHelipad(mesh, concrete, rx);
    BuildRunway(mesh, concrete, rx);
    BuildMownGrass(w, mesh, rx);
    // BuildTerrain comes before BuildTrees because tree placement reads TerrainHeight with the
    // parameters it sets; the trees go into a mesh of their own.
    BuildTerrain(p, w, mesh, rx);
    // Vegetation of 0.0001 or less places no trees.
    if (p.vegetation > 0.0001f) BuildTrees(p.vegetation);
    BuildTallGrass(p.grassHeight, w, mesh, rx);
    w.sceneryRoot->AddMesh(mesh);
}

// ---------------------------------------------------------------- traffic circuits

CircuitDisplay MakeCircuit(int which, float windDirectionDeg) {
    CircuitDisplay c;
    // Circuit 0 runs along x = 3 and turns toward +x; circuit 1 at x = -21 has a negative downwind
    // and across radius, so it turns toward -x.
    if (which == 0) {
        c.texturePath = "UMWELT\\Platzrunde1.bmp";
        c.keyR = 71, c.keyG = 0, c.keyB = 0;
        c.start = {3, 1, 40}, c.end = {3, 1, -70};
        c.downwind = 70, c.radiusAcross = 32;
    } else {
        c.texturePath = "UMWELT\\Platzrunde2.bmp";
        c.keyR = 82, c.keyG = 0, c.keyB = 49;
        c.start = {-21, 1, 50}, c.end = {-21, 1, -70};
        c.downwind = -70, c.radiusAcross = -32;
    }
    const float cw = std::cos(windDirectionDeg * kDeg);
    // The texture's direction follows the sign of cos(wind direction): 180 degrees gives -1 and
    // reverses it, and a cosine of exactly 0 gives 0.
    const float s = cw > 0 ? 1.0f : (cw < 0 ? -1.0f : 0.0f);
    c.textureScale *= s;
    return c;
}

std::vector<Vector3> CircuitPath(const CircuitDisplay& c) {
    std::vector<Vector3> pts;
    const Vector3 A = c.start, B = c.end;
    const float H = c.height, Rx = c.radiusAcross, Rz = c.radiusAlong, D = c.downwind, L = c.levelLeg;
    const float climb = H / std::tan(c.climbAngle);
    // steps below 1 still give one point per turn.
    const int n = std::max(1, static_cast<int>(c.steps));
    const float q = 1.5707963f / n;
    // The path climbs from A along +z, flies the level leg L, then makes four quarter turns on an
    // ellipse with radii Rx and Rz. Straight legs join the turns: crosswind D - 2Rx, downwind back
    // along -z, and base -(D - 2Rx). A level leg toward +z and then B close the path; with n
    // points per turn it holds 4n + 8 points.
    pts.push_back(A);
    pts.push_back({A.x, H, A.z + climb});
    pts.push_back({A.x, H, pts.back().z + L});
    Vector3 o = pts.back();
    for (int i = 1; i <= n; ++i) {
        const float t = i * q;
        pts.push_back({A.x + Rx - Rx * std::cos(t), H, o.z + Rz * std::sin(t)});
    }
    pts.push_back({pts.back().x + D - 2 * Rx, H, pts.back().z});
    o = pts.back();
    for (int i = 1; i <= n; ++i) {
        const float t = i * q;
        pts.push_back({o.x + Rx * std::sin(t), H, o.z - Rz + Rz * std::cos(t)});
    }
    // For circuit 0 the downwind leg is |40 - (-70)| = 110 plus 2(climb + L), so the final level
    // leg ends at height H, climb metres short of B.
    pts.push_back({pts.back().x, H, pts.back().z - (std::fabs(A.z - B.z) + 2 * (climb + L))});
    o = pts.back();
    for (int i = 1; i <= n; ++i) {
        const float t = i * q;
        pts.push_back({o.x - Rx + Rx * std::cos(t), H, o.z - Rz * std::sin(t)});
    }
    pts.push_back({pts.back().x - (D - 2 * Rx), H, pts.back().z});
    o = pts.back();
    for (int i = 1; i <= n; ++i) {
        const float t = i * q;
        pts.push_back({o.x - Rx * std::sin(t), H, o.z + Rz - Rz * std::cos(t)});
    }
    pts.push_back({pts.back().x, H, pts.back().z + L});
    pts.push_back(B);
    return pts;
}

GroupData CircuitRibbon(const CircuitDisplay& c, const std::vector<Vector3>& path) {
    GroupData g;
    float run = 0;
    // side starts along x, so a path whose first step is vertical still has a width.
    Vector3 side{c.halfWidth, 0, 0}, normal{0, 1, 0};
    const Vector3 up{0, 1, 0};
    for (std::size_t i = 0; i < path.size(); ++i) {
        const Vector3& P = path[i];
        float step = 0;
        if (i + 1 < path.size()) {
            Vector3 d = Sub3(path[i + 1], P);
            step = std::sqrt(Dot3(d, d));
            // d × up is level and perpendicular to the step; the normal d × side is perpendicular
            // to both the step and the ribbon's width.
            Vector3 s = Cross3(d, up);
            // A step without horizontal length keeps the side of the step before.
            if (Dot3(s, s) > 1e-8f) {
                VecSetLength(&side, &s, c.halfWidth);
                Vector3 nn = Cross3(d, side);
                VecNormalize(&normal, &nn);
            }
        }
        // u grows with the distance flown, so the texture runs along the path; a negative
        // textureScale reverses it.
        const float u = run * c.textureScale;
        // Two vertices per path point, one on each side; the last point reuses the side of the
        // step before it.
        g.Add(P.x + side.x, P.y + side.y, P.z + side.z, normal.x, normal.y, normal.z, u, 0);
        g.Add(P.x - side.x, P.y - side.y, P.z - side.z, normal.x, normal.y, normal.z, u, 1);
        run += step;
    }
    const int pairs = static_cast<int>(path.size());
    for (int k = 0; k + 1 < pairs; ++k) {
        // Each quad is added in both windings, so the ribbon shows from above and below.
        g.Face({2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2});
        g.Face({2 * k + 2, 2 * k + 3, 2 * k + 1, 2 * k});
    }
    return g;
}

void BuildCircuits(const WorldParams& p) {
    SimModel& w = *WorldModel;
    for (int k = 0; k < 2; ++k) {
        CircuitDisplay c = MakeCircuit(k, p.windDirection);
        LoadColourKeyTexture(c.texturePath, &w.circuitTextures[k], c.keyR, c.keyG, c.keyB, 2, Refusals());
        GroupData ribbon = CircuitRibbon(c, CircuitPath(c));
        Renderer.CreateMesh(&w.circuitMeshes[k]);
        int g = ribbon.Commit(w.circuitMeshes[k]);
        // Without a loaded texture, no texture or colour is set on the ribbon.
        if (w.circuitTextures[k]) {
            w.circuitMeshes[k]->SetGroupTexture(g, w.circuitTextures[k], 0);
            w.circuitMeshes[k]->SetGroupColor(g, 1, 1, 1, 0.4f);
        }
        w.circuitAttached[k] = 0;
    }
    // Both circuits are built, but only those whose bit is set in Platzrundenanzeige are attached;
    // circuitAttached records which.
    for (int k = 0; k < 2; ++k)
        if (Platzrundenanzeige & (1 << k)) {
            w.sceneryRoot->AddMesh(w.circuitMeshes[k]);
            w.circuitAttached[k] = 1;
        }
}

void ShowCircuits(int bits) {
    if (!WorldModel || !WorldModel->sceneryRoot) return;
    SimModel& w = *WorldModel;
    for (int k = 0; k < 2; ++k) {
        if (!w.circuitMeshes[k]) continue;
        // circuitAttached keeps a mesh from being added twice or deleted while detached; a missing
        // mesh is skipped and keeps its flag.
        const int want = (bits >> k) & 1;
        if (want && !w.circuitAttached[k]) w.sceneryRoot->AddMesh(w.circuitMeshes[k]);
        if (!want && w.circuitAttached[k]) w.sceneryRoot->DeleteMesh(w.circuitMeshes[k]);
        w.circuitAttached[k] = want;
    }
}

// ---------------------------------------------------------------- obstacles, windsock, the whole world

void BuildObstaclesAndWindsock(const WorldParams& p) {
    SimModel& w = *WorldModel;
    // Every obstacle is cleared first, so with Windsack off none is in use.
    for (WorldObstacle& o : w.obstacles)
        o.inUse = 0;
    if (!Windsack) return;
    const float y = TerrainHeight(-7, -51);
    Renderer.CreateFrame(w.sceneryRoot, &w.windsockFrame);
    // The windsock frame stands at (-7, terrain height, -51); the wind direction is passed negated
    // and in radians.
    w.windsockFrame->SetPosition(w.sceneryRoot, -7, y, -51);
    Renderer.CreateMesh(&w.windsockMesh);
    BuildWindIndicator(p.windSpeed, -p.windDirection * kDeg, Vector3{-7, y, -51});
    w.windsockFrame->AddMesh(w.windsockMesh);
    w.obstacles[0].height = 4.0f;
    // The obstacle record holds x as 7, the mirror of the frame's -7, as the tree records do.
    w.obstacles[0].base = {7, y, -51};
    w.obstacles[0].inUse = 1;
}

// A sky the settings name that is not there gives the default sky, not a world without light.
std::string SkyFilePath(const std::string& sky) {
    const std::string path = "UMWELT\\" + sky + ".sky";
    return !LeavesFolder(sky) && FileExistsNotEmpty(path) ? path : std::string(kDefaultSky);
}

std::string BuildWorld3D() {
    const WorldParams p = WorldParamsFromTable();
    // The refused sky's path, if any, is returned only after the whole world is built.
    std::string refusedSky = ApplySkyFile(SkyFilePath(Himmel));
    BuildSkyMesh();
    BuildAirfieldMesh(p);
    BuildCircuits(p);
    BuildObstaclesAndWindsock(p);
    // Merging runs last, once every mesh hangs on the scenery root.
    WorldModel->sceneryRoot->MergeMeshGroups();
    return refusedSky;
}
