// The visibility optimisation on the editor's own scene build: a closed box with a face inside.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "CommandFixture.h"
#include "editor/SceneCapture.h"
#include "editor/ToolDialogs.h"
#include "editor/View3D.h"

namespace {

// Fixture that builds geometry in the fixture's model through CommandFixture's AddPoint and
// AddFace, records the box's face groups in box and the inner face's group in inner, and reads
// back which groups the 3D view draws and the hidden marks of groups and points.
class OptimizeCapture : public CommandFixture {
  public:
    // A box of 0.4 m around the origin, its faces wound so the build shows them outside, and a
    // small face inside it.
    void MakeBoxWithInnerFace() {
        const float h = 0.2f;
        int c[8];
        // Bits of k choose each corner's signs: bit 0 for x, bit 1 for y, bit 2 for z; for example
        // k = 5 (binary 101) gives (h, -h, h).
        for (int k = 0; k < 8; ++k)
            c[k] = AddPoint(k & 1 ? h : -h, k & 2 ? h : -h, k & 4 ? h : -h);
        // Each row is one side of the box; {0, 1, 3, 2} are the corners with bit 2 clear, the z =
        // -h side. Outward fixes the winding, so these orders need not face out.
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads)
            box.push_back(Outward({c[q[0]], c[q[1]], c[q[2]], c[q[3]]}));
        // A triangle in the plane z = 0, well inside the ±0.2 box, so no direction from outside
        // can reach it.
        const int i0 = AddPoint(-0.05f, -0.05f, 0), i1 = AddPoint(0.05f, -0.05f, 0),
                  i2 = AddPoint(0.05f, 0.05f, 0);
        inner = AddFace({i0, i1, i2});
    }
    // Reverses a face whose shown side looks into the box.
    int Outward(std::vector<int> corners) {
        int g = AddFace({corners[0], corners[1], corners[2], corners[3]});
        const Vector3 n = GetFaceNormalModel(model, model.groups[g]);
        // The corners' sum is four times the centre. Only its direction matters, and because the
        // box is centred on the origin, it points out of the box.
        Vector3 centre{0, 0, 0};
        for (int p : corners) {
            centre.x += model.points[p].x;
            centre.y += model.points[p].y;
            centre.z += model.points[p].z;
        }
        // A negative dot product means the normal points towards the origin, into the box.
        if (n.x * centre.x + n.y * centre.y + n.z * centre.z < 0) {
            // Removes the face just added by dropping the last group and its four pool entries.
            // This relies on AddFace appending exactly those, so the face is re-added in reversed
            // order in the same place.
            --model.groupCount;
            model.pool.count -= 4;
            g = AddFace({corners[3], corners[2], corners[1], corners[0]});
        }
        return g;
    }
    // The same box with its bottom cut into 5 × 5 faces, so that the first direction of the walk
    // (looking up from below) already sees more groups than one picture step.
    void MakeBoxWithGridBottom() {
        const float h = 0.2f;
        int grid[6][6];
        // Bottom grid at y = -h, with x and z from -0.2 in steps of 0.08: i = 5 gives -0.2 + 0.4 =
        // 0.2, the box's edge.
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                grid[i][j] = AddPoint(-h + 0.08f * i, -h, -h + 0.08f * j);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                box.push_back(Outward({grid[i][j], grid[i + 1][j], grid[i + 1][j + 1], grid[i][j + 1]}));
        // The grid's outer corners are reused so the side faces share points with the bottom.
        const int b0 = grid[0][0], b1 = grid[5][0], b2 = grid[5][5], b3 = grid[0][5];
        const int t0 = AddPoint(-h, h, -h), t1 = AddPoint(h, h, -h), t2 = AddPoint(h, h, h),
                  t3 = AddPoint(-h, h, h);
        // Top and four sides as single quads: 25 + 5 = 30 box groups, plus the inner face.
        for (const auto& q : std::vector<std::vector<int>>{
                 {t0, t1, t2, t3}, {b0, b1, t1, t0}, {b3, b2, t2, t3}, {b0, b3, t3, t0}, {b1, b2, t2, t1}})
            box.push_back(Outward(q));
        const int i0 = AddPoint(-0.05f, -0.05f, 0), i1 = AddPoint(0.05f, -0.05f, 0),
                  i2 = AddPoint(0.05f, 0.05f, 0);
        inner = AddFace({i0, i1, i2});
    }
    // The model groups the 3D view draws now.
    std::set<int> DrawnGroups() const {
        std::set<int> drawn;
        // Each entry of the view's pick list names the model group it came from; the set folds
        // repeats.
        for (int i = 0; i < view->pick.groupCount; ++i)
            drawn.insert(view->pick.groups[i].modelGroup);
        return drawn;
    }
    // One hidden flag per group, kept as a vector so a whole model state can be compared at once.
    std::vector<char> GroupMarks() const {
        std::vector<char> marks;
        for (int g = 0; g < model.groupCount; ++g)
            marks.push_back(static_cast<char>(model.groups[g].hidden));
        return marks;
    }
    std::vector<char> PointMarks() const {
        std::vector<char> marks;
        for (int i = 0; i < model.pointCount; ++i)
            marks.push_back(static_cast<char>(model.points[i].hidden));
        return marks;
    }
    std::vector<int> box;
    int inner = -1;
};

} // namespace

TEST_F(OptimizeCapture, InnerFaceHiddenOuterSeenWithAnyNumberOfThreads) {
    MakeBoxWithInnerFace();
    EditorCapture capture;
    std::vector<CaptureTriangle> triangles;
    ASSERT_TRUE(capture.Capture(model, 0, triangles));
    // Six quads of two triangles each plus the inner triangle: 6 × 2 + 1 = 13.
    ASSERT_EQ(triangles.size(), 6u * 2 + 1);
    EXPECT_EQ(model.triangleBuffer, nullptr);
    const OptimizeInput in = MakeOptimizeInput(model, triangles, app->ViewFlags());
    OptimizeProgress one, many;
    // The same input cast with one and with four threads must give identical results.
    const OptimizeResult r1 = CastVisibility(in, 1, one), r4 = CastVisibility(in, 4, many);
    EXPECT_EQ(r1.groupSeen, r4.groupSeen);
    EXPECT_EQ(r1.pointSeen, r4.pointSeen);
    for (int g : box)
        EXPECT_TRUE(r1.groupSeen[g]) << "box face " << g;
    EXPECT_FALSE(r1.groupSeen[inner]);
    EXPECT_EQ(one.percent.load(), 100);
}

TEST_F(OptimizeCapture, TheCommandAppliesTheResultAndCanBeCancelled) {
    MakeBoxWithInnerFace();
    // A full copy, used to check that a cancelled run changed no hidden mark.
    const ModelRecord before = model;
    {
        VisibilityOptimizer optimizer;
        EditorCapture capture;
        // Cancelling straight after Start makes Finish report failure and leaves the marks and the
        // undo history untouched.
        ASSERT_TRUE(optimizer.Start(*app, capture, 2));
        optimizer.Cancel();
        EXPECT_FALSE(optimizer.Finish(*app));
    }
    for (int g = 0; g < model.groupCount; ++g)
        EXPECT_EQ(model.groups[g].hidden, before.groups[g].hidden);
    EXPECT_FALSE(app->undo.CanUndo());
    VisibilityOptimizer optimizer;
    EditorCapture capture;
    ASSERT_TRUE(optimizer.Start(*app, capture, 2));
    std::string report;
    ASSERT_TRUE(optimizer.Finish(*app, &report));
    EXPECT_TRUE(model.groups[inner].hidden);
    EXPECT_FALSE(model.groups[box[0]].hidden);
    EXPECT_EQ(app->undo.descriptions[0], "Optimierung");
    // Seven groups with one hidden gives 1/7, about 14%.
    EXPECT_NE(report.find("Flächen 14%"), std::string::npos) << report;
    EXPECT_EQ(app->ViewFlags(), 287);
}

// While the workers run, the optimisation view draws the marks they have found so far; the model
// itself is written only by Finish, so a cancel leaves it, its undo history and the modified flag
// as they were, and a finished run gives the model what the last picture showed.
TEST_F(OptimizeCapture, TheViewShowsTheMarksFoundSoFarWithoutWritingTheModel) {
    MakeBoxWithGridBottom();
    app->ViewFlags() = 287 | 0x200; // the result view on: after a cancel it shows the model's own marks
    ::RefreshModel3D();
    // Before any run, with no group hidden, every group is drawn.
    ASSERT_EQ(DrawnGroups().size(), static_cast<std::size_t>(model.groupCount));
    const std::vector<char> groupsBefore = GroupMarks(), pointsBefore = PointMarks();
    const int modifiedBefore = app->modified;
    // Update returns true when it renewed the picture; this polls it for up to 20 seconds.
    auto waitForPicture = [](OptimizePicture& picture) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!picture.Update() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        VisibilityOptimizer optimizer;
        EditorCapture capture;
        // One thread, so the first picture arrives while the walk is still partway through.
        ASSERT_TRUE(optimizer.Start(*app, capture, 1));
        {
            OptimizePicture picture(optimizer);
            waitForPicture(picture);
            const std::vector<char>& shown = picture.Marks().groupHidden;
            ASSERT_EQ(shown.size(), static_cast<std::size_t>(model.groupCount));
            std::set<int> expected;
            for (int g = 0; g < model.groupCount; ++g)
                if (!shown[g]) expected.insert(g);
            // The grid bottom lets the first direction alone see at least one picture step of
            // groups.
            EXPECT_GE(expected.size(), static_cast<std::size_t>(VisibilityOptimizer::kPictureStep));
            // The view draws exactly the groups the picture has not marked hidden, so the inner
            // face is already gone.
            EXPECT_EQ(DrawnGroups(), expected);
            EXPECT_FALSE(DrawnGroups().count(inner)) << "the inner face still drawn";
            EXPECT_EQ(GroupMarks(), groupsBefore) << "the model was written during the run";
            EXPECT_EQ(PointMarks(), pointsBefore);
            // Cancelled while the picture still exists; Finish comes after the picture is
            // destroyed.
            optimizer.Cancel();
        }
        EXPECT_FALSE(optimizer.Finish(*app));
    }
    EXPECT_EQ(GroupMarks(), groupsBefore);
    EXPECT_EQ(PointMarks(), pointsBefore);
    EXPECT_FALSE(app->undo.CanUndo());
    EXPECT_EQ(app->modified, modifiedBefore);
    // With the result view on, a cancel shows the model's own marks again, where every group is
    // drawn.
    EXPECT_EQ(DrawnGroups().size(), static_cast<std::size_t>(model.groupCount)) << "the picture stayed";

    VisibilityOptimizer optimizer;
    EditorCapture capture;
    ASSERT_TRUE(optimizer.Start(*app, capture, 2));
    OptimizeMarks last;
    {
        OptimizePicture picture(optimizer);
        // After Done, one Update takes the final marks, and a second finds nothing new.
        while (!optimizer.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(picture.Update());
        EXPECT_FALSE(picture.Update()) << "renewed without new groups";
        last = picture.Marks();
        // Even the final picture has not written the model; only Finish does.
        EXPECT_EQ(GroupMarks(), groupsBefore);
    }
    ASSERT_TRUE(optimizer.Finish(*app));
    // Finish gives the model exactly the marks the last picture showed.
    EXPECT_EQ(GroupMarks(), last.groupHidden);
    EXPECT_EQ(PointMarks(), last.pointHidden);
    EXPECT_TRUE(model.groups[inner].hidden);
    for (int g : box)
        EXPECT_FALSE(model.groups[g].hidden) << "box face " << g;
    EXPECT_EQ(app->undo.descriptions[0], "Optimierung");
}
