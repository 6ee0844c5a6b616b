/*
 * Tests for edge rounding, where a rounding entry is a pair of group numbers whose order holds the
 * state. They cover the crease angle that decides an edge with no pair, objects whose default edge
 * is 0, renumbering after a group goes and mirror groups across x = 0. They also cover how a
 * face's edge settings carry over to the mirror, the full pair table and which faces span the
 * symmetry plane.
 */
#include <cmath>

#include "ModelTestSupport.h"
#include "modeldata/EdgeRounding.h"

namespace {

// Here state 1 is stored as {7, 3} and state 0 as {3, 7}, so setting the state swaps the two
// groups. The lookup finds the pair given in either order and answers -1 for groups that form no
// pair.
TEST(EdgeRounding, StateIsTheOrderOfThePair) {
    auto m = NewModel();
    m->rounding[0] = {7, 3};
    m->roundingCount = 1;
    EXPECT_EQ(GetRoundingState(*m, 0), 1);
    SetRoundingState(*m, 0, 0);
    EXPECT_EQ(m->rounding[0].first, 3);
    EXPECT_EQ(m->rounding[0].second, 7);
    EXPECT_EQ(FindRoundingPair(*m, 3, 7), 0);
    EXPECT_EQ(FindRoundingPair(*m, 7, 3), 0);
    EXPECT_EQ(FindRoundingPair(*m, 7, 4), -1);
}

// Two triangles sharing the edge (0,1)-(1,0), the second tilted by `angleDeg` from coplanar.
std::unique_ptr<ModelRecord> Hinge(float angleDeg) {
    auto m = NewModel();
    float a = angleDeg * kPi / 180.0f;
    AddPoint(*m, 0, 0, 0);
    AddPoint(*m, 1, 0, 0);
    AddPoint(*m, 0.5f, 0, 1);
    AddPoint(*m, 0.5f, std::sin(a), -std::cos(a));
    AddFace(*m, {2, 1, 0});
    AddFace(*m, {3, 0, 1});
    return m;
}

// A 120° tilt reads as sharp (0) and a 30° tilt as rounded (1). A stored pair {0, 1}, state 0,
// then overrides the angle.
TEST(EdgeRounding, CreaseAngleAndDefault) {
    auto sharp = Hinge(120);
    EXPECT_EQ(GetEdgeRounding(*sharp, 0, 1), 0);
    auto soft = Hinge(30);
    EXPECT_EQ(GetEdgeRounding(*soft, 0, 1), 1); // EDEF
    soft->rounding[0] = {0, 1};
    soft->roundingCount = 1;
    EXPECT_EQ(GetEdgeRounding(*soft, 0, 1), 0); // an explicit pair wins
}

// With defaultEdge 0 on the object that holds both groups, the query answers 0 and stores a pair,
// so roundingCount goes to 1. Once defaultEdge is 1, that stored pair still decides the answer and
// no second pair is added.
TEST(EdgeRounding, ObjectWithoutDefaultEdgesGetsSharpPairs) {
    auto m = Hinge(10);
    m->objectCount = 1;
    m->objects[0].firstGroup = 0;
    m->objects[0].groupCount = 2;
    m->objects[0].defaultEdge = 0;
    EXPECT_EQ(GetEdgeRounding(*m, 1, 0), 0);
    ASSERT_EQ(m->roundingCount, 1);
    m->objects[0].defaultEdge = 1;
    EXPECT_EQ(GetEdgeRounding(*m, 0, 1), 0); // the pair stays
    EXPECT_EQ(m->roundingCount, 1);
}

// The pairs {5,1} and {3,5} name group 5 and are removed. In the two pairs left, every group above
// 5 drops by one, so {9,2} becomes {8,2} and {6,7} becomes {5,6}. The order inside each pair, and
// with it the state, is kept.
TEST(EdgeRounding, RemovePairsOfDeletedGroup) {
    auto m = NewModel();
    m->rounding[0] = {5, 1};
    m->rounding[1] = {9, 2};
    m->rounding[2] = {3, 5};
    m->rounding[3] = {6, 7};
    m->roundingCount = 4;
    RemoveRoundingPairsOfGroup(*m, 5);
    ASSERT_EQ(m->roundingCount, 2);
    EXPECT_EQ(m->rounding[0].first, 8);
    EXPECT_EQ(m->rounding[0].second, 2);
    EXPECT_EQ(m->rounding[1].first, 5);
    EXPECT_EQ(m->rounding[1].second, 6);
}

// Faces on both sides of x = 0: a square at x > 0 and its mirror with the corner order rotated.
std::unique_ptr<ModelRecord> MirroredPair() {
    auto m = NewModel();
    AddPoint(*m, 1, 0, 0);     // 0
    AddPoint(*m, 2, 0, 0);     // 1
    AddPoint(*m, 2, 1, 0);     // 2
    AddPoint(*m, 1, 1, 0);     // 3
    AddPoint(*m, -1, 0, 0);    // 4
    AddPoint(*m, -2, 0, 0);    // 5
    AddPoint(*m, -2, 1, 0);    // 6
    AddPoint(*m, -1, 1, 0);    // 7
    AddPoint(*m, 1, 0, 1);     // 8
    AddPoint(*m, -1, 0, 1);    // 9
    AddFace(*m, {0, 1, 2, 3}); // 0
    AddFace(*m, {6, 5, 4, 7}); // 1: mirror, reversed and rotated
    AddFace(*m, {0, 3, 8});    // 2: neighbour of 0
    AddFace(*m, {9, 7, 4});    // 3: mirror of 2
    return m;
}

// Moving point 6 to y = 1.5 leaves face 1 no longer matching face 0 corner by corner, so face 0
// has no mirror.
TEST(EdgeRounding, FindMirrorGroupWithRotatedCorners) {
    auto m = MirroredPair();
    EXPECT_EQ(FindMirrorGroup(*m, 0), 1);
    EXPECT_EQ(FindMirrorGroup(*m, 1), 0);
    EXPECT_EQ(FindMirrorGroup(*m, 2), 3);
    m->points[6].y = 1.5f;
    EXPECT_EQ(FindMirrorGroup(*m, 0), -1);
}

// Face 0 shares the edge 0–3 with face 2, which gives the pair (0,2). Its mirror is the pair
// (1,3). Rounding the face afterwards flips both existing pairs instead of adding new ones, so the
// count stays at 2.
TEST(EdgeRounding, FaceEdgesCarryOverToTheMirror) {
    auto m = MirroredPair();
    ASSERT_EQ(SetFaceEdgesSharp(*m, 0), 0);
    int pair = FindRoundingPair(*m, 0, 2);
    int mirror = FindRoundingPair(*m, 1, 3);
    ASSERT_GE(pair, 0);
    ASSERT_GE(mirror, 0);
    EXPECT_EQ(GetRoundingState(*m, pair), 0);
    EXPECT_EQ(GetRoundingState(*m, mirror), 0);
    ASSERT_EQ(SetFaceEdgesRounded(*m, 0), 0);
    EXPECT_EQ(GetRoundingState(*m, pair), 1);
    EXPECT_EQ(GetRoundingState(*m, mirror), 1);
    EXPECT_EQ(m->roundingCount, 2);
}

// At 15001 pairs the call is refused with -1. At 15000 the face's own pair is still stored, which
// brings the count to 15001. The mirror pair is then dropped without an error.
TEST(EdgeRounding, FullTable) {
    auto m = MirroredPair();
    m->roundingCount = 15001;
    EXPECT_EQ(SetFaceEdgesRounded(*m, 0), -1);
    m->roundingCount = 15000;
    EXPECT_EQ(SetFaceEdgesRounded(*m, 0), 0); // its own pair fits, the mirror pair silently not
    EXPECT_EQ(m->roundingCount, 15001);
    EXPECT_EQ(FindRoundingPair(*m, 1, 3), -1);
}

// Points 0 and 1 lie 0.00005 from x = 0 on opposite sides, and face 0 still counts as wholly in
// the plane. Face 1 adds point 3 at x = 1 and counts as one side only, so near-zero x is on
// neither side. Face 2 reaches from x = -1 to x = 1. Group 3 is a cylinder and is never counted.
TEST(EdgeRounding, SymmetryPlane) {
    auto m = NewModel();
    AddPoint(*m, 0.00005f, 0, 0);
    AddPoint(*m, -0.00005f, 1, 0);
    AddPoint(*m, 0, 1, 1);
    AddPoint(*m, 1, 0, 0);
    AddPoint(*m, -1, 0, 0);
    AddFace(*m, {0, 1, 2});
    AddFace(*m, {0, 1, 3});
    AddFace(*m, {3, 1, 4});
    AddCylinder(*m, 3, 4);
    EXPECT_TRUE(SpansSymmetryPlane(*m, 0));  // wholly in the plane
    EXPECT_FALSE(SpansSymmetryPlane(*m, 1)); // one side
    EXPECT_TRUE(SpansSymmetryPlane(*m, 2));
    EXPECT_FALSE(SpansSymmetryPlane(*m, 3)); // not a face
}

} // namespace
