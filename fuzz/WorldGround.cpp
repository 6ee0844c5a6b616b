// The 3D world file's ground values as the flight uses them: the world read by the simulator's reader (null
// device), its default ground and ground faces taken over by the flight, bumps measured along the ground
// and every surface pressed into by a skid and the airframe.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "GroundUse.h"
#include "NullEngine.h"
#include "engine/ModelFiles.h"
#include "flight/SimModelLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzsupport::NullEngine engine;
    static const GroundSurface grass = DefaultGroundSurface;
    fuzzsupport::WriteInput("UMWELT/F.WLT", data, size);
    if (ReadModelText(*WorldModel, "UMWELT\\F.WLT") != 0) return 0;
    DefaultGroundSurface = grass;
    std::vector<StartPlace> starts;
    std::vector<GroundFace> faces;
    WorldFromModel(*WorldModel, starts, faces);
    GroundFaceList = faces.empty() ? nullptr : faces.data();
    // Along the runway and across the faces: the bumps a rolling wheel follows.
    for (float x = -60; x <= 60; x += 7.5f)
        for (float z = -60; z <= 60; z += 7.5f) {
            const GroundSurface* surface = nullptr;
            const GroundFace* face = GroundFaceList;
            const float c = ContactClearance({x, 0.01f, z}, 32, surface, face);
            if (!std::isfinite(c) || !surface) __builtin_trap();
        }
    fuzzsupport::PressInto(DefaultGroundSurface, false);
    for (const GroundFace& f : faces)
        fuzzsupport::PressInto(f.surface, false);
    GroundFaceList = nullptr;
    return 0;
}
