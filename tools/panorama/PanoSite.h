#pragma once
// A panorama site: where in the world the photo is taken, and everything made for it there (the photo,
// the overlays of its foreground objects, the scenery file).
#include <filesystem>
#include <string>
#include <vector>

#include "PanoProps.h"

namespace platform {
class Device;
}

namespace pano {

// A cube face of 4096 pixels puts about 1.6 rendered pixels on a photo pixel where the face is coarsest
// (its middle) and more toward its edges; with 3 x 3 samples a photo pixel every edge comes out smooth.
constexpr int kCubeFaceSize = 3072;
constexpr int kPhotoSamples = 3;
constexpr int kOverlaySamples = 4;

// The world the panoramas are taken in: the simulator's 3D world with its shipped settings (grass height,
// vegetation, sky "sonnig" with cloud picture, haze and ground textures, the windsock), hills on the horizon
// (the scenery dialog's "Geländeerhebungen") and the sceneries' wind in the windsock.
struct WorldLook {
    float grassHeight = 0, vegetation = 50, hills = 40;
    float windSpeed = 2.5f;            // m/s: Beaufort 2, as the sceneries give it
    float windDirectionWorld = 0;      // the 3D world's WINDRICHTUNG of the sceneries' wind
    float panoramaWindDirection = 270; // the same wind in the panoramas' compass (a quarter turn apart)
    unsigned treeSeed = 31;
};
WorldLook PanoramaWorld();

struct Site {
    std::string name;      // folder and file title under UMWELT\Wlp
    std::string sky;       // the sky file's title (the world's setting "Himmel")
    double x = 0, z = 0;   // the pilot's place, world axes
    double headingDeg = 0; // the photo's heading offset: what lies in the middle of the photo
    V3 front;              // the start place in front of the pilot (the 3D world's, at its pilot place)
};
// "Modellflugplatz" from the 3D world's pilot place; "Am Helipad" from beside the helipad.
std::vector<Site> Sites();

// Photographs the site and writes its folder under <share>\UMWELT\Wlp. False with `error` on failure.
bool MakePanorama(const Site& site, platform::Device* device, const std::filesystem::path& share, int threads,
                  std::string* error);

} // namespace pano
