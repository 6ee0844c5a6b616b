#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "platform/base/BinaryIO.h"
#include "platform/base/FileRead.h"
#include "scenery/Pano.h"
#include "scenery/PanoFile.h"
#include "scenery/tests/PanoFixture.h"

using platform::LoadF32;
using platform::LoadU32;

TEST(PanoFile, RoundTripKeepsTheLayoutOffsets) {
    WlpFile f = MakeTestWlp();
    f.images[0].record.headingOffset = 12.5f;
    f.images[0].record.sunAzimuth = 1.25f;
    f.images[0].record.thermalLift = 0.75f;
    f.surfaces[0].version = 0;
    f.surfaces[0].SetFloat(5, 0.6f); // offset 20 becomes the value at 48 for version 0
    f.occluders.push_back({{100, 2000, 300, 400}, {0, 0, 300, 400}, 0, 1});
    f.overlayCount = 1;
    std::vector<std::uint8_t> b = WriteWlp(f);
    // Item 5 at 96, item 6 at 351, item 7 at 355; the image record follows its tag and name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 96)), "Testfeld");
    EXPECT_EQ(LoadU32(b.data() + 351), 1u);
    const std::uint8_t* rec = b.data() + 355 + 4 + 255;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 359)), f.images[0].name);
    EXPECT_FLOAT_EQ(LoadF32(rec + 208), 1.7f);
    EXPECT_FLOAT_EQ(LoadF32(rec + 216), 12.5f);
    EXPECT_EQ(LoadU32(rec + 220), 2u);
    EXPECT_FLOAT_EQ(LoadF32(rec + 228), 135.0f);
    EXPECT_FLOAT_EQ(LoadF32(rec + 336), 1.25f);
    EXPECT_FLOAT_EQ(LoadF32(rec + 348), 2.0f);
    EXPECT_FLOAT_EQ(LoadF32(rec + 360), 0.75f);
    // Items 8 to 10 skip 128 bytes; then the vertex count and the first vertex.
    std::size_t vtx = 355 + 807 + 128;
    EXPECT_EQ(LoadU32(b.data() + vtx), 14u);
    EXPECT_FLOAT_EQ(LoadF32(b.data() + vtx + 4), -20.0f);
    std::size_t poly = vtx + 4 + 14 * 12;
    EXPECT_EQ(LoadU32(b.data() + poly), 4u);
    EXPECT_EQ(LoadU32(b.data() + poly + 4 + 64 + 4), 4u); // second polygon's first corner
    std::size_t lighting = poly + 4 + 4 * 64;
    std::size_t surf = lighting + 84 + 8;
    EXPECT_EQ(LoadU32(b.data() + surf), 2u);
    std::size_t starts = surf + 4 + 2 * 176 + 14 * 4;
    EXPECT_EQ(LoadU32(b.data() + starts), 4u);
    EXPECT_EQ(LoadU32(b.data() + starts + 4 + 4), 1u); // first start's heading
    std::size_t occ = starts + 4 + 4 * 80;
    EXPECT_EQ(LoadU32(b.data() + occ), 1u);
    EXPECT_EQ(LoadU32(b.data() + occ + 4 + 164), 1u); // mode
    std::size_t ovl = occ + 4 + 188;
    EXPECT_EQ(LoadU32(b.data() + ovl), 1u);
    std::size_t edges = ovl + 4 + 52;
    EXPECT_EQ(LoadU32(b.data() + edges), 1u);
    EXPECT_EQ(b.size(), edges + 4 + 8);

    WlpFile r;
    std::string error;
    ASSERT_TRUE(ReadWlp(b, r, &error)) << error;
    EXPECT_EQ(r.sceneryName, "Testfeld");
    EXPECT_EQ(r.vertices.size(), 14u);
    EXPECT_EQ(r.polygons.size(), 4u);
    EXPECT_EQ(r.polygons[3].type, 1);
    EXPECT_EQ(r.starts[1].heading10, 27);
    EXPECT_EQ(r.occluders[0].region[1], 2000);
    EXPECT_EQ(r.occluders[0].mode, 1);
    EXPECT_FLOAT_EQ(r.images[0].record.headingOffset, 12.5f);
    EXPECT_FLOAT_EQ(r.surfaces[0].Float(12), 0.6f);
    EXPECT_FLOAT_EQ(r.surfaces[1].Float(10), 0.02f);
    EXPECT_EQ(r.edges[0][1], 7);
}

TEST(PanoFile, NamesOfFullLengthNeedNoTerminator) {
    std::vector<std::uint8_t> b = WriteWlp(MakeTestWlp());
    std::fill(b.begin() + 96, b.begin() + 351, 'N');
    std::fill(b.begin() + 359, b.begin() + 359 + 255, 'p');
    WlpFile r;
    ASSERT_TRUE(ReadWlp(b, r));
    EXPECT_EQ(r.sceneryName, std::string(255, 'N'));
    EXPECT_EQ(r.images[0].name, std::string(255, 'p'));
}

TEST(PanoFile, EveryTruncationIsRefusedAndChangesNothing) {
    std::vector<std::uint8_t> b = WriteWlp(MakeTestWlp());
    WlpFile keep;
    keep.sceneryName = "unchanged";
    for (std::size_t n = 0; n < b.size(); ++n) {
        std::string error;
        ASSERT_FALSE(ReadWlp(std::span(b.data(), n), keep, &error)) << n;
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(keep.sceneryName, "unchanged");
    }
}

// A file that cannot be read as a whole is refused, and the refusal says what kind of fault lies where.
TEST(PanoFile, MalformedContentIsRefusedWithItsFaultAndPlace) {
    // Offsets in MakeTestWlp's file: the image record, the vertex count, the polygons and the occluders.
    const std::size_t record = 355 + 4 + 255, vertexCount = 355 + 807 + 128, polygons = vertexCount + 4 + 14 * 12 + 4;
    const std::size_t occluders = polygons + 4 * 64 + 84 + 8 + 4 + 2 * 176 + 14 * 4 + 4 + 4 * 80 + 4;
    struct Case {
        const char* what;
        std::function<void(WlpFile&)> spoil;
        WlpFault fault;
        std::size_t offset; // 0: not checked
    };
    const Case cases[] = {
        {"no image", [](WlpFile& f) { f.images.clear(); }, WlpFault::Count, 351},
        {"17 images", [](WlpFile& f) { f.images.resize(17, f.images[0]); }, WlpFault::Count, 351},
        {"1501 vertices", [](WlpFile& f) { f.vertices.resize(1501); }, WlpFault::Count, vertexCount},
        {"1501 polygons", [](WlpFile& f) { f.polygons.resize(1501, f.polygons[0]); }, WlpFault::Count, 0},
        {"101 surfaces", [](WlpFile& f) { f.surfaces.resize(101); }, WlpFault::Count, 0},
        {"51 starts", [](WlpFile& f) { f.starts.resize(51); }, WlpFault::Count, 0},
        {"129 occluders",
         [](WlpFile& f) {
             f.overlayCount = 1;
             f.occluders.resize(129, PanoOccluderRecord{{0, 0, 1, 1}, {0, 0, 1, 1}, 0, 0});
         },
         WlpFault::Count, 0},
        {"501 edges", [](WlpFile& f) { f.edges.resize(501, {0, 1}); }, WlpFault::Count, 0},
        {"2 corners", [](WlpFile& f) { f.polygons[0].count = 2; }, WlpFault::Value, polygons},
        {"9 corners", [](WlpFile& f) { f.polygons[1].count = 9; }, WlpFault::Value, polygons + 64},
        {"corner past the vertices", [](WlpFile& f) { f.polygons[1].corners[2] = 14; }, WlpFault::Reference,
         polygons + 64 + 4 + 8},
        {"negative corner", [](WlpFile& f) { f.polygons[1].corners[0] = -1; }, WlpFault::Reference, polygons + 68},
        {"surface past the list", [](WlpFile& f) { f.polygons[0].surface = 2; }, WlpFault::Reference, polygons + 36},
        {"surface below -1", [](WlpFile& f) { f.polygons[0].surface = -2; }, WlpFault::Reference, polygons + 36},
        {"occluder type without occluder", [](WlpFile& f) { f.polygons[1].type = 2; }, WlpFault::Reference,
         polygons + 64 + 40},
        {"negative type", [](WlpFile& f) { f.polygons[1].type = -1; }, WlpFault::Value, polygons + 64 + 40},
        {"overlay index past the overlays",
         [](WlpFile& f) {
             f.overlayCount = 2;
             f.occluders.push_back({{0, 0, 1, 1}, {0, 0, 1, 1}, 2, 0});
         },
         WlpFault::Reference, occluders + 32},
        {"overlay index 8 of 9 overlays",
         [](WlpFile& f) {
             f.overlayCount = 9;
             f.occluders.push_back({{0, 0, 1, 1}, {0, 0, 1, 1}, 8, 0});
         },
         WlpFault::Reference, occluders + 32},
        {"occluder mode 3",
         [](WlpFile& f) {
             f.overlayCount = 1;
             f.occluders.push_back({{0, 0, 1, 1}, {0, 0, 1, 1}, 0, 3});
         },
         WlpFault::Value, occluders + 164},
        {"edge past the vertices", [](WlpFile& f) { f.edges.push_back({3, 99}); }, WlpFault::Reference, 0},
        {"row step 0", [](WlpFile& f) { f.images[0].record.rowStep = 0; }, WlpFault::Value, record + 220},
        {"field of view 0", [](WlpFile& f) { f.images[0].record.fov = 0; }, WlpFault::Value, record + 228},
        {"field of view 181", [](WlpFile& f) { f.images[0].record.fov = 181; }, WlpFault::Value, record + 228},
        {"vertex beyond the coordinates", [](WlpFile& f) { f.vertices[3].y = 2e6f; }, WlpFault::Value,
         vertexCount + 4 + 3 * 12},
    };
    for (const Case& c : cases) {
        WlpFile f = MakeTestWlp();
        c.spoil(f);
        WlpFile out;
        std::string error;
        WlpRefusal refusal;
        EXPECT_FALSE(ReadWlp(WriteWlp(f), out, &error, &refusal)) << c.what;
        EXPECT_TRUE(out.polygons.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(refusal.fault, c.fault) << c.what;
        if (c.offset != 0) {
            EXPECT_EQ(refusal.offset, c.offset) << c.what;
        }
    }
    // A negative count in the file itself.
    std::vector<std::uint8_t> b = WriteWlp(MakeTestWlp());
    platform::StoreU32(b.data() + vertexCount, 0xFFFFFFFFu);
    WlpFile out;
    WlpRefusal refusal;
    EXPECT_FALSE(ReadWlp(b, out, nullptr, &refusal));
    EXPECT_EQ(refusal.fault, WlpFault::Count);
    EXPECT_EQ(refusal.offset, vertexCount);
    // A file cut short ends early where it ends.
    EXPECT_FALSE(ReadWlp(std::span(b.data(), 400), out, nullptr, &refusal));
    EXPECT_EQ(refusal.fault, WlpFault::Truncated);
    EXPECT_EQ(refusal.offset, 400u);
    // The field of view 180 and nine overlays (the ninth ignored) are fine.
    WlpFile f = MakeTestWlp();
    f.images[0].record.fov = 180;
    f.overlayCount = 9;
    ASSERT_TRUE(ReadWlp(WriteWlp(f), out));
    EXPECT_EQ(out.overlayCount, 8);
}

TEST(PanoFile, ImagePathStaysInsideTheWorkingFolder) {
    PanoImage im;
    im.name = "D:\\Fotos\\photo.bmp";
    EXPECT_EQ(PanoImagePath("Umwelt\\Wlp\\Feld\\Feld.wlp", im), "Umwelt\\Wlp\\Feld\\photo.bmp");
    im.record.pathMode = 1;
    EXPECT_EQ(PanoImagePath("Umwelt\\Wlp\\Feld\\Feld.wlp", im), "");
    im.name = "Umwelt\\Wlp\\Other\\photo.bmp";
    EXPECT_EQ(PanoImagePath("Umwelt\\Wlp\\Feld\\Feld.wlp", im), "Umwelt\\Wlp\\Other\\photo.bmp");
    for (const char* bad :
         {"..\\..\\etc\\photo.bmp", "\\etc\\photo.bmp", "/etc/photo.bmp", "Umwelt\\..\\..\\x.bmp"}) {
        im.name = bad;
        EXPECT_EQ(PanoImagePath("Umwelt\\Wlp\\Feld\\Feld.wlp", im), "") << bad;
    }
    im.record.pathMode = 0;
    im.name = "C:\\..";
    EXPECT_EQ(PanoImagePath("Umwelt\\Wlp\\Feld\\Feld.wlp", im), "");
}

// What reaches the flight and the light is a number: a camera, sun, wind or lighting value that is not
// refuses the file; ground values beyond any ground are held to what a ground can be, and the shipped ones
// stay as they are.
TEST(PanoFile, ValuesThatAreNotNumbersAreRefusedAndGroundValuesBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::function<void(WlpFile&)>> spoil = {
        [&](WlpFile& f) { f.images[0].record.sunAzimuth = nan; },
        [&](WlpFile& f) { f.images[0].record.sunElevation = inf; },
        [&](WlpFile& f) { f.images[0].record.cameraHeight = nan; },
        [&](WlpFile& f) { f.images[0].record.beaufort = -inf; },
        [&](WlpFile& f) { f.images[0].record.windDirection = nan; },
        [&](WlpFile& f) { f.lighting.sun[1] = nan; },
        [&](WlpFile& f) { f.lighting.ambient[2] = inf; },
        [&](WlpFile& f) { f.lighting.fogEnd = nan; },
        [&](WlpFile& f) { f.lighting.lightScaleOffset = -inf; },
    };
    for (std::size_t k = 0; k < spoil.size(); ++k) {
        WlpFile f = MakeTestWlp();
        spoil[k](f);
        WlpFile out;
        std::string error;
        EXPECT_FALSE(ReadWlp(WriteWlp(f), out, &error)) << k;
        EXPECT_FALSE(error.empty()) << k;
    }
    WlpFile f = MakeTestWlp();
    ASSERT_GE(f.surfaces.size(), 2u);
    // The shipped tall grass.
    const float grass[13] = {0.5f, 0.001f, 0.5f, 0.001f, 0, 1, 20000, 80000, 0.05f, 100, 0, 0.02f, 1};
    for (int k = 0; k < 13; ++k)
        f.surfaces[0].SetFloat(k, grass[k]);
    const PanoSurface kept = f.surfaces[0];
    for (int k = 0; k < 13; ++k)
        f.surfaces[1].SetFloat(k, k % 2 ? 1e20f : -1e30f);
    f.surfaces[1].SetFloat(12, nan);
    WlpFile out;
    ASSERT_TRUE(ReadWlp(WriteWlp(f), out));
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(kept.Float(k), out.surfaces[0].Float(k)) << k;
        const float v = out.surfaces[1].Float(k);
        EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1e7f) << k;
    }
    EXPECT_LE(out.surfaces[1].Float(4), 1.0f);  // friction addend
    EXPECT_LE(out.surfaces[1].Float(5), 2.0f);  // friction factor
    EXPECT_EQ(1.0f, out.surfaces[1].Float(12)); // not a number: the grass's
    EXPECT_LE(out.surfaces[1].MaxBump(), 0.05f);
}

// A start place is where a flight can begin: its numbers are numbers, and it lies on the scenery (within
// the box of its vertices, or 2 m beyond it, as far as the crash floor lies below the lowest). One that
// does not is left out and listed with why; the scenery is read with the others. A NaN height or heading
// restarted every flight at once, for ever; a place at x = 3e38 flew the model out of sight. A heading is an
// angle: whole turns more or less read as the same heading within one turn.
TEST(PanoFile, AStartPlaceThatCannotBeUsedIsLeftOutAndTheRestKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    using Why = WlpStartLeftOut::Why;
    struct Case {
        const char* what;
        std::function<void(StartPosition&)> spoil;
        Why why;
    } leftOut[] = {
        {"NaN height", [&](StartPosition& s) { s.position.y = nan; }, Why::OffTheScenery},
        {"infinite x", [&](StartPosition& s) { s.position.x = -inf; }, Why::OffTheScenery},
        {"x 3e38", [&](StartPosition& s) { s.position.x = 3e38f; }, Why::OffTheScenery},
        {"height -3e38", [&](StartPosition& s) { s.position.y = -3e38f; }, Why::OffTheScenery},
        {"beyond the box's side", [&](StartPosition& s) { s.position.x = 22.5f; }, Why::OffTheScenery},
        {"below the crash floor", [&](StartPosition& s) { s.position.y = -2.5f; }, Why::OffTheScenery},
        {"high above the scenery", [&](StartPosition& s) { s.position.y = 7.5f; }, Why::OffTheScenery},
        {"NaN heading", [&](StartPosition& s) { s.heading = nan; }, Why::Direction},
        {"infinite heading", [&](StartPosition& s) { s.heading = inf; }, Why::Direction},
        {"NaN normal", [&](StartPosition& s) { s.normal.z = nan; }, Why::Direction},
        {"runway heading 37", [&](StartPosition& s) { s.heading10 = 37; }, Why::Direction},
        {"runway heading beyond a turn", [&](StartPosition& s) { s.heading10 = 2147483647; }, Why::Direction},
        {"negative runway heading", [&](StartPosition& s) { s.heading10 = -2147483647 - 1; }, Why::Direction},
    };
    const WlpFile good = MakeTestWlp();
    for (const Case& c : leftOut) {
        WlpFile f = good;
        c.spoil(f.starts[1]);
        WlpFile out;
        std::string error;
        ASSERT_TRUE(ReadWlp(WriteWlp(f), out, &error)) << c.what << ": " << error;
        ASSERT_EQ(out.startsLeftOut.size(), 1u) << c.what;
        EXPECT_EQ(out.startsLeftOut[0].number, 2) << c.what;
        EXPECT_EQ(out.startsLeftOut[0].why, c.why) << c.what;
        EXPECT_EQ(out.startsLeftOut[0].start.kind, good.starts[1].kind) << c.what;
        // The others, and everything else, as written.
        ASSERT_EQ(out.starts.size(), 3u) << c.what;
        for (std::size_t k : {0u, 1u, 2u}) {
            const StartPosition& want = good.starts[k == 0 ? 0 : k + 1];
            EXPECT_EQ(out.starts[k].kind, want.kind) << c.what;
            EXPECT_EQ(out.starts[k].heading10, want.heading10) << c.what;
            EXPECT_EQ(out.starts[k].position.z, want.position.z) << c.what;
        }
        EXPECT_EQ(out.polygons.size(), good.polygons.size()) << c.what;
        EXPECT_EQ(out.edges.size(), good.edges.size()) << c.what;
    }
    // A scenery without vertices has nothing a start place could lie on: they are left out, the file kept.
    WlpFile bare = good;
    bare.vertices.clear();
    bare.polygons.clear();
    bare.edges.clear();
    WlpFile out;
    ASSERT_TRUE(ReadWlp(WriteWlp(bare), out));
    EXPECT_TRUE(out.starts.empty());
    EXPECT_EQ(out.startsLeftOut.size(), 4u);

    // The box's edges themselves, and headings of any size.
    WlpFile f = good;
    f.starts[0].position = {-22, -2, -22};
    f.starts[1].position = {22, 7, 32};
    const float headings[] = {3e38f, -3e38f, 450, -90, 360, 0, 270};
    f.starts[0].heading = headings[0];
    f.starts[1].heading = headings[1];
    f.starts[2].heading = headings[2];
    f.starts[3].heading = headings[3];
    ASSERT_TRUE(ReadWlp(WriteWlp(f), out));
    EXPECT_TRUE(out.startsLeftOut.empty());
    ASSERT_EQ(out.starts.size(), 4u);
    for (const StartPosition& s : out.starts) {
        EXPECT_GE(s.heading, 0.0f);
        EXPECT_LT(s.heading, 360.0f);
    }
    EXPECT_FLOAT_EQ(90, out.starts[2].heading);
    EXPECT_FLOAT_EQ(270, out.starts[3].heading);
    for (int k = 4; k < 7; ++k) {
        f.starts[0].heading = headings[k];
        ASSERT_TRUE(ReadWlp(WriteWlp(f), out));
        EXPECT_FLOAT_EQ(k == 4 ? 0 : headings[k], out.starts[0].heading) << headings[k];
    }
}

// The largest scenery the format holds, every count at its room, is read whole: every list as written, only
// the four start places beyond the box left out (those on its margin kept), and the panorama builds its
// ground, edges and obstacles from it. One more of anything is refused as a count beyond its room.
TEST(PanoFile, TheLargestSceneryIsReadWhole) {
    const WlpFile f = MakeLargestWlp();
    const std::vector<std::uint8_t> bytes = WriteWlp(f);
    EXPECT_LE(bytes.size(), platform::kMaxSceneryFileBytes);
    WlpFile out;
    std::string error;
    ASSERT_TRUE(ReadWlp(bytes, out, &error)) << error;
    EXPECT_EQ(out.sceneryName, f.sceneryName);
    ASSERT_EQ(out.images.size(), 16u);
    EXPECT_EQ(out.images[15].name, f.images[15].name);
    ASSERT_EQ(out.vertices.size(), 1500u);
    for (std::size_t i = 0; i < f.vertices.size(); ++i)
        ASSERT_EQ(out.vertices[i].z, f.vertices[i].z) << i;
    ASSERT_EQ(out.polygons.size(), 1500u);
    for (std::size_t i = 0; i < f.polygons.size(); ++i) {
        ASSERT_EQ(out.polygons[i].type, f.polygons[i].type) << i;
        ASSERT_EQ(out.polygons[i].corners[7], f.polygons[i].corners[7]) << i;
    }
    EXPECT_EQ(out.surfaces.size(), 100u);
    EXPECT_EQ(out.occluders.size(), 128u);
    EXPECT_EQ(out.occluders[127].mode, f.occluders[127].mode);
    EXPECT_EQ(out.overlayCount, 8);
    ASSERT_EQ(out.edges.size(), 500u);
    EXPECT_EQ(out.edges[499], f.edges[499]);
    std::vector<int> numbers;
    for (const WlpStartLeftOut& s : out.startsLeftOut)
        numbers.push_back(s.number);
    EXPECT_EQ(numbers, std::vector<int>(std::begin(kLargestSceneryStartsBeyond), std::end(kLargestSceneryStartsBeyond)));
    ASSERT_EQ(out.starts.size(), 46u);
    EXPECT_EQ(out.starts[4].position.x, -91.0f); // on the margin
    EXPECT_EQ(out.starts[5].position.z, 82.0f);

    CDXPano pano;
    ASSERT_TRUE(pano.Assign("Umwelt\\Wlp\\Gross\\Gross.wlp", std::move(out), &error)) << error;
    EXPECT_EQ(pano.contacts.size(), 1500u - 56u); // the upright ones are obstacles
    EXPECT_EQ(pano.edges.size(), 500u);
    EXPECT_EQ(pano.obstacles.size(), 56u);

    struct Room {
        const char* what;
        std::function<void(WlpFile&)> grow;
    } rooms[] = {
        {"images", [](WlpFile& w) { w.images.push_back(w.images[0]); }},
        {"vertices", [](WlpFile& w) { w.vertices.push_back({0, 0, 0}); }},
        {"polygons", [](WlpFile& w) { w.polygons.push_back(w.polygons.back()); }},
        {"surfaces", [](WlpFile& w) { w.surfaces.push_back(w.surfaces[0]); }},
        {"start places", [](WlpFile& w) { w.starts.push_back(w.starts[0]); }},
        {"occluders", [](WlpFile& w) { w.occluders.push_back(w.occluders[0]); }},
        {"edges", [](WlpFile& w) { w.edges.push_back(w.edges[0]); }},
    };
    for (const Room& r : rooms) {
        WlpFile more = f;
        r.grow(more);
        WlpRefusal refusal;
        EXPECT_FALSE(ReadWlp(WriteWlp(more), out, nullptr, &refusal)) << r.what;
        EXPECT_EQ(refusal.fault, WlpFault::Count) << r.what;
    }
}
