// The sky file (UMWELT\*.sky) on arbitrary text: its lines and numbers, and the sun the world makes of them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scenery/SkyFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SkyFile sky = ParseSkyFile({reinterpret_cast<const char*>(data), size});
    if (!sky.readable) return 0;
    // What the world takes of a readable file is a number, and so is the sun made of it.
    for (float v : {sky.azimuth, sky.elevation, sky.ambient[0], sky.sun[0], sky.fog[0], sky.fogStart,
                    sky.fogEnd, sky.lightScaleOffset})
        if (!std::isfinite(v)) __builtin_trap();
    const Vector3 sun = SunDirectionFor(SunLightVector(sky.azimuth, sky.elevation));
    if (!std::isfinite(sun.x) || !std::isfinite(sun.y) || !std::isfinite(sun.z)) __builtin_trap();
    PackFogColour(sky.fog);
    return 0;
}
