// The panorama file's ground surfaces as the flight uses them: the file read, its contact polygons built,
// a wheel rolled and a point dropped onto every polygon, and every surface pressed into by a skid and the
// airframe in the panorama's friction.
#include <cstddef>
#include <cstdint>

#include "GroundUse.h"
#include "scenery/Pano.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WlpFile wlp;
    if (!ReadWlp({data, size}, wlp)) return 0;
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\F\\F.wlp", std::move(wlp))) return 0;
    const Basis axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const Vector3& velocity : {Vector3{0, 0, 0}, Vector3{3, -1, 8}, Vector3{40, -20, 40}}) {
        pano.UpdateGroundRoughness(velocity);
        for (const SceneryPolygon& poly : pano.file.polygons) {
            if (poly.surface < 0) continue;
            // Above the polygon's first corner, once rolling and once sliding.
            const Vector3 at = pano.file.vertices.at(poly.corners[0]);
            int nearest = -1;
            float height = 0, excess = 0, octants[8];
            pano.GroundBelow(at, 1.5f, nearest, height, excess, &axes, octants);
            for (bool rolling : {true, false}) {
                PanoContactPoint point;
                point.p0 = {at.x, at.y + 0.5f, at.z};
                point.p1 = {at.x, at.y - 0.2f, at.z};
                point.rolling = rolling;
                Vector3 normal;
                const GroundSurface* surface = nullptr;
                const float depth = pano.PointContact(point, normal, surface);
                if (!std::isfinite(depth) || (surface && !fuzzsupport::Finite(normal))) __builtin_trap();
            }
        }
    }
    for (const GroundSurface& s : pano.surfaces)
        fuzzsupport::PressInto(s, true);
    return 0;
}
