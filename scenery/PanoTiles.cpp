/*
 * Cuts the 8160 x 3060 panorama photo into square DDS textures (tiles), and decides which tiles on
 * disk must be cut again. TileLayoutFor fixes each tile's source rectangle and texture borders.
 * PlanTiles judges the tiles against the photo and the overlay files by presence, modification
 * time and header. PanoSplitWorker decodes the photo, resamples each tile it is asked for with
 * SplitBitmapTiles (a 4-tap filter in a gamma space, with rows shared among threads), writes the
 * 8-bit overlays into the alpha channel with Expand8BitToSurface, and writes each tile.
 * LoadTileImages reads the finished tiles back in parallel. Progress, cancelling and the result
 * code pass to and from the caller through PanoSplitProgress.
 */
#include "scenery/PanoTiles.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/base/BinaryIO.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"

namespace {

// A panorama photo is exactly 8160 x 3060 and an overlay at most a tile's 2048 x 2048: nothing larger is
// decoded (a small file can claim a gigabyte of pixels).
constexpr platform::ImageLimit kPanoramaPhotoLimit{8160, 3060, 8160LL * 3060};
constexpr platform::ImageLimit kOverlayLimit{2048, 2048, 2048LL * 2048};
// Enough of a photo file to find its size in: a JPEG's frame header follows its metadata segments.
constexpr std::size_t kPhotoHeaderBytes = 256 << 10;

// Big-endian 16-bit read; the caller makes sure two bytes exist at `at`. For example, 0x0B 0xE0
// gives 3040.
std::uint32_t Big16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 8 | b[at + 1];
}

// The picture size a JPEG's frame header or a BMP's header states; false when it has none.
bool PhotoHeaderSize(std::span<const std::uint8_t> b, bool jpeg, int& width, int& height) {
    // 26 bytes cover the info-header size at offset 14 and both sizes, which end at offset 25.
    if (!jpeg) {
        if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
        // An info header of 12 bytes stores 16-bit sizes at 18 and 20; larger headers store signed
        // 32-bit sizes.
        if (platform::LoadU32(b.data() + 14) == 12) { // the old OS/2 header: 16-bit sizes
            width = static_cast<int>(platform::LoadU16(b.data() + 18));
            height = static_cast<int>(platform::LoadU16(b.data() + 20));
        } else {
            width = static_cast<std::int32_t>(platform::LoadU32(b.data() + 18));
            const std::int64_t h = static_cast<std::int32_t>(platform::LoadU32(b.data() + 22));
            // A negative height marks a top-down bitmap, so its magnitude is taken; the cap at
            // 2^30 keeps the value within int.
            height = static_cast<int>(std::min<std::int64_t>(h < 0 ? -h : h, 1 << 30));
        }
        return true;
    }
    // After the start-of-image marker, segments are walked until a frame header gives the size.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return false;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only the two marker bytes are
        // skipped.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false; // the scan before any frame header
        // The length counts its own two bytes but not the marker, so the next segment starts at at
        // + 2 + length.
        const std::size_t length = Big16(b, at + 2);
        // Frame markers are 0xC0 to 0xCF, except 0xC4, 0xC8 and 0xCC, which share that range in
        // JPEG but carry no frame header.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the marker come the length (2 bytes), the precision (1), the height (2) and
            // the width (2), so the width ends at at + 9.
            if (length < 7 || at + 9 > b.size()) return false;
            height = static_cast<int>(Big16(b, at + 5));
            width = static_cast<int>(Big16(b, at + 7));
            return true;
        }
        // A length below 2 would not move past the segment's own length field.
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

// Cubic convolution kernel with a = -0.8. Kernel(0) = 1, Kernel(1) = Kernel(2) = 0, Kernel(0.5) =
// 0.6 and Kernel(1.5) = -0.1, so four taps at half-pixel offsets sum to 1.
float Kernel(float x) {
    if (x < 1) return 1.2f * x * x * x - 2.2f * x * x + 1;
    if (x <= 2) return -0.8f * x * x * x + 4 * x * x - 6.4f * x + 3.2f;
    return 0;
}

// lin maps a byte v to v^1.6, so filtering adds values in a roughly linear light space; Encode
// turns a sum back into a byte.
struct Gamma {
    float lin[256];
    float limit[256]; // (v + 0.5)^1.6: the sum rounds to v below limit[v]
    Gamma() {
        for (int v = 0; v < 256; ++v) {
            lin[v] = std::pow(static_cast<float>(v), 1.6f);
            limit[v] = std::pow(v + 0.5f, 1.6f);
        }
    }
    // round(sum^0.625) clamped to 0..255, a negative sum 0.
    std::uint8_t Encode(float sum) const {
        if (sum <= 0) return 0;
        // upper_bound counts the limits at or below the sum, which is the rounded byte; sums past
        // limit[254] give 255. For sum = lin[100]: limit[99] < sum < limit[100], so the result is
        // 100.
        return static_cast<std::uint8_t>(std::upper_bound(limit, limit + 255, sum) - limit);
    }
};
// The table is built once, on the first call.
const Gamma& GammaTable() {
    static const Gamma g;
    return g;
}

// The 4 taps of one target position along an axis; unscaled axes take the centre tap alone.
struct Taps {
    int first = 0;
    int count = 1;
    float w[4] = {1, 0, 0, 0};
};
// Maps output pixel t of `inner` onto `region` source pixels from `origin`. The centre is s =
// (t+0.5)·region/inner + origin, and the taps start at floor(s−1.5). With region 8, inner 4,
// origin 0 and t 0: s = 1, first = −1, distances 1.5/0.5/0.5/1.5, weights −0.1/0.6/0.6/−0.1.
Taps MakeTaps(int t, int region, int inner, int origin) {
    Taps tp;
    if (region == inner) {
        tp.first = origin + t;
        return tp;
    }
    float s = (t + 0.5f) * (static_cast<float>(region) / inner) + origin;
    tp.first = static_cast<int>(std::floor(s - 1.5f));
    tp.count = 4;
    for (int k = 0; k < 4; ++k)
        tp.w[k] = Kernel(std::fabs(s - (tp.first + k + 0.5f)));
    return tp;
}

// The remainder is kept non-negative, so −1 with n = 8160 gives 8159 and the photo's left and
// right edges join.
int Wrap(int x, int n) {
    x %= n;
    return x < 0 ? x + n : x;
}

bool Exists(const std::string& p) {
    return platform::FileExistsNotEmpty(p);
}

// An overlay that is missing, not 8-bit or undecodable counts as transparent (empty image).
platform::Image ReadOverlay(const std::string& path) {
    platform::Image im;
    std::string bytes;
    // A missing file, a read failure, or a file larger than an overlay of the limit can be all
    // give an empty image.
    if (!Exists(path) || platform::ReadFileBounded(path, bytes, platform::MaxImageFileBytes(kOverlayLimit)) !=
                             platform::ReadStatus::Ok)
        return {};
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Only 8-bit palette images are used; their index bytes become the alpha values.
    if (!platform::DecodeBmp(span, im, nullptr, kOverlayLimit) || im.sourceBitsPerPixel != 8 || im.indices.empty()) return {};
    return im;
}

} // namespace

// The tile counts that TileLayoutFor, OverlayTile and the tile names support.
bool ValidPanoTileCount(int tiles) {
    return tiles == 2 || tiles == 3 || tiles == 4 || tiles == 8;
}

// With 2, 3 or 4 tiles, the full 3060 rows are split into vertical strips 8160/n wide. Any other
// count gets the 8-tile layout: the lower four tiles take 2040 x 2040 from row 1020 with an 8-row
// top border, and the upper four take 2040 x 1020 into 1024 textures with 2-pixel sides and a
// 4-row bottom border.
PanoTileLayout TileLayoutFor(int tiles, int i) {
    PanoTileLayout l;
    l.height = 3060;
    switch (tiles) {
    case 2:
        l.x = 4080 * i, l.width = 4080;
        break;
    case 3:
        l.x = 2720 * i, l.width = 2720;
        break;
    case 4:
        l.x = 2040 * i, l.width = 2040;
        break;
    default:
        if (i < 4) {
            l.x = 2040 * i, l.y = 1020, l.width = 2040, l.height = 2040, l.top = 8;
        } else {
            l.x = 2040 * (i - 4), l.y = 0, l.width = 2040, l.height = 1020, l.texture = 1024, l.side = 2,
            l.bottom = 4;
        }
    }
    return l;
}

// The tile that overlay j of u lands on, or −1 for arguments out of range. With 4 tiles and 6
// overlays, overlays 0, 1 and 2 go to tiles 0, 1 and 2, and overlays 3 to 5 share tile 3.
int OverlayTile(int tiles, int u, int j) {
    if (!ValidPanoTileCount(tiles) || u < 1 || u > 8 || j < 0 || j >= u) return -1;
    if (tiles == 2) {
        if (u <= 2) return j;
        if (u <= 5) return j == 0 ? 0 : 1;
        return j < 4 ? 0 : 1;
    }
    if (tiles == 3) {
        if (u <= 3) return j;
        if (u <= 6) return j < 2 ? j : 2;
        return j == 0 ? 0 : (j <= 4 ? 1 : 2);
    }
    if (u <= 4) return j;
    if (u <= 7) return j < 3 ? j : 3;
    return j < 2 ? j : (j <= 5 ? 2 : 3);
}

// An overlay alone on its tile fills it at scale 1. Overlays that share a tile take 1024-pixel
// quadrants in their order, at scale 2. With 4 tiles and 6 overlays, overlay 4 is the second on
// tile 3, so it gets xOffset 1024 and yOffset 0.
void OverlayPlacement(int tiles, int u, int j, int& xOffset, int& yOffset, int& scale) {
    xOffset = yOffset = 0;
    scale = 1;
    int w = OverlayTile(tiles, u, j);
    if (w < 0) return;
    int count = 0, before = 0;
    for (int k = 0; k < u; ++k)
        if (OverlayTile(tiles, u, k) == w) {
            ++count;
            if (k < j) ++before;
        }
    if (count == 1) return;
    scale = 2;
    xOffset = (before % 2) * 1024;
    yOffset = (before / 2) * 1024;
}

// The JPEG name is the whole path in lower case, with the last ".bmp" replaced by ".jpg", or
// ".jpg" added when there is no ".bmp". Tiles sit in the same folder as "~" + file-name part +
// "_<count><letter>.dds", e.g. "~alps_4a.dds" to "~alps_4d.dds". Overlay names are the upper-case
// path without ".BMP" plus "_1a.bmp" and onwards, eight at most.
PanoTileNames MakeTileNames(const std::string& p, int tiles, int overlays) {
    PanoTileNames n;
    std::string lower = p, upper = p;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t dot = lower.rfind(".bmp");
    n.jpeg =
        dot == std::string::npos ? lower + ".jpg" : lower.substr(0, dot) + ".jpg" + lower.substr(dot + 4);
    platform::SplitPathParts parts = platform::SplitPath(p);
    for (int i = 1; i <= tiles; ++i) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%d%c.dds", tiles, 'a' + i - 1);
        n.tiles.push_back(parts.drive + parts.dir + "~" + parts.fname + suffix);
    }
    std::size_t udot = upper.rfind(".BMP");
    for (int j = 0; j < std::min(overlays, 8); ++j) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "_1%c.bmp", 'a' + j);
        n.overlays.push_back((udot == std::string::npos ? upper : upper.substr(0, udot)) + suffix);
    }
    return n;
}

// Builds the 128-byte header: magic, header size 124, height, width, row pitch at offset 20 (width
// × bytes per pixel, rounded up to 4), bit count and channel masks. The alpha mask is set only for
// 4 bytes per pixel; a 2048-wide 24-bit tile has a pitch of 6144.
std::vector<std::uint8_t> DdsTileHeader(int w, int h, int bpp) {
    std::vector<std::uint8_t> b(128, 0);
    std::uint8_t* p = b.data();
    std::copy_n("DDS ", 4, p);
    platform::StoreU32(p + 4, 124);
    platform::StoreU32(p + 8, 0x100F);
    platform::StoreU32(p + 12, static_cast<std::uint32_t>(h));
    platform::StoreU32(p + 16, static_cast<std::uint32_t>(w));
    platform::StoreU32(p + 20, static_cast<std::uint32_t>((w * bpp + 3) / 4 * 4));
    platform::StoreU32(p + 76, 32);
    platform::StoreU32(p + 80, bpp == 4 ? 0x41 : 0x40);
    platform::StoreU32(p + 88, static_cast<std::uint32_t>(bpp * 8));
    platform::StoreU32(p + 92, 0xFF0000);
    platform::StoreU32(p + 96, 0xFF00);
    platform::StoreU32(p + 100, 0xFF);
    platform::StoreU32(p + 104, bpp == 4 ? 0xFF000000u : 0);
    platform::StoreU32(p + 108, 0x1000);
    return b;
}

// Gives 24 or 32 for a complete tile, else 0: wrong magic or header size, another bit count, a
// side of 0 or over 4096, or a file shorter than its pixels.
int ReadDdsHeader(const std::string& path) {
    // Opened as every reader opens a file: a pipe or device in a tile's place is refused, not waited on.
    std::string header;
    std::uint64_t size = 0;
    if (!platform::ReadFilePrefix(path, 128, header, size) || header.size() < 128) return 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(header.data());
    if (std::memcmp(p, "DDS ", 4) != 0 || platform::LoadU32(p + 4) != 124) return 0;
    std::uint32_t h = platform::LoadU32(p + 12), w = platform::LoadU32(p + 16),
                  bits = platform::LoadU32(p + 88);
    if ((bits != 24 && bits != 32) || w == 0 || h == 0 || w > 4096 || h > 4096) return 0;
    std::uint64_t pitch = (w * (bits / 8) + 3) / 4 * 4;
    // A 2048 x 2048 24-bit tile needs at least 128 + 6144 × 2048 = 12583040 bytes.
    if (size < 128 + pitch * h) return 0; // a partly written tile
    return static_cast<int>(bits);
}

// Returns −2 for a bad count or too few names, the index of the first tile that did not load, or
// −1 when all loaded. Each tile must decode to exactly its texture side.
int LoadTileImages(const PanoTileNames& names, int tiles, std::vector<platform::Image>& images) {
    images.assign(static_cast<std::size_t>(std::max(tiles, 0)), platform::Image{});
    if (!ValidPanoTileCount(tiles) || static_cast<int>(names.tiles.size()) != tiles) return -2;
    // Most of a load is touching fresh memory for the decoded tiles: the tiles go in parallel.
    std::vector<char> ok(tiles, 0);
    auto load = [&](int i) {
        const std::string& path = names.tiles[i];
        const int side = TileLayoutFor(tiles, i).texture;
        // A tile is written with its header and 24- or 32-bit pixels: nothing larger is one.
        const std::uint64_t ceiling = 128 + static_cast<std::uint64_t>(side) * side * 4;
        if (ReadDdsHeader(path) == 0) return;
        platform::Image& im = images[i];
        ok[i] = platform::LoadDdsFile(path, im, ceiling, nullptr, {side, side, static_cast<long long>(side) * side}) &&
                im.width == side && im.height == side;
    };
    std::vector<std::thread> pool;
    // Tiles 1 onward get their own threads, while the calling thread loads tile 0.
    for (int i = 1; i < tiles; ++i) {
        try {
            pool.emplace_back(load, i);
        } catch (const std::system_error&) {
            load(i); // no thread to spare: in this one
        }
    }
    load(0);
    for (std::thread& t : pool)
        t.join();
    // The first failure by index is reported, whatever order the threads finished in.
    for (int i = 0; i < tiles; ++i)
        if (!ok[i]) return i;
    return -1;
}

// Builds one tile: a header and zeroed pixels, then the inner area (texture minus side, top and
// bottom borders) filled from the layout's photo rectangle, then the borders. Returns empty when
// cancelled.
std::vector<std::uint8_t> SplitBitmapTiles(const platform::Image& photo, const PanoTileLayout& l, int bpp,
                                           PanoSplitProgress* progress, std::atomic<long long>* workDone,
                                           long long workTotal, int threads) {
    const Gamma& g = GammaTable();
    const int size = l.texture;
    const std::size_t pitch = static_cast<std::size_t>(size * bpp + 3) / 4 * 4;
    std::vector<std::uint8_t> out = DdsTileHeader(size, size, bpp);
    out.resize(128 + pitch * size, 0);
    std::uint8_t* px = out.data() + 128;
    // With a 1024 texture, sides of 2, top 0 and bottom 4, the inner area is 1020 x 1020. Against
    // a 2040 x 1020 source that is scaled horizontally, so the filter path runs.
    const int iw = size - 2 * l.side, ih = size - l.top - l.bottom;
    std::vector<Taps> cols(iw);
    for (int t = 0; t < iw; ++t)
        cols[t] = MakeTaps(t, l.width, iw, l.x);
    // A straight copy only when neither axis is scaled.
    const bool copy = l.width == iw && l.height == ih;

    std::atomic<int> nextRow{0};
    std::atomic<bool> cancelled{false};
    // Each worker takes the next row from the shared counter, so rows are never done twice; each
    // worker has its own scratch row.
    auto work = [&] {
        std::vector<float> rowSum(static_cast<std::size_t>(iw) * 3);
        for (;;) {
            if (cancelled.load()) return;
            int ty = nextRow.fetch_add(1);
            if (ty >= ih) return;
            // The row pointer skips the top border rows and the left side pixels.
            std::uint8_t* dst = px + (ty + l.top) * pitch + l.side * bpp;
            if (copy) {
                for (int tx = 0; tx < iw; ++tx) {
                    const std::uint8_t* s =
                        photo.Pixel(Wrap(l.x + tx, photo.width), std::clamp(l.y + ty, 0, photo.height - 1));
                    std::copy_n(s, 3, dst + tx * bpp);
                }
            } else {
                Taps rows = MakeTaps(ty, l.height, ih, l.y);
                for (int tx = 0; tx < iw; ++tx) {
                    const Taps& c = cols[tx];
                    float sum[3] = {0, 0, 0};
                    // The filter is separable: each tap row is summed horizontally in lin space,
                    // then weighted vertically, and the sum is encoded once.
                    for (int j = 0; j < rows.count; ++j) {
                        int sy = std::clamp(rows.first + j, 0, photo.height - 1);
                        float h[3] = {0, 0, 0};
                        for (int i = 0; i < c.count; ++i) {
                            const std::uint8_t* s = photo.Pixel(Wrap(c.first + i, photo.width), sy);
                            for (int ch = 0; ch < 3; ++ch)
                                h[ch] += c.w[i] * g.lin[s[ch]];
                        }
                        for (int ch = 0; ch < 3; ++ch)
                            sum[ch] += rows.w[j] * h[ch];
                    }
                    for (int ch = 0; ch < 3; ++ch)
                        dst[tx * bpp + ch] = g.Encode(sum[ch]);
                }
            }
            // Progress runs from 10 to 100 over all the tiles being cut: percent = done·90/total +
            // 10, so half the work done gives 55.
            if (workDone) {
                long long done = workDone->fetch_add(iw) + iw;
                if (progress && workTotal > 0)
                    progress->percent.store(static_cast<int>(done * 90 / workTotal + 10));
            }
            // A cancel seen after any row stops every worker before its next row.
            if (progress && progress->cancel.load() == 1) cancelled.store(true);
        }
    };
    // The default thread count is the hardware concurrency, limited to 1..8.
    if (threads <= 0)
        threads = static_cast<int>(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    if (cancelled.load()) return {};

    // Borders repeat the nearest inner pixel.
    for (int y = l.top; y < l.top + ih; ++y) {
        std::uint8_t* row = px + y * pitch;
        for (int x = 0; x < l.side; ++x) {
            std::copy_n(row + l.side * bpp, bpp, row + x * bpp);
            std::copy_n(row + (size - l.side - 1) * bpp, bpp, row + (size - 1 - x) * bpp);
        }
    }
    for (int y = 0; y < l.top; ++y)
        std::copy_n(px + l.top * pitch, pitch, px + y * pitch);
    for (int y = l.top + ih; y < size; ++y)
        std::copy_n(px + (l.top + ih - 1) * pitch, pitch, px + y * pitch);
    return out;
}

// Writes overlay indices as alpha (byte 3) into the rectangle x, y, w, h of a 32-bit tile. It
// returns unchanged for an empty or short overlay, a tile that is not 32-bit, a rectangle outside
// the tile, or a short buffer. When sizes differ, the overlay is resampled with the same taps in
// plain values, rounded and clamped to 0..255.
void Expand8BitToSurface(const platform::Image& ov, int x, int y, int w, int h,
                         std::vector<std::uint8_t>& dds) {
    if (ov.Empty() || ov.indices.size() < static_cast<std::size_t>(ov.width) * ov.height || dds.size() < 128)
        return;
    const auto* p = dds.data();
    const int width = static_cast<int>(platform::LoadU32(p + 16)),
              height = static_cast<int>(platform::LoadU32(p + 12));
    const std::size_t pitch = platform::LoadU32(p + 20);
    if (platform::LoadU32(p + 88) != 32 || x < 0 || y < 0 || x + w > width || y + h > height ||
        dds.size() < 128 + pitch * height)
        return;
    std::uint8_t* px = dds.data() + 128;
    // Overlay coordinates clamp to its edges, since the taps reach up to two pixels outside.
    auto at = [&](int cx, int cy) {
        return ov.indices[static_cast<std::size_t>(std::clamp(cy, 0, ov.height - 1)) * ov.width +
                          std::clamp(cx, 0, ov.width - 1)];
    };
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx) {
            std::uint8_t a;
            if (ov.width == w && ov.height == h) {
                a = at(tx, ty);
            } else {
                Taps cx = MakeTaps(tx, ov.width, w, 0), cy = MakeTaps(ty, ov.height, h, 0);
                float sum = 0;
                for (int j = 0; j < cy.count; ++j)
                    for (int i = 0; i < cx.count; ++i)
                        sum += cx.w[i] * cy.w[j] * at(cx.first + i, cy.first + j);
                a = static_cast<std::uint8_t>(std::clamp(sum + 0.5f, 0.0f, 255.0f));
            }
            px[(y + ty) * pitch + (x + tx) * 4 + 3] = a;
        }
}

bool PanoTilePlan::AnyToMake() const {
    return std::find(make.begin(), make.end(), true) != make.end();
}

// A tile is marked to make when it is missing, older than the photo, has an unreadable time, has a
// broken header, or is stale because of overlays. Without a photo, stale tiles go into kept
// instead: one entry per tile, with the overlay that made it stale, or −1 for a bit-depth
// mismatch.
PanoTilePlan PlanTiles(const PanoTileNames& n, const std::string& imagePath, int tiles, int overlays) {
    PanoTilePlan plan;
    plan.make.assign(static_cast<std::size_t>(std::max(tiles, 0)), false);
    // With fewer names than tiles, nothing is marked.
    if (static_cast<int>(n.tiles.size()) < tiles) return plan;
    std::vector<bool> present(plan.make.size());
    for (int i = 0; i < tiles; ++i) {
        present[i] = Exists(n.tiles[i]);
        plan.make[i] = !present[i];
    }
    // The photo the tiles are cut from: the JPEG when there is one, else the BMP. Without either a stale
    // tile cannot be made again: it stays, and the scenery is shown from it. A time that cannot be read
    // counts as stale.
    const std::string sourcePath = Exists(n.jpeg) ? n.jpeg : Exists(imagePath) ? imagePath : std::string();
    const bool photo = !sourcePath.empty();
    const auto source = photo ? platform::FileTimeSeconds(sourcePath) : std::nullopt;
    auto stale = [&](int i, int overlay) {
        if (plan.make[i]) return;
        if (photo) {
            plan.make[i] = true;
            return;
        }
        for (const PanoTilePlan::Kept& k : plan.kept)
            if (k.tile == i) return;
        plan.kept.push_back({i, overlay});
    };
    for (int i = 0; i < tiles; ++i) {
        if (!present[i] || !photo) continue;
        auto t = platform::FileTimeSeconds(n.tiles[i]);
        if (!t || !source || *t < *source) plan.make[i] = true;
    }
    // Counts the overlays landing on each tile, present or not, for the bit-depth test below.
    std::vector<int> onTile(tiles, 0);
    for (int j = 0; j < static_cast<int>(n.overlays.size()); ++j) {
        int w = OverlayTile(tiles, overlays, j);
        if (w < 0 || w >= tiles) continue;
        ++onTile[w];
        if (!present[w]) continue;
        auto to = platform::FileTimeSeconds(n.overlays[j]);
        auto t = platform::FileTimeSeconds(n.tiles[w]);
        // Stale only when the overlay's time is known and the tile's time is unknown or older.
        if (to && (!t || *t < *to)) stale(w, j);
    }
    for (int i = 0; i < tiles; ++i) {
        if (!present[i] || plan.make[i]) continue;
        const int bits = ReadDdsHeader(n.tiles[i]);
        if (bits == 0) {
            // A broken tile shows nothing: it is cut again, or the photo is asked for.
            plan.make[i] = true;
            // A broken tile is remade even without a photo, so any kept entry for it is dropped.
            std::erase_if(plan.kept, [i](const PanoTilePlan::Kept& k) { return k.tile == i; });
        } else if ((bits == 32) != (onTile[i] > 0)) {
            stale(i, -1);
        }
    }
    return plan;
}

// Called from the worker thread each time the step text changes.
void (*PanoSplitStepHook)(const PanoSplitProgress& progress) = nullptr;

// Sets result 1 when done or cancelled; 2 for a photo of another size, an invalid tile count or
// lack of memory; 3 when no photo could be read. A tile whose write failed sets its bit in
// unwritten, and the rest go on.
void PanoSplitWorker(const PanoSplitJob& job, PanoSplitProgress& pr) {
    auto step = [&pr](int text) {
        pr.stepText = text;
        if (PanoSplitStepHook) PanoSplitStepHook(pr);
    };
    try {
        pr.percent = 1;
        step(61337);
        platform::Image photo;
        std::string bytes;
        bool otherSize = false;
        auto decode = [&](const std::string& path, bool jpeg) {
            const platform::ReadStatus read =
                platform::ReadFileBounded(path, bytes, platform::MaxImageFileBytes(kPanoramaPhotoLimit));
            // A file too large for the photo is not read; its header alone still tells a photo of another
            // size.
            std::uint64_t fileSize = 0;
            // A file too large for the limit is read only as far as its header, to report its
            // size.
            if (read == platform::ReadStatus::TooLarge &&
                !platform::ReadFilePrefix(path, kPhotoHeaderBytes, bytes, fileSize))
                return false;
            if (read == platform::ReadStatus::CannotRead) return false;
            std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
            // The size from the header first: a photo of another size is there, but is no panorama photo
            // (the decoder's ceiling would refuse a larger one as if it could not be read).
            int w = 0, h = 0;
            if (PhotoHeaderSize(s, jpeg, w, h) &&
                (w != kPanoramaPhotoLimit.width || h != kPanoramaPhotoLimit.height)) {
                pr.photoWidth = w;
                pr.photoHeight = h;
                otherSize = true;
                return false;
            }
            // A file that is too large is refused here, even when its header states the right size
            // or none.
            if (read != platform::ReadStatus::Ok) return false;
            return jpeg ? platform::DecodeJpeg(s, photo, nullptr, kPanoramaPhotoLimit)
                        : platform::DecodeBmp(s, photo, nullptr, kPanoramaPhotoLimit);
        };
        // The JPEG, when there is one, is decoded in memory; a BMP photo is only read.
        bool read = false;
        if (Exists(job.names.jpeg)) {
            read = decode(job.names.jpeg, true);
            pr.percent = 6;
        } else if (Exists(job.imagePath)) {
            read = decode(job.imagePath, false);
        }
        // Swapping with an empty string frees the file bytes before the tiles are cut.
        std::string().swap(bytes);
        pr.percent = 10;
        if (otherSize) {
            pr.result = 2;
            return;
        }
        if (!read) { // missing, or no picture at all
            pr.result = 3;
            return;
        }
        // The decoded size is checked as well, since a header without a readable size does not
        // stop decoding.
        if (photo.width != 8160 || photo.height != 3060 || !ValidPanoTileCount(job.tiles)) {
            pr.result = 2;
            return;
        }
        pr.percent = 5;
        // Only the inner pixels of the tiles being made count, so the percentage reaches 100 at
        // the last row.
        long long total = 0;
        std::vector<PanoTileLayout> layouts;
        for (int i = 0; i < job.tiles; ++i) {
            layouts.push_back(TileLayoutFor(job.tiles, i));
            const PanoTileLayout& l = layouts.back();
            if (job.missing[i])
                total += static_cast<long long>(l.texture - 2 * l.side) * (l.texture - l.top - l.bottom);
        }
        std::atomic<long long> done{0};
        for (int i = 0; i < job.tiles; ++i) {
            if (!job.missing[i]) continue;
            std::vector<int> on;
            for (int j = 0; j < static_cast<int>(job.names.overlays.size()); ++j)
                if (OverlayTile(job.tiles, job.overlays, j) == i) on.push_back(j);
            // A tile gets an alpha channel when any overlay lands on it.
            const int bpp = on.empty() ? 3 : 4;
            pr.tile = i + 1;
            step(61338);
            std::vector<std::uint8_t> dds =
                SplitBitmapTiles(photo, layouts[i], bpp, &pr, &done, total, job.threads);
            if (dds.empty()) {
                pr.result = 1;
                return;
            }
            // A single overlay fills the tile; shared ones fill 1024 quadrants in their order, and
            // only the first four are written.
            for (std::size_t q = 0; q < on.size(); ++q) {
                platform::Image ov = ReadOverlay(job.names.overlays[on[q]]);
                if (on.size() == 1)
                    Expand8BitToSurface(ov, 0, 0, 2048, 2048, dds);
                else if (q < 4)
                    Expand8BitToSurface(ov, static_cast<int>(q % 2) * 1024, static_cast<int>(q / 2) * 1024,
                                        1024, 1024, dds);
            }
            step(61339);
            // Through a temporary name: a tile on disk is always whole.
            if (!platform::WriteFileAtomic(job.names.tiles[i], dds)) pr.unwritten.fetch_or(1u << i);
        }
        pr.result = 1;
    } catch (const std::bad_alloc&) {
        pr.result = 2;
    }
}
