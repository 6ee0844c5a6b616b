#pragma once
// The photo of a panorama: the scene as six cube faces from the camera, rendered by the engine on the GL
// device, then resampled into the equirectangular photo of the scenery format (8160 columns round the
// horizon, 3060 rows from the zenith down the field of view), each photo pixel the average of a grid of
// samples taken in linear light, so edges come out anti-aliased.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "PanoProps.h"
#include "platform/image/Image.h"
#include "scenery/PanoFile.h"

namespace platform {
class Device;
}

namespace pano {

// One rendered cube face: RGB rows, top first, and the camera that took it (engine axes).
struct CubeFace {
    int size = 0;
    std::vector<std::uint8_t> rgb;
    V3 forward, up, right;
};

// Renders the six faces (size x size pixels) of the scene the engine holds, from `eye` (engine axes).
// The device's back buffer must be size x size.
bool RenderCube(platform::Device* device, int size, V3 eyeEngine, std::array<CubeFace, 6>& faces);

// The photo's geometry: heading offset (degrees) and field of view down from the zenith (degrees).
struct PhotoLayout {
    double headingDeg = 0, fovDeg = 135;
    int width = kPanoImageWidth, height = kPanoImageHeight;
};

// The world-axis direction (x the engine's negated) of a continuous photo position (column, row; pixel
// c covers c to c + 1).
V3 PhotoDirection(const PhotoLayout& l, double column, double row);
// And the continuous photo position of a world-axis direction.
void PhotoPosition(const PhotoLayout& l, V3 d, double& column, double& row);

// The photo from the faces: `samples` x `samples` samples a pixel, rows spread over `threads` threads.
platform::Image ResamplePhoto(const std::array<CubeFace, 6>& faces, const PhotoLayout& l, int samples,
                              int threads);

// Coverage of a photo pixel region (left, top, width, height; columns wrap round the horizon) by what
// `hit` says a ray from the camera along a world-axis direction meets: 0 to 255 per pixel, `samples` x
// `samples` rays a pixel.
std::vector<std::uint8_t> CoverageMask(const PhotoLayout& l, int left, int top, int width, int height,
                                       int samples, const std::function<bool(V3)>& hit, int threads);

} // namespace pano
