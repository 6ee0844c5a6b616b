// The visibility optimisation on the editor's own scene build: a closed box with a face inside.
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "editor/SceneCapture.h"
#include "editor/View3D.h"

namespace {

class OptimizeCapture : public CommandFixture {
  public:
    // A box of 0.4 m around the origin, its faces wound so the build shows them outside, and a
    // small face inside it.
    void MakeBoxWithInnerFace() {
        const float h = 0.2f;
        int c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = AddPoint(k & 1 ? h : -h, k & 2 ? h : -h, k & 4 ? h : -h);
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                 {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& q : quads)
            box.push_back(Outward({c[q[0]], c[q[1]], c[q[2]], c[q[3]]}));
        const int i0 = AddPoint(-0.05f, -0.05f, 0), i1 = AddPoint(0.05f, -0.05f, 0),
                  i2 = AddPoint(0.05f, 0.05f, 0);
        inner = AddFace({i0, i1, i2});
    }
    // Reverses a face whose shown side looks into the box.
    int Outward(std::vector<int> corners) {
        int g = AddFace({corners[0], corners[1], corners[2], corners[3]});
        const Vector3 n = GetFaceNormalModel(model, model.groups[g]);
        Vector3 centre{0, 0, 0};
        for (int p : corners) {
            centre.x += model.points[p].x;
            centre.y += model.points[p].y;
            centre.z += model.points[p].z;
        }
        if (n.x * centre.x + n.y * centre.y + n.z * centre.z < 0) {
            --model.groupCount;
            model.pool.count -= 4;
            g = AddFace({corners[3], corners[2], corners[1], corners[0]});
        }
        return g;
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
    ASSERT_EQ(triangles.size(), 6u * 2 + 1);
    EXPECT_EQ(model.triangleBuffer, nullptr);
    const OptimizeInput in = MakeOptimizeInput(model, triangles, app->ViewFlags());
    OptimizeProgress one, many;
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
    const ModelRecord before = model;
    {
        VisibilityOptimizer optimizer;
        EditorCapture capture;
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
    EXPECT_NE(report.find("Flächen 14%"), std::string::npos) << report;
    EXPECT_EQ(app->ViewFlags(), 287);
}
