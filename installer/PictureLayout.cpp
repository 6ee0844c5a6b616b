/*
 * Computes where the picture control draws. RecalcPictureLayout turns the source rectangle,
 * stretch mode and alignment into dest, the scale factors and offsets. PictureMargins lists the
 * background strips around dest, and PictureTiles lists tile positions for the tiling mode. All
 * three are plain functions of PictureState and the client size.
 */
#include "installer/PictureLayout.h"

int ValidStretchMode(int mode) {
    // For example, 0 or 9 become 2.
    return mode >= STRETCH_SCALE && mode <= STRETCH_TILE ? mode : STRETCH_NONE;
}

void RecalcPictureLayout(PictureState& s, int w, int h) {
    // A zero or negative client size, or an empty source, gives an empty dest; tiling is the
    // exception, overridden at the end.
    if (w > 0 && h > 0 && !s.source.Empty()) {
        const int sw = s.source.Width(), sh = s.source.Height();
        PictureRect d{0, 0, s.dest.right, s.dest.bottom};
        auto scaled = [&](double sx, double sy) {
            // The cast truncates: 155 * 1.5 = 232.5 gives 232.
            d.right = static_cast<int>(sw * sx);
            d.bottom = static_cast<int>(sh * sy);
        };
        switch (s.stretchMode) {
        case STRETCH_SCALE:
            // This mode uses whatever factors are stored, including those a fit mode wrote last.
            scaled(s.scaleX, s.scaleY);
            break;
        case STRETCH_FILL:
            d.right = w;
            d.bottom = h;
            break;
        case STRETCH_FIT_WIDTH:
        case STRETCH_FIT_HEIGHT:
        case STRETCH_FIT:
        case STRETCH_COVER: {
            const double byWidth = static_cast<double>(w) / sw, byHeight = static_cast<double>(h) / sh;
            double f = byWidth;
            if (s.stretchMode == STRETCH_FIT_HEIGHT) f = byHeight;
            // Example for a 155 x 170 source in a 310 x 170 client: byWidth = 2 and byHeight = 1.
            // FIT takes 1 and gives 155 x 170; COVER takes 2 and gives 310 x 340, which overflows
            // the bottom.
            if (s.stretchMode == STRETCH_FIT) f = byWidth < byHeight ? byWidth : byHeight;
            if (s.stretchMode == STRETCH_COVER) f = byWidth > byHeight ? byWidth : byHeight;
            s.scaleX = s.scaleY = f;
            scaled(f, f);
            break;
        }
        case STRETCH_TILE:
            break;
        default:
            d.right = sw;
            d.bottom = sh;
            break;
        }
        if (s.stretchMode == STRETCH_TILE) {
            s.offsetX = s.offsetY = 0;
        } else {
            // An alignment outside the three values leaves the offset unchanged. Centring 155 in
            // 200 gives (200 - 155) / 2 = 22. A dest larger than the client gives a negative
            // offset that shifts it up or left.
            auto offset = [](int align, int client, int extent, int& out) {
                if (align == ALIGN_NEAR)
                    out = 0;
                else if (align == ALIGN_CENTRE)
                    out = (client - extent) / 2;
                else if (align == ALIGN_FAR)
                    out = client - extent;
            };
            // d.left and d.top are still 0 here, so d.right and d.bottom are the scaled width and
            // height.
            offset(s.hAlign, w, d.right, s.offsetX);
            offset(s.vAlign, h, d.bottom, s.offsetY);
            d.left += s.offsetX;
            d.right += s.offsetX;
            d.top += s.offsetY;
            d.bottom += s.offsetY;
        }
        s.dest = d;
    } else {
        s.dest = {};
    }
    // In tiling, dest is the whole client, even where the branch above emptied it.
    if (s.stretchMode == STRETCH_TILE) s.dest = {0, 0, w, h};
}

std::vector<PictureRect> PictureMargins(const PictureRect& d, int w, int h) {
    std::vector<PictureRect> strips;
    // The left and right strips span the full height. The top and bottom strips span only from
    // d.left to d.right, so no area is filled twice.
    if (d.left > 0) strips.push_back({0, 0, d.left, h});
    if (d.top > 0) strips.push_back({d.left, 0, d.right, d.top});
    if (d.right < w) strips.push_back({d.right, 0, w, h});
    if (d.bottom < h) strips.push_back({d.left, d.bottom, d.right, h});
    return strips;
}

std::vector<PictureRect> PictureTiles(const PictureState& s, int w, int h) {
    std::vector<PictureRect> tiles;
    const int sw = s.source.Width(), sh = s.source.Height();
    if (s.source.Empty()) return tiles;
    // Tiles step by the source size from the offset, which is 0 in tiling mode. A 155-wide source
    // in a 400-wide client gives x = 0, 155 and 310.
    for (int x = s.offsetX; x < w; x += sw)
        for (int y = s.offsetY; y < h; y += sh)
            if (x > -w && y > -h) tiles.push_back({x, y, x + sw, y + sh});
    return tiles;
}
