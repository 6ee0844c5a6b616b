// The simulator's model text reader on a file of arbitrary bytes, with a null device.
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
    return 0;
}
