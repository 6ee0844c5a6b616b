#include <cmath>

#include <gtest/gtest.h>

#include "scenery/Pano.h"
#include "scenery/PanoDome.h"

namespace {
// The photo pixel a dome vertex shows: from its tile slot and texture coordinates.
void PixelOfTexel(int tiles, int slot, float u, float v, double& column, double& row) {
    const double tx = u; // the texel column; the dome stores 1 - u, mirroring each tile
    if (tiles <= 4) {
        const int k = tiles - 1 - slot, width = 8160 / tiles;
        column = k * width + (tx * 2048 - 4) * width / 2040.0;
        row = v * 3060;
    } else if (slot < 4) {
        column = (3 - slot) * 2040 + (tx * 2048 - 4);
        row = 1020 + (v * 2048 - 8);
    } else {
        column = (7 - slot) * 2040 + (tx * 1024 - 2) * 2;
        row = v * 1024;
    }
}
} // namespace

// Every dome vertex's tile and texture coordinates show the photo pixel of its own direction.
TEST(PanoDome, VerticesMapBackToTheirDirection) {
    for (int tiles : {2, 3, 4, 8})
        for (float heading : {0.0f, 37.5f}) {
            PanoDome d;
            ASSERT_TRUE(BuildPanoDome(tiles, 135, 2, heading, d)) << tiles;
            ASSERT_EQ(d.tilesAcross * d.tileRows, tiles);
            double worst = 0;
            for (int t = 0; t < tiles; ++t) {
                for (int i = 0; i < d.tileVertexCount[t]; ++i) {
                    const PanoDomeVertex& v = d.vertices[d.tileBaseVertex[t] + i];
                    if (v.y > kPanoDomeRadius - 0.01f) continue; // the zenith has no azimuth
                    double col, row;
                    PixelOfTexel(tiles, t, v.u, v.v, col, row);
                    float ec, er;
                    PanoDirectionToPixel(Vector3{v.x, v.y, v.z}, heading, 135, ec, er);
                    double dc = std::fabs(col - ec);
                    dc = std::min(dc, 8160 - dc);
                    worst = std::max({worst, dc, std::fabs(row - er)});
                }
                // Every index of the tile row stays inside the tile's vertices.
                const int row = d.TileRow(t);
                for (int k = 0; k < d.rowIndexCount[row]; ++k)
                    ASSERT_LT(d.indices[d.rowFirstIndex[row] + k], d.tileVertexCount[t]);
            }
            EXPECT_LT(worst, 1.0) << tiles << " tiles, heading " << heading;
        }
}

TEST(PanoDome, RowsReachTheHorizonAndUnusableValuesAreRefused) {
    PanoDome d;
    ASSERT_TRUE(BuildPanoDome(4, 135, 2, 0, d));
    float lowest = 1e9f;
    for (const PanoDomeVertex& v : d.vertices)
        lowest = std::min(lowest, v.y);
    // The lowest row lies 45 degrees below the horizon.
    EXPECT_NEAR(lowest, -kPanoDomeRadius * std::sin(45 * 3.14159265f / 180), 0.01f);
    EXPECT_EQ(d.rowIndexCount[0] % 3, 0);
    struct Bad {
        int tiles;
        float fov;
        int step;
    } bad[] = {{5, 135, 2}, {4, 0, 2}, {4, 181, 2}, {4, 135, 0}, {4, 1, 2}, {8, 3, 2}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(BuildPanoDome(b.tiles, b.fov, b.step, 0, d)) << b.tiles << " " << b.fov << " " << b.step;
        EXPECT_TRUE(d.vertices.empty());
    }
}

TEST(PanoSectors, OverlapAcrossTheWrap) {
    // A sector straddling azimuth 0 and a model just past it.
    PanoSector occ = SectorOfPoints({{-10, 0, -0.5f}, {-10, 2, 0.5f}});
    EXPECT_GT(occ.azMax - occ.azMin, 3.0f);
    PanoSector model = ModelSector({-20, 1, 0.2f}, 0.5f);
    EXPECT_TRUE(SectorsOverlap(occ, model, true));
    // Nearer than the occluder: never hidden by it.
    EXPECT_FALSE(SectorsOverlap(occ, ModelSector({-5, 1, 0.2f}, 0.5f), true));
    // Off to the side, or above it.
    EXPECT_FALSE(SectorsOverlap(occ, ModelSector({0, 1, 20}, 0.5f), true));
    EXPECT_FALSE(SectorsOverlap(occ, ModelSector({-20, 15, 0}, 0.5f), true));
}
