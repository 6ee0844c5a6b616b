// The panorama photo's splitting and its cached tiles, on arbitrary bytes. The first byte picks the tile
// count and what the rest is: the photo as JPEG or as BMP (the splitting worker reads it, checks its size
// and starts on every tile; a cancel set beforehand stops each after its first row), an overlay (decoded as
// the worker does and put into a tile's alpha), or a cached tile (the staleness check and the tiles' load).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/base/Paths.h"
#include "scenery/PanoTiles.h"

namespace {

constexpr const char* kImage = "UMWELT\\WLP\\F\\F.bmp";

void RemoveAll(const PanoTileNames& names) {
    for (const std::string& p : {names.jpeg, std::string(kImage)})
        fuzzsupport::RemoveFile(platform::ResolvePath(p));
    for (const std::string& p : names.tiles)
        fuzzsupport::RemoveFile(platform::ResolvePath(p));
    for (const std::string& p : names.overlays)
        fuzzsupport::RemoveFile(platform::ResolvePath(p));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    if (size < 1) return 0;
    static const int kCounts[4] = {2, 3, 4, 8};
    const int tiles = kCounts[data[0] & 3];
    const int role = (data[0] >> 2) & 3;
    const int overlays = (data[0] >> 4) & 1;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const PanoTileNames names = MakeTileNames(kImage, tiles, overlays);
    auto write = [&](const std::string& windowsPath) {
        fuzzsupport::WriteInput(platform::ResolvePath(windowsPath), rest.data(), rest.size());
    };
    if (role <= 1) {
        write(role == 0 ? names.jpeg : std::string(kImage));
        PanoSplitJob job;
        job.imagePath = kImage;
        job.names = names;
        job.tiles = tiles;
        job.missing.assign(tiles, true);
        job.threads = 1;
        PanoSplitProgress progress;
        progress.cancel = 1;
        PanoSplitWorker(job, progress);
        if (progress.result < 1 || progress.result > 3) __builtin_trap();
    } else if (role == 2) {
        platform::Image overlay;
        // The worker's overlay ceiling is a whole tile.
        if (platform::DecodeBmp(rest, overlay, nullptr, {2048, 2048, 2048 * 2048}) &&
            overlay.sourceBitsPerPixel == 8) {
            // Into a quarter of a small tile: the resampling is the same at any size, and the fuzzer stays fast.
            std::vector<std::uint8_t> tile = DdsTileHeader(256, 256, 4);
            tile.resize(tile.size() + 256u * 256u * 4u);
            Expand8BitToSurface(overlay, 128, 0, 128, 128, tile);
        }
    } else {
        write(names.tiles[rest.empty() ? 0 : rest[0] % tiles]);
        write(kImage); // the photo the tile was cut from, so the tile is not stale by that alone
        PlanTiles(names, kImage, tiles, overlays);
        std::vector<platform::Image> images;
        const int failed = LoadTileImages(names, tiles, images);
        for (int i = 0; i < tiles && i != failed; ++i) {
            const int side = TileLayoutFor(tiles, i).texture;
            if (failed == -1 && (images[i].width != side || images[i].height != side)) __builtin_trap();
        }
    }
    RemoveAll(names);
    return 0;
}
