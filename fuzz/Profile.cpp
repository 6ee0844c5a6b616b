// The settings (ini) functions on a file of arbitrary bytes: reads, the key list, and a write that must
// read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/base/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::EnterScratchFolder();
    fuzzsupport::WriteInput("F.INI", data, size);
    platform::Profile profile("F.INI");
    for (const std::string& key : profile.Keys("Simulation"))
        profile.GetString("Simulation", key, "");
    profile.GetInt("Simulation", "Modell", 7);
    if (profile.WriteString("Simulation", "Fuzz", "value") &&
        profile.GetString("Simulation", "Fuzz", "") != "value")
        __builtin_trap();
    return 0;
}
