/*
 * Checks the pure picture layout functions on a 155 x 170 source: RecalcPictureLayout places the
 * destination rectangle by stretch mode and alignment and writes back the scale it used,
 * ValidStretchMode folds unknown modes to one-to-one, and PictureMargins and PictureTiles give the
 * strips around the picture and the tile grid. Results are truncated to whole pixels.
 */
#include "installer/PictureLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureLayout, DestinationByModeAndAlignment) {
    struct Case {
        const char* what;
        int mode, hAlign, vAlign;
        double scale;
        int w, h;
        PictureRect dest;
        double scaleAfter;
    };
    // Source 155 x 170 (the installer's bitmap).
    const Case cases[] = {
        {"fit inside the placeholder",
         STRETCH_FIT,
         ALIGN_NEAR,
         ALIGN_NEAR,
         1.0,
         155,
         169,
         {0, 0, 154, 169},
         169.0 / 170},
        {"fit inside a wide area", STRETCH_FIT, ALIGN_NEAR, ALIGN_NEAR, 1.0, 400, 85, {0, 0, 77, 85}, 0.5},
        {"fit, centred", STRETCH_FIT, ALIGN_CENTRE, ALIGN_CENTRE, 1.0, 400, 85, {161, 0, 238, 85}, 0.5},
        {"fit, right and bottom", STRETCH_FIT, ALIGN_FAR, ALIGN_FAR, 1.0, 400, 85, {323, 0, 400, 85}, 0.5},
        {"one to one", STRETCH_NONE, ALIGN_NEAR, ALIGN_NEAR, 1.0, 100, 100, {0, 0, 155, 170}, 1.0},
        {"one to one, centred (offsets below zero)",
         STRETCH_NONE,
         ALIGN_CENTRE,
         ALIGN_CENTRE,
         1.0,
         100,
         100,
         {-27, -35, 128, 135},
         1.0},
        {"scale factors", STRETCH_SCALE, ALIGN_NEAR, ALIGN_NEAR, 0.33, 100, 100, {0, 0, 51, 56}, 0.33},
        {"fill", STRETCH_FILL, ALIGN_NEAR, ALIGN_NEAR, 1.0, 90, 40, {0, 0, 90, 40}, 1.0},
        {"fit the width", STRETCH_FIT_WIDTH, ALIGN_NEAR, ALIGN_NEAR, 1.0, 310, 10, {0, 0, 310, 340}, 2.0},
        {"fit the height", STRETCH_FIT_HEIGHT, ALIGN_NEAR, ALIGN_NEAR, 1.0, 10, 85, {0, 0, 77, 85}, 0.5},
        {"cover", STRETCH_COVER, ALIGN_NEAR, ALIGN_NEAR, 1.0, 400, 85, {0, 0, 400, 438}, 400.0 / 155},
        {"tile: the whole client area",
         STRETCH_TILE,
         ALIGN_CENTRE,
         ALIGN_CENTRE,
         1.0,
         300,
         200,
         {0, 0, 300, 200},
         1.0},
        {"no client area", STRETCH_FIT, ALIGN_NEAR, ALIGN_NEAR, 1.0, 0, 85, {}, 1.0},
    };
    // The fit cases work like this: in a 400 x 85 area the scale is min(400/155, 85/170) = 0.5,
    // giving 77.5 truncated to 77. Centred, the left edge is (400-77)/2 = 161; far, it is 400-77 =
    // 323. Cover takes the larger ratio, 400/155, so the height is 170*400/155 = 438.7, truncated
    // to 438. One to one and centred in 100 x 100 gives (100-155)/2 = -27.5, truncated to -27.
    // Fill and tile leave the scale at 1.0, and a zero width leaves dest empty.
    for (const Case& c : cases) {
        PictureState s;
        s.stretchMode = c.mode;
        s.hAlign = c.hAlign;
        s.vAlign = c.vAlign;
        s.scaleX = s.scaleY = c.scale;
        s.source = {0, 0, 155, 170};
        RecalcPictureLayout(s, c.w, c.h);
        EXPECT_EQ(s.dest, c.dest) << c.what;
        EXPECT_DOUBLE_EQ(s.scaleX, c.scaleAfter) << c.what;
        EXPECT_DOUBLE_EQ(s.scaleY, c.scaleAfter) << c.what;
    }

    // A default state has no source. It yields an empty dest, except that tile mode still spans
    // the whole area, while PictureTiles gives no tiles.
    PictureState none; // no bitmap: nothing to draw, and tiling covers the area all the same
    RecalcPictureLayout(none, 100, 100);
    EXPECT_TRUE(none.dest.Empty());
    none.stretchMode = STRETCH_TILE;
    RecalcPictureLayout(none, 100, 100);
    EXPECT_EQ(none.dest, (PictureRect{0, 0, 100, 100}));
    EXPECT_TRUE(PictureTiles(none, 100, 100).empty());
}

TEST(PictureLayout, ModesOutsideTheRangeAreOneToOne) {
    // Zero and every value outside 1..8 give STRETCH_NONE.
    for (int m : {-1, 0, 9, 100})
        EXPECT_EQ(ValidStretchMode(m), STRETCH_NONE) << m;
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ(ValidStretchMode(m), m);
}

TEST(PictureLayout, MarginsAndTiles) {
    using V = std::vector<PictureRect>;
    // The placeholder case: only a one-pixel strip on the right.
    EXPECT_EQ(PictureMargins({0, 0, 154, 169}, 155, 169), (V{{154, 0, 155, 169}}));
    // The strips come in the order left, top, right, bottom. The left and right strips run the
    // full height; the top and bottom strips span only the picture's width.
    EXPECT_EQ(PictureMargins({161, 10, 238, 85}, 400, 95),
              (V{{0, 0, 161, 95}, {161, 0, 238, 10}, {238, 0, 400, 95}, {161, 85, 238, 95}}));
    EXPECT_TRUE(PictureMargins({0, 0, 50, 50}, 50, 50).empty());

    PictureState s;
    s.stretchMode = STRETCH_TILE;
    s.source = {0, 0, 40, 30};
    RecalcPictureLayout(s, 100, 50);
    // Tiles run column by column, and the last column and row overhang the area (to 120 and 60) so
    // that the whole 100 x 50 is covered.
    EXPECT_EQ(PictureTiles(s, 100, 50), (V{{0, 0, 40, 30},
                                           {0, 30, 40, 60},
                                           {40, 0, 80, 30},
                                           {40, 30, 80, 60},
                                           {80, 0, 120, 30},
                                           {80, 30, 120, 60}}));
}

} // namespace
