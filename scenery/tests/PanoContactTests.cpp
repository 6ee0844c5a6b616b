// The contact pass on a panorama's ground: octant thresholds of the ground query, rotor strikes against
// the ground and the scenery edges, and model edges held by a scenery edge (the test scenery's table rim).
#include <cmath>

#include <gtest/gtest.h>

#include "flight/Contact.h"
#include "geometry/SimVec.h"
#include "scenery/PanoGround.h"
#include "scenery/tests/PanoFixture.h"

using namespace simv;

namespace {
constexpr float kS = 0.70710678f;

// The test scenery with its flight view installed for the contact pass.
struct GroundFixture {
    CDXPano pano;
    PanoGround ground;
    GroundFixture() {
        EXPECT_TRUE(pano.Assign("Umwelt\\Wlp\\Test\\Test.wlp", MakeTestWlp()));
        ground.pano = &pano;
        ActivePanoramaGround = &ground;
        for (ContactSlot& s : ContactSlots)
            s = ContactSlot{};
    }
    ~GroundFixture() { ActivePanoramaGround = nullptr; }
};

SimBodyPoint Point(float x, float y, float z, int special = 31, int reference = SIM_REF_NONE) {
    SimBodyPoint p;
    p.model = Vector3{x, y, z};
    p.special = special | SF_SLOT_MASK;
    p.reference = reference;
    return p;
}

// Places the body at `position` and runs one contact pass.
int Pass(SimBody& b, const Vector3& position, bool edges = false) {
    b.position = position;
    int code = -1;
    ComputeGroundContact(b, code, ContactSlots, 0, edges);
    return code;
}
} // namespace

TEST(PanoOctants, ThresholdsFollowTheModelsAxes) {
    GroundFixture f;
    struct Case {
        const char* what;
        Basis axes;
        Vector3 p;
        float expected[8]; // octants: bit 0 x >= 0, bit 1 y >= 0, bit 2 z >= 0
    };
    const float far = 1000 - 0.06f;
    const Case cases[] = {
        {"upright, 0.5 m above the ground",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
         {0, 0.5f, 0},
         {0.44f, 0.44f, far, far, 0.44f, 0.44f, far, far}},
        {"rolled 45 degrees",
         {{{kS, kS, 0}, {-kS, kS, 0}, {0, 0, 1}}},
         {0, 0.5f, 0},
         {0.5f - 0.06f, 0.5f / kS - 0.06f, 0.5f / kS - 0.06f, far, 0.5f - 0.06f, 0.5f / kS - 0.06f,
          0.5f / kS - 0.06f, far}},
        {"upside down, 0.3 m above",
         {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
         {0, 0.3f, 0},
         {far, far, 0.24f, 0.24f, far, far, 0.24f, 0.24f}},
        {"0.3 m below the ground: the plane lies above",
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
         {0, -0.3f, 0},
         {far, far, 0.24f, 0.24f, far, far, 0.24f, 0.24f}},
    };
    for (const Case& c : cases) {
        float thresholds[8];
        int nearest = -1;
        float height = 0, excess = 0;
        f.pano.GroundBelow(c.p, 0.8f, nearest, height, excess, &c.axes, thresholds);
        for (int o = 0; o < 8; ++o)
            EXPECT_NEAR(thresholds[o], c.expected[o], 1e-4f) << c.what << ", octant " << o;
    }
}

TEST(PanoOctants, OnlyPointsFarEnoughOutAreTested) {
    GroundFixture f;
    SimBody b;
    b.points = {Point(0, -0.3f, 0), Point(0, 0.3f, 0)};
    b.ComputeRadii();
    b.contactRadius = 0.8f;
    Pass(b, {0, 0.5f, 0});
    EXPECT_NEAR(b.octantThreshold[0], 0.44f, 1e-4f);
    EXPECT_GT(b.octantThreshold[2], 100.0f) << "nothing below reaches up";
    // Sinking 0.35 m puts the lower point 0.15 m into the ground: it is tested and touches.
    EXPECT_EQ(Pass(b, {0, 0.15f, 0}), 0);
    EXPECT_EQ(ContactSlots[0].point, 0);
    EXPECT_NEAR(ContactSlots[0].clearance, -0.15f, 0.01f);
}

TEST(PanoRotor, GroundAndSceneryEdgesStrikeTheRotor) {
    // Rim points 0.04 m below the ground strike the rotor, 0.02 m do not.
    for (float depth : {0.02f, 0.04f}) {
        GroundFixture f;
        SimBody b;
        b.points = {Point(0, 0.5f, 0), Point(0.5f, 0, 0, 31, 0), Point(-0.5f, 0, 0, 31, 0)};
        b.rotors[0].inUse = 1;
        b.rotors[0].engine = 1;
        b.ComputeRadii();
        Pass(b, {0, 0.3f, 0});
        Pass(b, {0, -depth, 0});
        EXPECT_EQ(b.rotors[0].inUse, depth > 0.03f ? -1 : 1) << depth;
        EXPECT_EQ(b.rotors[0].engineRunning, depth > 0.03f ? 0 : 1) << depth;
        for (const ContactSlot& s : ContactSlots)
            EXPECT_EQ(s.point, -1) << "a rim point takes no slot";
    }
    // The disc against the table's rim (x = 5, y = 1, z from 5 to 6), shaft along z.
    struct Case {
        Vector3 position;
        float radius;
        bool struck;
    };
    const Case cases[] = {
        {{5, 1, 5.5f}, 0.3f, true}, {{5, 1.5f, 5.5f}, 0.3f, false}, {{5, 1.5f, 5.5f}, 0.6f, true},
        {{5, 1, 7}, 0.8f, false},   {{5.2f, 1.1f, 6}, 0.3f, true},  {{5, 1, 5.5f}, 0.00005f, false},
    };
    for (const Case& c : cases) {
        GroundFixture f;
        SimBody b;
        b.position = c.position;
        b.attitude = Basis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        b.rotors[0].inUse = 1;
        b.rotors[0].radius = c.radius;
        b.rotors[0].axes = Basis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        b.rotors[1].inUse = 0;
        b.rotors[2].inUse = 1; // behind an unused slot: never looked at
        b.rotors[2].radius = 5;
        f.ground.CheckRotorStrike(b);
        EXPECT_EQ(b.rotors[0].inUse == -1, c.struck)
            << c.position.y << " " << c.position.z << " " << c.radius;
        EXPECT_EQ(b.rotors[2].inUse, 1);
    }
}

namespace {
// A 1 m bar along x (points 0 and 1) with its contact edge and four edge points (2 to 5).
SimBody Bar() {
    SimBody b;
    b.points = {Point(-0.5f, 0, 0), Point(0.5f, 0, 0)};
    SimBodyContactEdge e;
    e.a = 0, e.b = 1, e.length = 1;
    for (int k = 0; k < 4; ++k) {
        SimBodyPoint p = Point(0, 0, 0, SF_EDGE_POINT);
        p.kind = 0;
        b.points.push_back(p);
        e.edgePoints[k] = 2 + k;
    }
    b.contactEdges.push_back(e);
    b.ComputeRadii();
    return b;
}
int EdgeSlot(const SimBody& b) {
    for (int k = 2; k < 6; ++k)
        if (HasContactSlot(b.points[k])) return b.points[k].slot;
    return -1;
}
} // namespace

TEST(PanoEdges, AModelEdgeScrapingTheTableRimIsHeld) {
    GroundFixture f;
    ASSERT_EQ(f.pano.edges.size(), 1u);
    SimBody b = Bar();
    // Across the rim, half over the table: lowered 5 cm below the rim's height.
    Pass(b, {5, 1.1f, 5.5f}, true);
    EXPECT_EQ(EdgeSlot(b), -1);
    Pass(b, {5, 0.95f, 5.5f}, true);
    const int slot = EdgeSlot(b);
    ASSERT_GE(slot, 0) << "the rim holds the bar";
    const ContactSlot& s = ContactSlots[slot];
    EXPECT_NEAR(s.clearance, -0.05f, 0.002f);
    EXPECT_NEAR(s.normal.y, 1, 0.01f);
    EXPECT_NE(s.surface, nullptr);
    int tracking = -1;
    for (int k = 2; k < 6; ++k)
        if (b.points[k].trackedEdge == 0) tracking = k;
    ASSERT_GE(tracking, 0);
    EXPECT_NEAR(b.points[tracking].world.x, 5, 0.01f);
    EXPECT_NEAR(b.points[tracking].model.x, 0, 0.01f) << "the edge point stands where the rim touches";
    // Still down: the same point keeps the edge; lifted clear it lets go and frees its slot.
    Pass(b, {5, 0.96f, 5.5f}, true);
    EXPECT_EQ(b.points[tracking].trackedEdge, 0);
    EXPECT_NEAR(ContactSlots[b.points[tracking].slot].clearance, -0.04f, 0.002f);
    Pass(b, {5, 1.2f, 5.5f}, true);
    EXPECT_EQ(b.points[tracking].trackedEdge, -1);
    EXPECT_EQ(EdgeSlot(b), -1);
}

TEST(PanoEdges, NoHoldBesideTheRimOrWithoutCollisionDetection) {
    struct Case {
        const char* what;
        Vector3 above, below;
        bool edges;
    };
    const Case cases[] = {
        {"beyond the rim's end", {5, 1.1f, 6.3f}, {5, 0.95f, 6.3f}, true},
        {"collision detection off", {5, 1.1f, 5.5f}, {5, 0.95f, 5.5f}, false},
        {"staying above", {5, 1.2f, 5.5f}, {5, 1.05f, 5.5f}, true},
    };
    for (const Case& c : cases) {
        GroundFixture f;
        SimBody b = Bar();
        Pass(b, c.above, c.edges);
        Pass(b, c.below, c.edges);
        EXPECT_EQ(EdgeSlot(b), -1) << c.what;
    }
}

TEST(PanoEdges, EdgeContactGeometry) {
    GroundFixture f;
    const SceneryEdge& e = f.pano.edges[0];
    EXPECT_NEAR(Length(e.surfaceNormal), 1, 1e-5f);
    EXPECT_GT(e.surfaceNormal.y, 0.5f) << "out of the table: up";
    EXPECT_LT(e.surfaceNormal.x, -0.5f) << "and away from the table top";
    Vector3 at, n;
    float depth = 0;
    // A bar along x crossing the rim from above; a bar parallel to the rim touches nothing.
    EXPECT_TRUE(f.pano.EdgeContact({4.5f, 0.97f, 5.5f}, {4.5f, 1.03f, 5.5f}, {1, 0, 0}, {1, 0, 0}, 0, true,
                                   at, depth, n));
    EXPECT_NEAR(depth, -0.03f, 1e-4f);
    EXPECT_NEAR(at.x, 5, 1e-4f);
    EXPECT_FALSE(
        f.pano.EdgeContact({5, 0.97f, 5}, {5, 1.03f, 5}, {0, 0, 1}, {0, 0, 1}, 0, true, at, depth, n));
    // Inside but without a crossing during the step: no new contact, though a tracked one holds.
    EXPECT_FALSE(f.pano.EdgeContact({4.5f, 0.97f, 5.5f}, {4.5f, 0.98f, 5.5f}, {1, 0, 0}, {1, 0, 0}, 0, true,
                                    at, depth, n));
    EXPECT_TRUE(f.pano.EdgeContact({4.5f, 0.97f, 5.5f}, {4.5f, 0.98f, 5.5f}, {1, 0, 0}, {1, 0, 0}, 0, false,
                                   at, depth, n));
    EXPECT_FALSE(f.pano.EdgeContact({4.5f, 0.97f, 5.5f}, {4.5f, 1.03f, 5.5f}, {1, 0, 0}, {1, 0, 0}, 7, true,
                                    at, depth, n))
        << "no such edge";
}

// A wheel (radius 0.1 m, width 0.04 m) on the panorama's ground touches with its tyre: upright at its full
// radius; leaned over with the lean's ellipse, less, down to its width.
TEST(PanoWheels, TheTyreTouchesWithItsLeaningEllipse) {
    struct Case {
        const char* what;
        float leanDeg, centreHeight;
        bool touches;
        float clearance;
    };
    const Case cases[] = {
        {"upright, 5 mm into the ground", 0, 0.095f, true, -0.005f},
        {"leaned 10 degrees: the ellipse lifts it clear", 10, 0.095f, false, 0},
        {"leaned 10 degrees, 5 mm deeper into the ellipse", 10, 0.0853f, true, -0.005f},
        {"leaned 30 degrees: never less than the width", 30, 0.03f, true, -0.01f},
    };
    for (const Case& c : cases) {
        GroundFixture f;
        SimBody b;
        b.points = {Point(0, 0, 0, SF_GEAR_LOWEST), Point(0.02f, 0, 0), Point(-0.02f, 0, 0)};
        b.points[1].kind = b.points[2].kind = 1;
        b.wheels.push_back(SimBodyWheel{0, 1, 2, 0.1f, 0.04f});
        b.ComputeRadii();
        b.contactRadius = 0.5f;
        const float a = c.leanDeg * 0.017453293f;
        b.attitude = Basis{{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
        Pass(b, {0, 0.3f, 0});
        Pass(b, {0, c.centreHeight, 0});
        if (!c.touches) {
            EXPECT_EQ(b.points[0].slot, SIM_NO_CONTACT_SLOT) << c.what;
            continue;
        }
        ASSERT_LE(b.points[0].slot, 254) << c.what;
        EXPECT_NEAR(ContactSlots[b.points[0].slot].clearance, c.clearance, 5e-4f) << c.what;
    }
}

// Two model edges meeting at a corner lie across the table's rim. Near the corner (the first tenth of an
// edge) each one's push leans toward the other's, the more the nearer the corner; in the middle of an edge
// it is that edge's own.
TEST(PanoEdges, NormalsBlendWithTheNeighbourNearTheEnds) {
    struct Case {
        const char* what;
        float cornerX; // where the corner lies, the rim at x = 5
        float weight;  // of the neighbour's normal
    };
    const Case cases[] = {
        {"corner 3 cm before the rim", 4.97f, 1 - 10 * 0.03f},
        {"corner 6 cm before the rim", 4.94f, 1 - 10 * 0.06f},
        {"corner 50 cm before the rim", 4.5f, 0},
    };
    for (const Case& c : cases) {
        GroundFixture f;
        SimBody b;
        // Point 0 the corner; edge 0 runs level along x to point 1, edge 1 along x sloping down to point 2.
        b.points = {Point(0, 0, 0), Point(1, 0, 0), Point(1, -0.5f, 0)};
        for (int e = 0; e < 2; ++e) {
            SimBodyContactEdge edge;
            edge.a = 1 + e, edge.b = 0;
            edge.length = Length(b.points[edge.a].model);
            for (int k = 0; k < 4; ++k) {
                SimBodyPoint p = Point(0, 0, 0, SF_EDGE_POINT);
                p.kind = 0;
                edge.edgePoints[k] = static_cast<int>(b.points.size());
                b.points.push_back(p);
            }
            b.contactEdges.push_back(edge);
        }
        b.ComputeRadii();
        Pass(b, {c.cornerX, 1.1f, 5.5f}, true);
        // What each edge alone gets: edge 0 crosses the rim 2 cm deep; edge 1, sloping, crosses it too when
        // the corner lies near the rim.
        const Vector3 corner{c.cornerX, 0.98f, 5.5f}, before{c.cornerX, 1.1f, 5.5f};
        Vector3 at, n0, n1{0, 0, 0};
        float depth = 0;
        ASSERT_TRUE(f.pano.EdgeContact(corner, before, {1, 0, 0}, {1, 0, 0}, 0, true, at, depth, n0))
            << c.what;
        if (c.weight > 0) {
            ASSERT_TRUE(
                f.pano.EdgeContact(corner, before, {1, -0.5f, 0}, {1, -0.5f, 0}, 0, true, at, depth, n1))
                << c.what;
            ASSERT_GT(Length(Sub(n0, n1)), 0.1f) << "the two edges push differently";
        }
        Pass(b, {c.cornerX, 0.98f, 5.5f}, true);
        int slot = -1;
        for (int k = 0; k < 4; ++k)
            if (HasContactSlot(b.points[b.contactEdges[0].edgePoints[k]]))
                slot = b.points[b.contactEdges[0].edgePoints[k]].slot;
        ASSERT_GE(slot, 0) << c.what << ": edge 0 is held by the rim";
        const Vector3 expected = Normalize(Add(n0, Scale(c.weight, n1)));
        EXPECT_NEAR(Dot(ContactSlots[slot].normal, expected), 1, 1e-4f)
            << c.what << ": normal " << ContactSlots[slot].normal.x << ", " << ContactSlots[slot].normal.y;
    }
}
