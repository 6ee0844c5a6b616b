#pragma once
// Helpers of the model data tests: fresh records, a scratch working folder, recorded messages,
// and small model builders.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modeldata/ModelRecord.h"
#include "modeldata/ModelServices.h"
#include "platform/rm/Rm.h"

std::unique_ptr<ModelRecord> NewModel();

// Records messages; questions get the scripted answers in order (then Yes).
class RecordingServices : public ModelServices {
  public:
    int Message(int id, const std::string& text, unsigned flags) override;
    std::vector<int> ids;
    std::vector<std::string> texts;
    std::vector<int> answers;
    std::string LoadString(int id) override {
        auto it = strings.find(id);
        return it == strings.end() ? std::string() : it->second;
    }
    // The program's texts by id (a language pack's); none: the German beside the id.
    std::map<int, std::string> strings;
    int textureLoads = 0;
    bool refuseTextures = false;
    bool RmLoadTexture(const std::string&, bool, std::uint32_t, platform::rm::RmTexture** texture) override {
        ++textureLoads;
        *texture = nullptr;
        return !refuseTextures;
    }
};

// Runs each test in an empty working folder with recorded services.
class ModelFolderTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    void WriteText(const std::string& name, const std::string& text);
    std::string ReadText(const std::string& name);
    // Three points and two textures in the model, a 4 x 4 and a 2 x 2 picture, their files in TEX\.
    void TwoTexturedSlots();
    std::filesystem::path dir_;
    std::filesystem::path oldDir_;
    RecordingServices services_;
};

int AddPoint(ModelRecord& m, float x, float y, float z, int sf = 0, int ref = REF_NONE);
// Corners given in file order; stored last first.
int AddFace(ModelRecord& m, std::vector<int> corners, int colour = 1, int type = GROUP_FACE);
int AddWheel(ModelRecord& m, int centre, int colour = 1);
int AddTube(ModelRecord& m, std::vector<int> points, int colour = 1);
int AddCylinder(ModelRecord& m, int a, int b, int colour = 1);
// Texture coordinates (1/50 pixel) for a face, in file order of its corners.
void SetFaceTexture(ModelRecord& m, int group, int source, std::vector<int> u, std::vector<int> v);
// A small uncompressed BMP file image (24 bits), bottom-up.
std::string MakeBmp(int width, int height, unsigned char fill = 0x40);
