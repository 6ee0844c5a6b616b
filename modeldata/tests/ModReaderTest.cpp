#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "ModelTestSupport.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/TextureRoom.h"
#include "platform/image/Image.h"

namespace {

class ModReaderTest : public ModelFolderTest {
  protected:
    int Read(const std::string& text) {
        WriteText("obj.mod", text);
        return ReadModFile(*m_, "obj.mod");
    }
    std::unique_ptr<ModelRecord> m_ = NewModel();
};

const std::string kColours = "RGBAM 2, 63, 0, 0, 1, 50\nRGBAM 4, 0, 63, 0, 0.5, 20\n"; // lines 1, 2
const std::string kTriangle = "P 0,0,0, 0\nP 1,0,0, 0\nP 0,1,0, 0\n";                  // lines 3 to 5

TEST_F(ModReaderTest, MissingFile) {
    EXPECT_EQ(ReadModFile(*m_, "nothing.mod"), -1);
}

// The line grammar's edge cases: (text, result).
TEST_F(ModReaderTest, LineGrammarCases) {
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"blank before keyword ignores the line", " P 1,2,3, 0\n", 0},
        {"lower case keyword", "p 1,2,3, 0\n", 0},
        {"comment after special function", "P 1, 2, 3, 0 ;p0 comment\n", 0},
        {"semicolon after x", "; c\n\nP 1;2,3, 0\n", 3},
        {"bare keyword without values", "P\n", 1},
        {"second colour -1 ending the line", kColours + kTriangle + "F 3, 0,1,2, 2,-1\n", 0},
        {"second colour followed by a semicolon", kColours + kTriangle + "F 3, 0,1,2, 2,4;\n", 6},
        {"ratio 1.5", kColours + kTriangle + "F 3, 0,1,2, 2,4, 1.5\n", 6},
        {"negative lid other than -1", kColours + kTriangle + "L 0,1, 0.1, 2, -2,-1\n", 6},
        {"end check of L", kColours + kTriangle + "L 0,1, 0.1, 2, -1,-1 x\n", 6},
        {"comment block", "{\nP garbage\n}\nP 1,2,3, 0\n", 0},
        {"STEPS out of range", "STEPS 16\n", 1},
        {"RUDER kind 0", "RUDER 255, 0,0,0\n", 1},
        {"EDEF 2", "EDEF 2\n", 1},
        {"RGBAM red above MAXCOLOR", "RGBAM 2, 64, 0, 0, 1, 50\n", 1},
        {"RGBAM alpha above 1", "RGBAM 2, 6, 0, 0, 1.1, 50\n", 1},
        {"MAXCOLOR 0 would divide by zero", "MAXCOLOR 0\nRGBAM 2, 0, 0, 0, 1, 50\n", 1},
        {"face with 16 corners", kTriangle + "F 16, 0,1,2,0,1,2,0,1,2,0,1,2,0,1,2,0, 1,-1\n", 4},
        {"TEX line beyond the corners", kTriangle + "F 3, 0,1,2, 1,-1\nTEX 1,1\nTEX 1,1\nTEX 1,1\nTEX 1,1\n",
         8},
    };
    for (const Case& c : cases) {
        auto fresh = NewModel();
        m_.swap(fresh);
        EXPECT_EQ(Read(c.text), c.result) << c.what;
    }
}

TEST_F(ModReaderTest, PointsAndFacesLandWithOffsets) {
    AddPoint(*m_, 9, 9, 9);
    m_->objects[0].reference = 0;
    ASSERT_EQ(Read(kColours + "MOVE 1, 0, 0\nSCALE 2\n" + kTriangle +
                   "P 0.0004, 0, 0, -1\nF 3, 0,1,2, -4, 2, 0.25\n"
                   "B 3, 2,1,0, 0.01, 2\nSTEPS 7\nY 3, 0,1,2, 0.5, 2, -1, 4\nL 1,2, 0.1, -2, 4,-1\n"),
              0);
    EXPECT_EQ(m_->pointCount, 5);
    EXPECT_EQ(m_->colourCount, 4);
    EXPECT_FLOAT_EQ(m_->points[2].localX, 4.0f); // (1 + 1) * 2
    EXPECT_FLOAT_EQ(m_->points[4].x, 2.001f);    // rounded to 1/1000 after the transform
    EXPECT_EQ(m_->points[4].hidden, 1);
    EXPECT_EQ(m_->points[4].SpecialFunction, 0);
    ASSERT_EQ(m_->groupCount, 4);
    const ModelGroup& f = m_->groups[0];
    EXPECT_EQ(f.GroupType, GROUP_FACE);
    EXPECT_EQ(f.hidden, 1);
    EXPECT_EQ(f.colour, 3); // file colour 4 is the second colour read
    EXPECT_EQ(f.g.f.secondColour, 2);
    EXPECT_FLOAT_EQ(f.g.f.ratio, 0.25f);
    EXPECT_EQ(GroupCorner(*m_, f, 0), 1);
    EXPECT_EQ(m_->pool.data[f.g.f.corners.Index()], 3); // stored last first
    EXPECT_FLOAT_EQ(m_->groups[1].g.b.thickness, 0.02f);
    const ModelGroup& y = m_->groups[2];
    EXPECT_EQ(y.g.y.segments, 7);
    EXPECT_EQ(y.g.y.lid2, COLOUR_NONE);
    EXPECT_EQ(y.g.y.lid1, 3);
    EXPECT_FLOAT_EQ(y.g.y.radius, 1.0f);
    EXPECT_EQ(m_->groups[3].hidden, 1);
    EXPECT_EQ(m_->colours[2].r, 255);
    EXPECT_EQ(m_->colours[3].g, 255);
    EXPECT_EQ(m_->colours[3].imported, 1);
}

TEST_F(ModReaderTest, GearLegsAndTheStickyErrorFlag) {
    std::string legs = "FAHRWERK 0, 90, 0, 0, 2.5, 0\nFAHRWERK 1, 0, 0, 0, 1, 0\nFAHRWERK 2, 0, 0, 0, 1, 0\n";
    ASSERT_EQ(Read(kTriangle + legs + "FAHRWERK 1, 5, 5, 5, 9, 5\n"), 0);
    EXPECT_EQ(m_->gears[0].retractFunction, 99);
    EXPECT_NEAR(m_->gears[0].rotX, kPi / 2, 1e-5f);
    EXPECT_FLOAT_EQ(m_->retractDuration, 1.0f); // the fourth line was ignored
    EXPECT_EQ(m_->gears[2].point, 2);

    auto fresh = NewModel();
    m_.swap(fresh);
    // Ends after its third angle: the error shows at the next element line (line 5).
    EXPECT_EQ(Read(kTriangle + "FAHRWERK 0, 1, 2, 3\nP 1,1,1, 0\n"), 5);
}

TEST_F(ModReaderTest, SmokePoint) {
    ASSERT_EQ(Read("RAUCH 0,0,1\n" + kTriangle), 0); // y, z, x: the point (1, 0, 0)
    EXPECT_EQ(m_->smokePoint, 1);
    EXPECT_EQ(m_->pointCount, 3);
    auto fresh = NewModel();
    m_.swap(fresh);
    ASSERT_EQ(Read("RAUCH 0.5,0.25,2\n" + kTriangle), 0);
    EXPECT_EQ(m_->pointCount, 4);
    EXPECT_EQ(m_->smokePoint, 3);
    EXPECT_FLOAT_EQ(m_->points[3].x, 2.0f);
    EXPECT_FLOAT_EQ(m_->points[3].z, 0.25f);
}

TEST_F(ModReaderTest, TexAfterCylinderAppliesToTheLastFace) {
    std::string bmp = MakeBmp(2, 2);
    ASSERT_EQ(Read(kTriangle +
                   "F 3, 0,1,2, 1,-1\nL 0,1, 0.1, 1, -1,-1\nTEX 1,2\nTEX 3,4, 0\nTEX 5,6\nTEXDATA " +
                   std::to_string(bmp.size()) + ", 2, 2, 0\n" + bmp + ";\n"),
              0);
    const ModelGroup& f = m_->groups[0];
    ASSERT_TRUE(f.g.f.tu.IsSet());
    EXPECT_EQ(f.g.f.texture, 1);
    EXPECT_EQ(m_->pool.data[f.g.f.tu.Index() + 2], 50); // corner 1 in file order is stored last
    EXPECT_EQ(m_->pool.data[f.g.f.tv.Index()], 300);
}

TEST_F(ModReaderTest, RoundingPairsAreOffsetAndBounded) {
    for (int i = 0; i < 3; ++i)
        AddPoint(*m_, float(i), 0, 0);
    for (int i = 0; i < 100; ++i)
        AddFace(*m_, {0, 1, 2});
    std::string faces = kTriangle + "F 3, 0,1,2, 1,-1\nF 3, 0,2,1, 1,-1\n";
    ASSERT_EQ(Read(faces + "E 1,0, 1\n"), 0);
    ASSERT_EQ(m_->roundingCount, 1);
    EXPECT_EQ(m_->rounding[0].first, 101);
    EXPECT_EQ(m_->rounding[0].second, 100);
    EXPECT_EQ(Read(faces + "E 1,2150, 1\n"), 6); // 2250 lies beyond the table
    EXPECT_EQ(Read(faces + "E 1,5, 0\n"), 6);    // group 105 is never read
}

TEST_F(ModReaderTest, RotorsBeyondFourAreSkippedWithAMessage) {
    std::string rotors;
    for (int i = 0; i < 5; ++i)
        rotors += "ROTOR 0, 0.3, 1,0,0, 0,1,0, 1\n";
    ASSERT_EQ(Read(kTriangle + rotors + "P 5,5,5, 0\n"), 0);
    EXPECT_EQ(CountUsedRotors(*m_), 4);
    ASSERT_EQ(services_.ids.size(), 1u);
    EXPECT_EQ(services_.ids[0], 61399);
    EXPECT_EQ(m_->pointCount, 4);
    EXPECT_EQ(m_->rotors[3].type, 3);
    EXPECT_FLOAT_EQ(m_->rotors[3].baseAxes[2].z, 1.0f);
}

// The file's rotors follow the model's, where its points' rotor numbers look for them.
TEST_F(ModReaderTest, ObjectRotorsFollowTheModelsRotors) {
    ASSERT_EQ(Read(kTriangle + "HAUPTROTOR 0, 1, 1\nHECKROTOR 1, 1, 1\n"), 0);
    ASSERT_EQ(Read(kTriangle + "P 0,0,1, 16384, 0\nROTOR 3, 0.3, 1,0,0, 0,1,0, 1\n"), 0);
    EXPECT_EQ(m_->rotors[2].inUse, 1);
    EXPECT_EQ(m_->rotors[2].centre, 6);
    EXPECT_EQ(m_->points[6].SpecialFunction, 2 * 4096 + 16384); // file rotor 0, visibility bit kept
    EXPECT_TRUE(services_.ids.empty());

    // A model with a gap in its rotors: the slot after its count is taken, so the line is skipped, not
    // written over the rotor there.
    auto fresh = NewModel();
    m_.swap(fresh);
    ASSERT_EQ(Read(kTriangle + "HAUPTROTOR 0, 1, 1\nHECKROTOR 1, 1, 1\n"), 0);
    m_->rotors[0].inUse = 0;
    ASSERT_EQ(Read(kTriangle + "ROTOR 0, 0.3, 1,0,0, 0,1,0, 1\n"), 0);
    EXPECT_EQ(m_->rotors[1].type, 1);
    EXPECT_EQ(m_->rotors[0].inUse, 0);
    EXPECT_EQ(services_.ids, (std::vector<int>{61399}));
}

TEST_F(ModReaderTest, HelicopterRotorsNeedAHelicopter) {
    m_->modelType = 1;
    ASSERT_EQ(Read(kTriangle + "HAUPTROTOR 0, 1, 1\nHECKROTOR 1, 1, 1\n"), 0);
    EXPECT_EQ(services_.ids, (std::vector<int>{61400, 61402}));
    m_->modelType = 0;
    services_.ids.clear();
    ASSERT_EQ(Read(kTriangle + "HAUPTROTOR 0, 1, 1\nHAUPTROTOR 1, 1, 1\n"), 0);
    EXPECT_EQ(services_.ids, (std::vector<int>{61401}));
    EXPECT_FLOAT_EQ(m_->rotors[0].radius, 0.5f);
}

// References must name elements that exist by the end of the file; the failing line is the one
// that gave the reference.
TEST_F(ModReaderTest, HostileReferencesFailWithTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"face corner beyond the points", kTriangle + "F 3, 0,1,3, 1,-1\n", 4},
        {"corner beyond the point table", kTriangle + "F 3, 0,1,5000, 1,-1\n", 4},
        {"negative corner", kTriangle + "F 3, 0,1,-1, 1,-1\n", 4},
        {"point reference beyond the points", "P 0,0,0, 32, 7\n", 1},
        {"cylinder end", kTriangle + "L 0,3, 0.1, 1, -1,-1\n", 4},
        {"wheel centre far beyond", kTriangle + "REIFEN 9, 0.1,0.1,0.1, 1,1, 0,0\n", 4},
        {"texture never read", kTriangle + "F 3, 0,1,2, 1,-1\nTEX 1,1, 0\n", 5},
        {"colour beyond the colours", kTriangle + "F 3, 0,1,2, 9,-1\n", 4},
        {"hidden colour beyond int", kTriangle + "F 3, 0,1,2, -99999999999,-1\n", 4},
        {"hidden tube colour beyond int", kTriangle + "Y 3, 0,1,2, 0.1, -2147483648, -1,-1\n", 4},
        {"rudder hinge", "RUDER 512, 0,0,4\n" + kTriangle, 1},
        {"rotor centre", "ROTOR 5, 0.3, 1,0,0, 0,1,0, 1\n" + kTriangle, 1},
        {"offsets that overflow", "PADD 2147483647\n" + kTriangle + "F 3, 0,1,2, 1,-1\n", 5},
        {"texture coordinate beyond 1/50-pixel range", kTriangle + "F 3, 0,1,2, 1,-1\nTEX 99999999,1\n", 5},
        {"embedded length past the end", "TEXDATA 500, 4, 4, 0\nBM\n", 1},
    };
    for (const Case& c : cases) {
        auto fresh = NewModel();
        m_.swap(fresh);
        EXPECT_EQ(Read(c.text), c.result) << c.what;
        EXPECT_EQ(m_->pointCount, 0) << c.what; // nothing added
        EXPECT_EQ(m_->pool.count, 0) << c.what;
    }
}

TEST_F(ModReaderTest, EmbeddedTextureIsPaddedToPowersOfTwo) {
    std::string bmp = MakeBmp(5, 3);
    std::string text = kTriangle + "TEXDATA " + std::to_string(bmp.size()) + ", 5, 3, 1, 10, 20, 30\n" + bmp +
                       ";\nF 3, 0,1,2, 1,-1\nTEX 1,1, 0\nTEX 2,2, 0\nTEX 3,3, 0\n";
    ASSERT_EQ(Read(text), 0);
    ASSERT_EQ(m_->textureCount, 1);
    const ModelTexture& t = m_->textures[0];
    EXPECT_EQ(t.width, 5);
    EXPECT_EQ(t.height, 3);
    EXPECT_EQ(t.texelU, 8);
    EXPECT_EQ(t.texelV, 4);
    EXPECT_EQ(t.transparent, 1);
    EXPECT_EQ(t.keyG, 20);
    std::string tex = ReadText("TEX/TEX0.BMP");
    EXPECT_EQ(static_cast<int>(tex.size()), t.fileSize);
    EXPECT_EQ(tex.size(), 54u + 24 * 4);
    EXPECT_EQ(services_.textureLoads, 1);
    EXPECT_EQ(m_->groups[0].g.f.texture, 1);

    // Imported beside that texture, a texture number near the int limit fails its line.
    EXPECT_EQ(Read(kTriangle + "F 3, 0,1,2, 1,-1\nTEX 1,1, 2147483647\n"), 5);
    EXPECT_EQ(Read(kTriangle + "REIFEN 0, 0.1,0.1,0.1, 1,1, 0,0\nREIFENTEX 1,1,1, 2147483647\n"), 5);
}

TEST_F(ModReaderTest, TexturFileBesideTheModel) {
    WriteText("sub/Skin.bmp", MakeBmp(4, 4));
    WriteText("sub/obj.mod", kTriangle + "TEXMAX 63, 31\nTEXTUR \"skin.BMP\", 1, 1, 2, 3\n");
    ASSERT_EQ(ReadModFile(*m_, "sub\\obj.mod"), 0);
    ASSERT_EQ(m_->textureCount, 1);
    EXPECT_EQ(m_->textures[0].width, 64); // TEXMAX + 1
    EXPECT_EQ(m_->textures[0].texelV, 31);
    EXPECT_EQ(m_->textures[0].keyB, 3);
    EXPECT_EQ(ReadText("TEX/TEX0.BMP"), MakeBmp(4, 4));

    // The name begins after its first character, whatever that is.
    WriteText("sub/apostrophe.mod", "TEXTUR 'skin.BMP\", 0\n");
    ASSERT_EQ(ReadModFile(*m_, "sub\\apostrophe.mod"), 0);
    EXPECT_EQ(m_->textureCount, 2);

    WriteText("sub/bad.mod", "TEXTUR \"missing.bmp\", 0\n");
    EXPECT_EQ(ReadModFile(*m_, "sub\\bad.mod"), 1);
    EXPECT_EQ(services_.ids.back(), 61397);
    services_.refuseTextures = true;
    WriteText("sub/refused.mod", "TEXTUR \"skin.bmp\", 0\n");
    EXPECT_EQ(ReadModFile(*m_, "sub\\refused.mod"), 1);
    EXPECT_EQ(services_.ids.back(), 61408);
}

// Files swapped on forums: numbers beyond float range, an embedded texture whose size its bytes do not
// hold (it would be written padded to the size given), a texture named outside the model's folder.
TEST_F(ModReaderTest, HostileFilesAreRefusedAtTheirLine) {
    const std::string bmp = MakeBmp(4, 4);
    WriteText("outside/secret.bmp", MakeBmp(4, 4));
    WriteText("models/skin.bmp", MakeBmp(4, 4));
    struct Case {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"point beyond float range", kTriangle + "P 1e39,0,0, 0\n", 4},
        {"point beyond the coordinates' range", kTriangle + "P 0,0,-2e6, 0\n", 4},
        {"scale that makes a point infinite", "SCALE 1e30\nP 1e20,0,0, 0\n", 2},
        {"thickness beyond float range", kTriangle + "B 3, 0,1,2, 1e39, 2\n", 4},
        {"wheel radius beyond range", kTriangle + "REIFEN 0, 3e38,0.1,0.1, 2,2, 0,0\n", 4},
    };
    for (const Case& c : cases) {
        auto fresh = NewModel();
        m_.swap(fresh);
        WriteText("models/obj.mod", kColours + c.text);
        EXPECT_EQ(ReadModFile(*m_, "models\\obj.mod"), c.result + 2) << c.what;
        EXPECT_EQ(m_->pointCount, 0) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists("TEX/TEX0.BMP")); // nothing unpacked for a refused texture

    // A texture name that leaves the model's folder is refused with the message naming it.
    for (const char* name : {"..\\outside\\secret.bmp", "\\etc\\hostname", "c:\\x.bmp", "../outside/secret.bmp"}) {
        WriteText("models/obj.mod", std::string("TEXTUR \"") + name + "\", 0\n");
        services_.ids.clear();
        EXPECT_EQ(ReadModFile(*m_, "models\\obj.mod"), 1) << name;
        ASSERT_FALSE(services_.ids.empty()) << name;
        EXPECT_EQ(services_.ids.back(), 61397) << name;
        EXPECT_FALSE(std::filesystem::exists("TEX/TEX0.BMP")) << name;
    }
    WriteText("models/obj.mod", "TEXTUR \"skin.bmp\", 0\n");
    EXPECT_EQ(ReadModFile(*m_, "models\\obj.mod"), 0);
}

// An embedded texture whose bytes hold no picture of the size given is left out and named, as the simulator
// draws its faces without it: the rest of the file is read, the face keeps its colour, nothing is unpacked.
TEST_F(ModReaderTest, UnusableEmbeddedTexturesAreLeftOutAndNamed) {
    const std::string bmp = MakeBmp(4, 4);
    const std::string face = "F 3, 0,1,2, 1,-1\nTEX 0,0, 0\nTEX 1,0, 0\nTEX 1,1, 0\n"; // lines 6 to 9
    const struct {
        const char* what;
        std::string block;
    } cases[] = {
        {"width 0", "TEXDATA 60, 0, 4, 0\n" + std::string(60, 'x')},
        {"no bitmap", "TEXDATA 60, 4, 4, 0\n" + std::string(60, 'x')},
        {"a size beyond its bytes", "TEXDATA " + std::to_string(bmp.size()) + ", 4096, 4096, 0\n" + bmp},
        {"a height beyond its bytes", "TEXDATA " + std::to_string(bmp.size()) + ", 4, 5, 0\n" + bmp},
        {"wider than any picture", "TEXDATA " + std::to_string(bmp.size()) + ", 16385, 4, 0\n" + bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = NewModel();
        m_.swap(fresh);
        services_.ids.clear();
        services_.texts.clear();
        ASSERT_EQ(Read(kColours + kTriangle + face + c.block + "\n;\nP 2,2,2, 0\n"), 0);
        EXPECT_EQ(m_->pointCount, 4) << "the lines after the texture were not read";
        EXPECT_EQ(m_->textureCount, 0);
        EXPECT_EQ(m_->groups[0].g.f.texture, 0);
        EXPECT_FALSE(m_->groups[0].g.f.tu.IsSet());
        EXPECT_EQ(m_->pool.count, 3) << "the coordinates stayed in the pool";
        ASSERT_EQ(services_.ids, std::vector<int>{mtext::EmbeddedTextureLeftOut});
        EXPECT_EQ(services_.texts.back(),
                  "Die Modelldatei obj.mod enthält Texturen, die nicht verwendet werden "
                  "können (Zeile 10).\r\nSie wurden weggelassen; die Flächen, die sie "
                  "tragen sollten, behalten ihre Farben.");
        EXPECT_FALSE(std::filesystem::exists("TEX/TEX0.BMP"));
    }
}

// A texture the model's textures could not hold beside the ones it has is refused at its line, naming what
// they would come to and the most; nothing is unpacked. A model textured from its drawing keeps a texture of
// the model file for the drawing's region.
TEST_F(ModReaderTest, TexturesBeyondWhatTheModelHoldsAreRefused) {
    const std::string bmp = MakeBmp(4, 4);
    const std::string block = "TEXDATA " + std::to_string(bmp.size()) + ", 4, 4, 0\n" + bmp + "\n;\n";
    // Counted as the programs hold it: its 4 x 4 pixels at 32 bits with their mip chain, twice.
    const std::uint64_t counted = texroom::CountedCopy(bmp, bmp.size());
    EXPECT_EQ(counted, ModFileLimits::TextureHeldBytes(4, 4));
    m_->textureCount = 2;
    m_->textures[0].fileSize = static_cast<std::int32_t>(ProjectFileLimits::kMaxTextureBytes / 2);
    m_->textures[1].fileSize = static_cast<std::int32_t>(ProjectFileLimits::kMaxTextureBytes / 2 - 50);
    EXPECT_EQ(Read(kTriangle + block), 4);
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::TexturesOverModel});
    EXPECT_EQ(services_.texts.back(),
              "Das Objekt kann nicht eingefügt werden: Mit der Textur in Zeile 4 hielte das Modell " +
                  std::to_string(ProjectFileLimits::kMaxTextureBytes - 50 + counted) +
                  " Bytes an Objekttexturen,\r\nes kann aber höchstens " +
                  std::to_string(ProjectFileLimits::kMaxTextureBytes) + " Bytes halten.");
    EXPECT_FALSE(std::filesystem::exists("TEX/TEX2.BMP"));
    m_->textures[1].fileSize = static_cast<std::int32_t>(ProjectFileLimits::kMaxTextureBytes / 2 - counted);
    EXPECT_EQ(Read(kTriangle + block), 0) << "a texture that fits exactly";

    auto fresh = NewModel();
    m_.swap(fresh);
    services_.ids.clear();
    for (int i = 0; i < 3; ++i)
        AddPoint(*m_, float(i), 0, 0);
    SetFaceTexture(*m_, AddFace(*m_, {0, 1, 2}), TEXSRC_MAIN, {0, 50, 100}, {0, 50, 100});
    m_->textureCount = MODEL_MAX_TEXTURES - 1;
    EXPECT_EQ(Read(block), 1);
    ASSERT_EQ(services_.ids, std::vector<int>{61398});
    EXPECT_NE(services_.texts.back().find(std::to_string(MODEL_MAX_TEXTURES - 1)), std::string::npos);
}

// The most a model file's textures come to in the editor: 250 embedded textures of 257 x 257 at 32 bits (66
// MB in the file), each copy padded to 512 x 512, held as 2.8 MB each. The file opens whole, every texture
// with it: those the model's textures have no room for whole brought down to the room left, and told.
TEST_F(ModReaderTest, TheTexturesOfAModelFileOpenWithTheirPaddingBroughtDownToTheRoomLeft) {
    const int side = 257;
    std::string bmp(54, '\0');
    auto put = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    put(10, 54), put(14, 40), put(18, side), put(22, side), put(26, 1), put(28, 32);
    bmp += std::string(static_cast<std::size_t>(side) * side * 4, '\x40');
    put(2, static_cast<std::uint32_t>(bmp.size()));
    std::string text = kTriangle;
    for (int k = 0; k < MODEL_MAX_TEXTURES; ++k)
        text += "TEXDATA " + std::to_string(bmp.size()) + ", 257, 257, 0\n" + bmp + "\n;\n";
    text += "F 3, 0,1,2, 1,-1\nTEX 0,0, 249\nTEX 256,0, 249\nTEX 0,256, 249\n";
    ASSERT_LE(text.size(), ModFileLimits::kMaxFileBytes);
    ASSERT_GT(MODEL_MAX_TEXTURES * ModFileLimits::TextureHeldBytes(512, 512), texroom::kMaxBytes);
    ASSERT_EQ(Read(text), 0) << (services_.texts.empty() ? "" : services_.texts.back());
    ASSERT_EQ(services_.ids, std::vector<int>{mtext::TexturesBroughtDown});
    EXPECT_NE(services_.texts.back().find(": 257 x 257 auf "), std::string::npos);
    ASSERT_EQ(m_->textureCount, MODEL_MAX_TEXTURES);
    EXPECT_EQ(m_->textures[0].texelU, 512);
    EXPECT_EQ(std::filesystem::file_size("TEX/TEX0.BMP"), 512u * 512 * 4 + 54);
    EXPECT_LT(m_->textures[249].texelU, 512);
    EXPECT_EQ(m_->groups[0].g.f.texture, MODEL_MAX_TEXTURES);
    std::uint64_t held = 0;
    for (int k = 0; k < MODEL_MAX_TEXTURES; ++k) {
        const std::string copy = ReadText("TEX/TEX" + std::to_string(k) + ".BMP");
        held += texroom::CountedCopy(copy, copy.size());
    }
    EXPECT_LE(held, texroom::kMaxBytes);
}

// A texture file the model names is used as the simulator uses it: any picture it takes, one larger than the
// editor draws (or than the model has room for) brought down to it as a bitmap and told; only a file that
// holds no usable picture is left out, named, and the rest of the model read.
TEST_F(ModReaderTest, TextureFilesAreBroughtToWhatTheEditorDraws) {
    platform::Image small;
    small.width = 3, small.height = 2;
    small.bgra.assign(3 * 2 * 4, 0x80);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(platform::EncodePng(small, png));
    WriteText("sub/wide.bmp", MakeBmp(6000, 40));
    WriteText("sub/small.png", std::string(png.begin(), png.end()));
    WriteText("sub/notes.bmp", "no picture here");
    WriteText("sub/huge.bmp", MakeBmp(4, 4));
    std::filesystem::resize_file("sub/huge.bmp", kMaxTextureFileBytes + 1);
    WriteText("sub/skin.bmp", MakeBmp(256, 256));
    const struct {
        const char* file;
        int width, height; // of the copy; 0: left out, -1: square, as large as the room takes
        std::uint64_t held; // the model's texture bytes before
    } cases[] = {
        {"wide.bmp", 4096, 27, 0},
        {"small.png", 3, 2, 0},
        {"notes.bmp", 0, 0, 0},
        {"huge.bmp", 0, 0, 0},
        // The model holds what leaves the smallest texture for every slot after its own.
        {"skin.bmp", -1, -1,
         texroom::kMaxBytes - ModFileLimits::kSmallestNamedCopyBytes * (MODEL_MAX_TEXTURES - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto fresh = NewModel();
        m_.swap(fresh);
        services_.ids.clear();
        std::filesystem::remove_all("TEX");
        if (c.held) {
            m_->textureCount = 1;
            m_->textures[0].inUse = 1;
            m_->textures[0].fileSize = static_cast<std::int32_t>(c.held);
        }
        const int slot = m_->textureCount;
        WriteText("sub/obj.mod", kTriangle + "TEXTUR \"" + c.file + "\", 0\nF 3, 0,1,2, 1,-1\nTEX 1,1\n"
                                 "TEX 2,2\nTEX 3,3\nP 2,2,2, 0\n");
        ASSERT_EQ(ReadModFile(*m_, "sub\\obj.mod"), 0);
        EXPECT_EQ(m_->pointCount, 4) << "the lines after the texture were not read";
        if (c.width == 0) {
            EXPECT_EQ(m_->textureCount, slot);
            EXPECT_EQ(m_->groups[0].g.f.texture, 0);
            EXPECT_EQ(services_.ids, std::vector<int>{mtext::EmbeddedTextureLeftOut});
            EXPECT_FALSE(std::filesystem::exists("TEX/TEX0.BMP"));
            continue;
        }
        ASSERT_EQ(m_->textureCount, slot + 1);
        // A picture kept smaller than it is is told once: which, from and to what size, and why.
        if (c.width == 3) {
            EXPECT_TRUE(services_.ids.empty());
        } else {
            ASSERT_EQ(services_.ids, std::vector<int>{mtext::TexturesBroughtDown});
            const std::string& told = services_.texts.back();
            EXPECT_NE(told.find(c.held ? "SKIN.BMP: 256 x 256 auf " : "WIDE.BMP: 6000 x 40 auf 4096 x 27 Pixel"),
                      std::string::npos)
                << told;
            EXPECT_NE(told.find(c.held ? "damit die Objekttexturen des Modells höchstens" : "größer als die 4096 x 4096"),
                      std::string::npos)
                << told;
        }
        const ModelTexture& t = m_->textures[slot];
        EXPECT_EQ(t.width, 256); // a named texture's coordinates keep their scale
        const std::string copy = ReadText("TEX/TEX" + std::to_string(slot) + ".BMP");
        EXPECT_EQ(static_cast<std::size_t>(t.fileSize), copy.size());
        EXPECT_LE(c.held + texroom::CountedCopy(copy, copy.size()), texroom::kMaxBytes);
        platform::Image image;
        ASSERT_TRUE(platform::DecodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(copy.data()), copy.size()),
                                        image));
        if (c.width > 0) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
        } else {
            EXPECT_EQ(image.width, image.height);
            EXPECT_GT(texroom::CountedCopy(copy, copy.size()),
                      ModFileLimits::kSmallestNamedCopyBytes * 9 / 10);
            EXPECT_LE(texroom::CountedCopy(copy, copy.size()), ModFileLimits::kSmallestNamedCopyBytes);
        }
    }
}

// A colour value outside the file's colour scale fails its line with a message that says why: the colour,
// its value and the scale (63 without a MAXCOLOR line). A line that cannot be read fails without one.
TEST_F(ModReaderTest, AColourValueOffTheScaleIsNamedWithTheScale) {
    const struct {
        std::string text;
        int result;
        std::string said; // empty: no message
    } cases[] = {
        {"FLUGZEUG\nRGBAM 2, 200, 0, 0, 1, 50\n", 2,
         "Die Farbe 2 hat den Wert 200; ein Farbwert liegt zwischen 0 und 63, der Farbskala (MAXCOLOR)."},
        {"MAXCOLOR 127.5\nRGBAM 7, 0, 0, -1, 1, 50\n", 2,
         "Die Farbe 7 hat den Wert -1; ein Farbwert liegt zwischen 0 und 127.5, der Farbskala (MAXCOLOR)."},
        {"MAXCOLOR 255\nRGBAM 2, 200, 0, 0, 1, 50\n", 0, ""},
        {"RGBAM 2, 200; 0, 0, 1, 50\n", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        services_.ids.clear();
        services_.texts.clear();
        EXPECT_EQ(Read(c.text), c.result);
        if (c.said.empty()) {
            EXPECT_TRUE(services_.ids.empty());
        } else {
            ASSERT_EQ(services_.ids, std::vector<int>{mtext::ColourValueOffScale});
            EXPECT_EQ(services_.texts.back(), c.said);
        }
    }
}

TEST_F(ModReaderTest, LimitsGiveTheirMessages) {
    for (int i = 0; i < MAX_MODEL_P; ++i)
        AddPoint(*m_, 0, 0, 0);
    EXPECT_EQ(Read("P 1,1,1, 0\n"), 1);
    EXPECT_EQ(services_.ids.back(), 61406);
    m_->pointCount = 3;
    m_->groupCount = MAX_MODEL_G;
    EXPECT_EQ(Read("L 0,1, 0.1, 1, -1,-1\n"), 1);
    EXPECT_EQ(services_.ids.back(), 61407);
    m_->groupCount = 0;
    m_->pool.count = MODEL_POOL_SIZE - 2;
    EXPECT_EQ(Read("F 3, 0,1,2, 1,-1\n"), 1);
    EXPECT_EQ(services_.ids.back(), 61407);
    m_->pool.count = 0;
    m_->roundingCount = MODEL_MAX_EDGES + 1;
    EXPECT_EQ(Read("E 0,1, 1\n"), 1);
    EXPECT_EQ(services_.ids.back(), 61404);
}

TEST_F(ModReaderTest, ObjectReferenceSpecialFunctionAndRotorBits) {
    AddPoint(*m_, 0, 0, 0, 0);
    m_->rotors[0].inUse = 1;
    m_->points[0].SpecialFunction = 0;
    m_->objects[0].reference = 0;
    AddPoint(*m_, 0, 0, 0, 512, 0); // a control surface of kind 2 exists
    ASSERT_EQ(Read("P 0,0,0, 0\nP 1,0,0, 49152, 0\nP 2,0,0, 512, 0\n"), 0);
    EXPECT_EQ(m_->points[3].SpecialFunction, 4096 + 49152); // rotor 0 of the file becomes rotor 1
    EXPECT_EQ(m_->points[3].reference, 2);
    EXPECT_EQ(m_->points[4].SpecialFunction, 0); // kind 2 existed before
}

} // namespace
