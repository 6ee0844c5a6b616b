/*
 * Tests the export of a model record to the model text format. One model using every line kind is
 * compared byte for byte with golden text. Other tests check that numbers ignore the locale, that
 * a missing or oversized bitmap fails the export and names the file, and that the exported text
 * reads back into an equal model through ReadModFile. Each test writes its bitmaps into the
 * working folder first, then passes the multi-view bitmap name to WriteModText and checks the text
 * and the error string.
 */
#include <clocale>
#include <cstring>

#include "ModelTestSupport.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "platform/base/tests/SparseFile.h"

namespace {

class ModWriterTest : public ModelFolderTest {};

// A small model with every kind of line the writer knows.
std::unique_ptr<ModelRecord> EveryLineKind() {
    auto m = NewModel();
    ModelRecord& r = *m;
    r.modelType = 0;
    r.handLaunch = 1;
    r.colourCount = 3;
    r.colours[2] = {10, 20, 30, 0, 0.5f, 20.0f, -1, 1};
    AddPoint(r, 0.1f, 0.2f, -0.3f);         // 0
    AddPoint(r, -1.0f, 0.0f, 0.0f, 512, 0); // 1: control surface kind 2
    AddPoint(r, 0.0f, 1.0f, 0.0f);          // 2
    AddPoint(r, 0.0f, 0.0f, 1.0f);          // 3
    AddPoint(r, 0.25f, -0.0001f, 0.0f);     // 4
    r.points[4].hidden = 1;
    AddPoint(r, 1.5f, 2.5f, 3.5f, 32, 0); // 5: gear
    r.smokePoint = 3;
    r.rudders[1] = {1, 1, 2, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int tube = AddTube(r, {0, 1, 2}, 2);
    (void)tube;
    int f = AddFace(r, {0, 1, 2}, 2);
    r.groups[f].hidden = 1;
    SetFaceTexture(r, f, 1, {50, 100, 150}, {200, 250, 300}); // object texture 0
    int f2 = AddFace(r, {1, 2, 3}, 1);
    r.groups[f2].g.f.secondColour = 2;
    r.groups[f2].g.f.ratio = 0.5f;
    int b = AddFace(r, {0, 2, 3}, 0, GROUP_THICK_FACE);
    SetFaceTexture(r, b, TEXSRC_MAIN, {1000, 1100, 1200}, {2000, 2100, 2200});
    // The back texture's u and v take six pool entries placed behind the front texture data.
    // backTexture 1 selects the same object texture that source 1 selects for face f.
    r.pool.count += 6; // back u and v
    for (int k = 0; k < 6; ++k)
        r.pool.data[r.pool.count - 6 + k] = 500 + 50 * k;
    r.groups[b].g.b.backTexture = 1;
    int w = AddWheel(r, 5, 2);
    int* block = r.pool.data + r.groups[w].g.w.block.Index();
    block[7] = 1500;
    block[8] = 2600;
    block[9] = 450;
    r.groups[w].g.w.texture = TEXSRC_MAIN;
    AddCylinder(r, 2, 3, 1);
    r.rotors[0].inUse = 1;
    r.rotors[0].type = 0;
    r.rotors[0].centre = 2;
    r.rotors[0].colour = 1;
    r.rotors[0].secondColour = 2;
    r.rotors[1].inUse = 1;
    r.rotors[1].type = 2; // a propeller in the tail slot
    r.rotors[1].centre = 3;
    r.rotors[1].radius = 0.125f;
    r.rotors[1].axes[0] = {1, 0, 0};
    r.rotors[1].axes[1] = {0, 1, 0};
    r.rotors[1].colour = 2;
    // Gear angles are in radians: the golden FAHRWERK line shows 1.5707963 as 90 and -0.5 as -29
    // degrees.
    r.gears[0] = {1.5707963f, 0, -0.5f, 0.1f, 5, 99};
    r.gears[1].retractFunction = 0;
    r.retractDuration = 2.5f;
    r.rounding[0] = {2, 1}; // rounded
    r.rounding[1] = {0, 4}; // names the wheel: not written
    r.roundingCount = 2;
    r.textureCount = 1;
    r.textures[0].inUse = 1;
    r.textures[0].width = 2;
    r.textures[0].height = 2;
    r.transparentColour = 2;
    std::strcpy(r.bitmapName, "views.bmp");
    TrackTexelBounds(r, 1000, 2000);
    TrackTexelBounds(r, 1500, 2600);
    return m;
}

const char* const kGolden = "; TALVER TOQ V2.24 Export.\n"
                            "; small.mod\n"
                            "HELI\n"
                            "WURFSTART\n"
                            "MAXCOLOR 255\n"
                            "RGBAM  0,   0,   0,   0, 1.00, 50\n"
                            "RGBAM  1, 255, 255, 255, 1.00, 50\n"
                            "RGBAM  2,  10,  20,  30, 0.50, 20\n"
                            "CREASE 100\n"
                            "RUDER  512,    1,   2,   3\n"
                            "RAUCH  0.000, 1.000, 0.000\n"
                            "P  0.100,  0.200, -0.300, 0         ;p0\n"
                            "P -1.000,  0.000,  0.000,  512,   0 ;p1\n"
                            "P  0.000,  1.000,  0.000, 0         ;p2\n"
                            "P  0.000,  0.000,  1.000, 0         ;p3\n"
                            "P  0.250, -0.000,  0.000, -1        ;p4\n"
                            "P  1.500,  2.500,  3.500,   32,   0 ;p5\n"
                            "STEPS 5\n"
                            "Y 3, 0,1,2, 0.0030, 2,0,-1\n"
                            "F 3, 0,1,2, -2,-1 \n"
                            "TEX   1,  4,   1\n"
                            "TEX   2,  5,   1\n"
                            "TEX   3,  6,   1\n"
                            "F 3, 1,2,3,  1, 2, 0.500 \n"
                            "B 3, 0,2,3, 0.002, 0\n"
                            "TEX   0,  0,   0\n"
                            "TEX   2,  2,   0\n"
                            "TEX   4,  4,   0\n"
                            "TEX  12, 15,   1\n"
                            "TEX  11, 14,   1\n"
                            "TEX  10, 13,   1\n"
                            "STEPS 6\n"
                            "L 2,3, 0.0050, 1,1,-1\n"
                            "REIFEN   5, 0.024, 0.015,0.009, 2,1,  32,  0\n"
                            "TEX  10, 12,   0\n"
                            "TEX   9,0,   0\n"
                            "REIFENTEX 500,600,450,   0\n"
                            "HAUPTROTOR   2,   1,   2\n"
                            "ROTOR   3, 0.125, 1.000,0.000,0.000, 0.000,1.000,0.000, 2\n"
                            "FAHRWERK   5,  90,  0,-29, 2.50,   6\n"
                            "EDEF 1\n"
                            "E   2,  1, 1\n";

TEST_F(ModWriterTest, GoldenBytesOfEveryLineKind) {
    auto m = EveryLineKind();
    std::string views = MakeBmp(40, 60);
    WriteText("views.bmp", views);
    WriteText("TEX/TEX0.BMP", MakeBmp(2, 2, 0x10));
    std::string out, error;
    // Only the views bitmap name is passed; the writer finds object texture 0 as TEX/TEX0.BMP in
    // the working folder.
    ASSERT_TRUE(WriteModText(*m, "small.mod", "views.bmp", out, &error)) << error;
    std::string golden = kGolden;
    ASSERT_GE(out.size(), golden.size());
    EXPECT_EQ(out.substr(0, golden.size()), golden);
    // Then the main-texture region (12 x 14 from (20, 40)) and object texture 0, each with ";".
    std::string rest = out.substr(golden.size());
    // 558 and 70 match a 24-bit BMP with a 54-byte header: 14 rows of 36 bytes for 12 x 14, and 2
    // rows padded to 8 bytes for 2 x 2. Each data block is followed by ";\n", so the object
    // texture header starts two bytes past the end of the main block's data.
    std::string mainHead = "TEXDATA 558, 12, 14, 1, 10, 20, 30\n";
    ASSERT_EQ(rest.compare(0, mainHead.size(), mainHead), 0) << rest.substr(0, 60);
    std::string objHead = "TEXDATA 70, 2, 2, 0\n";
    std::size_t at = mainHead.size() + 558;
    EXPECT_EQ(rest.substr(at, 2), ";\n");
    EXPECT_EQ(rest.substr(at + 2, objHead.size()), objHead);
    EXPECT_EQ(rest.substr(at + 2 + objHead.size() + 70), ";\n");
}

TEST_F(ModWriterTest, NumbersIgnoreAGermanLocale) {
    std::string keep = setlocale(LC_NUMERIC, nullptr);
    // Under this locale a comma would be the decimal separator; the expected point line keeps '.'.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale";
    auto m = NewModel();
    AddPoint(*m, 0.5f, 0, 0);
    std::string out;
    ASSERT_TRUE(WriteModText(*m, "x.mod", "", out));
    setlocale(LC_NUMERIC, keep.c_str());
    EXPECT_EQ(out, "P  0.500,  0.000,  0.000, 0         ;p0\n"); // no groups: no header, no colours
}

TEST_F(ModWriterTest, MissingTextureFileFailsTheExport) {
    auto m = EveryLineKind();
    // This test passes no multi-view bitmap and writes no TEX0.BMP, so object texture 0 is what
    // fails the export. The error names it with a backslash path.
    m->bitmapName[0] = '\0';
    std::string out, error;
    EXPECT_FALSE(WriteModText(*m, "x.mod", "", out, &error));
    EXPECT_EQ(error, "TEX\\TEX0.BMP");
}

// The multi-view bitmap beyond the largest photo and a texture beyond any texture fail the export by
// name, unread.
TEST_F(ModWriterTest, OversizedBitmapsFailTheExportUnread) {
    const struct {
        const char* file;
        std::uint64_t ceiling;
        const char* named;
    } cases[] = {
        {"views.bmp", platform::MaxImageFileBytes(platform::kPhotoLimit), "views.bmp"},
        {"TEX/TEX0.BMP", kMaxTextureCopyFileBytes, "TEX\\TEX0.BMP"},
    };
    // In each case one file is replaced by a sparse file one byte past its ceiling. The export
    // must fail and name that file after reading less than 1 MiB in all, so the size is checked
    // before the bitmap is read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto m = EveryLineKind();
        WriteText("views.bmp", MakeBmp(40, 60));
        WriteText("TEX/TEX0.BMP", MakeBmp(2, 2, 0x10));
        testing_support::Sparse(c.file, static_cast<off_t>(c.ceiling + 1), MakeBmp(2, 2, 0x10));
        std::string out, error;
        const long long before = testing_support::BytesRead();
        EXPECT_FALSE(WriteModText(*m, "x.mod", "views.bmp", out, &error));
        EXPECT_LT(testing_support::BytesRead() - before, 1 << 20) << "the bitmap was read";
        EXPECT_EQ(error, c.named);
    }
}

// Export, then import into an empty model: the same geometry comes back.
TEST_F(ModWriterTest, ExportImportEquivalence) {
    // After the export is written and read into a fresh model, the checks cover the points, the
    // smoke point, group kinds and corner order, colours, the wheel's centre, the rounding pair
    // and the wheel radius.
    auto m = NewModel();
    ModelRecord& r = *m;
    r.modelType = 1;
    r.colourCount = 3;
    r.colours[2] = {255, 0, 0, 0, 1.0f, 30.0f, -1, 0};
    for (int i = 0; i < 6; ++i)
        AddPoint(r, 0.1f * i, 0.01f * i * i, -0.2f * i);
    AddFace(r, {0, 1, 2}, 2);
    AddWheel(r, 5, 1); // a wheel between two faces: the rounding pair must keep its faces
    AddFace(r, {1, 2, 3, 4}, 1, GROUP_THICK_FACE);
    AddTube(r, {2, 3, 4}, 2);
    r.rounding[0] = {2, 0};
    r.roundingCount = 1;
    r.smokePoint = 4;
    std::string out;
    ASSERT_TRUE(WriteModText(r, "m.mod", "", out));
    WriteText("m.mod", out);

    auto back = NewModel();
    back->objects[0].reference = -1;
    ASSERT_EQ(ReadModFile(*back, "m.mod"), 0);
    EXPECT_EQ(back->modelType, 1);
    ASSERT_EQ(back->pointCount, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(back->points[i].x, r.points[i].x);
        EXPECT_FLOAT_EQ(back->points[i].z, r.points[i].z);
    }
    EXPECT_EQ(back->smokePoint, 4);
    // Colours 0 and 1 are defined again by the file (colours 2..4 of the new model).
    EXPECT_EQ(back->colourCount, 5);
    ASSERT_EQ(back->groupCount, 4);
    // Faces first in file order, the wheel after them.
    EXPECT_EQ(back->groups[0].GroupType, GROUP_FACE);
    EXPECT_EQ(back->groups[1].GroupType, GROUP_THICK_FACE);
    EXPECT_EQ(back->groups[2].GroupType, GROUP_TUBE);
    EXPECT_EQ(back->groups[3].GroupType, GROUP_WHEEL);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(GroupCorner(*back, back->groups[1], k), k + 1);
    EXPECT_EQ(back->colours[back->groups[0].colour].r, 255);
    // Entry 3 of a wheel block holds the point passed to AddWheel, 5 here.
    EXPECT_EQ(back->pool.data[back->groups[3].g.w.block.Index() + 3], 5);
    ASSERT_EQ(back->roundingCount, 1);
    // The rounding pair is read back as file face numbers. The wheel placed between the two faces
    // must not shift them: model group 2 comes back as face 1 and group 0 as face 0.
    EXPECT_EQ(back->rounding[0].first, 1); // model groups 2 and 0 are file faces 1 and 0
    EXPECT_EQ(back->rounding[0].second, 0);
    EXPECT_FLOAT_EQ(back->groups[3].g.w.radius, 0.024f);
}

} // namespace
