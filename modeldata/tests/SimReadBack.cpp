/*
 * Holds a null 320 x 240 device, default model parameters and the simulator's model records for
 * the object's life, releasing them in reverse order. ExportAndRead writes the editor's model as
 * text, rebuilds the records and reads the file back, then checks the export's mesh count against
 * the indices the reader reached. Read rebuilds the records the same way for any file.
 */
#include "SimReadBack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelMesh.h"
#include "engine/SimModel.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelRecord.h"
#include "platform/gfx/NullDevice.h"

SimReadBack::SimReadBack(std::filesystem::path dir) : dir_(std::move(dir)) {
    // Both methods write or read under FLUGZEUG, so it must exist first.
    std::filesystem::create_directories(dir_ / "FLUGZEUG");
    device_ = platform::RefPtr<platform::DeviceBase>::Adopt(platform::CreateNullDevice(320, 240));
    Renderer.SetDevice(device_);
    device_->GetDeviceCaps(&Renderer.caps);
    params_.params = ModelBuildParams{};
    SetModelParamSource(&params_);
    CreateModelRecords();
}

SimReadBack::~SimReadBack() {
    DestroyModelRecords();
    LoadedModelPath.clear();
    SetModelParamSource(nullptr);
    Renderer.SetDevice(nullptr);
}

int SimReadBack::ExportAndRead() {
    std::string text, error;
    if (!WriteModText(model, "T.MOD", "", text, &error)) return -100;
    std::ofstream(dir_ / "FLUGZEUG" / "T.MOD", std::ios::binary) << text;
    // Fresh records, so the next-free indices compared below come from this read alone.
    DestroyModelRecords();
    CreateModelRecords();
    const int result = ReadModelText(*CurrentModel, "FLUGZEUG\\T.MOD");
    if (result == 0) {
        const SimMeshCount n = CountSimMesh(SimMeshInputOfExport(model));
        EXPECT_EQ(n.vertices, CurrentModel->nxt_vertices_indx);
        EXPECT_EQ(n.links, CurrentModel->nxt_find_vertex_indx);
        EXPECT_EQ(n.groupInfos, CurrentModel->nxt_group_info_indx);
    }
    return result;
}

int SimReadBack::Read(const std::string& windowsPath) {
    DestroyModelRecords();
    CreateModelRecords();
    // Cleared so an earlier read's path cannot carry over into this one.
    LoadedModelPath.clear();
    return ReadModelText(*CurrentModel, windowsPath);
}
