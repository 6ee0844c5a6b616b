#pragma once
// A copy of the shipped data folder as the working folder (the model build writes cache files there), a
// null device, both model records and the reader's parameters taken from the tables, with the shipped
// helicopter's parameters and the simulation parameters loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"

#include <unistd.h>

class ShippedModel : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        work_ = std::filesystem::temp_directory_path() / ("talver_sim_" + std::to_string(::getpid()));
        std::filesystem::remove_all(work_);
        std::string error;
        ASSERT_TRUE(platform::CopyMissingFiles(TALVER_BUILT_DATA, work_, &error)) << error;
        std::filesystem::current_path(work_);
        device_ = platform::CreateNullDevice(320, 240);
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        SetModelParamSource(&params_);
        CreateModelRecords();
        ASSERT_TRUE(LoadDefaultParameters(PhysikParamTable, 0).ok);
        ASSERT_TRUE(ReadSimParaIni().ok);
    }
    void TearDown() override {
        GroundFaceList = nullptr;
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device_->Release();
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(work_, ec);
    }

    std::filesystem::path old_;
    std::filesystem::path work_;
    platform::DeviceBase* device_ = nullptr;
    TableModelParamSource params_;
};
