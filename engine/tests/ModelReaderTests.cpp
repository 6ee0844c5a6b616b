// The simulator's model reader: failing lines reported by number, the world's and the simulator's keywords,
// where a model file is found, a model read once and again after a failure, values and files that are
// refused at their line, and loads and releases that leave no objects behind.
#include "engine/DXMesh.h"
#include "engine/ModelContact.h"
#include "engine/ModelFiles.h"
#include "engine/tests/ModelTestFixture.h"
#include "platform/image/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

TEST_F(ModelTest, FailingLinesAreReportedByNumber) {
    struct Case {
        const char* what;
        std::string text;
        int line;
    } cases[] = {
        {"x followed by a semicolon", "FLUGZEUG\nP 1;2,3,0\n", 2},
        {"comment after the special function", "FLUGZEUG\nP 1,2,3,0 ; note\n", 2}, // no groups: last line
        {"second colour followed by a semicolon", "FLUGZEUG\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,2;\n", 5},
        {"ratio 1.5", "FLUGZEUG\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,2,1.5\n", 5},
        {"STEPS 2", "FLUGZEUG\nSTEPS 2\n", 2},
        {"MAXCOLOR below 63", "FLUGZEUG\nMAXCOLOR 10\n", 2},
        {"colour above the scale", "FLUGZEUG\nRGBAM 1,64,0,0,1,-1\n", 2},
        {"face naming a missing point", "FLUGZEUG\nP 0,0,0,0\nF 3,0,1,2,1,-1\n", 3},
        {"fourth rotor", "FLUGZEUG\nP 0,0,0,0\nROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\n"
                         "ROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\nROTOR 0,1,1,0,0,0,1,0,1\n", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.line) << c.what;
    EXPECT_EQ(ReadModelText(*CurrentModel, "FLUGZEUG\\MISSING.MOD"), -1);
    EXPECT_EQ(CurrentModel->pointCount, 0); // nothing of a failed read is kept
}

TEST_F(ModelTest, WorldFileAndSimulatorKeywords) {
    WorldModel->modelType = kModelWorld;
    Write("WELT.WLT", "START 1,10,0,5,90,61341\nBODEN 1,2,3,4,5,6,7,8,9,10\n");
    CDXFrame* placement = nullptr;
    Renderer.CreateFrame(nullptr, &placement);
    WorldModel->placementFrame = FrameRef::Adopt(placement);
    EXPECT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0); // a world without points or groups reads
    EXPECT_EQ(WorldModel->placementFrame, placement);      // reading the world keeps its frames
    EXPECT_EQ(WorldModel->startCount, 1);
    EXPECT_FLOAT_EQ(WorldModel->starts[0].x, -10.0f);
    EXPECT_EQ(WorldModel->starts[0].textId, 61341);
    EXPECT_FLOAT_EQ(WorldModel->groundSurface[9], 10.0f);
    // A ground face: corners rotated until the first lies at or below the third in x and z.
    Write("WELT.WLT", "P 1,0,1,0\nP 0,0,1,0\nP 0,0.5,0,0\nP 1,0,0,0\n"
                      "FBODEN 4,0,1,2,3,1,-1,1,2,3,4,5,6,7,8,9,10\n");
    ASSERT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0);
    ASSERT_EQ(WorldModel->groundFaces.size(), 1u);
    const WorldGroundFace& f = WorldModel->groundFaces[0];
    EXPECT_LE(f.corner0.x, f.corner2.x);
    EXPECT_LE(f.corner0.z, f.corner2.z);
    EXPECT_FLOAT_EQ(WorldModel->heightBound, 0.6f);
    EXPECT_FLOAT_EQ(f.surface[0], 1.0f);
    // CREASE, WURFSTART, FAHRWERK: a fourth leg is ignored.
    ASSERT_EQ(Read(Cube("CREASE 100\nWURFSTART\nFAHRWERK 0,90,0,0,2.5,0\nFAHRWERK 1,0,0,0,2,0\n"
                        "FAHRWERK 2,0,0,0,2,0\nFAHRWERK 3,0,0,0,2,0\n")),
              0);
    EXPECT_NEAR(CurrentModel->crease, -0.1736f, 1e-4);
    EXPECT_EQ(CurrentModel->handLaunch, 1);
    EXPECT_EQ(CurrentModel->gearLegCount, 3);
    EXPECT_EQ(CurrentModel->gearLegs[2].point, 2);
    EXPECT_NEAR(CurrentModel->gearLegs[0].rx, 1.5707963f, 1e-5);
}

TEST_F(ModelTest, FileFoundInAModelSubfolder) {
    fs::create_directories("HELI/Trainer");
    Write("HELI/Trainer/T.MOD", Cube(""));
    EXPECT_EQ(ReadModelText(*CurrentModel, "HELI\\T.MOD"), 0);
    EXPECT_EQ(ReadModelText(*CurrentModel, "Flugzeug\\T.MOD"), -1); // searched below Flugzeug only
}

TEST_F(ModelTest, TooManyMovingPartsAreRefused) {
    // 80 frame slots: slot 0 and 79 wheels fit, the 80th wheel does not.
    std::string text = "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\nF 3,0,1,2,1,-1\n";
    int lines = 6;
    for (int i = 0; i < 80; ++i) {
        text += "P " + std::to_string(i) + ",-1,3,0\nREIFEN " + std::to_string(3 + i) + ",0.2,0.1,0.1,1,1,32,0\n";
        lines += 2;
    }
    EXPECT_EQ(Read(text), lines);
    EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
}

TEST_F(ModelTest, LoadModelIfChangedReadsOnceAndRetriesAfterFailure) {
    params_.params.modelType = 1;
    params_.params.planeName = "T";
    int reads = 0;
    ModelHooks().modelFileTimeRead = [&](long long) { ++reads; };
    Write("FLUGZEUG/T.MOD", Cube(""));
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(reads, 1);
    CurrentModel->reloadFlags[1] = 1;
    EXPECT_EQ(LoadModelIfChanged(), 0);
    EXPECT_EQ(reads, 2);
    CurrentModel->reloadFlags[1] = 0;
    params_.params.planeName = "MISSING";
    EXPECT_EQ(LoadModelIfChanged(), -1);
    EXPECT_EQ(LoadModelIfChanged(), -1);
    EXPECT_EQ(reads, 4); // a failed read is tried again
    params_.params.planeName = std::string(300, 'X');
    EXPECT_EQ(LoadModelIfChanged(), -1); // a name that makes the path too long is refused
    std::string path;
    EXPECT_FALSE(ModelFilePath(path));
    // A name from a parameter file or a demo stays inside the model folders.
    Write("T.MOD", Cube(""));
    params_.params.planeName = "..\\T";
    EXPECT_FALSE(ModelFilePath(path));
    EXPECT_EQ(LoadModelIfChanged(), -1);
    ModelHooks().modelFileTimeRead = nullptr;
}

TEST_F(ModelTest, LoadReleaseCyclesLeaveNoObjects) {
    params_.params.size = 1.5f;
    std::string text = std::string("HELI\nRGBAM 1,63,63,63,1,-1\n") + kCubePoints + kCubeFaces +
                       "P 0,1.2,0,0\nHAUPTROTOR 8,1,1\nP 2,-1,0,0\nREIFEN 9,0.3,0.1,0.15,1,1,32,0\n";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Read(text, "HELI\\H.MOD"), 0);
    ReleaseModelObjects(*CurrentModel);
    EXPECT_EQ(CurrentModel->nextFreeFrame, 1);
    EXPECT_NE(CurrentModel->frames[0], nullptr); // slot 0 is the world's placement frame and stays
    EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
}

TEST_F(ModelTest, HostileValuesNeverCrash) {
    // Huge numbers, references to nowhere, degenerate shapes: a result (0 or a line number), nothing else.
    const std::string texts[] = {
        Cube("P 1e40,-1e40,0,0\nP 0,0,0,32,1999\nP 0,0,0,64,-5\nREIFEN 9,1e40,0,0,1,1,32,0\nTEX 1e40,-1e40\n"
             "TEX 3e38,0\nREIFENTEX 1e40,1e40,-1e40,0\n"),
        Cube("P 0,0,0,256,9\nP 1,0,0,256,9\nRUDER 256,8,9,2000\nL 8,8,0.1,1,1,1\nY 3,8,8,8,0.1,1,1,1\n"),
        Cube("HAUPTROTOR 2049,1,1\n"),
        Cube("TEXTUR \"NOPE.BMP\",1,255,0,255\n"),
        Cube("TEXDATA 999999999,4,4,0\n"),
        Cube("F 15,0,1,2,3,4,5,6,7,0,1,2,3,4,5,6,1,-1\nB 3,0,0,0,1e40,1\nSCALE 0\nP 1,1,1,0\n"),
        std::string("HELI\nP 0,0,0,4096,0\nP 1,0,0,12288,0\nP 0,1,0,0\nF 3,0,1,2,1,-1\nHAUPTROTOR 0,1,1\n"),
    };
    for (const std::string& t : texts) {
        int r = Read(t, "HELI\\X.MOD");
        EXPECT_TRUE(r == 0 || r > 0) << t.substr(0, 60) << " -> " << r;
    }
}

TEST_F(ModelTest, ExtremeIntegersGiveAResultWithoutOverflow) {
    // Numbers at the ends of int: each is refused by its line or read, with no arithmetic overflow.
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    ASSERT_TRUE(SaveImageFile("FLUGZEUG\\W.BMP", im, ImageFileType::Bmp, 24));
    const std::string texture = "TEXTUR \"W.BMP\",0\n";
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"lowest colour", Cube("F 3,0,1,2,-2147483648,-1\n"), 3},
        {"point offset at the top", Cube("PADD 2147483647\nF 3,1,2,3,1,-1\n"), 4},
        {"face texture number at the top", Cube("F 3,0,1,2,1,-1\nTEX 0,0,2147483647\n"), 0},
        {"wheel texture number at the top",
         Cube("P 2,-1,0,0\nREIFEN 0,0.3,0.1,0.15,1,1,32,0\nREIFENTEX 1,1,1,2147483647\n"), 0},
        {"texture size at the top", Cube(texture + "TEXMAX 2147483647,2147483647\nF 3,0,1,2,1,-1\nTEX 0,0,0\n"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.result) << c.what;
    EXPECT_EQ(CurrentModel->textures[0].paddedWidth, 2147483647);
    // The name's first character opens it whatever it is; a line that ends after the keyword fails.
    EXPECT_EQ(Read(Cube("TEXTUR 'W.BMP\",0\n")), 0);
    EXPECT_EQ(CurrentModel->textureCount, 1);
    EXPECT_EQ(Read(Cube("TEXTUR\n")), 3);
    // A texture size of 0 from TEXMAX: the wheel's coordinates stay finite, as the faces' do.
    ASSERT_EQ(Read(Cube(texture + "TEXMAX 3,-1\nP 2,-1,0,0\nREIFEN 0,0.3,0.1,0.15,1,1,32,0\nREIFENTEX 1,1,1,0\n")), 0);
    ASSERT_EQ(CurrentModel->textures[0].paddedHeight, 0);
    for (int i = 0; i < CurrentModel->nxt_vertices_indx; ++i)
        ASSERT_TRUE(std::isfinite(CurrentModel->vertexPool[i].u) && std::isfinite(CurrentModel->vertexPool[i].v)) << i;
}

// Files swapped on forums: a number beyond float range, a world that says it is a helicopter, an embedded
// texture that claims more than its bytes hold, a texture named outside the model's folder.
TEST_F(ModelTest, HostileFilesAreRefusedAtTheirLine) {
    Image im;
    im.width = im.height = 4;
    im.bgra.assign(64, 200);
    std::vector<std::uint8_t> bmp;
    ASSERT_TRUE(EncodeBmp(im, 24, bmp));
    const std::string four(bmp.begin(), bmp.end());
    const std::string five = "P 0,0,0,0\nP 1,0,0,0\nP 1,1,0,0\nP 0,1,0,0\n";
    fs::create_directories("OUTSIDE");
    ASSERT_TRUE(SaveImageFile("OUTSIDE\\W.BMP", im, ImageFileType::Bmp, 24));
    ASSERT_TRUE(SaveImageFile("FLUGZEUG\\W.BMP", im, ImageFileType::Bmp, 24));
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"point beyond float range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "P 1e39,0,1,0\nB 4,0,1,2,4,0.1,1\n", 7},
        {"point beyond the coordinates' range", "FLUGZEUG\n" + five + "P 0,2e6,0,0\n", 6},
        {"scale that makes a point infinite", "FLUGZEUG\nSCALE 1e30\nP 1e20,0,0,0\n", 3},
        {"thickness beyond float range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "B 4,0,1,2,3,1e39,1\n", 7},
        {"cylinder radius beyond range", "FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n" + five + "L 0,1,3e38,1,-1,-1\n", 7},
        {"smoke outlet beyond the coordinates' range", Cube("RAUCH 0,3e38,0\n"), 3},
        {"embedded size beyond its bytes",
         "FLUGZEUG\nTEXDATA " + std::to_string(four.size()) + ",4096,4096,0\n" + four + "\n;\n" + Cube(""), 0},
        {"embedded size within its bytes",
         "FLUGZEUG\nTEXDATA " + std::to_string(four.size()) + ",4,3,0\n" + four + "\n;\n" + Cube(""), 0},
        {"texture outside the model's folder", Cube("TEXTUR \"..\\OUTSIDE\\W.BMP\",0\n"), 3},
        {"texture by an absolute path", Cube("TEXTUR \"\\TMP\\W.BMP\",0\n"), 3},
        {"texture beside the model", Cube("TEXTUR \"W.BMP\",0\n"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.result) << c.what;
    // A contact build on any finite values: no NaN reaches an int.
    ASSERT_EQ(Read(Cube("")), 0);
    for (int i = 0; i < CurrentModel->pointCount; ++i) {
        CurrentModel->points[i].x = (i & 1) ? 3e38f : -3e38f;
        CurrentModel->points[i].y = (i & 2) ? 3e38f : -1e-30f;
    }
    BuildContactData(*CurrentModel);
}

// A size or centre of gravity that a descriptor's limits let through but that carries the model beyond the
// coordinates a model may have: the model is refused at its last line, as a file beyond them is, instead
// of being built with points or a contact radius that are no numbers.
TEST_F(ModelTest, AModelScaledBeyondTheCoordinatesIsRefused) {
    const std::string heli = "HELI\nRGBAM 1,63,0,0,1,-1\nP 0,0,0,0\nP 0.5,0,0,0\nP 0,0.5,0,0\nP 0,0,0.5,0\n"
                             "F 3,1,2,3,1,-1\nHAUPTROTOR 0,1,1\n";
    struct Case {
        const char* what;
        float size, cgY;
        int result;
    } cases[] = {
        {"size 1e30", 1e30f, 0, 8},
        {"centre of gravity 3e38", 1.35f, 3e38f, 8},
        {"size 3e6", 3e6f, 0, 8},
        {"size 3", 3, 0.25f, 0},
    };
    for (const Case& c : cases) {
        params_.params.size = c.size;
        params_.params.cgY = c.cgY;
        EXPECT_EQ(c.result, Read(heli)) << c.what;
        if (c.result == 0) {
            EXPECT_TRUE(std::isfinite(CurrentModel->contactRadius)) << c.what;
        }
    }
}

TEST_F(ModelTest, AWorldFileStaysAWorldWhateverItSays) {
    WorldModel->modelType = kModelWorld;
    for (const char* type : {"", "HELI\n", "FLUGZEUG\n"}) {
        Write("WELT.WLT", std::string(type) + "P 1,0,1,0\nP 0,0,1,0\nP 0,0.5,0,0\nP 1,0,0,0\n"
                                              "FBODEN 4,0,1,2,3,1,-1,1,2,3,4,5,6,7,8,9,10\n");
        ASSERT_EQ(ReadModelText(*WorldModel, "WELT.WLT"), 0) << type;
        EXPECT_EQ(WorldModel->modelType, kModelWorld) << type;
        EXPECT_EQ(WorldModel->groundFaces.size(), 1u) << type;
    }
}
