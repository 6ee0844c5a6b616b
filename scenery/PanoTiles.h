#pragma once
// The panorama tile cache: the photo (JPEG decoded in memory, or a BMP that is only ever read) is cut into
// 2, 3, 4 or 8 square DDS tiles kept beside it, remade when the photo or an overlay is newer. The splitting
// worker runs on a thread of its own; it shares only the progress record with the user-interface thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/Image.h"

struct PanoSplitProgress {
    std::atomic<int> percent{0};
    std::atomic<int> cancel{0};
    std::atomic<int> result{0}; // 0 running, 1 finished (also after a cancel), 2 failed, 3 photo unreadable
    std::atomic<int> started{0};
    std::atomic<int> stepText{0};
    std::atomic<int> tile{0};
    // The size a photo of another size has (result 2), 0 when it is not known.
    std::atomic<int> photoWidth{0}, photoHeight{0};
    // The tiles whose file could not be written (bit i: tile i + 1): a read-only folder, a full disk.
    std::atomic<unsigned> unwritten{0};
};

// Photo region of one tile and the texture it becomes.
struct PanoTileLayout {
    int x = 0, y = 0, width = 0, height = 0;
    int texture = 2048;
    int side = 4, top = 0, bottom = 0;
};

bool ValidPanoTileCount(int tiles);
PanoTileLayout TileLayoutFor(int tiles, int index);
// The 0-based tile overlay j falls on, -1 when it has none (more than 8 overlays, unknown tile count).
int OverlayTile(int tiles, int overlays, int j);
// Where overlay j lies in its tile: offsets (0 or 1024) and scale (1 whole tile, 2 quarter).
void OverlayPlacement(int tiles, int overlays, int j, int& xOffset, int& yOffset, int& scale);

struct PanoTileNames {
    std::string jpeg;
    std::vector<std::string> tiles;    // 1..N
    std::vector<std::string> overlays; // 0..U-1
};
PanoTileNames MakeTileNames(const std::string& imagePath, int tiles, int overlays);

// The 128-byte header of a tile of w x h pixels, 3 or 4 bytes per pixel.
std::vector<std::uint8_t> DdsTileHeader(int width, int height, int bytesPerPixel);
// The bit count of a DDS file whose header is sound, else 0.
int ReadDdsHeader(const std::string& path);

// Resamples one tile from a photo (top row first). Rows are split across `threads` threads; the result does
// not depend on their number. Empty when cancelled.
std::vector<std::uint8_t> SplitBitmapTiles(const platform::Image& photo, const PanoTileLayout& layout,
                                           int bytesPerPixel, PanoSplitProgress* progress,
                                           std::atomic<long long>* workDone, long long workTotal,
                                           int threads = 0);
// An 8-bit overlay (indices used as alpha) into the alpha bytes of a 32-bit tile's rectangle.
void Expand8BitToSurface(const platform::Image& overlay, int x, int y, int w, int h,
                         std::vector<std::uint8_t>& dds);

// Reads and decodes the cached tiles 1..N (all at once, a thread each) into `images` by tile index; a
// tile whose header, size or pixels are not sound fails. Returns the 0-based index of the first failed
// tile, -1 when all loaded, -2 for names that do not fit the tile count.
int LoadTileImages(const PanoTileNames& names, int tiles, std::vector<platform::Image>& images);

// Which tiles must be cut: the missing ones and the stale ones (older than the photo or an overlay on them,
// 32-bit without overlays, 24-bit that should carry overlays, a broken header). A stale tile is cut again
// over its file (so it stays until its replacement is whole), and only when the photo is there: without
// it, a tile stale for its overlays is kept, the scenery is shown from it and `kept` says why.
struct PanoTilePlan {
    std::vector<bool> make; // by tile
    struct Kept {
        int tile = 0;     // 0-based
        int overlay = -1; // the overlay newer than the tile; -1: the tile was made for other overlays
    };
    std::vector<Kept> kept;
    bool AnyToMake() const;
};
PanoTilePlan PlanTiles(const PanoTileNames& names, const std::string& imagePath, int tiles, int overlays);

struct PanoSplitJob {
    std::string imagePath;
    PanoTileNames names;
    int tiles = 8;
    int overlays = 0;
    std::vector<bool> missing;
    int threads = 0; // 0: as many as the machine has
};
// The worker: reads the photo, makes the missing tiles, sets the result (1 done or cancelled, 2 photo
// missing, undecodable, of the wrong size, or out of memory); a tile it cannot write is marked unwritten
// (a stale tile's old file then stays as it was).
void PanoSplitWorker(const PanoSplitJob& job, PanoSplitProgress& progress);
// Called by the worker on its own thread each time it has set a step: a test holds it there until the
// step was shown. None in the program. Set before any worker starts.
extern void (*PanoSplitStepHook)(const PanoSplitProgress& progress);
