// The simulator's model mesh: edges, rounding and creases, the shapes and their sides, wheels and moving
// parts on frames of their own, points moved with their vertices, vertices shared or split, the count both
// programs check the limits with, the rotor discs and a frame drawn as one scene.
#include "engine/DX.h"
#include "engine/DXMesh.h"
#include "engine/ModelGeometry.h"
#include "engine/ModelMesh.h"
#include "engine/RotorDiscs.h"
#include "engine/tests/ModelTestFixture.h"
#include "platform/image/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

TEST_F(ModelTest, CubeEdgesFollowDefaultRoundingAndPairs) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    EXPECT_EQ(CurrentModel->pointCount, 8); // no rotor: no rim points
    EXPECT_EQ(VertexCountOfSlot(0), 24); // every edge sharp: 4 corners a face
    EXPECT_EQ(CurrentModel->meshes[0]->GroupCount(), 1); // one colour, one frame, no texture: one group
    ASSERT_EQ(Read(Cube("EDEF 1\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 8); // 90 degrees is within the default crease: all smooth
    // One rounded pair between the first two side faces (groups 2 and 4 share points 1 and 5).
    ASSERT_EQ(Read(Cube("EDEF 0\nE 4,2,1\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 22);
    // A crease below 90 degrees keeps the cube sharp even with EDEF 1.
    ASSERT_EQ(Read(Cube("EDEF 1\nCREASE 60\n")), 0);
    EXPECT_EQ(VertexCountOfSlot(0), 24);
}

TEST_F(ModelTest, FaceShapesAndProceduralGroups) {
    std::string text = Cube("EDEF 0\nRGBAM 2,0,63,0,1,-1\n") +
                       "F 4,0,1,2,3,1,2,0.5\n"       // two-colour face
                       "B 3,0,1,2,0.2,1\n"           // thick face
                       "STEPS 6\nL 0,6,0.1,1,1,1\n"  // cylinder with both lids
                       "L 1,7,0.1,1,-1,-1\n"         // open cylinder
                       "Y 4,0,1,2,6,0.05,1,-1,-1\n"; // tube through a bent point list
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    ASSERT_EQ(m.groupCount, 11);
    // Group infos in build order: face batches (the two-colour face has its own colour batch only when
    // its colour differs; here it shares colour 1), inner polygon, thick face, cylinders, tube.
    int innerInfo = -1, thickInfo = -1;
    for (int i = 0; i < m.nxt_group_info_indx; ++i) {
        if (m.groupInfos[i].vertexCount == 4 && innerInfo < 0 && i > 0) innerInfo = i;
        if (m.groupInfos[i].vertexCount == 9) thickInfo = i;
    }
    ASSERT_GE(innerInfo, 0);
    // The inner polygon is half the size about the face's centre.
    const MeshVertex& iv = m.vertexPool[m.groupInfos[innerInfo].firstVertex];
    EXPECT_NEAR(std::fabs(iv.x) + std::fabs(iv.y), 1.0f, 1e-5);
    EXPECT_GE(thickInfo, 0); // 3 vertices a corner
    // Cylinder sides have 2 x STEPS vertices, lids STEPS each: 12 + 6 + 6 and 12.
    int sides = 0, lids = 0;
    for (int i = 0; i < m.nxt_group_info_indx; ++i) {
        if (m.groupInfos[i].vertexCount == 12) ++sides;
        if (m.groupInfos[i].vertexCount == 6) ++lids;
    }
    EXPECT_EQ(lids, 2);
    EXPECT_GE(sides, 2 + 3); // two cylinders and three tube segments
}

TEST_F(ModelTest, TubeRingsStayAligned) {
    std::string text = std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nSTEPS 8\n") +
                       "P 0,1,0,0\nP 1,1,0,0\nP 1.5,1.8,0,0\nP 1.5,2.5,0.7,0\n" // clear of the ground: no skid
                       + "Y 4,0,1,2,3,0.1,1,-1,-1\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    const int* list = &m.pool[m.groups[0].list];
    ASSERT_EQ(m.nxt_group_info_indx, 3);
    for (int gi = 0; gi < 3; ++gi) {
        const GroupInfo& info = m.groupInfos[gi];
        const SimPoint &pa = m.points[list[gi]], &pb = m.points[list[gi + 1]];
        auto offset = [&](int v, const SimPoint& p) {
            const MeshVertex& mv = m.vertexPool[info.firstVertex + v];
            float x = -mv.x - p.x, y = mv.y - p.y, z = mv.z - p.z, l = std::sqrt(x * x + y * y + z * z);
            return std::array<float, 3>{x / l, y / l, z / l};
        };
        // Every vertex lies on the segment's cylinder (bent rings are ellipses, not pinched circles).
        for (int v = 0; v < 16; ++v) {
            const MeshVertex& mv = m.vertexPool[info.firstVertex + v];
            Vector3 p{-mv.x - pa.x, mv.y - pa.y, mv.z - pa.z}, d{pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
            float dd = VecDot(&d, &d), t = VecDot(&p, &d) / dd;
            Vector3 off{p.x - t * d.x, p.y - t * d.y, p.z - t * d.z};
            EXPECT_NEAR(std::sqrt(VecDot(&off, &off)), 0.1f, 2e-3f) << "segment " << gi << " vertex " << v;
        }
        // Each ring-B vertex lies nearest to its own ring-A partner (a tilted ring may shift that by one
        // step at a sharp bend): the quads are not twisted.
        for (int i = 0; i < 8; ++i) {
            auto b = offset(2 * i + 1, pb);
            int best = -1;
            float bestDot = -2;
            for (int j = 0; j < 8; ++j) {
                auto a = offset(2 * j, pa);
                float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                if (d > bestDot) bestDot = d, best = j;
            }
            int shift = std::min((best - i + 8) % 8, (i - best + 8) % 8);
            EXPECT_LE(shift, 1) << "segment " << gi << " step " << i;
        }
    }
}

// Every triangle of a mesh group is seen from outside: its visible side (-n in model coordinates, n
// from the corners' order) points away from `inside(centroid)`.
void ExpectFacingOutward(const SimModel& m, const CDXMeshGroup& g, int slot,
                         const std::function<Vector3(const Vector3&)>& inside, const char* what) {
    Vector3 fp{0, 0, 0};
    if (slot > 0) m.frames[slot]->GetPosition(m.frames[0], &fp);
    auto modelPos = [&](unsigned v) {
        Vector3 p = g.Position(v);
        return Vector3{-(p.x + fp.x), p.y + fp.y, p.z + fp.z}; // frames here keep the parent's axes
    };
    int wrong = 0;
    for (unsigned t = 0; t < g.triangleCount; ++t) {
        Vector3 a = modelPos(g.indexData[3 * t]), b = modelPos(g.indexData[3 * t + 1]), c = modelPos(g.indexData[3 * t + 2]);
        Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - b.x, c.y - b.y, c.z - b.z}, n;
        VecCross(&n, &e1, &e2);
        Vector3 centroid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
        Vector3 in = inside(centroid);
        Vector3 out{centroid.x - in.x, centroid.y - in.y, centroid.z - in.z};
        if (-(n.x * out.x + n.y * out.y + n.z * out.z) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST_F(ModelTest, ProceduralShapesFaceOutward) {
    std::string text = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,63,0,1,-1\nRGBAM 3,0,0,63,1,-1\n"
                       "P 0,1,0,0\nP 0,1,2,0\nSTEPS 8\nL 0,1,0.5,1,2,3\nP 3,1,1,0\nREIFEN 2,0.4,0.3,0.2,1,2,32,0\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    const CDXMesh* body = m.meshes[0];
    ASSERT_EQ(body->GroupCount(), 3); // side and two lids in three colours
    auto axisPoint = [](const Vector3& c) {
        if (c.z < 0.001f || c.z > 1.999f) return Vector3{c.x, c.y, 1.0f}; // a lid: inside is the middle
        return Vector3{0, 1, c.z}; // (above the ground: no skid offset)
    };
    for (int g = 0; g < 3; ++g) ExpectFacingOutward(m, *body->Group(g), 0, axisPoint, "cylinder");
    // The tyre: inside is its core circle (radius between rim and tread, at W/2 beside the centre).
    const CDXMesh* wheel = m.meshes[1];
    ASSERT_NE(wheel, nullptr);
    const SimPoint& c = m.points[2];
    auto core = [&](const Vector3& p) {
        float dy = p.y - c.y, dz = p.z - c.z, l = std::sqrt(dy * dy + dz * dz), mid = (0.2f + 0.4f) / 2;
        return Vector3{c.x + 0.15f, c.y + mid * dy / l, c.z + mid * dz / l};
    };
    ExpectFacingOutward(m, *wheel->Group(0), 1, core, "tyre");
}

TEST_F(ModelTest, WheelsTakeAFrameEach) {
    std::string text = std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,0,0,1,-1\n") + kCubePoints +
                       "F 4,0,1,2,3,1,-1\nP 2,-1,0,0\nP -2,-1,0,0\n" + "REIFEN 8,0.3,0.1,0.15,2,1,32,0\n" +
                       "REIFEN 9,0.3,0.1,0.15,2,1,32,0\n";
    ASSERT_EQ(Read(text), 0);
    const SimModel& m = *CurrentModel;
    EXPECT_EQ(m.nextFreeFrame, 3);
    EXPECT_EQ(m.wheelLinks[8].frameSlot, 1);
    EXPECT_EQ(m.wheelLinks[9].frameSlot, 2);
    EXPECT_EQ(VertexCountOfSlot(1), 72 + 24);
    EXPECT_EQ(m.points[8].special, 32);
    EXPECT_NEAR(m.mainGearContactY, -1.3f, 1e-5);
    EXPECT_NEAR(m.lowestY, -1.3f, 1e-5);
}

TEST_F(ModelTest, MovingAPointMovesItsVertices) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    SimModel& m = *CurrentModel;
    const CDXMeshGroup* g = m.meshes[0]->Group(0);
    auto positionsOf = [&](int point) {
        std::vector<Vector3> out;
        for (int l = m.points[point].firstLink; l >= 0; l = m.links[l].next) {
            const GroupInfo& gi = m.groupInfos[m.links[l].groupInfo];
            out.push_back(g->Position(gi.firstUpload + m.links[l].vertex));
        }
        return out;
    };
    ASSERT_EQ(positionsOf(0).size(), 3u); // a cube corner: three sharp faces, three vertices
    m.points[0].x = -2;
    SetPointPosition(0, m);
    for (const Vector3& p : positionsOf(0)) EXPECT_FLOAT_EQ(p.x, 2.0f); // engine form: x negated
    for (const Vector3& p : positionsOf(1)) EXPECT_FLOAT_EQ(p.x, -1.0f);
}

TEST_F(ModelTest, OneFrameIsOneSceneAndAModelWithoutPointsIsNotDrawn) {
    RenderViewRect = {0, 0, 320, 240, 320, 240};
    Renderer.SetFov(1.0f);
    Renderer.SetCameraPosition(0, 0, -6);
    Renderer.SetCameraOrientation(0, 0, 1, 0, 1, 0);
    DeviceReady = 1;
    device_->SetCallLogging(true);
    device_->ClearCalls();
    ASSERT_EQ(Renderer.RenderFrame(1), 0);
    EXPECT_EQ(device_->CountCalls("DrawIndexedPrimitive"), 0u); // no points: no model pass
    ASSERT_EQ(Read(Cube("RGBAM 2,0,63,0,0.5,-1\nP 0,0,-2,0\nP 1,0,-2,0\nP 0,1,-2,0\nF 3,8,9,10,2,-1\n")), 0);
    device_->ClearCalls();
    ASSERT_EQ(Renderer.RenderFrame(1), 0);
    EXPECT_EQ(device_->CountCalls("BeginScene"), 1u);
    EXPECT_EQ(device_->CountCalls("Present"), 1u);
    ASSERT_EQ(device_->CountCalls("Clear"), 1u);
    for (const RecordedCall& c : device_->Calls()) {
        if (c.name == "Clear") {
            ASSERT_GE(c.args.size(), 2u);
            EXPECT_EQ(static_cast<DWORD>(c.args[1]), D3DCLEAR_ZBUFFER); // never the colour
        }
    }
    // The opaque cube is drawn before the half-transparent triangle, which draws with depth writes off.
    int opaqueDraw = -1, transparentDraw = -1, zWriteOff = -1, i = 0;
    for (const RecordedCall& c : device_->Calls()) {
        if (c.name == "DrawIndexedPrimitive") (opaqueDraw < 0 ? opaqueDraw : transparentDraw) = i;
        if (c.name == "SetRenderState" && static_cast<DWORD>(c.args[0]) == D3DRS_ZWRITEENABLE && c.args[1] == 0 &&
            opaqueDraw >= 0)
            zWriteOff = i;
        ++i;
    }
    EXPECT_GE(opaqueDraw, 0);
    EXPECT_GT(zWriteOff, opaqueDraw);
    EXPECT_GT(transparentDraw, zWriteOff);
    DeviceReady = 0;
}

TEST_F(ModelTest, BatchMoveUploadsEachTouchedGroupOnce) {
    ASSERT_EQ(Read(Cube("EDEF 0\n")), 0);
    SimModel& m = *CurrentModel;
    auto touched = std::make_unique<TouchedGroups>();
    std::vector<MeshVertex> second(SIM_MAX_VERTICES);
    for (int p = 0; p < 4; ++p) {
        Vector3 q{m.points[p].x, m.points[p].y + 1, m.points[p].z};
        SetPointPositionBatch(p, q, *touched, m, second.data());
    }
    EXPECT_EQ(touched->count, 1); // one engine group holds the cube
    const GroupInfo& gi = m.groupInfos[touched->groupInfo[0]];
    EXPECT_EQ(gi.touched, 1);
    const int v = m.links[m.points[0].firstLink].vertex;
    EXPECT_FLOAT_EQ(m.vertexPool[gi.firstVertex + v].y, 0.0f); // -1 + 1
    EXPECT_FLOAT_EQ(second[gi.firstVertex + v].y, 0.0f);
}

TEST_F(ModelTest, VertexLimitFailsAtTheLineThatReachedIt) {
    // 2000 points and 2200 two-colour faces of one colour: more vertices than the 10,250 there are.
    std::vector<std::string> lines = {"FLUGZEUG", "EDEF 0", "RGBAM 1,63,0,0,1,-1", "RGBAM 2,0,63,0,1,-1"};
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 50; ++j)
            lines.push_back("P " + std::to_string(j) + "," +
                            std::to_string((i * 50 + j) * 7919 % 1009 / 1009.0) + "," + std::to_string(i) +
                            ",0");
    auto at = [](int i, int j) { return std::to_string(i * 50 + j); };
    for (int k = 0; k < 2200; ++k) {
        const int i = k % 39, j = k / 39 % 48;
        lines.push_back("F 4," + at(i, j) + "," + at(i + 1, j) + "," + at(i + 1, j + 1) + "," + at(i, j + 1) +
                        ",1,2,0.5");
    }
    lines.push_back("; end");
    auto text = [&](std::size_t count) {
        std::string t;
        for (std::size_t n = 0; n < count; ++n)
            t += lines[n] + "\n";
        return t;
    };
    const int r = Read(text(lines.size()));
    ASSERT_GT(r, 0);
    EXPECT_LT(r, static_cast<int>(lines.size())) << "not the file's last line";
    EXPECT_EQ(lines[r - 1].substr(0, 2), "F ");
    EXPECT_EQ(CurrentModel->pointCount, 0); // nothing of the failed read stays
    // Everything before that line fits: it is where the limit was reached.
    // The same file cut after that line fails there too: the limit does not depend on what follows.
    EXPECT_EQ(Read(text(r)), r);
}

namespace {

// A control surface of two quads bent 20 degrees along their shared edge (an aileron's camber),
// hinged on points 1 and 2, on a frame of its own.
const char* kBentAileron = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nEDEF 1\n"
                           "P 0,1,0,0\n"
                           "P 0,0,0,1280,1\nP 1,0,0,1280,1\nP 0,0,-0.1,1280,1\nP 1,0,-0.1,1280,1\n"
                           "P 0,-0.036,-0.2,1280,1\nP 1,-0.036,-0.2,1280,1\n"
                           "RUDER 1280,1,2,5\n"
                           "F 4,1,2,4,3,1,-1\nF 4,3,4,6,5,1,-1\n";

// Face A (two colours, a thin ring) and face B lie in one plane and share the edge p-q; face C stands
// upright on p and is rounded with A only. A's inner vertex at p then has B's normal at p.
const char* kInnerRing = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nRGBAM 2,0,63,0,1,-1\nRGBAM 3,0,0,63,1,-1\nEDEF 0\n"
                         "P 0,0,0,0\nP 1,0,0,0\nP 1,0,1,0\nP 0,0,1,0\nP 0,0,-1,0\nP 1,0,-1,0\n"
                         "P 0,1,1,0\nP 0,1,0,0\n"
                         "F 4,0,1,2,3,1,2,0.01\n" // A
                         "F 4,4,5,1,0,1,-1\n"     // B
                         "F 3,0,6,7,3,-1\n"       // C
                         "E 0,2,1\n";

std::string TexturedPair() {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    std::vector<std::uint8_t> bmp;
    EncodeBmp(im, 24, bmp);
    std::string text =
        "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nEDEF 1\nTEXDATA " + std::to_string(bmp.size()) + ",4,4,0\n";
    text.append(bmp.begin(), bmp.end());
    // Two quads in one plane: along the first shared edge the coordinates agree, along the second
    // they differ by a texel (a quarter of the texture).
    text += "\n;\nP 0,0,0,0\nP 1,0,0,0\nP 1,0,1,0\nP 0,0,1,0\nP 2,0,0,0\nP 2,0,1,0\nP 1,0,2,0\nP 0,0,2,0\n"
            "F 4,0,1,2,3,1,-1\nTEX 0,0,0\nTEX 1,0,0\nTEX 1,1,0\nTEX 0,1,0\n"
            "F 4,1,4,5,2,1,-1\nTEX 1,0,0\nTEX 2,0,0\nTEX 2,1,0\nTEX 1,1,0\n"
            "F 4,3,2,6,7,1,-1\nTEX 0,2,0\nTEX 1,2,0\nTEX 1,3,0\nTEX 0,3,0\n";
    return text;
}

} // namespace

// A moving part's smooth surface shares its vertices as the model's own surfaces do: the frame
// turns the stored normals, not the comparison.
TEST_F(ModelTest, AMovingPartSharesItsSmoothVertices) {
    ASSERT_EQ(Read(kBentAileron), 0);
    const int slot = CurrentModel->points[1].frameSlot;
    ASSERT_GT(slot, 0);
    EXPECT_EQ(VertexCountOfSlot(slot), 6);
}

// A two-colour face's inner ring lies off its points: a corner of the next face never takes it.
TEST_F(ModelTest, ACornerNeverTakesATwoColourFacesInnerVertex) {
    ASSERT_EQ(Read(kInnerRing), 0);
    const SimModel& m = *CurrentModel;
    EXPECT_EQ(m.nxt_vertices_indx, 8 + 3 + 4 + 3); // A with its ring, B's new corners, A's inner polygon, C
    // Every vertex linked without an offset sits on its point.
    for (int p = 0; p < m.pointCount; ++p)
        for (int l = m.points[p].firstLink; l >= 0; l = m.links[l].next) {
            const VertexLink& link = m.links[l];
            if (link.ox != 0 || link.oy != 0 || link.oz != 0) continue;
            const MeshVertex& v = m.vertexPool[m.groupInfos[link.groupInfo].firstVertex + link.vertex];
            EXPECT_FLOAT_EQ(v.x, -m.points[p].x) << p;
            EXPECT_FLOAT_EQ(v.z, m.points[p].z) << p;
        }
}

// The count both programs check the limits with agrees with the build, vertex for vertex.
TEST_F(ModelTest, MeshCountAgreesWithTheBuild) {
    for (const char* file : {"HELI/TRAINER.MOD", "FLUGZEUG/TRAINER.MOD", "FLUGZEUG/AKRO.MOD"}) {
        fs::path from = fs::path(TALVER_BUILT_DATA) / file;
        ASSERT_TRUE(fs::exists(from)) << from;
        fs::copy_file(from, dir_ / file, fs::copy_options::overwrite_existing);
    }
    struct Case {
        std::string what, text, path;
    } cases[] = {
        {"sharp cube", Cube("EDEF 0\n"), "FLUGZEUG\\T.MOD"},
        {"smooth cube", Cube("EDEF 1\n"), "FLUGZEUG\\T.MOD"},
        {"rounding pair", Cube("EDEF 0\nE 4,2,1\n"), "FLUGZEUG\\T.MOD"},
        {"crease", Cube("EDEF 1\nCREASE 60\n"), "FLUGZEUG\\T.MOD"},
        {"shapes",
         Cube("EDEF 0\nRGBAM 2,0,63,0,1,-1\n") +
             "F 4,0,1,2,3,1,2,0.5\nB 3,0,1,2,0.2,1\n"
             "STEPS 6\nL 0,6,0.1,1,1,1\nL 1,7,0.1,1,-1,-1\nY 4,0,1,2,6,0.05,1,-1,-1\n"
             "P 0,-1.2,0,0\nREIFEN 8,0.3,0.1,0.15,1,1,0,0\n",
         "FLUGZEUG\\T.MOD"},
        {"moving part", kBentAileron, "FLUGZEUG\\T.MOD"},
        {"inner ring", kInnerRing, "FLUGZEUG\\T.MOD"},
        {"texture coordinates", TexturedPair(), "FLUGZEUG\\T.MOD"},
        {"shipped helicopter", "", "HELI\\TRAINER.MOD"},
        {"shipped aeroplane", "", "FLUGZEUG\\TRAINER.MOD"},
        {"shipped aerobatic model", "", "FLUGZEUG\\AKRO.MOD"},
    };
    for (const Case& c : cases) {
        if (c.text.empty())
            ASSERT_EQ(ReadModelText(*CurrentModel, c.path), 0) << c.what;
        else
            ASSERT_EQ(Read(c.text, c.path), 0) << c.what;
        const SimModel& m = *CurrentModel;
        const SimMeshCount n = CountSimMesh(SimMeshInputOf(m));
        EXPECT_EQ(n.exceeded, SimMeshCount::None) << c.what;
        EXPECT_EQ(n.vertices, m.nxt_vertices_indx) << c.what;
        EXPECT_EQ(n.links, m.nxt_find_vertex_indx) << c.what;
        EXPECT_EQ(n.groupInfos, m.nxt_group_info_indx) << c.what;
    }
    // The texture coordinates decide: one shared edge, one split one.
    ASSERT_EQ(Read(TexturedPair()), 0);
    EXPECT_EQ(CurrentModel->nxt_vertices_indx, 4 + 2 + 4);
}

TEST_F(ModelTest, HelicopterRotorDiscsAndCone) {
    params_.params.size = 1.5f;
    params_.params.tailRotorDiameter = 0.3f;
    std::string text = std::string("HELI\nRGBAM 1,63,63,63,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,1.2,0,0\nP 0,1.2,-3,0\nHAUPTROTOR 8,1,1\nHECKROTOR 9,1,1\n";
    ASSERT_EQ(Read(text, "HELI\\H.MOD"), 0);
    SimModel& m = *CurrentModel;
    EXPECT_NEAR(m.rotors[0].radius, 0.75f, 1e-5);
    EXPECT_NEAR(m.rotors[1].radius, 0.15f, 1e-5);
    EXPECT_EQ(m.pointCount, 10 + 12); // six rim points a rotor
    EXPECT_EQ(m.points[10].kind, 2);
    EXPECT_EQ(m.points[10].ref, 0);
    ASSERT_NE(m.rotors[0].meshC, nullptr);
    ASSERT_NE(m.rotors[0].meshA, nullptr);
    // The disc textures are copied straight from the render target; the cache files are a by-product.
    EXPECT_NE(m.rotors[0].outerTexture, nullptr);
    EXPECT_NE(m.rotors[1].outerTexture, nullptr);
    EXPECT_EQ(m.rotors[0].meshC->Group(0)->texture, m.rotors[0].outerTexture);
    EXPECT_TRUE(FileExists("tmp0.dds"));
    EXPECT_TRUE(FileExists("tmp1.dds"));
    DeleteRotorDiscFiles();
    EXPECT_FALSE(FileExists("tmp0.dds"));
    // Fast rotor with no cone yet: disc shown, heights finite.
    m.rotors[0].speed = 200;
    m.rotors[0].coneValue = 0;
    UpdateRotorDiscs(m, 0, 0.01f);
    EXPECT_EQ(m.rotors[0].attachedC, 1);
    EXPECT_EQ(m.rotors[0].attachedA, 0);
    for (const MeshVertex& v : m.discVertices) ASSERT_TRUE(std::isfinite(v.z));
    m.rotors[0].coneValue = 0.05f;
    UpdateRotorDiscs(m, 0, 0.01f);
    UpdateRotorDiscs(m, 0, 0.01f); // the same cone twice gives the same heights
    EXPECT_NEAR(m.discVertices[3].z, m.rotors[0].discBaseHeight + 0.033f * 1.1f, 1e-5);
    // A struck rotor (-1) is released with the model too.
    m.rotors[1].inUse = -1;
}

TEST_F(ModelTest, AeroplaneRotorsTakeTheRadiiAsRead) {
    ASSERT_EQ(Read(Cube("P 0,0,-2,0\nP 0.5,0,-2,0\nP 1,0,-2,0\nROTOR 8,0.3,1,0,0,0,1,0,1\n"
                        "ROTOR 9,0.2,1,0,0,0,1,0,1\nROTOR 10,0.4,1,0,0,0,1,0,1\n")),
              0);
    const SimModel& m = *CurrentModel;
    EXPECT_FLOAT_EQ(m.rotors[0].radius, 0.3f);
    EXPECT_FLOAT_EQ(m.rotors[1].radius, 0.2f);
    EXPECT_FLOAT_EQ(m.rotors[2].radius, 0.2f); // rotors 1 to 3 take rotor 1's radius
    EXPECT_EQ(m.pointCount, 11 + 18);
    EXPECT_FLOAT_EQ(m.rotors[0].speed, 100.0f);
}

TEST_F(ModelTest, RotorWithItsOwnGeometryGetsTwoDiscTextures) {
    params_.params.cgY = 3;
    // Cube 0..7, hub 8, then a blade (standstill visibility, rotor 0) whose middle is raised: an inner
    // reference vertex for a second, inner disc.
    std::string text = std::string("HELI\nRGBAM 1,63,0,0,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,3,0,0\nP 0.1,3,0.05,16384,8\nP 1,3,0,16384,8\nP 0.5,3.1,-0.05,16384,8\n"
                       "F 3,9,10,11,1,-1\nHAUPTROTOR 8,1,1\n";
    ASSERT_EQ(Read(text, "HELI\\G.MOD"), 0);
    const SimRotor& r = CurrentModel->rotors[0];
    ASSERT_NE(r.meshA, nullptr);
    EXPECT_EQ(r.meshA->Kind(), 1);
    EXPECT_NEAR(r.radius, 1.0f, 1e-3);       // the geometry's radius, not the parameter's
    EXPECT_NEAR(r.innerRadius, 0.5f, 0.01f);
    EXPECT_NE(r.outerTexture, nullptr);
    EXPECT_NE(r.innerTexture, nullptr);
    EXPECT_TRUE(FileExists("tmp0.dds"));
    EXPECT_TRUE(FileExists("tmp1.dds")); // consecutive numbers
    EXPECT_EQ(r.meshC->Group(r.innerGroupFirst)->texture, r.innerTexture);
}
