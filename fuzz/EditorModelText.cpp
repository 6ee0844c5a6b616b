// The editor's model text reader (the object import) on a file of arbitrary bytes, into an empty model,
// then what the export makes of the model for the simulator (its mesh count).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/SimMeshCount.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    static auto model = std::make_unique<ModelRecord>();
    ClearModel(*model);
    fuzzsupport::WriteInput("F.MOD", data, size);
    const int result = ReadModFile(*model, "F.MOD");
    if (result == 0 && (model->pointCount > MAX_MODEL_P || model->groupCount > MAX_MODEL_G)) __builtin_trap();
    if (result == 0) CountSimMesh(SimMeshInputOfExport(*model));
    return 0;
}
