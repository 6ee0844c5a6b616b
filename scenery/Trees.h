#pragma once
// The trees of the 3D world: billboards in random clusters on the terrain ring, turned toward the pilot,
// with a dark shadow fan under the near ones. Their records serve the tree collision test.
#include "geometry/Trans.h"

#include <vector>

struct TreeKind {
    const char* texture;
    int keyR, keyG, keyB;
    float height, width, shadow; // factors, times 1.4 when placed
};
extern const TreeKind kTreeKinds[4];

// Counts the placement produced (for tests and the mesh).
struct TreeBuildStats {
    int candidates = 0;
    int billboards[4] = {};
    int shadowFans = 0;
};

// Loads the tree textures, places the trees with the runtime's rand, builds the tree mesh and attaches it
// to the scenery root frame. `density`: VEGETATIONSDICHTE in percent.
TreeBuildStats BuildTrees(float density);
// Decides whether a tree stands at engine (x, z) and appends its record, billboard count and shadow fan.
void PlaceTrees(int kind, float x, float z, float density, TreeBuildStats& stats);
// Turns every billboard toward PilotPosition and uploads the four billboard groups.
void UpdateTreeBillboards();

// Trees of one cluster as the last build placed them (cluster index per tree record), for tests.
extern std::vector<int> TreeClusterOfRecord;
