// The count of what the simulator's mesh build makes, on small inputs built here.
#include <gtest/gtest.h>

#include "modeldata/SimMeshCount.h"

namespace {

SimMeshInput Square(int faces, int colours) {
    SimMeshInput in;
    in.points = {{0, 0, 0, -1}, {1, 0, 0, -1}, {1, 0, 1, -1}, {0, 0, 1, -1}};
    for (int i = 0; i < faces; ++i) {
        SimMeshGroup g;
        g.count = 4;
        g.points = {0, 1, 2, 3};
        g.colour = i % colours;
        in.groups.push_back(g);
    }
    return in;
}

} // namespace

TEST(SimMeshCount, FacesShareTheirCornersWithinABatch) {
    struct Case {
        const char* what;
        int faces, colours, edef, vertices, infos;
    } cases[] = {
        {"one face", 1, 1, 0, 4, 1},
        {"one face twice, smooth: one set of corners", 2, 1, 1, 4, 1},
        {"one face twice, sharp: equal normals still share", 2, 1, 0, 4, 1},
        {"two colours: two batches", 2, 2, 1, 8, 2},
    };
    for (const Case& c : cases) {
        SimMeshInput in = Square(c.faces, c.colours);
        in.edef = c.edef;
        const SimMeshCount n = CountSimMesh(in);
        EXPECT_EQ(n.vertices, c.vertices) << c.what;
        EXPECT_EQ(n.links, c.vertices) << c.what;
        EXPECT_EQ(n.groupInfos, c.infos) << c.what;
        EXPECT_EQ(n.exceeded, SimMeshCount::None) << c.what;
    }
    // A point of a moving part's frame takes its face out of the batch (the others name no frame).
    SimMeshInput in = Square(2, 1);
    in.points.push_back({0, 0, 0, 5});
    in.groups[1].points[0] = 4;
    EXPECT_EQ(CountSimMesh(in).vertices, 8);
    // A group naming a point that does not exist builds nothing.
    in.groups[1].points[2] = 99;
    EXPECT_EQ(CountSimMesh(in).vertices, 4);
}

TEST(SimMeshCount, NamesTheGroupThatPassesALimit) {
    // 1799 triangles of their own colours (a batch each), then 401 cylinders with both lids (three
    // group records each): 3002 records, the 3001st in cylinder 400.
    SimMeshInput in;
    in.points = {{0, 0, 0, -1}, {1, 0, 0, -1}, {0, 0, 1, -1}};
    for (int i = 0; i < 1799; ++i) {
        SimMeshGroup g;
        g.count = 3;
        g.points = {0, 1, 2};
        g.colour = i;
        in.groups.push_back(g);
    }
    for (int i = 0; i < 401; ++i) {
        SimMeshGroup g;
        g.type = SIM_MESH_CYLINDER;
        g.points = {0, 1};
        g.steps = 3;
        g.lid1 = g.lid2 = 0;
        in.groups.push_back(g);
    }
    SimMeshCount n = CountSimMesh(in);
    EXPECT_EQ(n.groupInfos, 3002);
    EXPECT_EQ(n.vertices, 1799 * 3 + 401 * 12);
    EXPECT_EQ(n.exceeded, SimMeshCount::GroupInfos);
    EXPECT_EQ(n.failedGroup, 1799 + 400);
    // Vertices: after 2000 triangles (6000), thick triangles of 9 each pass 10250 in the 473rd.
    in.groups.resize(2000);
    for (int i = 1799; i < 2000; ++i) {
        in.groups[i] = in.groups[0];
        in.groups[i].colour = i;
    }
    for (int i = 0; i < 500; ++i) {
        SimMeshGroup g;
        g.type = SIM_MESH_THICK_FACE;
        g.count = 3;
        g.points = {0, 1, 2};
        in.groups.push_back(g);
    }
    n = CountSimMesh(in);
    EXPECT_EQ(n.vertices, 6000 + 500 * 9);
    EXPECT_EQ(n.exceeded, SimMeshCount::Vertices);
    EXPECT_EQ(n.failedGroup, 2000 + (10250 - 6000) / 9);
}
