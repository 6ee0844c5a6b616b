#pragma once
// The simulator's side of the export tests: a null device, the default model parameters and the
// simulator's model records, for the life of the object; the editor's model exported into the
// test's scratch folder and read back by the simulator's reader.
#include <filesystem>
#include <string>

#include "engine/ModelParams.h"
#include "platform/base/RefPtr.h"

namespace platform {
class DeviceBase;
}

class SimReadBack {
  public:
    explicit SimReadBack(std::filesystem::path dir);
    ~SimReadBack();
    SimReadBack(const SimReadBack&) = delete;
    SimReadBack& operator=(const SimReadBack&) = delete;

    // Exports the editor's model as FLUGZEUG\T.MOD and reads it with the simulator's reader
    // (0: read, else the reader's line, -100 when the export refused). On a read the export's
    // count of what the simulator builds must be what it built.
    int ExportAndRead();
    // Reads a model file with the simulator's reader into a fresh CurrentModel: 0, else the reader's result.
    int Read(const std::string& windowsPath);

  private:
    std::filesystem::path dir_;
    platform::RefPtr<platform::DeviceBase> device_;
    DefaultModelParamSource params_;
};
