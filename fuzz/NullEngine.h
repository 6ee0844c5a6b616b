#pragma once
// The simulator's model records over a null device, for the targets that read models and worlds with the
// simulator's reader: set up once in the working folder of their own, taken down at exit.
#include "FuzzSupport.h"
#include "engine/DX.h"
#include "engine/ModelFiles.h"
#include "engine/ModelParams.h"
#include "platform/gfx/NullDevice.h"

namespace fuzzsupport {

struct NullEngine {
    DefaultModelParamSource params;
    platform::RefPtr<platform::DeviceBase> device;
    NullEngine() {
        EnterScratchFolder();
        device = platform::RefPtr<platform::DeviceBase>::Adopt(platform::CreateNullDevice(320, 240));
        device->SetCallLogging(false);
        Renderer.SetDevice(device);
        device->GetDeviceCaps(&Renderer.caps);
        SetModelParamSource(&params);
        CreateModelRecords();
    }
    ~NullEngine() { // at exit, before the leak check
        DestroyModelRecords();
        SetModelParamSource(nullptr);
        Renderer.SetDevice(nullptr);
    }
};

} // namespace fuzzsupport
