// The simulator model's contact data: collinear edges merged, a model without groups, the silhouette edges
// selected as the slice-by-slice test selects them, the edge points within the room left, and the fixed
// obstacles and trees.
#include "engine/ModelContact.h"
#include "engine/SimModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace platform;

// The two edges share point 1, and edge 0 runs along (1,0,0), so the dot product of the two
// directions is the x component of edge 1's direction. Point 2 sits at (1.981, 0.194), so edge 1's
// direction is (0.981, 0.194) and the merge goes ahead.
TEST(Contact, CollinearEdgesMergeAboveTheThreshold) {
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 4;
    // Every z is 0, so the edges lie in the xy-plane and their unit directions need only x and y.
    auto set = [&](int i, float x, float y) { m.points[i].x = x, m.points[i].y = y, m.points[i].z = 0; };
    set(0, 0, 0);
    set(1, 1, 0);
    // dot = cos(angle): 0.981 merges, exactly 0.98 does not
    set(2, 1 + 0.981f, std::sqrt(1 - 0.981f * 0.981f));
    set(3, 1 + 0.98f, std::sqrt(1 - 0.98f * 0.98f));
    // The edge is reset to a default ContactEdge before a, b and direction are set, so no field
    // from an earlier build or merge survives. Direction is the unit vector from a to b.
    auto edge = [&](int e, int a, int b) {
        ContactEdge& ed = m.contactEdges[e];
        ed = ContactEdge{};
        ed.a = a, ed.b = b;
        float dx = m.points[b].x - m.points[a].x, dy = m.points[b].y - m.points[a].y;
        float l = std::sqrt(dx * dx + dy * dy);
        ed.direction = {dx / l, dy / l, 0};
    };
    edge(0, 0, 1);
    edge(1, 1, 2);
    EXPECT_TRUE(MergeContactEdges(m, 0, 1));
    // After the merge, edge 0 runs from point 0 to point 2. Edge 1 is emptied, which shows as a =
    // -1.
    EXPECT_EQ(m.contactEdges[0].b, 2);
    EXPECT_EQ(m.contactEdges[1].a, -1);
    // Both edges are rebuilt because the merge above changed edge 0's end and emptied edge 1.
    edge(0, 0, 1);
    edge(1, 1, 3);
    // The direction is written out directly rather than taken from point 3. Float rounding of (1 +
    // 0.98f) - 1 could otherwise move the dot product off 0.98.
    m.contactEdges[1].direction = {0.98f, std::sqrt(1 - 0.98f * 0.98f), 0};
    EXPECT_FALSE(MergeContactEdges(m, 0, 1));
}

TEST(Contact, ModelWithoutGroupsHasNoEdgesAndObstacleTests) {
    auto model = std::make_unique<SimModel>();
    auto world = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 3;
    m.points[1].x = 1;
    m.points[2].y = 1;
    m.modelType = kModelPlane;
    // A plane model with three points and no groups gives no contact edges at all.
    BuildContactData(m);
    EXPECT_EQ(m.contactEdgeCount, 0);
    // Aeroplane: disc around the model position, axis = attitude y, radius half the span.
    world->obstacles[0] = {10.0f, {1, 0, 0}, 1};
    EXPECT_TRUE(HitsFixedObstacle(m, *world, {0, 5, 0}, 4.0f));
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {0, 11, 0}, 4.0f)); // above the obstacle
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {5, 5, 0}, 4.0f));  // beside it
    // Only the attitude's second axis changes from the first hit check, so this miss comes from
    // the disc's orientation alone.
    m.attitude.axis[1] = {1, 0, 0};                                // on its side
    EXPECT_FALSE(HitsFixedObstacle(m, *world, {0, 5, 0}, 4.0f));
    world->trees.push_back({3, 8, 0});
    // The hit and the 'above the top' miss below differ only in y, 5 against 9, with the same x, z
    // and radius.
    EXPECT_TRUE(HitsTree(*world, {3, 5, 2}, 2.0f));
    EXPECT_FALSE(HitsTree(*world, {3, 9, 2}, 2.0f)); // above the top
    EXPECT_FALSE(HitsTree(*world, {3, 5, 3}, 2.0f)); // R = 2.65
}

TEST(Contact, SelectionMatchesTheSliceBySliceTest) {
    // The selection visits only the slices an edge spans; it must choose what testing every candidate
    // against every slice chooses.
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.pointCount = 300;
    for (int i = 0; i < m.pointCount; ++i) {
        float a = i * 0.7f, b = i * 0.31f;
        m.points[i].x = std::cos(a) * std::cos(b) * (1 + 0.3f * std::sin(5.0f * a));
        m.points[i].y = std::sin(b) * 0.6f;
        m.points[i].z = std::sin(a) * std::cos(b) * 1.7f;
    }
    auto fast = std::make_unique<EdgeCandidates>();
    // Point i is paired with i + 7 for even i up to 292, giving 147 candidates.
    for (int i = 0; i + 7 < m.pointCount; i += 2) AddEdgeCandidate(i, i + 7, *fast);
    // The copy is taken before any selection, so both sets start from the same marks.
    auto slow = std::make_unique<EdgeCandidates>(*fast);
    const Vector3 directions[] = {{0.01f, 0.7f, 0.7f}, {1, 0.1f, -1}, {-1, -0.3f, -1}, {0.3f, 0.9f, 0.01f}};
    const Vector3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector3& d : directions)
        for (const Vector3& ax : axes) {
            SelectSilhouetteEdges(m, d, ax, *fast);
            // reference: every slice against every candidate
            Vector3 n;
            Vector3 c;
            // Slices are planes whose normal n is the unit cross product of the direction and the
            // axis.
            VecCross(&c, &d, &ax);
            VecNormalize(&n, &c);
            float lo = 0, hi = 0;
            int start = 0;
            // Each point is projected onto n to get the lowest and highest values, and start keeps
            // the point with the lowest value.
            for (int i = 0; i < m.pointCount; ++i) {
                float v = n.x * m.points[i].x + n.y * m.points[i].y + n.z * m.points[i].z;
                if (i == 0 || v < lo) start = i, lo = v;
                if (i == 0 || v > hi) hi = v;
            }
            Vector3 u;
            VecNormalize(&u, &d);
            const Plane reference{u.x, u.y, u.z, 0};
            for (int j = 0; j <= 100; ++j) {
                // The plane offset is n·(start + k n) = lo + k, so j = 0 passes through the lowest
                // point and j = 100 through the highest. The 101 slices are 1% of the span apart.
                float k = j * 0.01f * (hi - lo);
                Vector3 through{m.points[start].x + k * n.x, m.points[start].y + k * n.y, m.points[start].z + k * n.z};
                MarkLowestCrossingEdge(m, {n.x, n.y, n.z, VecDot(&n, &through)}, reference, *slow);
            }
        }
    int marked = 0;
    for (int k = 0; k < fast->count; ++k) {
        EXPECT_EQ(fast->selected[k], slow->selected[k]) << k;
        marked += fast->selected[k];
    }
    // This guards against a pass where neither set marked anything: more than 10 of the 147
    // candidates must be chosen.
    EXPECT_GT(marked, 10);
}

TEST(Contact, GeneratedEdgePointsFitTheRoomLeft) {
    auto model = std::make_unique<SimModel>();
    SimModel& m = *model;
    m.modelType = kModelHeli;
    m.pointCount = SIM_POINT_ROOM - 40; // room for the points of 10 edges
    for (int i = 0; i < m.pointCount; ++i) {
        // Each point has r² + z² = 1, so all of them lie on the unit sphere, with y running from 1
        // downward.
        float a = i * 2.399963f, z = 1 - 2.0f * i / m.pointCount, r = std::sqrt(1 - z * z);
        m.points[i].x = r * std::cos(a), m.points[i].y = z, m.points[i].z = r * std::sin(a);
    }
    for (int g = 0; g < 300; ++g) {
        // There are 300 thin cylinder groups, each from point g·11 to g·11 + 5. These give far
        // more candidate edges than the point room left can hold.
        SimGroup& gr = m.groups[m.groupCount++];
        gr.type = kGroupCylinder;
        gr.radius = 0.01f;
        gr.p1 = g * 11, gr.p2 = g * 11 + 5;
    }
    BuildContactData(m);
    EXPECT_LE(m.contactEdgeCount, 10);
    EXPECT_GT(m.contactEdgeCount, 0);
    for (int e = 0; e < m.contactEdgeCount; ++e)
        for (int p : m.contactEdges[e].edgePoints) EXPECT_LT(p, SIM_POINT_ROOM);
}
