// The simulator's model text reader on a file of arbitrary bytes, with a null device: as the flown model
// (whose reading ends in the contact build, the rotor discs and the mesh build) and as the 3D world file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "engine/SimModel.h"
#include "platform/gfx/NullDevice.h"

namespace {

struct Engine {
    DefaultModelParamSource params;
    platform::RefPtr<platform::DeviceBase> device;
    Engine() {
        fuzzsupport::EnterScratchFolder();
        device = platform::RefPtr<platform::DeviceBase>::Adopt(platform::CreateNullDevice(320, 240));
        device->SetCallLogging(false);
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        SetModelParamSource(&params);
        CreateModelRecords();
    }
    ~Engine() { // at exit, before the leak check
        DestroyModelRecords();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Engine engine;
    fuzzsupport::WriteInput("HELI/F.MOD", data, size);
    const int result = ReadModelText(*CurrentModel, "HELI\\F.MOD");
    if (result == 0) ReleaseModelObjects(*CurrentModel);
    fuzzsupport::WriteInput("UMWELT/F.WLT", data, size);
    if (ReadModelText(*WorldModel, "UMWELT\\F.WLT") == 0 && WorldModel->modelType != kModelWorld) __builtin_trap();
    return 0;
}
