#pragma once
// Where the picture control draws its bitmap: the layout as a pure function of the control's state.
#include <vector>

struct PictureRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PictureRect&) const = default;
};

// Stretch modes: 1 by the scale factors, 2 one to one, 3 fill, 4 fit the width, 5 fit the height,
// 6 fit inside keeping the aspect, 7 cover keeping the aspect, 8 tile.
enum PictureStretch : int {
    STRETCH_SCALE = 1,
    STRETCH_NONE = 2,
    STRETCH_FILL = 3,
    STRETCH_FIT_WIDTH = 4,
    STRETCH_FIT_HEIGHT = 5,
    STRETCH_FIT = 6,
    STRETCH_COVER = 7,
    STRETCH_TILE = 8,
};
enum PictureAlign : int { ALIGN_NEAR = 2, ALIGN_CENTRE = 3, ALIGN_FAR = 4 }; // left/top, centre, right/bottom

struct PictureState {
    int stretchMode = STRETCH_NONE;
    int hAlign = ALIGN_NEAR;
    int vAlign = ALIGN_NEAR;
    PictureRect source;
    double scaleX = 1.0, scaleY = 1.0;
    int offsetX = 0, offsetY = 0;
    PictureRect dest;
};

// A mode outside 1 to 8 is taken as one to one.
int ValidStretchMode(int mode);
// Recomputes dest, the scale factors of modes 4 to 7 and the alignment offsets for a client area.
// Tiling starts at the top left corner.
void RecalcPictureLayout(PictureState& s, int clientWidth, int clientHeight);
// The strips of the client area around dest that the background fills (left, top, right, bottom).
std::vector<PictureRect> PictureMargins(const PictureRect& dest, int clientWidth, int clientHeight);
// The tiles of mode 8.
std::vector<PictureRect> PictureTiles(const PictureState& s, int clientWidth, int clientHeight);
