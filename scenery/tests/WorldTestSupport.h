/*
 * Gives each test its own temporary folder with a copy of the built data, made the working
 * directory so the world's relative paths read the copy. SetUp also resets the simulation values,
 * names the TRAINER model, installs a device and a RecordingHost, and seeds the random numbers.
 * TearDown undoes this in roughly reverse order.
 */
#pragma once
// A working folder with a copy of the built data tree, the simulation values the world reads, both model
// records and a device (null by default), for tests of the world build.
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "flight/ParamTable.h"
#include "flight/Terrain.h"
#include "platform/base/Rand.h"
#include "platform/base/WorkingFolder.h"
#include "platform/gfx/NullDevice.h"
#include "scenery/SceneryValues.h"
#include "scenery/WorldSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// Writes the shared table directly, so the value stays for later tests unless SetUp sets that slot
// again.
inline void SetSimValue(int slot, float v) {
    SimParamTable[slot].isFloat = 1;
    SimParamTable[slot].value = v;
}

// Answers of the application, counted.
struct RecordingHost : SceneryHost {
    std::vector<int> messages;
    std::u16string lastText;
    // -1 means EndProgram was never called, since a real code may be 0.
    int parameterDialogs = 0, selectDialogs = 0, ended = -1;
    bool acceptSelect = false;
    // Runs before acceptSelect is returned, so a test can change the model name or the answer of
    // this very call.
    std::function<void()> onSelect;
    // Keeps messages and program ends in one order, so a test can check the message came before
    // the end.
    std::vector<std::string> events;
    void ShowMessage(int id, const std::u16string& text, Icon) override {
        events.push_back("message " + std::to_string(id));
        messages.push_back(id);
        lastText = text;
    }
    bool OnModelParameters() override {
        ++parameterDialogs;
        return true;
    }
    bool OnModelSelect() override {
        ++selectDialogs;
        if (onSelect) onSelect();
        return acceptSelect;
    }
    void EndProgram(int code) override {
        events.push_back("end " + std::to_string(code));
        ended = code;
    }
};

class WorldFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        // The process id and test name keep runs and tests apart; any leftover folder of the same
        // name is removed first.
        work_ = std::filesystem::temp_directory_path() /
                ("talver_world_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(work_);
        std::string error;
        ASSERT_TRUE(platform::CopyMissingFiles(TALVER_BUILT_DATA, work_, &error)) << error;
        std::filesystem::current_path(work_);
        ResetSceneryValues();
        SetSimValue(SimSlot::GRASHOEHE, 0.1f);
        SetSimValue(SimSlot::VEGETATIONSDICHTE, 50);
        SetSimValue(SimSlot::GELAENDEERHEBUNGEN, 1);
        SetSimValue(SimSlot::GELAENDEPARAMETER1, 0);
        SetSimValue(SimSlot::GELAENDEPARAMETER2, 0);
        SetSimValue(SimSlot::V_WIND, 0);
        SetSimValue(SimSlot::WINDRICHTUNG, 0);
        params_.params.heliName = "TRAINER";
        params_.params.size = 1.35f;
        params_.params.cgY = 0.25f;
        SetModelParamSource(&params_);
        // A device that is already set is kept; otherwise a 320 x 240 null device is made.
        if (!device_) device_ = platform::RefPtr<platform::Device>::Adopt(platform::CreateNullDevice(320, 240));
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        SetSceneryHost(&host_);
        // A fixed seed makes random placements, such as trees, repeat from run to run.
        platform::Srand(1);
    }
    void TearDown() override {
        // The world goes before the model records and the device it uses.
        ReleaseWorld();
        DestroyModelRecords();
        LoadedModelPath.clear();
        SetSceneryHost(nullptr);
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
        device_.Reset();
        // Leave the folder before removing it; the error_code form keeps a failed removal from
        // throwing.
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(work_, ec);
    }

    std::filesystem::path old_, work_;
    platform::RefPtr<platform::Device> device_;
    DefaultModelParamSource params_;
    RecordingHost host_;
};
