/*
 * Gives each model test its own working folder under the temp directory, named by process id and
 * test name and holding HELI and FLUGZEUG. SetUp also wires a 320x240 null device into the
 * renderer, resets the build parameters and creates both model records. TearDown undoes this
 * largely in reverse order and then checks that no meshes, groups or frames remain. Read writes
 * model text to a file and reads it into the current model, and Cube puts extra lines into a
 * one-colour cube model.
 */
#pragma once
// The simulator's model on a null device: a fresh working folder with both model records, the model text
// read from a file there, and a cube to build models on.
#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/DXMesh.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "platform/base/Paths.h"
#include "platform/gfx/NullDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// A fresh working folder with a null device and both model records.
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("engine_model_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears any folder left from an earlier run with the same pid and test name, so its files
        // cannot reach this test.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "HELI");
        std::filesystem::create_directories(dir_ / "FLUGZEUG");
        // Relative model names such as "FLUGZEUG\\T.MOD" resolve against this folder, so it is
        // entered before the records are created.
        std::filesystem::current_path(dir_);
        device_ = platform::CreateNullDevice(320, 240);
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        params_.params = ModelBuildParams{};
        SetModelParamSource(&params_);
        CreateModelRecords();
    }
    void TearDown() override {
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device_->Release();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        // Checked only after the records are destroyed and the device released, so any object the
        // test kept shows up here.
        EXPECT_EQ(CDXMesh::LiveMeshes(), 0);
        EXPECT_EQ(CDXMesh::LiveGroups(), 0);
        EXPECT_EQ(CDXFrame::LiveFrames(), 0);
    }
    static void Write(const std::string& name, const std::string& text) {
        std::ofstream f(name, std::ios::binary);
        f << text;
    }
    // Returns ReadModelText's result: 0 when read, else the failing line, or -1 when no file is
    // found.
    int Read(const std::string& text, const std::string& name = "FLUGZEUG\\T.MOD") {
        Write(platform::ResolvePath(name).string(), text);
        return ReadModelText(*CurrentModel, name);
    }
    int VertexCountOfSlot(int slot) const {
        const CDXMesh* m = CurrentModel->meshes[slot];
        int n = 0;
        for (int g = 0; m && g < m->GroupCount(); ++g) n += m->Group(g)->vertexCount;
        return n;
    }

    std::filesystem::path old_, dir_;
    platform::DeviceBase* device_ = nullptr;
    DefaultModelParamSource params_;
};

inline const char* const kCubePoints = "P -1,-1,-1,0\nP 1,-1,-1,0\nP 1,1,-1,0\nP -1,1,-1,0\n"
                          "P -1,-1,1,0\nP 1,-1,1,0\nP 1,1,1,0\nP -1,1,1,0\n";
inline const char* const kCubeFaces = "F 4,0,3,2,1,1,-1\nF 4,4,5,6,7,1,-1\nF 4,0,1,5,4,1,-1\n"
                         "F 4,2,3,7,6,1,-1\nF 4,1,2,6,5,1,-1\nF 4,0,4,7,3,1,-1\n";

inline std::string Cube(const std::string& extra) {
    return std::string("FLUGZEUG\nRGBAM 1,63,0,0,1,-1\n") + extra + kCubePoints + kCubeFaces;
}
