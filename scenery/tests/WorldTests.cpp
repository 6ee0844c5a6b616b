// The 3D world without a picture: sky file, lights, airfield geometry, circuits, trees, windsock, the
// world's set-up and tear-down and the scenery build's fall-backs.
#include "WorldTestSupport.h"

#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "scenery/PanoTexts.h"
#include "scenery/SkyFile.h"
#include "scenery/Trees.h"
#include "scenery/Windsock.h"
#include "scenery/WorldBuilder.h"
#include "scenery/WorldServices.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool AllFinite(const CDXMesh* m) {
    for (int g = 0; g < m->GroupCount(); ++g) {
        const CDXMeshGroup* gr = m->Group(g);
        const float* f = reinterpret_cast<const float*>(gr->vertexData.data());
        for (std::size_t i = 0; i < gr->vertexData.size() / 4; ++i)
            if (!std::isfinite(f[i])) return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- sky file

TEST(SkyFile, LinesAndDefaults) {
    struct Case {
        const char* name;
        std::string text;
        std::string texture;
        float az, el, ambientR, fogEnd, offset;
    };
    const Case cases[] = {
        {"only line 1", "wolken.bmp\n", "wolken.bmp", 220, 50, 0.6f, 1000, 0},
        {"no line feed", "wolken.bmp", "wolken.bmp", 220, 50, 0.6f, 1000, 0},
        {"all lines", "a.bmp\n10, 20\n0.1,0.2,0.3\n1,1,1\n0.5,0.5,0.5\n50, 500\n0.25\n", "a.bmp", 10, 20,
         0.1f, 500, 0.25f},
        {"CR LF", "a.bmp\r\n10, 20\r\n0.1,0.2,0.3\r\n1,1,1\r\n0.5,0.5,0.5\r\n50, 500\r\n0.25\r\n", "a.bmp",
         10, 20, 0.1f, 500, 0.25f},
        {"three lines", "a.bmp\n30,40\n0.2, 0.2, 0.2\n", "a.bmp", 30, 40, 0.2f, 1000, 0},
        // A line past 99 characters is continued by the next read: its rest takes the place of line 2.
        {"long line 1", std::string(120, 'x') + "\n5,6\n", std::string(99, 'x'), 220, 50, 5, 1000, 0},
    };
    for (const Case& c : cases) {
        SkyFile s = ParseSkyFile(c.text);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.texture, s.texture);
        EXPECT_FLOAT_EQ(c.az, s.azimuth);
        EXPECT_FLOAT_EQ(c.el, s.elevation);
        EXPECT_FLOAT_EQ(c.ambientR, s.ambient[0]);
        EXPECT_FLOAT_EQ(c.fogEnd, s.fogEnd);
        EXPECT_FLOAT_EQ(c.offset, s.lightScaleOffset);
    }
    SkyFile d = ParseSkyFile("x\n");
    EXPECT_FLOAT_EQ(0.99f, d.sun[0]);
    EXPECT_FLOAT_EQ(0.75f, d.fog[2]);
    EXPECT_FLOAT_EQ(100, d.fogStart);
    EXPECT_EQ(0xFFBFBFBFu, PackFogColour(d.fog));
}

TEST(SkyFile, SunVectors) {
    Vector3 up = SunDirectionFor(SunLightVector(0, 90));
    EXPECT_NEAR(0, up.x, 1e-5);
    EXPECT_NEAR(1, up.y, 1e-5);
    EXPECT_NEAR(0, up.z, 1e-5);
    Vector3 light = SunLightVector(90, 0);
    EXPECT_NEAR(400000, light.x, 1);
    Vector3 east = SunDirectionFor(light);
    EXPECT_NEAR(-1, east.x, 1e-5);
    EXPECT_NEAR(0, east.y, 1e-5);
}

TEST_F(WorldFixture, SkyFileSetsLightsFogAndSunAndAMissingFileKeepsThem) {
    Write("UMWELT/test.sky",
          "t.bmp\r\n90, 0\r\n0.1,0.2,0.3\r\n0.5,0.6,0.7\r\n0.4,0.4,0.4\r\n20, 200\r\n0.5\r\n");
    Dunst = 0;
    ApplySkyFile("UMWELT\\test.sky");
    EXPECT_EQ(0, Renderer.fogMode); // fog off, its values still stored
    EXPECT_FLOAT_EQ(20, Renderer.fogStart);
    EXPECT_FLOAT_EQ(200, Renderer.fogEnd);
    EXPECT_EQ(0xFF666666u, Renderer.fogColour);
    EXPECT_FLOAT_EQ(0.2f, Renderer.ambient[1]);
    EXPECT_NEAR(-1, SunDirection.x, 1e-5);
    EXPECT_FLOAT_EQ(0.5f, LightScaleOffset);
    EXPECT_EQ("UMWELT\\t.bmp", SkyTexturePath);
    Dunst = 1;
    ApplySkyFile("UMWELT\\test.sky");
    EXPECT_EQ(1, Renderer.fogMode);
    ApplySkyFile("UMWELT\\missing.sky");
    EXPECT_FLOAT_EQ(20, Renderer.fogStart);
    EXPECT_NEAR(-1, SunDirection.x, 1e-5);
    EXPECT_TRUE(SkyTexturePath.empty());
    // The texture line names a file in the scenery folder; one that leaves it gives no texture.
    for (const char* line : {"..\\..\\etc\\hostname", "/etc/hostname", "c:\\sky.bmp"}) {
        Write("UMWELT/test.sky", std::string(line) + "\r\n90, 0\r\n");
        ApplySkyFile("UMWELT\\test.sky");
        EXPECT_TRUE(SkyTexturePath.empty()) << line;
    }
}

// The settings name the sky and give the world's parameters; what a file from elsewhere holds is held to
// what the scenery dialog could have chosen.
TEST_F(WorldFixture, SettingsReachTheWorldWithinTheirLimits) {
    ASSERT_TRUE(ReadSimParaIni().ok);
    struct Case {
        int slot;
        float value, expected;
        float WorldParams::*field;
    } cases[] = {
        {SimSlot::GRASHOEHE, 1000, 10, &WorldParams::grassHeight},
        {SimSlot::GRASHOEHE, -1e30f, -10, &WorldParams::grassHeight},
        {SimSlot::VEGETATIONSDICHTE, 1e9f, 100, &WorldParams::vegetation},
        {SimSlot::GELAENDEERHEBUNGEN, -5, 0, &WorldParams::hills},
        {SimSlot::GELAENDEPARAMETER1, 101, 100, &WorldParams::terrain1},
        {SimSlot::GELAENDEPARAMETER2, 40, 40, &WorldParams::terrain2},
    };
    for (const Case& c : cases) {
        const float before = SimParamTable[c.slot].value;
        SimParamTable[c.slot].value = c.value;
        EXPECT_FLOAT_EQ(c.expected, WorldParamsFromTable().*c.field) << c.slot << " " << c.value;
        SimParamTable[c.slot].value = before;
    }
    // A sky outside the scenery folder is not read, even where such a file exists.
    Write("outside.sky", "t.bmp\r\n90, 0\r\n");
    EXPECT_EQ("UMWELT\\sonnig.sky", SkyFilePath("..\\outside"));
    EXPECT_EQ("UMWELT\\wolkig.sky", SkyFilePath("wolkig"));
}

TEST_F(WorldFixture, EveryShippedSkyNamesATextureThatLoads) {
    for (const char* sky :
         {"sonnig", "nebel", "regnerisch", "wolkig", "sonnenuntergang", "schwach bewoelkt"}) {
        std::string content;
        ASSERT_TRUE(platform::ReadFileBytes(std::string("UMWELT\\") + sky + ".sky", content)) << sky;
        SkyFile s = ParseSkyFile(content);
        EXPECT_TRUE(platform::FileExistsNotEmpty("UMWELT\\" + s.texture)) << sky;
        EXPECT_GT(s.elevation, 0) << sky;
    }
}

// ---------------------------------------------------------------- airfield

TEST(Airfield, RunwaySurfaceAndMarkingsCoverTheRunwayExactly) {
    const std::vector<Rect> marks = RunwayMarkings();
    ASSERT_EQ(26u, marks.size());
    std::vector<Rect> surface = CutRectangle(kRunway, marks);
    std::vector<Rect> all = surface;
    all.insert(all.end(), marks.begin(), marks.end());
    double area = 0;
    for (const Rect& r : all) {
        area += r.Area();
        EXPECT_GE(r.x0, kRunway.x0);
        EXPECT_LE(r.x1, kRunway.x1);
        EXPECT_GE(r.z0, kRunway.z0);
        EXPECT_LE(r.z1, kRunway.z1);
    }
    EXPECT_NEAR(7.7 * 60.7, area, 1e-3);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const Rect &a = all[i], &b = all[j];
            const float ox = std::min(a.x1, b.x1) - std::max(a.x0, b.x0),
                        oz = std::min(a.z1, b.z1) - std::max(a.z0, b.z0);
            EXPECT_FALSE(ox > 1e-4f && oz > 1e-4f) << "faces " << i << " and " << j << " overlap";
        }
}

TEST(Airfield, TallGrassOutlineFollowsTheHoles) {
    const Rect hole{0, 2, 0, 1};
    std::vector<HoleEdge> e = HoleOutline({-5, 5, -5, 5}, std::span<const Rect>(&hole, 1));
    ASSERT_EQ(4u, e.size());
    float len = 0;
    for (const HoleEdge& h : e) {
        len += std::fabs(h.bx - h.ax) + std::fabs(h.bz - h.az);
        // The normal points into the hole: the edge's middle moved along it lies inside.
        const float mx = 0.5f * (h.ax + h.bx) + 0.1f * h.nx, mz = 0.5f * (h.az + h.bz) + 0.1f * h.nz;
        EXPECT_TRUE(mx > 0 && mx < 2 && mz > 0 && mz < 1);
    }
    EXPECT_FLOAT_EQ(6, len);
    EXPECT_EQ(4u, CutRectangle({-5, 5, -5, 5}, std::span<const Rect>(&hole, 1)).size());
}

TEST(Airfield, TerrainTriangleCounts) {
    SetTerrainParameters(0.1f, 0, 0, 0);
    BuildTerrainPlanes();
    TerrainMesh flat = BuildTerrainGroup(0);
    EXPECT_EQ(1, flat.rings);
    EXPECT_EQ(80, flat.triangles);
    EXPECT_EQ(2 * 40 + 4, static_cast<int>(flat.group.vertices.size()));
    EXPECT_EQ(80 + 4, flat.group.faceCount);
    SetTerrainParameters(0.1f, 1, 0, 0);
    BuildTerrainPlanes();
    TerrainMesh hills = BuildTerrainGroup(0.0001f);
    EXPECT_EQ(10, hills.rings);
    EXPECT_EQ(800, hills.triangles);
    EXPECT_EQ(11 * 40 + 4, static_cast<int>(hills.group.vertices.size()));
}

// ---------------------------------------------------------------- traffic circuits

TEST(Circuits, PathEndsAtItsEndPointAndClimbsOut) {
    for (int which : {0, 1}) {
        CircuitDisplay c = MakeCircuit(which, 0);
        std::vector<Vector3> p = CircuitPath(c);
        ASSERT_EQ(1u + 2 + 4 * 6 + 4 + 1, p.size());
        EXPECT_FLOAT_EQ(c.start.z, p.front().z);
        EXPECT_FLOAT_EQ(c.end.x, p.back().x);
        EXPECT_FLOAT_EQ(c.end.z, p.back().z);
        // The point before the end is where the descent starts: on the runway's line.
        EXPECT_NEAR(c.end.x, p[p.size() - 2].x, 1e-3);
        EXPECT_NEAR(c.end.z - 21 / std::tan(c.climbAngle), p[p.size() - 2].z, 1e-2);
        // The downwind leg lies on the side the circuit turns to.
        float far = 0;
        for (const Vector3& q : p)
            far = which == 0 ? std::max(far, q.x) : std::min(far, q.x);
        EXPECT_NEAR(c.start.x + c.downwind, far, 1e-3);
        GroupData ribbon = CircuitRibbon(c, p);
        EXPECT_EQ(2 * p.size(), ribbon.vertices.size());
        EXPECT_EQ(2 * (static_cast<int>(p.size()) - 1), ribbon.faceCount);
        for (const MeshVertex& v : ribbon.vertices)
            EXPECT_TRUE(std::isfinite(v.x + v.y + v.z + v.nx + v.u));
    }
}

TEST(Circuits, TextureRunsWithTheWindSide) {
    const std::pair<float, float> cases[] = {{0, 0.1915f}, {90, 0.1915f}, {180, -0.1915f}, {270, -0.1915f}};
    for (auto [dir, scale] : cases)
        EXPECT_FLOAT_EQ(scale, MakeCircuit(0, dir).textureScale) << dir;
}

// ---------------------------------------------------------------- trees

TEST_F(WorldFixture, TreesPerClusterAtDensitiesZeroAndHundred) {
    InitWorld(device_);
    ReleaseWorldObjects();
    SetTerrainParameters(0.1f, 1, 0, 0);
    BuildTerrainPlanes();
    platform::Srand(7);
    TreeBuildStats none = BuildTrees(0);
    EXPECT_EQ(0u, WorldModel->trees.size());
    EXPECT_GE(none.candidates, 52 * 4);
    ReleaseWorldObjects();
    platform::Srand(7);
    TreeBuildStats all = BuildTrees(100);
    EXPECT_EQ(static_cast<std::size_t>(all.candidates), WorldModel->trees.size());
    std::map<int, int> perCluster;
    for (int c : TreeClusterOfRecord)
        ++perCluster[c];
    ASSERT_EQ(52u, perCluster.size());
    for (auto [cluster, n] : perCluster) {
        EXPECT_GE(n, 4) << cluster;
        EXPECT_LE(n, 7) << cluster;
    }
    int near = 0;
    for (std::size_t i = 0; i < WorldModel->trees.size(); ++i) {
        const TreeRecord& t = WorldModel->trees[i];
        near += std::sqrt(t.x * t.x + t.z * t.z) < 400;
        // Far clusters (the first 26) are firs, near ones broadleaf.
        EXPECT_EQ(TreeClusterOfRecord[i] < 26, t.kind >= 2);
    }
    EXPECT_EQ(near, all.shadowFans);
    EXPECT_LT(all.shadowFans, static_cast<int>(WorldModel->trees.size()))
        << "a far cluster lies beyond 400 m";
    ASSERT_NE(nullptr, WorldModel->treeMesh);
    EXPECT_EQ(5, WorldModel->treeMesh->GroupCount());
    EXPECT_EQ(9 * all.shadowFans, static_cast<int>(WorldModel->treeMesh->Group(4)->vertexCount));
    EXPECT_TRUE(AllFinite(WorldModel->treeMesh));
}

TEST(Trees, KindsFromTheFifteenBitRandStayInRange) {
    // The largest value of the runtime's rand (32767) gives the top of the range, never past it.
    EXPECT_EQ(3, static_cast<int>(2.0f + 32767 * (3.9999f - 2.0f) / 32767));
    platform::Srand(3);
    for (int i = 0; i < 100000; ++i) {
        int k = static_cast<int>(RandomRange(2.0f, 3.9999f));
        ASSERT_TRUE(k == 2 || k == 3);
    }
}

TEST_F(WorldFixture, BillboardsTurnTowardThePilot) {
    InitWorld(device_);
    WorldModel->trees.clear();
    TreeRecord t;
    t.x = 100, t.top = 7, t.z = 0, t.kind = 0, t.width = 4, t.height = 7;
    WorldModel->trees.push_back(t);
    PilotPosition = {0, 1, 0};
    UpdateTreeBillboards();
    const CDXMeshGroup* g = WorldModel->treeMesh->Group(0);
    ASSERT_GE(g->vertexCount, 4u);
    Vector3 a = g->Position(0), b = g->Position(3);
    EXPECT_NEAR(0, a.x - b.x, 1e-4); // across the line of sight: along z
    EXPECT_NEAR(4, std::fabs(a.z - b.z), 1e-4);
    EXPECT_NEAR(-100, a.x, 1e-4); // engine x is the world's negated
    PilotPosition = {100, 0, 0};  // at the tree's foot: still finite
    UpdateTreeBillboards();
    EXPECT_TRUE(AllFinite(WorldModel->treeMesh));
}

// ---------------------------------------------------------------- windsock

// The windsock takes the mean wind and the grass height within their slots' limits, as the world and the
// flight do: a table holding a value that is no number, or one far beyond the limits, draws a windsock of
// numbers.
TEST_F(WorldFixture, TheWindsockTakesItsValuesWithinTheirLimits) {
    ASSERT_TRUE(ReadSimParaIni().ok);
    InitWorld(device_);
    ASSERT_NE(nullptr, WorldModel->windsockMesh);
    for (float v : {std::nanf(""), 1e30f, -INFINITY}) {
        SimParamTable[SimSlot::V_WIND].value = v;
        SimParamTable[SimSlot::GRASHOEHE].value = v;
        for (int i = 0; i < 20; ++i)
            AnimateWindIndicator(5, 0.3f, 0.05f);
        EXPECT_TRUE(AllFinite(WorldModel->windsockMesh)) << v;
        for (const Vector3& p : Windsock.chain)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
    }
}

TEST_F(WorldFixture, WindsockHangsInCalmAirAndLiftsInGusts) {
    InitWorld(device_);
    ASSERT_NE(nullptr, WorldModel->windsockMesh);
    for (int i = 0; i < 5; ++i) {
        Vector3 d{Windsock.chain[i + 1].x - Windsock.chain[i].x,
                  Windsock.chain[i + 1].y - Windsock.chain[i].y,
                  Windsock.chain[i + 1].z - Windsock.chain[i].z};
        EXPECT_NEAR(Windsock.rest[i], std::asin(d.y / 0.38f), 1e-3) << i;
    }
    // Calm: the mouth is a circle, the other sections half as high as wide.
    EXPECT_NEAR(0.56f, Windsock.ringHeight[0], 1e-4);
    EXPECT_NEAR(0.56f, Windsock.ringWidth[0], 1e-4);
    EXPECT_NEAR(0.5f * Windsock.ringWidth[1], Windsock.ringHeight[1], 1e-4);
    const float calmTip = Windsock.chain[5].y;
    // A mean wind of 5 m/s with a 2 m/s gust: driving speed 0.75; the mouth lifts at once, the tip later.
    SetSimValue(SimSlot::V_WIND, 5);
    AnimateWindIndicator(5, 0, 1.0f);
    const float steadyTip = Windsock.chain[5].y;
    EXPECT_GT(steadyTip, calmTip);
    AnimateWindIndicator(7, 0, 0.01f);
    const float firstAngle = std::asin((Windsock.chain[1].y - Windsock.chain[0].y) / 0.38f);
    EXPECT_NEAR(Windsock.rest[0] * std::exp(-5 * 0.75f), firstAngle, 1e-3);
    const float tipRightAfter = Windsock.chain[5].y;
    for (int i = 0; i < 40; ++i)
        AnimateWindIndicator(7, 0, 0.01f);
    EXPECT_GT(Windsock.chain[5].y, tipRightAfter);
    // Wind below the mean by more than a fifth of it: no driving speed at all.
    AnimateWindIndicator(3.9f, 0, 1.0f);
    AnimateWindIndicator(3.9f, 0, 1.0f);
    EXPECT_NEAR(Windsock.rest[0], std::asin((Windsock.chain[1].y - Windsock.chain[0].y) / 0.38f), 1e-3);
    EXPECT_TRUE(AllFinite(WorldModel->windsockMesh));
}

// ---------------------------------------------------------------- set-up, build, tear-down

TEST_F(WorldFixture, InitWorldBuildsTheSceneryAndReleaseWorldLeavesNothing) {
    InitWorld(device_);
    SimModel& w = *WorldModel;
    EXPECT_EQ(kModelWorld, w.modelType);
    ASSERT_NE(nullptr, w.sceneryRoot);
    ASSERT_NE(nullptr, w.placementFrame);
    ASSERT_NE(nullptr, CurrentModel->shadow);
    EXPECT_EQ(CurrentModel, CurrentModel->shadow->model);
    EXPECT_GT(CurrentModel->pointCount, 0);
    EXPECT_EQ(0, SceneryRebuild);
    EXPECT_TRUE(host_.messages.empty());
    // Meshes in their order: sky, trees, airfield; circuits only when shown.
    const auto& meshes = w.sceneryRoot->Meshes();
    ASSERT_EQ(3u, meshes.size());
    EXPECT_EQ(w.skyMesh, meshes[0]);
    EXPECT_EQ(w.treeMesh, meshes[1]);
    EXPECT_EQ(w.airfieldMesh, meshes[2]);
    EXPECT_NE(nullptr, w.circuitMeshes[0]);
    EXPECT_EQ(0, w.circuitAttached[0]);
    EXPECT_NE(nullptr, w.windsockFrame);
    EXPECT_EQ(1, w.obstacles[0].inUse);
    EXPECT_FLOAT_EQ(7, w.obstacles[0].base.x);
    EXPECT_GT(w.shadowTarget->polygonCount, 800);
    EXPECT_EQ(6, w.startCount); // the world file was read
    for (CDXMesh* m : {w.skyMesh, w.treeMesh, w.airfieldMesh})
        EXPECT_TRUE(AllFinite(m));
    // Ground textures: concrete, mown grass, grass; trees; the logo and the sky.
    for (int slot : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_NE(nullptr, w.worldTextures[slot]) << slot;
    EXPECT_EQ(nullptr, w.worldTextures[5]); // "Kein Raster"

    ReleaseWorld();
    EXPECT_EQ(nullptr, w.sceneryRoot);
    EXPECT_EQ(nullptr, w.placementFrame);
    EXPECT_EQ(nullptr, w.skyMesh);
    EXPECT_EQ(nullptr, w.airfieldMesh);
    EXPECT_EQ(nullptr, w.treeMesh);
    EXPECT_EQ(nullptr, w.windsockFrame);
    EXPECT_EQ(nullptr, w.circuitMeshes[0]);
    EXPECT_EQ(nullptr, w.shadowTarget);
    EXPECT_EQ(nullptr, CurrentModel->shadow);
    EXPECT_EQ(nullptr, SmokeTexture);
    for (GfxTexture* t : w.worldTextures)
        EXPECT_EQ(nullptr, t);
    EXPECT_TRUE(LoadedModelPath.empty());
    // And again: a second set-up reads and builds the model anew.
    InitWorld(device_);
    EXPECT_GT(CurrentModel->pointCount, 0);
    EXPECT_EQ(3u, WorldModel->sceneryRoot->Meshes().size());
}

TEST_F(WorldFixture, SettingsShapeTheWorld) {
    Platzrundenanzeige = 3;
    Windsack = 0;
    Rastertyp = "gitter";
    Seitenraster = 1;
    Bodentexturen = 0;
    SetSimValue(SimSlot::VEGETATIONSDICHTE, 0);
    InitWorld(device_);
    SimModel& w = *WorldModel;
    EXPECT_EQ(nullptr, w.treeMesh);
    EXPECT_TRUE(w.trees.empty());
    EXPECT_EQ(nullptr, w.windsockFrame);
    EXPECT_EQ(0, w.obstacles[0].inUse);
    EXPECT_EQ(1, w.circuitAttached[0]);
    EXPECT_EQ(1, w.circuitAttached[1]);
    EXPECT_EQ(4u, w.sceneryRoot->Meshes().size()); // sky, airfield, two circuits
    EXPECT_NE(nullptr, w.worldTextures[5]);
    EXPECT_EQ(nullptr, w.worldTextures[2]); // no ground textures loaded
    ShowCircuits(2);
    EXPECT_EQ(0, w.circuitAttached[0]);
    EXPECT_EQ(1, w.circuitAttached[1]);
    EXPECT_EQ(3u, w.sceneryRoot->Meshes().size());
    ShowCircuits(2); // already shown: not added twice
    EXPECT_EQ(3u, w.sceneryRoot->Meshes().size());
    // Sky: logo, dome, raster with its sides (12 vertices).
    ASSERT_EQ(3, w.skyMesh->GroupCount());
    const CDXMeshGroup* raster = w.skyMesh->Group(2);
    ASSERT_EQ(12u, raster->vertexCount);
    // Rasterweite 30: 30 repetitions across the plane, 6 up each side.
    const auto* v = reinterpret_cast<const MeshVertex*>(raster->vertexData.data());
    EXPECT_FLOAT_EQ(30, v[1].u);
    EXPECT_FLOAT_EQ(6, v[4].v);
    EXPECT_FLOAT_EQ(-1, v[0].ny);
}

// The sky the settings name cannot be used: the world is built in the default sky's light, not in the
// engine's black, and the pilot is told which file could not be used, at every rebuild.
TEST_F(WorldFixture, ASkyThatCannotBeUsedIsNamedAndTheWorldIsLit) {
    Write("UMWELT/kaputt.sky", "himmel_sonnig.bmp\r\nnan, 50\r\n");
    Himmel = "kaputt";
    Renderer.SetAmbientLight(0, 0, 0);
    InitWorld(device_);
    ASSERT_EQ(std::vector<int>{971}, host_.messages);
    EXPECT_EQ(u"Die Himmelsdatei UMWELT\\kaputt.sky kann nicht verwendet werden.\r\n"
              u"Es wird der voreingestellte Himmel gezeigt.",
              host_.lastText);
    const SkyFile sunny = ParseSkyFile(ReadText("UMWELT/sonnig.sky"));
    EXPECT_FLOAT_EQ(sunny.ambient[0], Renderer.ambient[0]);
    EXPECT_GT(Renderer.ambient[0] + Renderer.ambient[1] + Renderer.ambient[2], 0.5f);
    EXPECT_GT(CurrentModel->pointCount, 0);
    SceneryRebuild = 1;
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(2u, host_.messages.size());
}

TEST_F(WorldFixture, ARebuildWithoutTheFlagOnlyChecksTheModelAndRereadsTheWorld) {
    InitWorld(device_);
    CDXMesh* sky = WorldModel->skyMesh;
    WorldModel->startCount = 0;
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(sky, WorldModel->skyMesh);
    EXPECT_EQ(6, WorldModel->startCount);
}

TEST_F(WorldFixture, AMissingModelOffersTheDialogsAndACancelLeaves) {
    params_.params.heliName = "GIBTESNICHT";
    host_.acceptSelect = false;
    InitWorld(device_);
    // The retry: parameters, then the selection, which the user cancels; the set-up's selection likewise.
    EXPECT_EQ(1, host_.parameterDialogs);
    EXPECT_EQ(2, host_.selectDialogs);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(61300, host_.messages.front());
    EXPECT_EQ(u"Das Modell HELI\\GIBTESNICHT.MOD ist nicht vorhanden.", host_.lastText);
    EXPECT_EQ(0, CurrentModel->pointCount);
    EXPECT_NE(nullptr, WorldModel->airfieldMesh); // the scenery itself stays built

    // Choosing a model that exists ends the loop.
    ReleaseWorld();
    host_ = RecordingHost{};
    host_.acceptSelect = true;
    host_.onSelect = [&] { params_.params.heliName = "TRAINER"; };
    params_.params.heliName = "GIBTESNICHT";
    InitWorld(device_);
    EXPECT_EQ(1, host_.selectDialogs);
    EXPECT_GT(CurrentModel->pointCount, 0);
}

// A damaged model names its file and the line the reading stopped at, so the pilot can find it.
TEST_F(WorldFixture, ADamagedModelNamesItsFileAndLine) {
    std::ifstream in("HELI/TRAINER.MOD", std::ios::binary);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    std::ofstream("HELI/Kaputt.MOD", std::ios::binary)
        << first << "\nRGBAM 999,1,1,1,1,0\n" << std::string(std::istreambuf_iterator<char>(in), {});
    params_.params.heliName = "Kaputt";
    host_.acceptSelect = false;
    InitWorld(device_);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(61208, host_.messages.front());
    EXPECT_EQ(u"Fehler beim Lesen der Modelldarstellung !\r\n(Datei HELI\\KAPUTT.MOD, Zeile 2)", host_.lastText);
    EXPECT_EQ(0, CurrentModel->pointCount);
}

// A model file or world file larger than a model file may be is there: it is named with its size and the
// most a model file may have, never as missing.
TEST_F(WorldFixture, AModelOrWorldFileRefusedForItsSizeIsNamedWithIt) {
    const auto over = static_cast<off_t>(ModFileLimits::kMaxFileBytes + 1);
    std::ofstream("HELI/GROSS.MOD", std::ios::binary) << "HELI\n";
    ASSERT_EQ(::truncate("HELI/GROSS.MOD", over), 0);
    params_.params.heliName = "GROSS";
    host_.acceptSelect = false;
    InitWorld(device_);
    ASSERT_FALSE(host_.messages.empty());
    EXPECT_EQ(61208, host_.messages.front());
    const std::u16string size = u"(HELI\\GROSS.MOD: " + platform::Utf8ToUtf16(std::to_string(over)) +
                                u" Bytes, höchstens " +
                                platform::Utf8ToUtf16(std::to_string(ModFileLimits::kMaxFileBytes)) + u")";
    EXPECT_EQ(u"Fehler beim Lesen der Modelldarstellung !\r\n" + size, host_.lastText);

    ReleaseWorld();
    host_ = RecordingHost{};
    params_.params.heliName = "TRAINER";
    ASSERT_EQ(::truncate("UMWELT/WELT-01.WLT", over), 0);
    InitWorld(device_);
    ASSERT_GE(host_.events.size(), 2u);
    EXPECT_EQ("message 61209", host_.events[host_.events.size() - 2]);
    EXPECT_EQ(u"Fehler beim Lesen der Umweltdaten !\r\n(WELT-01.WLT: " +
                  platform::Utf8ToUtf16(std::to_string(over)) + u" Bytes, höchstens " +
                  platform::Utf8ToUtf16(std::to_string(ModFileLimits::kMaxFileBytes)) + u")",
              host_.lastText);
}

// A damaged model is told once before the model selection offers the way back (the model parameters
// between them change nothing), and once more after a choice that brings it again.
TEST_F(WorldFixture, ADamagedModelIsToldOnceBeforeEachChoice) {
    std::ifstream in("HELI/TRAINER.MOD", std::ios::binary);
    std::string first;
    ASSERT_TRUE(std::getline(in, first));
    std::ofstream("HELI/Kaputt.MOD", std::ios::binary) << first << "\nRGBAM 999,1,1,1,1,0\n"
                                                       << std::string(std::istreambuf_iterator<char>(in), {});
    params_.params.heliName = "Kaputt";
    std::vector<std::size_t> toldAtChoice;
    host_.acceptSelect = true; // the same model chosen again, then the choice given up
    host_.onSelect = [&] {
        toldAtChoice.push_back(host_.messages.size());
        host_.acceptSelect = toldAtChoice.size() < 2;
    };
    InitWorld(device_);
    EXPECT_EQ((std::vector<std::size_t>{1, 2, 2}), toldAtChoice);
    EXPECT_EQ(std::vector<int>(2, 61208), host_.messages);
}

TEST_F(WorldFixture, AnUnreadableWorldFileEndsTheProgramAfterItsMessage) {
    std::filesystem::remove("UMWELT/WELT-01.WLT");
    InitWorld(device_);
    // First the message, then the program ends with code 1 (the host saves the settings there).
    ASSERT_GE(host_.events.size(), 2u);
    EXPECT_EQ("message 61209", host_.events[host_.events.size() - 2]);
    EXPECT_EQ(u"Fehler beim Lesen der Umweltdaten !\r\n(WELT-01.WLT)", host_.lastText);
    EXPECT_EQ("end 1", host_.events.back());
    EXPECT_EQ(nullptr, GroundFaceList);
    SceneryRebuild = 0;
    EXPECT_EQ(kSceneryFatal, BuildScenery());
}

TEST_F(WorldFixture, APanoramaThatFailsFallsBackToTheWorld) {
    struct FailingPano : PanoramaScenery {
        int loads = 0, releases = 0;
        int Load(const std::string&) override { return ++loads, 1; }
        void Release() override { ++releases; }
        bool ShadowValues(float*) override { return false; }
    } pano;
    SetPanoramaScenery(&pano);
    PanoramaMode = 1;
    Pano = "Umwelt\\Wlp\\fehlt.wlp";
    InitWorld(device_);
    EXPECT_EQ(1, pano.loads);
    EXPECT_GE(pano.releases, 1);
    EXPECT_EQ(0, PanoramaMode);
    EXPECT_NE(nullptr, WorldModel->airfieldMesh);
    // The settings keep naming it: the next start tries it again.
    EXPECT_EQ("Umwelt\\Wlp\\fehlt.wlp", Pano);
    SetPanoramaScenery(nullptr);
}

// Every rebuild of a panorama that fails falls back: to the setting before the change when that is
// another panorama or tile count, then to the 3D world, which the settings then name.
TEST_F(WorldFixture, ARebuildThatFailsFallsBackToThePreviousPanoramaThenTheWorld) {
    struct Panoramas : PanoramaScenery {
        std::vector<std::string> failing; // "path tiles"
        std::vector<std::string> loads;
        int Load(const std::string& path) override {
            loads.push_back(path + " " + std::to_string(Panoaufloesung));
            return std::find(failing.begin(), failing.end(), loads.back()) != failing.end() ? 1 : 0;
        }
        void Release() override {}
        bool ShadowValues(float*) override { return false; }
    } pano;
    InitWorld(device_); // the 3D world
    SetPanoramaScenery(&pano);
    struct Case {
        const char* what;
        ScenerySetting wanted;
        std::optional<ScenerySetting> previous;
        std::vector<std::string> failing, loads;
        ScenerySetting after;
    };
    const ScenerySetting a4{1, "A.wlp", 4}, a8{1, "A.wlp", 8}, b4{1, "B.wlp", 4}, world{0, "", 4};
    const Case cases[] = {
        {"another scenery fails", b4, a4, {"B.wlp 4"}, {"B.wlp 4", "A.wlp 4"}, a4},
        {"another tile count fails", a8, a4, {"A.wlp 8"}, {"A.wlp 8", "A.wlp 4"}, a4},
        {"both fail", a8, a4, {"A.wlp 8", "A.wlp 4"}, {"A.wlp 8", "A.wlp 4"}, world},
        {"the same setting rebuilt fails", a4, std::nullopt, {"A.wlp 4"}, {"A.wlp 4"}, world},
        {"the previous is the one that failed", a4, a4, {"A.wlp 4"}, {"A.wlp 4"}, world},
        {"chosen from the world", b4, world, {"B.wlp 4"}, {"B.wlp 4"}, world},
        {"loads", b4, a4, {}, {"B.wlp 4"}, b4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pano.failing = c.failing;
        pano.loads.clear();
        PanoramaMode = c.wanted.panoramaMode;
        Pano = c.wanted.pano;
        Panoaufloesung = c.wanted.tiles;
        SceneryRebuild = 1;
        EXPECT_EQ(kSceneryOk, BuildSceneryOrFallBack(c.previous ? &*c.previous : nullptr));
        EXPECT_EQ(c.loads, pano.loads);
        EXPECT_TRUE(CurrentScenerySetting() == c.after)
            << PanoramaMode << " " << Pano << " " << Panoaufloesung;
        EXPECT_EQ(c.after.panoramaMode == 0, WorldModel->airfieldMesh != nullptr);
        EXPECT_EQ(0, SceneryRebuild);
    }
    SetPanoramaScenery(nullptr);
}

TEST_F(WorldFixture, TheSimulationGetsTheWorldsStartsGroundAndMovingParts) {
    InitWorld(device_);
    EXPECT_EQ(6u, Simulation.startPlaces.size());
    ASSERT_NE(nullptr, GroundFaceList);
    WorldSimServices services;
    Sim sim;
    services.sim = &sim;
    // A camera move turns the billboards toward the new eye.
    ASSERT_FALSE(WorldModel->trees.empty());
    sim.pilotPosition = {50, 1.7f, 50};
    services.SetCameraPosition({-50, 1.7f, 50});
    EXPECT_FLOAT_EQ(50, PilotPosition.x);
    // A reset settles the windsock in the reset's wind: every segment reads it.
    sim.sp.V_WIND = 8;
    sim.sp.WINDRICHTUNG = 90;
    SetSimValue(SimSlot::V_WIND, 8);
    services.ResetPacing(sim.sp);
    const float tipRise = Windsock.chain[5].y - Windsock.chain[4].y;
    EXPECT_GT(tipRise, 0.38f * std::sin(Windsock.rest[4]) + 0.05f);
    EXPECT_FLOAT_EQ(LightScaleOffset, services.LightScaleOffset());
    ReleaseWorld();
    EXPECT_EQ(nullptr, GroundFaceList);
}

// A sky file far longer than seven lines is refused from its size, unread: the world shows the default
// sky's lights, and the file is named.
TEST_F(WorldFixture, ASkyFileTooLargeToBeOneIsRefusedUnread) {
    Write("UMWELT/test.sky",
          "t.bmp\r\n90, 0\r\n0.1,0.2,0.3\r\n0.5,0.6,0.7\r\n0.4,0.4,0.4\r\n20, 200\r\n0.5\r\n");
    ApplySkyFile("UMWELT\\test.sky");
    Write("UMWELT/huge.sky",
          "h.bmp\r\n0, 90\r\n0.9,0.9,0.9\r\n0.9,0.9,0.9\r\n0.9,0.9,0.9\r\n1, 2\r\n0.9\r\n");
    ASSERT_EQ(::truncate("UMWELT/huge.sky", off_t(1) << 30), 0);
    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string name;
        long long value = 0;
        while (io >> name >> value)
            if (name == "rchar:") return value;
        return -1LL;
    };
    const long long before = bytesRead();
    EXPECT_EQ("UMWELT\\huge.sky", ApplySkyFile("UMWELT\\huge.sky"));
    EXPECT_LT(bytesRead() - before, 1 << 20) << "the sky file was read";
    const SkyFile sunny = ParseSkyFile(ReadText("UMWELT/sonnig.sky"));
    EXPECT_FLOAT_EQ(sunny.fogStart, Renderer.fogStart);
    EXPECT_FLOAT_EQ(sunny.ambient[1], Renderer.ambient[1]);
    EXPECT_FLOAT_EQ(sunny.lightScaleOffset, LightScaleOffset);
    EXPECT_EQ("UMWELT\\" + sunny.texture, SkyTexturePath);
}

// A number that is not finite ("nan", "inf", beyond a float) on any line of a sky file makes the file one
// that cannot be used. The world is not left in the engine's black (nor in the last sky's lights): the
// default sky's lights, fog, sun, light offset and texture are in force, and the file is named. When the
// default sky is the file refused, or cannot be used either, the sky format's own defaults light the world.
TEST_F(WorldFixture, ASkyFileWithANumberThatIsNotFiniteGivesTheDefaultSky) {
    const std::string good = "t.bmp\r\n90, 0\r\n0.1,0.2,0.3\r\n0.5,0.6,0.7\r\n0.4,0.4,0.4\r\n20, 200\r\n0.5\r\n";
    const char* lines[] = {"t.bmp", "90, 0", "0.1,0.2,0.3", "0.5,0.6,0.7", "0.4,0.4,0.4", "20, 200", "0.5"};
    std::vector<std::string> bad;
    for (int line = 1; line < 7; ++line)
        for (const char* word : {"nan", "inf", "-INF", "1e39", "-1e39", "NaN(1)", "infinity"}) {
            std::string text;
            for (int k = 0; k < 7; ++k)
                text += (k == line ? std::string(word) + (k >= 2 && k <= 4 ? ",0.5,0.5"
                                                          : k < 6          ? ", 1"
                                                                           : "")
                                   : std::string(lines[k])) +
                        "\r\n";
            bad.push_back(text);
        }
    bad.push_back("..\\..\\..\\etc\\hostname\n1e39, nan\ninf, -1e39, 3.4e38\n0.99, 0.4, 0.4\n0.75, 0.75, 0.75\n"
                  "1e39, -1e39\nnan\n");
    const SkyFile sunny = ParseSkyFile(ReadText("UMWELT/sonnig.sky"));
    ASSERT_TRUE(sunny.readable);
    auto expectLights = [](const SkyFile& sky) {
        const Vector3 sun = SunDirectionFor(SunLightVector(sky.azimuth, sky.elevation));
        EXPECT_FLOAT_EQ(sky.fogStart, Renderer.fogStart);
        EXPECT_FLOAT_EQ(sky.fogEnd, Renderer.fogEnd);
        EXPECT_EQ(PackFogColour(sky.fog), Renderer.fogColour);
        EXPECT_FLOAT_EQ(sky.ambient[1], Renderer.ambient[1]);
        EXPECT_NEAR(sun.x, SunDirection.x, 1e-5);
        EXPECT_NEAR(sun.y, SunDirection.y, 1e-5);
        EXPECT_FLOAT_EQ(sky.lightScaleOffset, LightScaleOffset);
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        Write("UMWELT/test.sky", good);
        Dunst = 1;
        EXPECT_EQ("", ApplySkyFile("UMWELT\\test.sky"));
        ASSERT_EQ("UMWELT\\t.bmp", SkyTexturePath);
        Write("UMWELT/test.sky", text);
        EXPECT_FALSE(ParseSkyFile(text).readable);
        EXPECT_EQ("UMWELT\\test.sky", ApplySkyFile("UMWELT\\test.sky"));
        EXPECT_EQ("UMWELT\\" + sunny.texture, SkyTexturePath);
        expectLights(sunny);
    }
    // The default sky itself cannot be used: the format's defaults.
    Write("UMWELT/sonnig.sky", bad.back());
    for (const char* refused : {"UMWELT\\test.sky", "UMWELT\\sonnig.sky"}) {
        SCOPED_TRACE(refused);
        Write("UMWELT/test.sky", good);
        ApplySkyFile("UMWELT\\test.sky");
        Write("UMWELT/test.sky", bad.front());
        EXPECT_EQ(refused, ApplySkyFile(refused));
        EXPECT_TRUE(SkyTexturePath.empty());
        expectLights(SkyFile{});
    }
    // Large but finite numbers are numbers: the file is read.
    EXPECT_TRUE(ParseSkyFile("t.bmp\n3.4e38, -3.4e38\n").readable);
}

// A world file's start place outside the world is left out and named, the world read and built; the file,
// read again at every build, names it again only when the pilot loads a scenery again, not at the
// rebuilds between. A damaged world file is named with the line the reading stopped at, as a model is.
TEST_F(WorldFixture, AWorldStartPlaceOutsideTheWorldIsLeftOutAndNamedWhenTheWorldIsBuilt) {
    std::string world = ReadText("UMWELT/WELT-01.WLT");
    Write("UMWELT/WELT-01.WLT", world + "START 5,700,0,-33,0,61347\nSTART 3,-6,-650.5,2,0,61345\n");
    InitWorld(device_);
    EXPECT_EQ(6, WorldModel->startCount);
    EXPECT_GT(CurrentModel->pointCount, 0);
    ASSERT_EQ(std::vector<int>{kStartPlacesLeftOut}, host_.messages);
    EXPECT_EQ(u"Diese Startplätze in WELT-01.WLT können nicht verwendet werden und werden ausgelassen:\r\n"
              u"Startposition 5 (700.0, 0.0, -33.0): liegt nicht auf der Szenerie\r\n"
              u"Startposition 3 (-6.0, -650.5, 2.0): liegt nicht auf der Szenerie",
              host_.lastText);
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(1u, host_.messages.size());
    SceneryRebuild = 1; // a language switched, the smoke
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(1u, host_.messages.size());
    ForgetSceneryNotices(); // the scenery chosen again
    SceneryRebuild = 1;
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(2u, host_.messages.size());

    ReleaseWorld();
    host_ = RecordingHost{};
    Write("UMWELT/WELT-01.WLT", "START 0,0,0,0,0,1\nRGBAM 999,1,1,1,1,0\n");
    InitWorld(device_);
    ASSERT_GE(host_.events.size(), 2u);
    EXPECT_EQ("message 61209", host_.events[host_.events.size() - 2]);
    EXPECT_EQ(u"Fehler beim Lesen der Umweltdaten !\r\n(Datei WELT-01.WLT, Zeile 2)", host_.lastText);
}

// The world's textures take the model textures' rule: a sky photo wider than the device's texture size is
// scaled to it and shown; a texture that cannot be used is left out alone and named, with why, and the rest
// of the world is built. The model's textures the same.
TEST_F(WorldFixture, WorldAndModelTexturesAreScaledToTheDeviceOrLeftOutAndNamed) {
    platform::Image sky;
    sky.width = 5000;
    sky.height = 600;
    sky.bgra.assign(std::size_t{5000} * 600 * 4, 200);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(platform::EncodeBmp(sky, 24, bmp));
    Write("UMWELT/himmel_sonnig.bmp", std::string(bmp.begin(), bmp.end()));
    InitWorld(device_);
    EXPECT_TRUE(host_.messages.empty());
    ASSERT_NE(nullptr, WorldModel->worldTextures[0]);
    platform::D3DSURFACE_DESC desc{};
    ASSERT_EQ(platform::D3D_OK, WorldModel->worldTextures[0]->GetLevelDesc(0, &desc));
    EXPECT_EQ(4096u, desc.Width);
    EXPECT_EQ(600u, desc.Height);

    // A ground texture that is no picture, a tree texture larger than a texture file may be, and a model
    // texture that is no picture.
    ReleaseWorld();
    Write("UMWELT/Gras2.bmp", "BM no picture");
    Write("HELI/kaputt.bmp", "no picture either");
    const auto over = static_cast<off_t>(ModFileLimits::kMaxTextureFileBytes + 1);
    ASSERT_EQ(0, ::truncate("UMWELT/tanne1.bmp", over));
    std::string model = ReadText("HELI/TRAINER.MOD");
    Write("HELI/TRAINER.MOD", model + "TEXTUR \"kaputt.bmp\",0\n");
    InitWorld(device_);
    EXPECT_GT(CurrentModel->pointCount, 0);
    EXPECT_EQ(nullptr, WorldModel->worldTextures[4]); // Gras2
    EXPECT_NE(nullptr, WorldModel->worldTextures[3]); // Gras1
    EXPECT_NE(nullptr, WorldModel->worldTextures[0]); // the sky
    EXPECT_NE(nullptr, WorldModel->airfieldMesh);
    ASSERT_EQ(std::vector<int>{kTexturesLeftOut}, host_.messages);
    const std::u16string unreadable = u": kein lesbares Bild von höchstens 8192 x 8192 Pixeln";
    EXPECT_EQ(u"Diese Texturen können nicht verwendet werden und werden ausgelassen:\r\n"
              u"UMWELT\\Gras2.bmp" + unreadable + u"\r\nUMWELT\\tanne1.bmp: " +
                  platform::Utf8ToUtf16(std::to_string(over)) + u" Bytes, höchstens " +
                  platform::Utf8ToUtf16(std::to_string(ModFileLimits::kMaxTextureFileBytes)) +
                  u"\r\nHELI\\KAPUTT.BMP" + unreadable,
              host_.lastText);
    // Read again only when it changed: not named again by a build that does not read it.
    SceneryRebuild = 0;
    EXPECT_EQ(kSceneryOk, BuildScenery());
    EXPECT_EQ(1u, host_.messages.size());
}

// A picture kept smaller is told once however many lines name it, with their count: one line for a model
// naming it on 250 lines, not a box of 250 lines taller than the screen.
TEST_F(WorldFixture, APictureNamedOnManyLinesIsToldOnceWithItsLines) {
    platform::Image wide;
    wide.width = 8192;
    wide.height = 4;
    wide.bgra.assign(std::size_t{8192} * 4 * 4, 120);
    ASSERT_TRUE(platform::SaveImageFile("HELI\\WIDE.BMP", wide, platform::ImageFileType::Bmp, 24));
    std::string model = "HELI\nRGBAM 0, 60, 60, 60, 1.00, 50\nP 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n";
    for (int k = 0; k < SIM_MAX_TEXTURES; ++k)
        model += "TEXTUR \"WIDE.BMP\", 0\n";
    Write("HELI/TRAINER.MOD", model + "F 3, 0,1,2, 0,-1\nTEX 0,0, 249\nTEX 9,0, 249\nTEX 0,3, 249\n");
    InitWorld(device_);
    ASSERT_EQ(CurrentModel->textureCount, SIM_MAX_TEXTURES);
    ASSERT_EQ(std::vector<int>{kTexturesReduced}, host_.messages);
    EXPECT_EQ(
        u"Diese Texturen werden verkleinert verwendet:\r\nHELI\\WIDE.BMP (250 Zeilen): 8192 x 4 auf 4096 x 2 "
        u"Pixel, größer als die 4096 x 4096 Pixel, die eine Textur höchstens hat",
        host_.lastText);
}

namespace {
// A world file with every count at its room: 2050 points on a 5 m grid, 400 ground faces (FBODEN) and 1800
// plain faces (2200 groups, 19000 of the 20000 index-pool entries), 10 start places; `extra` is added after
// them.
std::string LargestWorld(const std::string& extra) {
    std::string w = "BODEN 0.5,0.001,0.5,0.001,0,1,20000,80000,0.05,100\nRGBAM 1,30,30,32,1,-1\n";
    const int columns = 41; // 41 x 50 points
    for (int i = 0; i < SIM_MAX_MODEL_P; ++i)
        w += "P " + std::to_string(-100 + 5 * (i % columns)) + ",0," + std::to_string(-120 + 5 * (i / columns)) +
             ",0\n";
    auto cell = [&](int k) { return (k / (columns - 1)) * columns + k % (columns - 1); };
    for (int k = 0; k < 400; ++k) {
        const int a = cell(k);
        w += "FBODEN 4," + std::to_string(a) + "," + std::to_string(a + columns) + "," +
             std::to_string(a + columns + 1) + "," + std::to_string(a + 1) +
             ",1,-1,0.3,0.0005,0.5,0.0005,0,1.1,60000,200000,0.02,150\n";
    }
    for (int k = 0; k < 1800; ++k) {
        const int a = cell(k % 1900);
        w += "F 3," + std::to_string(a) + "," + std::to_string(a + columns) + "," + std::to_string(a + 1) + ",1,-1\n";
    }
    for (int k = 0; k < SIM_MAX_STARTS; ++k)
        w += "START " + std::to_string(k % 6) + "," + std::to_string(-20 + 4 * k) + ",0,-30,90,61342\n";
    return w + extra;
}
} // namespace

// The largest world file is read whole; a start place that cannot be used (beyond the world, or one more
// than the room) is left out and named, the rest of the file used; a point more than the room is the
// file's fault at its line.
TEST_F(WorldFixture, TheLargestWorldFileIsReadWholeAndAStartPlaceThatCannotBeUsedIsLeftOut) {
    struct Case {
        const char* what;
        std::string extra;
        std::u16string told; // the notice's line, empty: none
        int refusedAt = 0;   // the line a refused file is named with
    } cases[] = {
        {"as it is", "", u""},
        {"beyond the world", "START 1,631,0,0,0,61343\n",
         u"\r\nStartposition 1 (631.0, 0.0, 0.0): liegt nicht auf der Szenerie"},
        {"one more", "START 3,0,0,0,0,61345\n",
         u"\r\nStartposition 3 (0.0, 0.0, 0.0): es ist kein Platz für ihn (höchstens 10 Startplätze)"},
        {"a point more", "P 0,0,0,0\n", u"", 2 + SIM_MAX_MODEL_P + 400 + 1800 + SIM_MAX_STARTS + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_ = RecordingHost{};
        Write("UMWELT/WELT-01.WLT", LargestWorld(c.extra));
        InitWorld(device_);
        if (c.refusedAt != 0) {
            EXPECT_EQ(u"Fehler beim Lesen der Umweltdaten !\r\n(Datei WELT-01.WLT, Zeile " +
                          platform::Utf8ToUtf16(std::to_string(c.refusedAt)) + u")",
                      host_.lastText);
            EXPECT_EQ(1, host_.ended);
            ReleaseWorld();
            continue;
        }
        const SimModel& w = *WorldModel;
        EXPECT_EQ(SIM_MAX_MODEL_P, w.pointCount);
        EXPECT_EQ(SIM_MAX_MODEL_G, w.groupCount);
        EXPECT_EQ(400u, w.groundFaces.size());
        EXPECT_EQ(SIM_MAX_STARTS, w.startCount);
        EXPECT_FLOAT_EQ(16, -w.starts[9].x);
        if (c.told.empty()) {
            EXPECT_TRUE(host_.messages.empty());
        } else {
            ASSERT_EQ(std::vector<int>{kStartPlacesLeftOut}, host_.messages);
            EXPECT_EQ(u"Diese Startplätze in WELT-01.WLT können nicht verwendet werden und werden ausgelassen:" +
                          c.told,
                      host_.lastText);
        }
        ReleaseWorld();
    }
}
