#pragma once
// The sky file (UMWELT\<Himmel>.sky): up to seven text lines naming the sky texture and giving the sun,
// the ambient and sun colours, the fog and the light scale offset. Missing lines take their defaults.
#include "geometry/Trans.h"

#include <cstdint>
#include <string>
#include <string_view>

struct SkyFile {
    std::string texture;                 // line 1, relative to UMWELT\ (cut at its line feed)
    float azimuth = 220, elevation = 50; // degrees
    float ambient[3] = {0.6f, 0.3f, 0.3f};
    float sun[3] = {0.99f, 0.4f, 0.4f};
    float fog[3] = {0.75f, 0.75f, 0.75f};
    float fogStart = 100, fogEnd = 1000;
    float lightScaleOffset = 0;
    // False when a number of the file is not finite ("nan", "inf", beyond a float): the file is refused as
    // one that cannot be read.
    bool readable = true;
};

// Reads the file's content as the runtime's text mode and a 100-character line buffer would.
SkyFile ParseSkyFile(std::string_view content);
SkyFile ParseOwnedSkyFile(std::string content); // the same, reading the content where it lies

// The light vector of the sun, 400000 m out (engine axes), for azimuth and elevation in degrees.
Vector3 SunLightVector(float azimuthDeg, float elevationDeg);
// Unit vector toward the sun in world axes (x mirrored) for that light vector.
Vector3 SunDirectionFor(const Vector3& light);
// Alpha 255 and the three components x 255, truncated: 0xAARRGGBB.
std::uint32_t PackFogColour(const float rgb[3]);
