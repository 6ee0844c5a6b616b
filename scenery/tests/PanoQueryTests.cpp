#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/SimVec.h"
#include "scenery/Pano.h"
#include "scenery/PanoScenery.h"
#include "scenery/tests/PanoFixture.h"

namespace {
// The panorama object owns device objects and is not copied: it is filled in place.
void MakePano(CDXPano& p, WlpFile f = MakeTestWlp()) {
    EXPECT_TRUE(p.Assign("Umwelt\\Wlp\\Test\\Test.wlp", std::move(f)));
}

// A point contact's whole answer, bit for bit: result, normal, surface, cached polygon, contact position.
std::string Answer(CDXPano& p, PanoContactPoint pt) {
    Vector3 n{0, 0, 0};
    const GroundSurface* s = nullptr;
    const float r = p.PointContact(pt, n, s);
    char text[200];
    std::snprintf(text, sizeof text, "%a | %a %a %a | %d | %d | %a %a %a", r, n.x, n.y, n.z,
                  s ? static_cast<int>(s - p.surfaces.data()) : -1, pt.cache, pt.contact.x, pt.contact.y,
                  pt.contact.z);
    return text;
}
bool Touches(const std::string& answer) {
    return answer.rfind("0x1.99999ap-4 ", 0) != 0; // 0.1: no contact
}
} // namespace

TEST(PanoGeometry, NormalsAreRecomputedAndFoldsAreLinked) {
    WlpFile f = MakeTestWlp();
    f.polygons[0].normal = {0, -1, 0}; // the file's value is never used
    f.polygons[0].distance = 55;
    CDXPano p;
    MakePano(p, f);
    ASSERT_EQ(p.contacts.size(), 3u); // ground, table, bank; the wall has no surface
    EXPECT_NEAR(p.contacts[0].normal.y, 1, 1e-6);
    EXPECT_NEAR(p.contacts[0].distance, 0, 1e-6);
    EXPECT_EQ(p.contacts[0].neighbour[2], 2);
    EXPECT_EQ(p.contacts[2].neighbour[0], 0);
    EXPECT_EQ(p.contacts[1].neighbour[0], -1); // the table touches nothing
    ASSERT_EQ(p.edges.size(), 1u);
    EXPECT_FLOAT_EQ(p.contacts[1].margin[3], -0.003f);
    EXPECT_FLOAT_EQ(p.contacts[1].margin[1], -0.05f);
    ASSERT_EQ(p.obstacles.size(), 1u);
    EXPECT_NEAR(p.obstacles[0].normal.z, 1, 1e-6);
    EXPECT_FLOAT_EQ(p.crashFloor, -2);
    EXPECT_EQ(p.imagePath, "Umwelt\\Wlp\\Test\\Testfeld.bmp");
}

// The polygons along an edge are taken in order: an edge links with the first polygon that folds away from
// it (both ways, the later link taking the place of an earlier one), a scenery edge's polygons are the first
// two that hold it either way, every one that holds it gets the tight margin there, and a polygon that runs
// along it both ways takes it where it runs from a to b.
TEST(PanoGeometry, AnEdgesPolygonsAreTakenInOrder) {
    auto tri = [](int a, int b, int c) {
        SceneryPolygon p = Quad(a, b, c, 0, 0);
        p.count = 3;
        return p;
    };
    WlpFile f = MakeTestWlp();
    f.vertices = {{0, 0, 0},    {1, 0, 0},     {0.5f, 0, 1},   {0.5f, 0, -1},
                  {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 1, 0.5f}};
    // 0 flat, 1 flat on the edge's other side (no fold), 2 and 4 fold up from it, 3 runs along it both ways.
    f.polygons = {tri(0, 1, 2), tri(1, 0, 3), tri(1, 0, 4), Quad(0, 1, 0, 5, 0), tri(1, 0, 6)};
    f.edges = {{0, 1}};
    CDXPano p;
    MakePano(p, f);
    ASSERT_EQ(p.contacts.size(), 5u);
    EXPECT_EQ(p.contacts[0].neighbour[0], 4); // first 2, then 4 finds 0 free of a link of its own
    EXPECT_EQ(p.contacts[2].neighbour[0], 0);
    EXPECT_EQ(p.contacts[4].neighbour[0], 0);
    ASSERT_EQ(p.edges.size(), 1u);
    EXPECT_EQ(std::min(p.edges[0].first, p.edges[0].second), 0);
    EXPECT_EQ(std::max(p.edges[0].first, p.edges[0].second), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(p.contacts[i].margin[0], -0.003f) << i;
    EXPECT_FLOAT_EQ(p.contacts[3].margin[1], -0.05f);
}

TEST(PanoContact, PointContactTable) {
    struct Case {
        const char* what;
        Vector3 p0, p1;
        bool twoSided;
        bool touches;
        float result; // when it touches
    };
    const Case cases[] = {
        {"ground, one-sided crossing", {0, 0.01f, 0}, {0, -0.01f, 0}, false, true, -0.0125f},
        {"ground, from below one-sided", {0, -0.01f, 0}, {0, -0.02f, 0}, false, false, 0},
        {"table, inside", {5.5f, 1.01f, 5.5f}, {5.5f, 0.99f, 5.5f}, false, true, -(0.0125f - 0.02f)},
        {"table, 0.04 m outside an edge", {6.04f, 1.01f, 5.5f}, {6.04f, 0.99f, 5.5f}, false, true, 0},
        {"table, 0.06 m outside an edge", {6.06f, 1.01f, 5.5f}, {6.06f, 0.99f, 5.5f}, false, false, 0},
        {"table, 0.002 m outside the scenery edge",
         {4.998f, 1.01f, 5.5f},
         {4.998f, 0.99f, 5.5f},
         false,
         true,
         0},
        {"table, 0.004 m outside the scenery edge",
         {4.996f, 1.01f, 5.5f},
         {4.996f, 0.99f, 5.5f},
         false,
         false,
         0},
        {"two-sided, from below", {5.5f, 0.99f, 5.5f}, {5.5f, 1.01f, 5.5f}, true, true, 0},
        {"two-sided, resting on the plane", {5.5f, 1.0025f, 5.5f}, {5.5f, 1.0025f, 5.5f}, true, false, 0},
    };
    for (const Case& c : cases) {
        WlpFile f = MakeTestWlp();
        if (c.twoSided) f.polygons[1].flags |= 4;
        CDXPano p;
        MakePano(p, f);
        PanoContactPoint pt;
        pt.p0 = c.p0;
        pt.p1 = c.p1;
        Vector3 n{0, 0, 0};
        const GroundSurface* s = nullptr;
        float r = p.PointContact(pt, n, s);
        ASSERT_TRUE(std::isfinite(r)) << c.what;
        if (!c.touches) {
            EXPECT_FLOAT_EQ(r, 0.1f) << c.what;
            EXPECT_EQ(pt.cache, -1) << c.what;
            continue;
        }
        ASSERT_NE(r, 0.1f) << c.what;
        ASSERT_NE(s, nullptr) << c.what;
        if (c.result != 0) {
            EXPECT_NEAR(r, c.result, 1e-4) << c.what;
        }
        if (c.twoSided) {
            EXPECT_LT(n.y, 0) << c.what;
        } else {
            EXPECT_GT(n.y, 0.5f) << c.what;
        }
    }
}

TEST(PanoContact, PointSlidingOverAFoldMovesToTheDeeperNeighbour) {
    CDXPano p;
    MakePano(p);
    PanoContactPoint pt;
    pt.p0 = {0, 0.01f, 19.9f};
    pt.p1 = {0, -0.005f, 19.92f};
    Vector3 n;
    const GroundSurface* s = nullptr;
    ASSERT_LT(p.PointContact(pt, n, s), 0);
    EXPECT_EQ(pt.cache, 0);
    pt.p0 = {0, 0.01f, 20.03f};
    pt.p1 = {0, -0.005f, 20.04f};
    ASSERT_LT(p.PointContact(pt, n, s), 0);
    EXPECT_EQ(pt.cache, 2);
    EXPECT_LT(n.z, 0); // pushed back out of the bank
}

// A point's search runs over the polygons the ground query left in reach, or over those the grid places
// around the point when they are fewer, and finds what a pass over every polygon not skipped finds: the same
// polygon, depth, normal, surface and contact position, bit for bit. The pass over all of them is what a
// panorama without its grid that the ground query never asked does, with the skip marks of the queried one.
// Over model places around the table, the fold, between the largest scenery's stacked polygons (eight on
// each octagon: the first in order wins) and in the dense panorama's overlapping patches, with point paths
// through one polygon, through two, beside them, and with a cached polygon that the query put out of reach.
TEST(PanoContact, TheSearchInReachFindsWhatEveryPolygonFound) {
    struct Place {
        Vector3 at;
        float extent;
    };
    const struct Scenery {
        const char* what;
        WlpFile file;
        std::vector<Place> places;
    } sceneries[] = {
        {"test field",
         MakeTestWlp(),
         {{{5.5f, 1.3f, 5.5f}, 0.5f}, {{5.5f, 1.2f, 5.5f}, 2}, {{0, 0.3f, 20}, 1}, {{0, 3, 0}, 1}}},
        {"largest scenery",
         MakeLargestWlp(),
         {{{-84, 0.4f, -66}, 1}, {{-78, 0.4f, -66}, 2}, {{-60, 0.2f, -54}, 6}}},
        {"dense panorama",
         MakeDenseWlp(),
         {{{0, 0.3f, 0}, 0.8f}, {{0.4f, 0.2f, 5.3f}, 1}, {{-0.6f, 0.1f, -5.6f}, 0.5f}, {{0, 0.3f, 10}, 6}}},
    };
    const float paths[][2] = {{0.03f, -0.02f}, {1.01f, 0.99f}, {1.01f, -0.01f}, {0.4f, 0.2f}, {0.26f, 0.24f}};
    for (const Scenery& sc : sceneries) {
        CDXPano fast, full;
        MakePano(fast, sc.file);
        MakePano(full, sc.file);
        full.contactGrid.Clear();
        ASSERT_EQ(full.inReach.size(), full.contacts.size());
        const int last = static_cast<int>(full.contacts.size()) - 1;
        int touched = 0;
        for (const Place& place : sc.places) {
            int nearest = -1;
            float height = 0, excess = 0;
            fast.GroundBelow(place.at, place.extent, nearest, height, excess);
            for (std::size_t i = 0; i < full.contacts.size(); ++i)
                full.contacts[i].skip = fast.contacts[i].skip;
            const float span = 1.5f * place.extent;
            for (int gx = -6; gx <= 6; ++gx)
                for (int gz = -6; gz <= 6; ++gz)
                    for (const auto& path : paths)
                        for (const int cache : {-1, 0, last}) {
                            PanoContactPoint pt;
                            const float x = place.at.x + span * gx / 6, z = place.at.z + span * gz / 6;
                            pt.p0 = {x, path[0], z};
                            pt.p1 = {x + 0.01f, path[1], z - 0.01f};
                            pt.cache = cache;
                            const std::string want = Answer(full, pt), got = Answer(fast, pt);
                            ASSERT_EQ(want, got) << sc.what << " at " << x << ", " << z << " from " << path[0]
                                                 << " to " << path[1] << ", cached " << cache;
                            touched += Touches(want);
                        }
        }
        EXPECT_GT(touched, 100) << sc.what; // the table is no table of misses
    }
    // Over the table the ground is out of reach: a point through it beside the table touches nothing, one
    // through the table does.
    CDXPano p;
    MakePano(p);
    int nearest = -1;
    float height = 0, excess = 0;
    p.GroundBelow({5.5f, 1.3f, 5.5f}, 0.5f, nearest, height, excess);
    PanoContactPoint beside, on;
    beside.p0 = {4.5f, 0.03f, 5.5f}, beside.p1 = {4.5f, -0.02f, 5.5f};
    on.p0 = {5.5f, 1.01f, 5.5f}, on.p1 = {5.5f, 0.99f, 5.5f};
    EXPECT_FALSE(Touches(Answer(p, beside)));
    EXPECT_TRUE(Touches(Answer(p, on)));
}

namespace {
// The grid against the pass over every polygon: the same panorama built twice, the grid of one cleared.
struct GridAgainstFullPass : ::testing::Test {
    std::mt19937 random{7};
    const float radii[5] = {0.0025f, 0, 0.3f, 9.9f, 10.5f};
    int compared = 0, touched = 0;
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    void Make(CDXPano& fast, CDXPano& full, const WlpFile& f) {
        MakePano(fast, f);
        MakePano(full, f);
        full.contactGrid.Clear();
    }
    bool Same(CDXPano& fast, CDXPano& full, const PanoContactPoint& pt, const char* what) {
        const std::string want = Answer(full, pt), got = Answer(fast, pt);
        ++compared;
        touched += Touches(want);
        EXPECT_EQ(want, got) << what << " from " << pt.p0.x << " " << pt.p0.y << " " << pt.p0.z << " to "
                             << pt.p1.x << " " << pt.p1.y << " " << pt.p1.z << ", radius " << pt.radius;
        return want == got;
    }
};

// Convex polygons of every corner count lying flat, tilted and upright, and crooked ones: corners picked at
// random, doubled, in line and, when asked, far off.
WlpFile RandomScenery(std::mt19937& random, bool farOff) {
    using namespace simv;
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    WlpFile f = MakeTestWlp();
    f.vertices.clear();
    f.polygons.clear();
    // Convex polygons of 3 to 8 corners, 0.05 to 1.5 m across, lying flat, tilted or upright.
    for (int p = 0; p < 40; ++p) {
        const Vector3 centre{uniform(-2, 2), uniform(-0.3f, 0.3f), uniform(-2, 2)};
        const float tilt = p % 4 == 0 ? 1.5707964f : uniform(0, 1.2f), turn = uniform(0, 6.3f);
        const Vector3 n{std::sin(tilt) * std::cos(turn), std::cos(tilt), std::sin(tilt) * std::sin(turn)};
        const Vector3 u = Normalize(Cross(n, Vector3{0.3f, 0.1f, 0.9f})), v = Cross(n, u);
        SceneryPolygon q = Quad(0, 0, 0, 0, p % 2, 0, static_cast<int>(random() % 8));
        q.count = 3 + p % 6;
        const float size = uniform(0.05f, 1.5f);
        float angle = 0;
        for (int k = 0; k < q.count; ++k) {
            angle += 6.2831853f / static_cast<float>(q.count) * uniform(0.6f, 1.0f);
            // Clockwise in u, v, so that the file's rule turns the normal to n.
            const float cu = size * std::cos(-angle), cv = size * std::sin(-angle);
            q.corners[k] = static_cast<int>(f.vertices.size());
            f.vertices.push_back(Add(centre, Add(Scale(cu, u), Scale(cv, v))));
        }
        f.polygons.push_back(q);
    }
    // Crooked ones.
    const int base = static_cast<int>(f.vertices.size());
    for (int v = 0; v < 20; ++v)
        f.vertices.push_back({uniform(-2, 2), uniform(-0.3f, 0.3f), uniform(-2, 2)});
    f.vertices.push_back(f.vertices[base]);
    f.vertices.push_back(
        {(f.vertices[base].x + f.vertices[base + 1].x) / 2, f.vertices[base].y, f.vertices[base].z});
    if (farOff) f.vertices.push_back({1e5f, 0, 1e5f}), f.vertices.push_back({-1e5f, 1, 3e4f});
    const int crooked = static_cast<int>(f.vertices.size()) - base;
    for (int p = 0; p < 30; ++p) {
        SceneryPolygon q =
            Quad(0, 0, 0, 0, static_cast<int>(random() % 3) - 1, 0, static_cast<int>(random() % 8));
        q.count = 3 + static_cast<int>(random() % 6);
        for (int k = 0; k < q.count; ++k)
            q.corners[k] = base + static_cast<int>(random() % static_cast<unsigned>(crooked));
        if (p % 10 == 0) q.count = 3, q.corners[1] = q.corners[2] = q.corners[0]; // a point
        f.polygons.push_back(q);
    }
    f.edges = {{0, 1}, {1, 2}, {base, base + 1}};
    return f;
}
} // namespace

// The grid finds what the pass over every polygon finds, bit for bit, where it could go wrong: in the dense
// panorama at points on the lattice's corners and edges and just inside and outside their margins (0.05 m,
// 0.003 m along a scenery edge), on the grid's cell lines, with radii from none to beyond what the grid
// takes, and paths that stand still, creep and cross several cells.
TEST_F(GridAgainstFullPass, InTheDensePanorama) {
    CDXPano fast, full;
    Make(fast, full, MakeDenseWlp());
    const PanoContactGrid::Layout cells = fast.contactGrid.Cells();
    ASSERT_GT(cells.nx * cells.nz, 1);
    // Lattice corners, edge middles and the middles of its squares (0.075 m apart), each moved in x or
    // in z to either side of the margins.
    const float offsets[] = {0, 0.0029f, 0.0031f, -0.003f, 0.0499f, 0.0501f, -0.05f, -0.0501f};
    for (const float zc : {0.0f, 5.0f, -5.0f})
        for (int i = -13; i <= 13; ++i)
            for (int j = -13; j <= 13; ++j)
                for (int o = 0; o < 8; ++o) {
                    const bool alongX = (i + j) % 2 == 0;
                    const float x = 0.075f * static_cast<float>(i) + (alongX ? offsets[o] : 0),
                                z = zc + 0.075f * static_cast<float>(j) + (alongX ? 0 : offsets[o]);
                    PanoContactPoint pt;
                    pt.radius = radii[(i + j + 26) % 5];
                    pt.rolling = o % 2 == 0;
                    pt.p0 = {x, 0.05f + uniform(0, 0.1f), z};
                    pt.p1 = {x + (o % 3 == 0 ? 0 : uniform(-0.01f, 0.01f)), uniform(-0.02f, 0.1f), z};
                    if (!Same(fast, full, pt, "dense panorama")) return;
                }
    // On the cell lines and corners, still and creeping along them, and across many cells.
    for (int ix = 0; ix <= cells.nx; ++ix)
        for (int iz = 0; iz <= cells.nz; iz += 1 + cells.nz / 40) {
            const float x = static_cast<float>(cells.x0 + ix * cells.cell),
                        z = static_cast<float>(cells.z0 + iz * cells.cell);
            for (const float r : radii) {
                PanoContactPoint pt;
                pt.radius = r;
                pt.p0 = {x, 0.02f + r, z};
                pt.p1 = {x, -0.001f, z};
                if (!Same(fast, full, pt, "cell corner")) return;
                pt.p1 = {x + uniform(-1, 1) * static_cast<float>(cells.cell), -0.001f, z};
                if (!Same(fast, full, pt, "cell line")) return;
                pt.p1 = {x + uniform(-3, 3), -0.001f, z + uniform(-3, 3)};
                if (!Same(fast, full, pt, "across cells")) return;
            }
        }
    EXPECT_GT(touched, compared / 10); // the points do touch
}

// The same in random sceneries of crooked, folded, degenerate and far-off polygons, through polygons at their
// corners and edges at every radius; and in one the grid places nothing of.
TEST_F(GridAgainstFullPass, InRandomSceneries) {
    using namespace simv;
    for (int sc = 0; sc < 40; ++sc) {
        const WlpFile f = RandomScenery(random, sc % 2 == 1);
        CDXPano fast, full;
        Make(fast, full, f);
        const int count = static_cast<int>(fast.contacts.size());
        for (int n = 0; n < 600; ++n) {
            PanoContactPoint pt;
            pt.radius = radii[n % 5];
            pt.cache = n % 7 == 0 ? static_cast<int>(random() % static_cast<unsigned>(count)) : -1;
            if (n % 2 == 0) {
                pt.p0 = {uniform(-2.5f, 2.5f), uniform(-0.4f, 0.5f), uniform(-2.5f, 2.5f)};
                pt.p1 = {pt.p0.x + (n % 3 == 0 ? 0 : uniform(-0.2f, 0.2f)), uniform(-0.5f, 0.4f),
                         pt.p0.z + (n % 5 == 0 ? 0 : uniform(-0.2f, 0.2f))};
            } else {
                // Through a polygon's corner, an edge's middle or its middle, give or take a margin, the
                // point's radius off the plane.
                const ContactPolygon& c = fast.contacts[random() % static_cast<unsigned>(count)];
                const SceneryPolygon& q = fast.file.polygons[c.polygon];
                const Vector3 a = f.vertices[q.corners[0]], b = f.vertices[q.corners[1]];
                Vector3 at = n % 3 == 0 ? a : Scale(0.5f, Add(a, b));
                if (n % 5 == 0) at = Scale(0.5f, Add(a, f.vertices[q.corners[2]]));
                at = Add(at, {uniform(-0.06f, 0.06f), uniform(-0.06f, 0.06f), uniform(-0.06f, 0.06f)});
                const Vector3 x = Add(at, Scale(pt.radius, c.normal));
                pt.p0 = Add(x, Scale(uniform(0.001f, 0.1f), c.normal));
                pt.p1 = Add(x, Scale(-uniform(0.001f, 0.1f), c.normal));
            }
            if (!Same(fast, full, pt, "random scenery")) return;
        }
    }
    // A scenery the grid places nothing of (every room lies beyond a million metres): each search takes
    // every polygon.
    {
        WlpFile f = MakeTestWlp();
        f.vertices.clear();
        f.polygons.clear();
        for (int p = 0; p < 12; ++p) {
            const float x = 2e6f + 8 * static_cast<float>(p);
            f.vertices.insert(f.vertices.end(), {{x, 0, -4}, {x + 8, 0, -4}, {x + 4, 0.5f, 4}});
            SceneryPolygon q = Quad(3 * p, 3 * p + 1, 3 * p + 2, 0, p % 2);
            q.count = 3;
            f.polygons.push_back(q);
        }
        CDXPano fast, full;
        Make(fast, full, f);
        for (int n = 0; n < 200; ++n) {
            PanoContactPoint pt;
            pt.p0 = {2e6f + uniform(0, 96), 1, uniform(-3, 3)};
            pt.p1 = {pt.p0.x, -1, pt.p0.z};
            if (!Same(fast, full, pt, "far off")) return;
        }
    }
    EXPECT_GT(touched, compared / 10);
}

// Where every polygon of a patch stays in reach, a point's search tries the few around the point, not all of
// them: the work grows with the polygons near the point.
TEST(PanoContact, ASearchTriesThePolygonsAroundThePoint) {
    CDXPano p;
    MakePano(p, MakeDenseWlp());
    int nearest = -1;
    float height = 0, excess = 0;
    p.GroundBelow({0, 0.3f, 0}, 0.8f, nearest, height, excess);
    ASSERT_GT(p.inReach.size(), 300u);
    std::uint64_t most = 0, searches = 0;
    const std::uint64_t before = p.pointSearchVisits;
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j) {
            PanoContactPoint pt; // above the patch, touching nothing: the search's longest way
            pt.p0 = {0.15f * static_cast<float>(i), 0.3f, 0.15f * static_cast<float>(j) + 0.01f};
            pt.p1 = {pt.p0.x + 0.02f, 0.25f, pt.p0.z};
            const std::uint64_t start = p.pointSearchVisits;
            EXPECT_FALSE(Touches(Answer(p, pt)));
            most = std::max(most, p.pointSearchVisits - start);
            ++searches;
        }
    EXPECT_LT(most, p.inReach.size() / 4);
    EXPECT_LT((p.pointSearchVisits - before) / searches, p.inReach.size() / 8);
}

TEST(PanoContact, GroundBelowAndObstacle) {
    CDXPano p;
    MakePano(p);
    int nearest = 0;
    float h = 0, excess = 0;
    p.GroundBelow({5.5f, 3, 5.5f}, 0.5f, nearest, h, excess);
    EXPECT_FLOAT_EQ(h, 1);
    EXPECT_EQ(nearest, -1);
    p.GroundBelow({0, 0.3f, 0}, 0.5f, nearest, h, excess);
    EXPECT_FLOAT_EQ(h, 0);
    EXPECT_EQ(nearest, 0);

    Vector3 d{0, 1, 14};
    EXPECT_NEAR(p.ClipBehindObstacle({0, 1, 6}, d), -4, 1e-5);
    EXPECT_NEAR(d.z, 10.01f, 1e-5);
    EXPECT_FLOAT_EQ(p.fade, 0.3f);
    d = {5, 1, 14};
    EXPECT_FLOAT_EQ(p.ClipBehindObstacle({5, 1, 6}, d), 1);
    EXPECT_FLOAT_EQ(d.x, 5);
    EXPECT_FLOAT_EQ(d.z, 6);
    EXPECT_FLOAT_EQ(p.fade, 0);
}

TEST(PanoStart, FindStartPositionTable) {
    // Starts: grass 01, grass 27, in front of the pilot, asphalt 27.
    struct Case {
        int kind, heading, index, kindAfter, headingAfter;
    };
    const Case cases[] = {
        {0, 35, 0, 0, 1},                    // 35 to 01 is 2, to 27 is 8
        {0, 20, 1, 0, 27},                   //
        {1, 0, 3, 1, 27},  {2, 9, 2, 3, 0},  // no concrete runway: in front of the pilot
        {3, 5, 2, 3, 5},   {6, 4, 2, 3, 0},  // no table
        {99, 4, 2, 3, 0},  {-7, 4, 2, 3, 0}, // kinds outside the range
    };
    CDXPano p;
    MakePano(p);
    for (const Case& c : cases) {
        int k = c.kind, h = c.heading;
        EXPECT_EQ(p.FindStartPosition(k, h), c.index) << c.kind;
        EXPECT_EQ(k, c.kindAfter) << c.kind;
        EXPECT_EQ(h, c.headingAfter) << c.kind;
    }
    WlpFile f = MakeTestWlp();
    f.starts.erase(f.starts.begin() + 2); // no kind 3: the first position
    CDXPano q;
    MakePano(q, f);
    int k = 5, h = 3;
    EXPECT_EQ(q.FindStartPosition(k, h), 0);
    EXPECT_EQ(k, 0);
    f.starts.clear();
    CDXPano empty;
    MakePano(empty, f);
    k = 1, h = 3;
    EXPECT_EQ(empty.FindStartPosition(k, h), -1);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(empty.GetStartPositionName(0), u"");
}

TEST(PanoStart, FlightStartTable) {
    // Starts: grass 01 at 10 degrees, grass 27 at 270, in front of the pilot, asphalt 27 at 270.
    WlpFile f = MakeTestWlp();
    f.starts[0].heading = 10;
    f.starts[1].heading = 270;
    f.starts[3].heading = 270;
    CDXPano p;
    MakePano(p, f);
    struct Case {
        int kind, heading10;
        float wind;
        int index;
    };
    const Case cases[] = {
        {100, 0, 20, 0},  {100, 0, 350, 0}, // across north: 20 degrees, not 340
        {100, 0, 260, 1}, {100, 0, 190, 1}, // equal headings: the first runway
        {3, 27, 0, 2},    {0, 35, 0, 0},    {1, 9, 0, 3},
        {6, 0, 0, 2},     {42, 0, 0, 2},    {-3, 0, 0, 2}, // no such place, kinds outside the range
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.StartPositionFor(c.kind, c.heading10, c.wind), c.index) << c.kind << " " << c.wind;

    // Without runways the wind start takes the place in front of the pilot, without that the first.
    WlpFile g = MakeTestWlp();
    g.starts.erase(g.starts.begin() + 3);
    g.starts.erase(g.starts.begin(), g.starts.begin() + 2);
    g.starts.push_back(g.starts[0]);
    g.starts[0].kind = 5;
    CDXPano q;
    MakePano(q, g);
    EXPECT_EQ(q.StartPositionFor(100, 0, 90), 1);
    g.starts[1].kind = 6;
    CDXPano r;
    MakePano(r, g);
    EXPECT_EQ(r.StartPositionFor(100, 0, 90), 0);
    g.starts.clear();
    CDXPano none;
    MakePano(none, g);
    for (int kind : {100, 3, 0, 42})
        EXPECT_EQ(none.StartPositionFor(kind, 27, 90), -1) << kind;
}

TEST(PanoStart, Names) {
    EXPECT_EQ(StartPositionName(0, 9), u"Graspiste 09");
    EXPECT_EQ(StartPositionName(1, 27), u"Asphaltpiste 27");
    EXPECT_EQ(StartPositionName(3, 27), u"Vor den Füssen");
    EXPECT_EQ(StartPositionName(7, 0), u"Auf dem Dach");
    EXPECT_EQ(StartPositionName(100, 0), u"Piste mit Gegenwind");
    EXPECT_EQ(StartPositionName(8, 0), u"Ansicht von hinten");
    EXPECT_EQ(StartPositionName(9, 3), u"Ansicht von vorn");
    EXPECT_EQ(StartPositionName(11, 0), u"Ansicht von rechts");
    // Kinds the program has no text for: named by their number, each its own.
    EXPECT_EQ(StartPositionName(12, 0), u"Startposition 12");
    EXPECT_EQ(StartPositionName(40, 5), u"Startposition 40");
    EXPECT_EQ(StartPositionName(-1, 0), u"Startposition -1");
    CDXPano p;
    MakePano(p);
    EXPECT_EQ(p.GetStartPositionName(3), u"Asphaltpiste 27");
    int k = 0, h = 0;
    p.FindStartPositionByName(u"Asphaltpiste 27", k, h);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(h, 27);
    p.FindStartPositionByName(u"Piste mit Gegenwind", k, h);
    EXPECT_EQ(k, 100);
    EXPECT_EQ(h, 27);
    p.FindStartPositionByName(u"Betonpiste 01", k, h);
    EXPECT_EQ(k, 100);

    // A third-party panorama's place of kind 12 can be chosen by its name.
    WlpFile f = MakeTestWlp();
    f.starts[2].kind = 12;
    CDXPano q;
    MakePano(q, f);
    EXPECT_EQ(q.GetStartPositionName(2), u"Startposition 12");
    q.FindStartPositionByName(q.GetStartPositionName(2), k, h);
    EXPECT_EQ(k, 12);
    EXPECT_EQ(q.StartPositionFor(k, h, 0), 2);
}

TEST(PanoPixel, DirectionToPixelTable) {
    struct Case {
        Vector3 d;
        float heading, column, row;
    };
    const Case cases[] = {
        {{-1, 0, 0}, 0, 4080, 2040},  {{0, 0, 1}, 0, 6120, 2040}, {{1, 0, 0}, 0, 0, 2040},
        {{0, 0, -1}, 0, 2040, 2040},  {{0, 1, 0}, 0, 4080, 0},    {{0, -1, 0}, 0, 4080, 4080},
        {{-1, 0, 0}, 90, 6120, 2040}, {{0, 1, 0}, 270, 2040, 0},  {{-1, 1, 0}, 0, 4080, 1020},
    };
    for (const Case& c : cases) {
        float col = -1, row = -1;
        PanoDirectionToPixel(c.d, c.heading, 135, col, row);
        float dc = std::fabs(col - c.column);
        EXPECT_LT(std::min(dc, 8160 - dc), 0.5f) << c.d.x << " " << c.d.y << " " << c.d.z << " " << c.heading;
        EXPECT_NEAR(row, c.row, 0.5f);
    }
}

TEST(PanoBranch, AFailedLoadLeavesNoActivePanorama) {
    PanoramaScenery& b = PanoramaBranch();
    EXPECT_EQ(b.Load("Umwelt\\Wlp\\Nowhere\\Nowhere.wlp"), -1);
    EXPECT_EQ(ActivePano, nullptr);
    float v[7];
    EXPECT_FALSE(b.ShadowValues(v));
    b.Release();
    EXPECT_EQ(ActivePano, nullptr);
}

// A wheel rides on the surface's bumps (frequency 0.3, amplitude 1 cm): across the ground the depth it
// reports follows the bump height, peaks where sin(5.3 f x) and cos(5.5 f z) are 1 and vanishes where
// either is 0, and its normal leans with the bump's slope; a skid on the same path feels none of it.
TEST(PanoContact, ARollingWheelRidesOnTheBumps) {
    constexpr float kF = 0.3f, kA = 0.01f, kHalfPi = 1.5707963f;
    const float xPeak = kHalfPi / (5.3f * kF), zZero = kHalfPi / (5.5f * kF), zSlope = zZero / 2;
    struct Case {
        const char* what;
        float x, z;
        float bump;   // the height the wheel feels
        float slopeZ; // the bump's steepest slope along z there
    };
    const Case cases[] = {
        {"on a crest", xPeak, 0, kA, 0},
        {"in a trough along z", xPeak, zZero, 0, 0},
        {"in a trough along x", 0, 0, 0, 0},
        {"on the crest's flank", xPeak, zSlope, kA / 2, -kA * 5.5f * kF},
    };
    CDXPano p;
    MakePano(p);
    p.file.surfaces[0].SetFloat(0, kF);
    p.file.surfaces[0].SetFloat(1, kA);
    for (const Case& c : cases) {
        for (bool rolling : {true, false}) {
            PanoContactPoint pt;
            pt.p0 = {c.x, 0.01f, c.z};
            pt.p1 = {c.x, -0.02f, c.z};
            pt.rolling = rolling;
            Vector3 n;
            const GroundSurface* s = nullptr;
            const float r = p.PointContact(pt, n, s);
            const float expected = -(0.0225f - (rolling ? c.bump : 0));
            EXPECT_NEAR(r, expected, 2e-4f) << c.what << (rolling ? ", wheel" : ", skid");
            EXPECT_NEAR(n.z, rolling ? -c.slopeZ : 0, 1e-3f) << c.what << (rolling ? ", wheel" : ", skid");
            EXPECT_GT(n.y, 0.99f) << c.what;
        }
    }
}
