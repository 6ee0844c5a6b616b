// The simulator's model text reader on a file of arbitrary bytes, with a null device: as the flown model
// (whose reading ends in the contact build, the rotor discs and the mesh build) and as the 3D world file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "NullEngine.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::NullEngine engine;
    fuzzsupport::WriteInput("HELI/F.MOD", data, size);
    const int result = ReadModelText(*CurrentModel, "HELI\\F.MOD");
    if (result == 0) ReleaseModelObjects(*CurrentModel);
    fuzzsupport::WriteInput("UMWELT/F.WLT", data, size);
    if (ReadModelText(*WorldModel, "UMWELT\\F.WLT") == 0 && WorldModel->modelType != kModelWorld) __builtin_trap();
    return 0;
}
