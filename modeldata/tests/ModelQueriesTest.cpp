/*
 * Tests the model queries over groups and the shared integer pool. RemoveGroupFromPool must move a
 * removed group's entries to the end of the pool while every other group's data stays reachable
 * through updated indices. The file also tests point-use counts, picks, face normals for each
 * group kind, and texel bounds. Corners reads corner lists through GroupCorner, so the checks do
 * not depend on where the corners sit in the pool.
 */
#include "modeldata/ModelQueries.h"
#include "ModelTestSupport.h"

#include <cmath>

namespace {

std::vector<int> Corners(const ModelRecord& m, int g) {
    std::vector<int> c;
    for (int k = 0; k < GroupCornerCount(m.groups[g]); ++k)
        c.push_back(GroupCorner(m, m.groups[g], k));
    return c;
}

TEST(ModelQueries, RemovingFirstFaceMovesTheOthersAndPutsItLast) {
    auto m = NewModel();
    for (int i = 0; i < 8; ++i)
        AddPoint(*m, float(i), 0, 0);
    int a = AddFace(*m, {0, 1, 2});
    SetFaceTexture(*m, a, 1, {50, 100, 150}, {200, 250, 300});
    int tube = AddTube(*m, {5, 6, 7});
    int b = AddFace(*m, {3, 4, 5, 6}, 1, GROUP_THICK_FACE);
    SetFaceTexture(*m, b, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    int w = AddWheel(*m, 7);
    m->pool.data[m->groups[w].g.w.block.Index() + 8] = 777;
    int total = m->pool.count;

    // The pool count stays the same: the group's entries are rotated to the end and the indices of
    // later groups are updated. A caller can then drop the tail by lowering pool.count.
    RemoveGroupFromPool(*m, m->groups[a]);
    EXPECT_EQ(m->pool.count, total);
    EXPECT_EQ(Corners(*m, tube), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(Corners(*m, b), (std::vector<int>{3, 4, 5, 6}));
    const ModelGroup& gb = m->groups[b];
    // Texture values are stored in reverse corner order: u {1,2,3,4} puts 1 at offset 3, and v
    // {5,6,7,8} puts 8 at offset 0.
    EXPECT_EQ(m->pool.data[gb.g.b.tu.Index() + 3], 1); // stored last first
    EXPECT_EQ(m->pool.data[gb.g.b.tv.Index()], 8);
    EXPECT_EQ(m->pool.data[m->groups[w].g.w.block.Index() + 3], 7);
    EXPECT_EQ(m->pool.data[m->groups[w].g.w.block.Index() + 8], 777);
    // The removed face's 9 entries are the last ones, corners first.
    const ModelGroup& ga = m->groups[a];
    // The face's 9 entries are 3 corners, 3 u and 3 v. The corners start at total - 9, u at total
    // - 6, and offset 2 of v holds the first v value, 200.
    EXPECT_EQ(ga.g.f.corners.Index(), total - 9);
    EXPECT_EQ(Corners(*m, a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ga.g.f.tu.Index(), total - 6);
    EXPECT_EQ(m->pool.data[ga.g.f.tv.Index() + 2], 200);

    // A wheel keeps centre and texture values; the other entries carry none.
    RemoveGroupFromPool(*m, m->groups[w]);
    const int* block = m->pool.data + m->groups[w].g.w.block.Index();
    EXPECT_EQ(m->groups[w].g.w.block.Index(), total - 10);
    EXPECT_EQ(block[3], 7);
    EXPECT_EQ(block[8], 777);
    EXPECT_EQ(block[0], -1);
    EXPECT_EQ(Corners(*m, a), (std::vector<int>{0, 1, 2}));
}

TEST(ModelQueries, ThickFaceWithBackTextureMovesItsWholeArea) {
    auto m = NewModel();
    for (int i = 0; i < 4; ++i)
        AddPoint(*m, float(i), 0, 0);
    int other = AddFace(*m, {0, 1, 2});
    int b = AddFace(*m, {0, 1, 2}, 1, GROUP_THICK_FACE);
    SetFaceTexture(*m, b, 1, {1, 2, 3}, {4, 5, 6});
    m->pool.count += 6; // back u and v behind the front area
    for (int k = 0; k < 6; ++k)
        m->pool.data[m->pool.count - 6 + k] = 100 + k;
    m->groups[b].g.b.backTexture = 2;
    int behind = AddFace(*m, {1, 2, 3});
    int total = m->pool.count;
    RemoveGroupFromPool(*m, m->groups[b]);
    EXPECT_EQ(Corners(*m, other), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(*m, behind), (std::vector<int>{1, 2, 3}));
    const ModelGroup& g = m->groups[b];
    // 3 corners, 3 u, 3 v and 6 back entries make 15, so the back values end the pool with 105.
    EXPECT_EQ(g.g.b.corners.Index(), total - 15);
    EXPECT_EQ(g.g.b.tu.Index(), total - 12);
    EXPECT_EQ(g.g.b.tv.Index(), total - 9);
    EXPECT_EQ(m->pool.data[total - 1], 105);
}

TEST(ModelQueries, TextureBlocksAwayFromCornersStillMove) {
    // A tube read between a face and its first TEX line puts the tube's points between the face's
    // corners and its texture blocks; removing the tube must still move the face's blocks.
    auto m = NewModel();
    for (int i = 0; i < 3; ++i)
        AddPoint(*m, float(i), 0, 0);
    int f = AddFace(*m, {0, 1, 2});
    int t = AddTube(*m, {0, 1, 2});
    SetFaceTexture(*m, f, 1, {10, 20, 30}, {40, 50, 60});
    RemoveGroupFromPool(*m, m->groups[t]);
    // The tube's 3 entries now end the pool, so lowering the count drops exactly them.
    m->pool.count -= 3; // the tube is deleted
    EXPECT_EQ(m->pool.data[m->groups[f].g.f.tu.Index() + 2], 10);
    EXPECT_EQ(m->pool.data[m->groups[f].g.f.tv.Index()], 60);
}

TEST(ModelQueries, PointUsesAndPicks) {
    auto m = NewModel();
    for (int i = 0; i < 5; ++i)
        AddPoint(*m, float(i), 0, 0);
    int skipped = AddFace(*m, {0, 1, 2});
    m->groups[skipped].GroupType = GROUP_FACE + GROUP_SKIPPED_FIRST;
    AddCylinder(*m, 2, 3);
    int d, s;
    // Point 0 is used only by the skipped face, which adds to the second count alone; point 2 is
    // also used by the cylinder, which adds to the first.
    CountPointUses(*m, 0, &d, &s);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(s, 1);
    CountPointUses(*m, 2, &d, &s);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(s, 1);
    EXPECT_TRUE(IsPointUsed(*m, 3));
    EXPECT_FALSE(IsPointUsed(*m, 4));
    m->rudders[2].hinge1 = 4;
    // A rudder's hinge point counts as used only once its trailing entry is set.
    EXPECT_FALSE(IsPointUsed(*m, 4)); // trailing edge not set
    m->rudders[2].trailing = 1;
    EXPECT_TRUE(IsPointUsed(*m, 4));

    m->points[3].pickIndex = 6;
    EXPECT_EQ(FindPickedPoint(*m, 6), 3);
    // 7 also finds the point marked 6, so a pick value need not equal the marker exactly.
    EXPECT_EQ(FindPickedPoint(*m, 7), 3);
    EXPECT_EQ(FindPickedPoint(*m, 0), -1); // points without marker (-1) are never picked
    EXPECT_EQ(GroupIndexOf(*m, &m->groups[1]), 1);
    // Only two groups exist, so a pointer to slot 2 is not a group and gives -1.
    EXPECT_EQ(GroupIndexOf(*m, &m->groups[2]), -1);
    m->points[2].SpecialFunction = 512;
    EXPECT_EQ(FindPointBySpecialFunction(*m, 512), 2);
}

TEST(ModelQueries, FaceNormalOfEveryGroupKind) {
    auto m = NewModel();
    AddPoint(*m, 0, 0, 0);
    AddPoint(*m, 1, 0, 0);
    AddPoint(*m, 0, 1, 0);
    m->groups[AddFace(*m, {0, 1, 2})].g.f.ratio = 1.0e9f; // nothing of a face's own data is read
    AddFace(*m, {0, 1, 2}, 1, GROUP_THICK_FACE);
    m->groups[AddTube(*m, {0, 1, 2})].g.y.radius = 1.0e9f; // would be taken for a pool index
    AddCylinder(*m, 0, 1);
    AddWheel(*m, 0);
    // The three points lie in the XY plane, so the face normal points along ±z. The thick face and
    // the tube must give the same normal; the cylinder and the wheel give a zero vector.
    const Vector3 face = GetFaceNormal(*m, m->groups[0]);
    EXPECT_FLOAT_EQ(std::fabs(face.z), 1.0f);
    for (int g = 1; g < 3; ++g) {
        const Vector3 n = GetFaceNormal(*m, m->groups[g]);
        EXPECT_FLOAT_EQ(n.x, face.x) << g;
        EXPECT_FLOAT_EQ(n.y, face.y) << g;
        EXPECT_FLOAT_EQ(n.z, face.z) << g;
    }
    for (int g = 3; g < 5; ++g) {
        const Vector3 n = GetFaceNormal(*m, m->groups[g]);
        EXPECT_EQ(n.x * n.x + n.y * n.y + n.z * n.z, 0.0f) << g;
    }
}

TEST(ModelQueries, TexelBounds) {
    auto m = NewModel();
    // The bounds keep the smallest and largest tracked values divided by 50 and rounded. Min
    // starts at 10000 and max at 0, so the first call sets both ends.
    TrackTexelBounds(*m, 524, 1000); // 10.48 -> 10, 20
    TrackTexelBounds(*m, 26, 5000);  // 0.52 -> 1, 100
    EXPECT_EQ(m->texMinU, 1);
    EXPECT_EQ(m->texMinV, 20);
    EXPECT_EQ(m->texMaxU, 10);
    EXPECT_EQ(m->texMaxV, 100);
}

} // namespace
