// The panorama scenery file (.wlp): the reader on arbitrary bytes, then what the scenery derives from an
// accepted file (contact polygons, scenery edges, obstacle planes) and the queries a flight asks of it.
#include <cstddef>
#include <cstdint>

#include "scenery/Pano.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WlpFile wlp;
    if (!ReadWlp({data, size}, wlp)) return 0;
    CDXPano pano;
    if (!pano.Assign("Umwelt\\Wlp\\F\\F.wlp", std::move(wlp))) return 0;
    // A model at the camera's place and one falling through it, against everything the file made.
    const Vector3 at{0, 1, 0};
    const Basis axes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    int nearest = -1;
    float height = 0, excess = 0, octants[8];
    pano.GroundBelow(at, 1.5f, nearest, height, excess, &axes, octants);
    PanoContactPoint point;
    point.p0 = {0, 0.5f, 0};
    point.p1 = {0, -0.5f, 0};
    point.rolling = true;
    Vector3 normal;
    const GroundSurface* surface = nullptr;
    pano.PointContact(point, normal, surface);
    for (int e = 0; e < static_cast<int>(pano.edges.size()); ++e) {
        Vector3 position;
        float depth = 0;
        pano.EdgeContact({-1, 0.5f, 0}, {-1, 1.5f, 0}, {2, 0, 0}, {2, 0, 0}, e, true, position, depth,
                         normal);
    }
    pano.RotorStrike(at, {0, 1, 0}, 1);
    Vector3 drawn{0, 1, 0};
    pano.ClipBehindObstacle({0, 1, 10}, drawn);
    int kind = 1, heading = 27;
    const int start = pano.FindStartPosition(kind, heading);
    pano.GetStartPositionName(start);
    return 0;
}
