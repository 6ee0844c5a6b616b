// The sky file (UMWELT\*.sky) on arbitrary text: its lines and numbers, and the sun the world makes of them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scenery/SkyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SkyFile sky = ParseSkyFile({reinterpret_cast<const char*>(data), size});
    SunDirectionFor(SunLightVector(sky.azimuth, sky.elevation));
    PackFogColour(sky.fog);
    return 0;
}
