#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"
#include "scenery/Pano.h"
#include "scenery/PanoTexts.h"
#include "scenery/PanoTiles.h"
#include "scenery/tests/PanoFixture.h"

namespace {
platform::Image Solid(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    platform::Image im;
    im.width = w;
    im.height = h;
    im.bgra.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < im.bgra.size(); i += 4) {
        im.bgra[i] = b;
        im.bgra[i + 1] = g;
        im.bgra[i + 2] = r;
        im.bgra[i + 3] = 255;
    }
    return im;
}
std::string Str(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Records the messages a load shows.
struct MessageHost : PanoHost {
    std::vector<std::pair<int, std::u16string>> shown;
    void ShowMessage(int id, const std::u16string& text) override { shown.emplace_back(id, text); }
};

// The test scenery "Umwelt\Wlp\Test\Test.wlp" on the photo Testfeld.bmp (not written).
void WriteTestfeldScenery() {
    std::filesystem::create_directories("Umwelt/Wlp/Test");
    WlpFile f = MakeTestWlp();
    f.images[0].name = "Testfeld.bmp";
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\Test.wlp", WriteWlp(f));
}

} // namespace

TEST(PanoTiles, Names) {
    PanoTileNames n = MakeTileNames("Umwelt\\Wlp\\Feld\\Feld.bmp", 4, 2);
    EXPECT_EQ(n.jpeg, "umwelt\\wlp\\feld\\feld.jpg");
    ASSERT_EQ(n.tiles.size(), 4u);
    EXPECT_EQ(n.tiles[0], "Umwelt\\Wlp\\Feld\\~Feld_4a.dds");
    EXPECT_EQ(n.tiles[3], "Umwelt\\Wlp\\Feld\\~Feld_4d.dds");
    EXPECT_EQ(n.overlays[0], "UMWELT\\WLP\\FELD\\FELD_1a.bmp");
    EXPECT_EQ(n.overlays[1], "UMWELT\\WLP\\FELD\\FELD_1b.bmp");
    EXPECT_EQ(MakeTileNames("a\\P.bmp", 8, 12).overlays.size(), 8u);
    EXPECT_EQ(MakeTileNames("a\\P.bmp", 8, 0).tiles[7], "a\\~P_8h.dds");
}

TEST(PanoTiles, OverlayAssignmentTable) {
    struct Case {
        int tiles, overlays;
        std::vector<int> tile;
    };
    const Case cases[] = {
        {2, 2, {0, 1}},
        {2, 5, {0, 1, 1, 1, 1}},
        {2, 8, {0, 0, 0, 0, 1, 1, 1, 1}},
        {3, 3, {0, 1, 2}},
        {3, 6, {0, 1, 2, 2, 2, 2}},
        {3, 7, {0, 1, 1, 1, 1, 2, 2}},
        {4, 4, {0, 1, 2, 3}},
        {4, 7, {0, 1, 2, 3, 3, 3, 3}},
        {8, 8, {0, 1, 2, 2, 2, 2, 3, 3}},
        {5, 2, {-1, -1}},
        {4, 9, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
        for (int j = 0; j < c.overlays; ++j)
            EXPECT_EQ(OverlayTile(c.tiles, c.overlays, j), c.tile[j])
                << c.tiles << "/" << c.overlays << "/" << j;
    int x, y, s;
    OverlayPlacement(8, 8, 5, x, y, s); // fourth quarter on tile 2
    EXPECT_EQ(x, 1024);
    EXPECT_EQ(y, 1024);
    EXPECT_EQ(s, 2);
    OverlayPlacement(8, 8, 1, x, y, s);
    EXPECT_EQ(s, 1);
}

TEST(PanoTiles, DdsHeaderBytes) {
    std::vector<std::uint8_t> h = DdsTileHeader(2048, 2048, 3);
    ASSERT_EQ(h.size(), 128u);
    EXPECT_EQ(Str(h).substr(0, 4), "DDS ");
    const std::pair<int, std::uint32_t> fields[] = {
        {4, 124}, {8, 0x100F},    {12, 2048},   {16, 2048},  {20, 6144}, {76, 32},     {80, 0x40},
        {88, 24}, {92, 0xFF0000}, {96, 0xFF00}, {100, 0xFF}, {104, 0},   {108, 0x1000}};
    for (auto [off, v] : fields)
        EXPECT_EQ(platform::LoadU32(h.data() + off), v) << off;
    h = DdsTileHeader(1024, 1024, 4);
    EXPECT_EQ(platform::LoadU32(h.data() + 20), 4096u);
    EXPECT_EQ(platform::LoadU32(h.data() + 80), 0x41u);
    EXPECT_EQ(platform::LoadU32(h.data() + 104), 0xFF000000u);
    int zeros = 0;
    for (int i = 24; i < 76; ++i)
        zeros += h[i] == 0;
    EXPECT_EQ(zeros, 52);
}

TEST(PanoTiles, ResamplerKeepsConstantsWrapsColumnsAndCancels) {
    // A 16-pixel texture with 2-pixel sides from a 30 x 20 region: both axes scaled.
    PanoTileLayout l;
    l.x = 25, l.y = 0, l.width = 30, l.height = 20, l.texture = 16, l.side = 2, l.top = 0, l.bottom = 0;
    platform::Image photo = Solid(40, 20, 10, 128, 250);
    std::vector<std::uint8_t> t = SplitBitmapTiles(photo, l, 3, nullptr, nullptr, 0, 1);
    ASSERT_EQ(t.size(), 128u + 16 * 48);
    for (std::size_t i = 128; i < t.size(); i += 3) {
        // The weights sum to 1 at every phase up to float error, so a constant stays within one step.
        ASSERT_NEAR(t[i], 10, 1);
        ASSERT_NEAR(t[i + 1], 128, 1);
        ASSERT_NEAR(t[i + 2], 250, 1);
    }
    // Columns past the right edge come from the left edge: 1:1 copy of x 38..53 wrapping at 40.
    platform::Image stripes = Solid(40, 16, 0, 0, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            stripes.Pixel(x, y)[0] = static_cast<std::uint8_t>(x);
    PanoTileLayout c;
    c.x = 38, c.y = 0, c.width = 12, c.height = 16, c.texture = 16, c.side = 2;
    t = SplitBitmapTiles(stripes, c, 4, nullptr, nullptr, 0, 1);
    const std::uint8_t* row = t.data() + 128;
    EXPECT_EQ(row[2 * 4], 38);
    EXPECT_EQ(row[3 * 4], 39);
    EXPECT_EQ(row[4 * 4], 0);
    EXPECT_EQ(row[13 * 4], 9);
    EXPECT_EQ(row[0], 38); // border repeats the nearest inner pixel
    EXPECT_EQ(row[15 * 4], 9);
    EXPECT_EQ(row[3], 0); // alpha of a 32-bit tile

    PanoSplitProgress pr;
    pr.cancel = 1;
    std::atomic<long long> done{0};
    EXPECT_TRUE(SplitBitmapTiles(photo, l, 3, &pr, &done, 1000, 1).empty());
    EXPECT_EQ(done.load(), 12); // one row of the inner width
}

TEST(PanoTiles, ThreadsGiveTheSameTile) {
    platform::Image photo = Solid(200, 150, 0, 0, 0);
    std::mt19937 rng(7);
    for (auto& b : photo.bgra)
        b = static_cast<std::uint8_t>(rng());
    PanoTileLayout l;
    l.x = 150, l.y = 0, l.width = 100, l.height = 150, l.texture = 64, l.side = 4, l.top = 2, l.bottom = 1;
    std::vector<std::uint8_t> one = SplitBitmapTiles(photo, l, 3, nullptr, nullptr, 0, 1);
    std::vector<std::uint8_t> four = SplitBitmapTiles(photo, l, 3, nullptr, nullptr, 0, 4);
    EXPECT_EQ(one, four);
}

TEST(PanoTiles, Expand8BitIntoAlpha) {
    std::vector<std::uint8_t> dds = DdsTileHeader(8, 8, 4);
    dds.resize(128 + 8 * 32, 0);
    platform::Image ov;
    ov.width = 4, ov.height = 4, ov.sourceBitsPerPixel = 8;
    ov.indices.assign(16, 200);
    ov.indices[0] = 7;
    Expand8BitToSurface(ov, 4, 4, 4, 4, dds);
    EXPECT_EQ(dds[128 + 4 * 32 + 4 * 4 + 3], 7);
    EXPECT_EQ(dds[128 + 7 * 32 + 7 * 4 + 3], 200);
    EXPECT_EQ(dds[128 + 3], 0);
    platform::Image shortOne = ov;
    shortOne.indices.resize(5); // too short: transparent, nothing read past it
    std::vector<std::uint8_t> before = dds;
    Expand8BitToSurface(shortOne, 0, 0, 4, 4, dds);
    EXPECT_EQ(dds, before);
}

TEST(PanoTiles, StalenessByFileTimesAndBitCounts) {
    testing_support::TempDir dir;
    const std::string photo = "P\\Feld.bmp";
    dir.Write("P/feld.jpg", "jpeg bytes");
    platform::SetFileTimeSeconds("P\\feld.jpg", 1000);
    PanoTileNames n = MakeTileNames(photo, 4, 1);
    auto tile = [&](int i, int bpp, std::int64_t time, bool whole = true) {
        std::vector<std::uint8_t> d = DdsTileHeader(4, 4, bpp);
        d.resize(whole ? 128 + 16 * bpp : 140, 0);
        platform::WriteFileAtomic(n.tiles[i], d);
        platform::SetFileTimeSeconds(n.tiles[i], time);
    };
    tile(0, 4, 2000);        // carries overlay 0, newer than the overlay: kept
    tile(1, 3, 999);         // older than the photo
    tile(2, 4, 2000);        // 32-bit without an overlay
    tile(3, 3, 2000, false); // partly written
    dir.Write("P/FELD_1a.bmp", "x");
    platform::SetFileTimeSeconds(n.overlays[0], 1500);
    const PanoTilePlan plan = PlanTiles(n, photo, 4, 1);
    EXPECT_EQ(plan.make, (std::vector<bool>{false, true, true, true}));
    EXPECT_TRUE(plan.kept.empty());
    // A stale tile stays until its replacement is written over it.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(platform::FileExists(n.tiles[i])) << i;
    // The overlay is changed after the tile: tile 0 is remade; a 24-bit tile 0 would be too.
    platform::SetFileTimeSeconds(n.overlays[0], 2500);
    EXPECT_TRUE(PlanTiles(n, photo, 4, 1).make[0]);
    tile(0, 3, 3000);
    EXPECT_TRUE(PlanTiles(n, photo, 4, 1).make[0]);
    // Nothing deleted the photo's own files.
    EXPECT_TRUE(platform::FileExists("P\\feld.jpg"));
}

// Without the photo a stale tile cannot be cut again: it is kept (the scenery is shown from it) and the
// plan says why; a tile that is missing or broken is still to be made (and the photo asked for).
TEST(PanoTiles, WithoutThePhotoStaleTilesAreKeptAndNamed) {
    testing_support::TempDir dir;
    const std::string photo = "P\\Feld.bmp";
    std::filesystem::create_directories(dir.Path() / "P");
    PanoTileNames n = MakeTileNames(photo, 4, 1);
    auto tile = [&](int i, int bpp, std::int64_t time, bool whole = true) {
        std::vector<std::uint8_t> d = DdsTileHeader(4, 4, bpp);
        d.resize(whole ? 128 + 16 * bpp : 140, 0);
        platform::WriteFileAtomic(n.tiles[i], d);
        platform::SetFileTimeSeconds(n.tiles[i], time);
    };
    tile(0, 4, 1000);        // older than overlay 0 on it
    tile(1, 3, 1000);        // current
    tile(2, 4, 1000);        // 32-bit without an overlay
    tile(3, 3, 1000, false); // partly written
    dir.Write("P/FELD_1a.bmp", "x");
    platform::SetFileTimeSeconds(n.overlays[0], 2000);
    const PanoTilePlan plan = PlanTiles(n, photo, 4, 1);
    EXPECT_EQ(plan.make, (std::vector<bool>{false, false, false, true}));
    ASSERT_EQ(plan.kept.size(), 2u);
    EXPECT_EQ(plan.kept[0].tile, 0);
    EXPECT_EQ(plan.kept[0].overlay, 0);
    EXPECT_EQ(plan.kept[1].tile, 2);
    EXPECT_EQ(plan.kept[1].overlay, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(platform::FileExists(n.tiles[i])) << i;
    // With the photo back, both are cut again.
    dir.Write("P/feld.jpg", "jpeg bytes");
    platform::SetFileTimeSeconds("P\\feld.jpg", 500);
    const PanoTilePlan again = PlanTiles(n, photo, 4, 1);
    EXPECT_EQ(again.make, (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(again.kept.empty());
}

// A tile's header is read as every file is opened for reading: a pipe in its place is refused at once, not
// waited on for a writer that never comes.
TEST(PanoTiles, ATileHeaderIsNotWaitedForOnAPipe) {
    testing_support::TempDir dir;
    ASSERT_EQ(0, ::mkfifo((dir.Path() / "pipe.dds").c_str(), 0600));
    auto header = std::async(std::launch::async, [] { return ReadDdsHeader("pipe.dds"); });
    if (header.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // Free the reader so the test can end, then fail.
        const int fd = ::open((dir.Path() / "pipe.dds").c_str(), O_WRONLY);
        if (fd >= 0) ::close(fd);
        header.wait();
        FAIL() << "the header read waited on the pipe";
    }
    EXPECT_EQ(header.get(), 0);
}

TEST(PanoTiles, WorkerRefusesAWrongPhotoAndNeverTouchesTheBmp) {
    testing_support::TempDir dir;
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(platform::EncodeJpeg(Solid(64, 24, 1, 2, 3), 90, jpeg));
    std::filesystem::create_directories("W");
    platform::WriteFileAtomic("W\\feld.jpg", jpeg);
    dir.Write("W/Feld.bmp", "the user's own bitmap");
    PanoSplitJob job;
    job.imagePath = "W\\Feld.bmp";
    job.tiles = 4;
    job.names = MakeTileNames(job.imagePath, 4, 0);
    job.missing.assign(4, true);
    PanoSplitProgress pr;
    PanoSplitWorker(job, pr);
    EXPECT_EQ(pr.result.load(), 2);
    EXPECT_EQ(dir.Read("W/Feld.bmp"), "the user's own bitmap");
    EXPECT_TRUE(platform::FileExists("W\\feld.jpg"));
    // A BMP whose header lies about its size: refused, not read past its end.
    std::filesystem::remove(dir.Path() / "W/feld.jpg");
    std::string bmp(58, '\0');
    bmp[0] = 'B', bmp[1] = 'M';
    platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 10, 54);
    platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 14, 40);
    platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 18, 8160);
    platform::StoreU32(reinterpret_cast<std::uint8_t*>(bmp.data()) + 22, 3060);
    bmp[26] = 1, bmp[28] = 24;
    dir.Write("W/Feld.bmp", bmp);
    PanoSplitProgress pr2;
    PanoSplitWorker(job, pr2);
    EXPECT_EQ(pr2.result.load(), 3); // no picture: it cannot be read
    EXPECT_EQ(dir.Read("W/Feld.bmp"), bmp);
}

// A scenery whose photo is missing is not a photo of the wrong size: the message says the scenery's
// data cannot be read and names the photo, as for a missing tile.
TEST(PanoTiles, AMissingPhotoIsNamed) {
    testing_support::TempDir dir;
    MessageHost host;
    WriteTestfeldScenery();
    CDXPano p;
    EXPECT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 4, host), -1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, 61209);
    // The photo the pilot has to supply, not the name the scenery file keeps for it.
    EXPECT_EQ(host.shown[0].second, u"Fehler beim Lesen der Umweltdaten !\r\n(Testfeld.jpg)");
}

TEST(PanoTiles, LoadCutsTheTilesAndRemakesAPartlyWrittenOne) {
    testing_support::TempDir dir;
    // The full photo in memory, blue sky over green ground; the JPEG is decoded in memory.
    platform::Image photo = Solid(8160, 3060, 40, 160, 60);
    for (int y = 0; y < 1020; ++y)
        for (int x = 0; x < 8160; ++x) {
            std::uint8_t* p = photo.Pixel(x, y);
            p[0] = 230, p[1] = 160, p[2] = 90;
        }
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(platform::EncodeJpeg(photo, 85, jpeg));
    std::filesystem::create_directories("Umwelt/Wlp/Test");
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\testfeld.jpg", jpeg);
    WlpFile f = MakeTestWlp();
    f.images[0].name = "Testfeld.bmp";
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\Test.wlp", WriteWlp(f));
    CDXPano p;
    PanoHost host;
    ASSERT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 8, host), 0);
    ASSERT_EQ(p.tileImages.size(), 8u);
    // Tile 5 (the first sky tile) is in slot 7, tile 1 in slot 3.
    EXPECT_EQ(p.tileImages[7].width, 1024);
    EXPECT_NEAR(p.tileImages[7].Pixel(500, 500)[0], 230, 6);
    EXPECT_NEAR(p.tileImages[3].Pixel(1000, 1500)[1], 160, 6);
    EXPECT_FALSE(platform::FileExists("Umwelt\\Wlp\\Test\\Testfeld.bmp"));
    // A partly written tile is stale and made again.
    CDXPano q;
    std::vector<std::uint8_t> header = DdsTileHeader(2048, 2048, 3);
    std::string tile(header.begin(), header.end());
    tile.resize(128 + 2048 * 6144 - 1); // one byte short
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\~Testfeld_8c.dds", tile);
    platform::SetFileTimeSeconds("Umwelt\\Wlp\\Test\\~Testfeld_8c.dds", 4102444800);
    ASSERT_EQ(q.Load("Umwelt\\Wlp\\Test\\Test.wlp", 8, host), 0); // the short tile was stale and remade
    EXPECT_EQ(q.tileImages[1].width, 2048);
}

// A photo that is there but has another size than 8160 x 3060, larger or smaller, JPEG or bitmap, is
// refused with the size message, naming the photo as it lies on disk and the size it has; a photo that
// is not there is named as missing, in the case the scenery gives its name.
TEST(PanoTiles, APhotoOfAnotherSizeIsToldFromAMissingOne) {
    // A real small JPEG whose frame header states the size of the case.
    std::vector<std::uint8_t> small;
    ASSERT_TRUE(platform::EncodeJpeg(Solid(64, 24, 1, 2, 3), 90, small));
    auto jpegOf = [&](int w, int h) {
        std::vector<std::uint8_t> j = small;
        for (std::size_t i = 2; i + 9 < j.size(); ++i)
            if (j[i] == 0xFF && (j[i + 1] == 0xC0 || j[i + 1] == 0xC2)) {
                j[i + 5] = static_cast<std::uint8_t>(h >> 8), j[i + 6] = static_cast<std::uint8_t>(h);
                j[i + 7] = static_cast<std::uint8_t>(w >> 8), j[i + 8] = static_cast<std::uint8_t>(w);
                break;
            }
        return j;
    };
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(platform::EncodeBmp(Solid(16, 8, 1, 2, 3), 24, bmp));
    struct Case {
        const char* file; // written beside the scenery, nullptr: none
        std::vector<std::uint8_t> bytes;
        int id;
        std::u16string text;
    } cases[] = {
        {"testfeld.jpg", jpegOf(8160, 3061), 61336,
         u"Das Panorama muß in der Auflösung   \r\n8160 x 3060 Pixel vorliegen.\r\n(testfeld.jpg: 8160 x "
         u"3061)"},
        {"testfeld.jpg", jpegOf(10000, 3750), 61336,
         u"Das Panorama muß in der Auflösung   \r\n8160 x 3060 Pixel vorliegen.\r\n(testfeld.jpg: 10000 x "
         u"3750)"},
        {"testfeld.jpg", small, 61336,
         u"Das Panorama muß in der Auflösung   \r\n8160 x 3060 Pixel vorliegen.\r\n(testfeld.jpg: 64 x 24)"},
        {"Testfeld.bmp", bmp, 61336,
         u"Das Panorama muß in der Auflösung   \r\n8160 x 3060 Pixel vorliegen.\r\n(Testfeld.bmp: 16 x 8)"},
        {nullptr, {}, 61209, u"Fehler beim Lesen der Umweltdaten !\r\n(Testfeld.jpg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no photo");
        testing_support::TempDir dir;
        MessageHost host;
        WriteTestfeldScenery();
        if (c.file) platform::WriteFileAtomic(std::string("Umwelt\\Wlp\\Test\\") + c.file, c.bytes);
        CDXPano p;
        EXPECT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 4, host), -1);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].first, c.id);
        EXPECT_EQ(host.shown[0].second, c.text);
    }
}

// A pilot who removed the photo after its tiles were cut keeps the scenery: with neither JPEG nor BMP
// nothing is newer than the tiles, so they stay and the scenery loads from them. The photo is asked for
// only when a tile has to be made, and a tile that is there stays there then too.
TEST(PanoTiles, TilesStayAndShowTheSceneryWhenThePhotoIsGone) {
    testing_support::TempDir dir;
    MessageHost host;
    WriteTestfeldScenery();
    const PanoTileNames n = MakeTileNames("Umwelt\\Wlp\\Test\\Testfeld.bmp", 2, 0);
    std::vector<std::uint8_t> tile = DdsTileHeader(2048, 2048, 3);
    tile.resize(128 + 2048 * 2048 * 3, 90);
    for (const std::string& t : n.tiles) {
        platform::WriteFileAtomic(t, tile);
        platform::SetFileTimeSeconds(t, 1000);
    }
    CDXPano p;
    ASSERT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, host), 0);
    EXPECT_TRUE(host.shown.empty()) << "a message though every tile is there";
    ASSERT_EQ(p.tileImages.size(), 2u);
    EXPECT_EQ(p.tileImages[0].width, 2048);
    for (const std::string& t : n.tiles)
        EXPECT_TRUE(platform::FileExists(t)) << t;

    // A tile gone: it must be made, and the photo to make it from is named; the other tile stays.
    std::filesystem::remove(platform::ResolvePath(n.tiles[1]));
    CDXPano q;
    EXPECT_EQ(q.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, host), -1);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].second, u"Fehler beim Lesen der Umweltdaten !\r\n(Testfeld.jpg)");
    EXPECT_TRUE(platform::FileExists(n.tiles[0]));
}

// An overlay changed after the photo was removed: its tile cannot be cut again, so it is neither deleted nor
// refused. The scenery is shown from it, and the pilot is told which tile is older than which overlay.
TEST(PanoTiles, ATileOlderThanItsOverlayIsKeptWhenThePhotoIsGone) {
    testing_support::TempDir dir;
    MessageHost host;
    std::filesystem::create_directories("Umwelt/Wlp/Test");
    WlpFile f = MakeTestWlp();
    f.images[0].name = "Testfeld.bmp";
    f.overlayCount = 1; // on tile 1 of 2
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\Test.wlp", WriteWlp(f));
    const PanoTileNames n = MakeTileNames("Umwelt\\Wlp\\Test\\Testfeld.bmp", 2, 1);
    for (int i = 0; i < 2; ++i) {
        const int bpp = i == 0 ? 4 : 3;
        std::vector<std::uint8_t> tile = DdsTileHeader(2048, 2048, bpp);
        tile.resize(128 + std::size_t{2048} * 2048 * bpp, 90);
        platform::WriteFileAtomic(n.tiles[i], tile);
        platform::SetFileTimeSeconds(n.tiles[i], 1000);
    }
    std::vector<std::uint8_t> overlay;
    platform::Image mask;
    mask.width = mask.height = 8;
    mask.bgra.assign(8 * 8 * 4, 255);
    ASSERT_TRUE(platform::EncodeBmp(mask, 24, overlay));
    platform::WriteFileAtomic(n.overlays[0], overlay);
    platform::SetFileTimeSeconds(n.overlays[0], 2000);

    CDXPano p;
    ASSERT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, host), 0);
    ASSERT_EQ(p.tileImages.size(), 2u);
    EXPECT_EQ(p.tileImages[1].width, 2048); // tile 1 in slot 1 of 2
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, kTilesKeptWithoutPhoto);
    EXPECT_EQ(host.shown[0].second,
              u"Ohne das Panoramabild Testfeld.jpg können diese Kacheln nicht neu erstellt werden.\r\n"
              u"Die Szenerie wird aus ihnen gezeigt:\r\n~Testfeld_2a.dds: TESTFELD_1a.bmp ist neuer als die Kachel");
    for (const std::string& t : n.tiles)
        EXPECT_EQ(platform::FileTimeSeconds(t), 1000) << t;
}

// A tile older than its photo whose new cut cannot be written (a full disk; a read-only folder alike): its
// old file stays, the scenery is shown from it, and the notice names it.
TEST(PanoTiles, AStaleTileThatCannotBeWrittenAgainIsKeptAndNamed) {
    testing_support::TempDir dir;
    WriteTestfeldScenery();
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(platform::EncodeJpeg(Solid(8160, 3060, 40, 160, 60), 85, jpeg));
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\testfeld.jpg", jpeg);
    platform::SetFileTimeSeconds("Umwelt\\Wlp\\Test\\testfeld.jpg", 2000);
    const PanoTileNames n = MakeTileNames("Umwelt\\Wlp\\Test\\Testfeld.bmp", 2, 0);
    std::vector<std::uint8_t> tile = DdsTileHeader(2048, 2048, 3);
    tile.resize(128 + std::size_t{2048} * 2048 * 3, 90);
    for (int i = 0; i < 2; ++i) {
        platform::WriteFileAtomic(n.tiles[i], tile);
        platform::SetFileTimeSeconds(n.tiles[i], i == 0 ? 1000 : 3000); // the first older than the photo
    }
    // No file grows past 1 MB: the cut tile cannot be written.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit ceiling = before;
    ceiling.rlim_cur = 1 << 20;
    const auto signal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &ceiling), 0);
    MessageHost host;
    CDXPano p;
    const int loaded = p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, host);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal);
    ASSERT_EQ(loaded, 0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, kTilesNotRenewed);
    EXPECT_EQ(host.shown[0].second, u"Diese Kacheln konnten nicht neu erstellt werden.\r\n"
                                    u"Die Szenerie wird aus den bisherigen gezeigt:\r\n"
                                    u"~Testfeld_2a.dds: die Kachel konnte nicht geschrieben werden");
    ASSERT_EQ(p.tileImages.size(), 2u);
    EXPECT_EQ(p.tileImages[1].Pixel(1000, 1000)[0], 90) << "not the old tile"; // tile 1 in slot 1
    EXPECT_EQ(platform::FileTimeSeconds(n.tiles[0]), 1000);
    EXPECT_EQ(platform::FileTimeSeconds(n.tiles[1]), 3000);
}

// A scenery file that cannot be read says why, with the byte where the fault lies; one whose start place
// lies off the scenery is shown without that place, which the notice names with where the file puts it.
TEST(PanoTiles, ARefusedSceneryFileSaysWhyAndAStartOffTheSceneryIsLeftOutAndNamed) {
    testing_support::TempDir dir;
    std::filesystem::create_directories("Umwelt/Wlp/Test");
    const PanoTileNames n = MakeTileNames("Umwelt\\Wlp\\Test\\Testfeld.bmp", 2, 0);
    std::vector<std::uint8_t> tile = DdsTileHeader(2048, 2048, 3);
    tile.resize(128 + std::size_t{2048} * 2048 * 3, 90);
    for (const std::string& t : n.tiles)
        platform::WriteFileAtomic(t, tile);
    WlpFile f = MakeTestWlp();
    f.images[0].name = "Testfeld.bmp";

    WlpFile broken = f;
    broken.polygons[1].corners[2] = 14;
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\Test.wlp", WriteWlp(broken));
    MessageHost refused;
    CDXPano p;
    EXPECT_EQ(p.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, refused), -1);
    ASSERT_EQ(refused.shown.size(), 1u);
    EXPECT_EQ(refused.shown[0].second,
              u"Fehler beim Lesen der Umweltdaten !\r\n(Test.wlp: ein Verweis bei Byte 1542 zeigt auf nichts)");

    f.starts[1].kind = 5;
    f.starts[1].position = {0, 0, 35.5f}; // the box ends at z = 30, its margin at 32
    f.starts[3].heading10 = 40;
    platform::WriteFileAtomic("Umwelt\\Wlp\\Test\\Test.wlp", WriteWlp(f));
    MessageHost host;
    CDXPano q;
    ASSERT_EQ(q.Load("Umwelt\\Wlp\\Test\\Test.wlp", 2, host), 0);
    EXPECT_EQ(q.file.starts.size(), 2u);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].first, kStartPlacesLeftOut);
    EXPECT_EQ(host.shown[0].second,
              u"Diese Startplätze in Test.wlp können nicht verwendet werden und werden ausgelassen:\r\n"
              u"Helipad (0.0, 0.0, 35.5): liegt nicht auf der Szenerie\r\n"
              u"Asphaltpiste 40 (0.0, 0.0, -5.0): die Richtung ist keine Zahl oder liegt außerhalb ihres Bereichs");
}

// What the splitting worker writes, every tile layout at both bit counts (the largest, 2048 x 2048 at 32
// bits, included), is read back whole by both readers of a tile: its header and its pixels. A tile damaged in
// one value (its bit count, or its last byte missing) is refused alone, the others of its set still read.
TEST(PanoTiles, EveryTileTheWorkerWritesIsReadBackWhole) {
    testing_support::TempDir dir;
    // The layouts only read the photo through wrapping columns and clamped rows: a small one will do.
    platform::Image photo = Solid(64, 24, 30, 120, 200);
    std::map<std::pair<int, int>, std::vector<std::uint8_t>> written; // by (texture side, bytes per pixel)
    for (int tiles : {2, 3, 4, 8})
        for (int overlays : {0, 8}) {
            SCOPED_TRACE(testing::Message() << tiles << " tiles, " << overlays << " overlays");
            const PanoTileNames n = MakeTileNames("Feld.bmp", tiles, overlays);
            for (int i = 0; i < tiles; ++i) {
                PanoTileLayout l = TileLayoutFor(tiles, i);
                const int bpp = OverlayTile(tiles, overlays, 0) >= 0 && i < 4 ? 4 : 3;
                l.x = l.y = 0;
                l.width = 64, l.height = 24;
                std::vector<std::uint8_t>& tile = written[{l.texture, bpp}];
                if (tile.empty()) tile = SplitBitmapTiles(photo, l, bpp, nullptr, nullptr, 0);
                ASSERT_EQ(tile.size(), 128 + static_cast<std::size_t>(l.texture) * l.texture * bpp);
                ASSERT_TRUE(platform::WriteFileAtomic(n.tiles[i], tile));
                EXPECT_EQ(ReadDdsHeader(n.tiles[i]), 8 * bpp) << i;
            }
            std::vector<platform::Image> images;
            ASSERT_EQ(LoadTileImages(n, tiles, images), -1);
            for (int i = 0; i < tiles; ++i) {
                const int side = TileLayoutFor(tiles, i).texture;
                ASSERT_EQ(images[i].width, side) << i;
                ASSERT_EQ(images[i].height, side) << i;
                EXPECT_EQ(images[i].Pixel(side / 2, side / 2)[2], 200) << i;
            }
            // One value spoiled in the last tile (of the set with both sizes and bit counts): it alone fails.
            if (tiles != 8 || overlays != 8) continue;
            std::string last;
            ASSERT_TRUE(platform::ReadFileBytes(n.tiles[tiles - 1], last));
            for (const auto& spoil : {std::function<void(std::string&)>([](std::string& t) { t[88] = 16; }),
                                      std::function<void(std::string&)>([](std::string& t) { t.pop_back(); })}) {
                std::string broken = last;
                spoil(broken);
                ASSERT_TRUE(platform::WriteFileAtomic(n.tiles[tiles - 1], broken));
                EXPECT_EQ(ReadDdsHeader(n.tiles[tiles - 1]), 0);
                EXPECT_EQ(LoadTileImages(n, tiles, images), tiles - 1);
                for (int i = 0; i + 1 < tiles; ++i)
                    EXPECT_EQ(images[i].width, TileLayoutFor(tiles, i).texture) << i;
            }
        }
}
