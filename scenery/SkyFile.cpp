/*
 * Parses a sky file's text into a SkyFile and derives the renderer's light and fog values from it.
 * The first line is the texture name. Each later line is read into a buffer that falls back to its
 * default text once the file has ended, and is then scanned for its numbers. Any non-finite number
 * marks the whole file unreadable. The remaining helpers turn the sun's azimuth and elevation into
 * the engine's light vector and its mirrored unit direction, and pack the fog colour.
 */
#include "scenery/SkyFile.h"

#include "platform/base/Numbers.h"
#include "platform/base/TextFile.h"

#include <cmath>

namespace {
// Degrees to radians.
constexpr float kDeg = 0.01745329f;
// The runtime's fgets buffer: 99 characters and the terminator.
constexpr int kLineBuffer = 100;

// The next read into a buffer that holds `fallback` when nothing is left to read.
std::string NextLine(platform::LineReader& r, const char* fallback) {
    std::string piece;
    // A missing line gives the default text, so the scan still yields the struct's initial
    // numbers.
    if (!r.Fgets(piece, kLineBuffer)) return fallback;
    return piece;
}
} // namespace

SkyFile ParseSkyFile(std::string_view content) {
    return ParseOwnedSkyFile(std::string(content));
}

SkyFile ParseOwnedSkyFile(std::string content) {
    SkyFile s;
    platform::LineReader r{std::move(content), platform::LineReader::Mode::Text};
    std::string line;
    if (r.Fgets(line, kLineBuffer)) {
        // The buffered read keeps the line feed, so the texture name is cut there.
        if (std::size_t lf = line.find('\n'); lf != std::string::npos) line.resize(lf);
        s.texture = line;
    }
    // Values a short line does not give keep the defaults.
    line = NextLine(r, "220, 50");
    platform::ScanC(line.c_str(), "%f,%f", &s.azimuth, &s.elevation);
    line = NextLine(r, "0.6, 0.3, 0.3");
    platform::ScanC(line.c_str(), "%f,%f,%f", &s.ambient[0], &s.ambient[1], &s.ambient[2]);
    line = NextLine(r, "0.99, 0.4, 0.4");
    platform::ScanC(line.c_str(), "%f,%f,%f", &s.sun[0], &s.sun[1], &s.sun[2]);
    line = NextLine(r, "0.75, 0.75, 0.75");
    platform::ScanC(line.c_str(), "%f,%f,%f", &s.fog[0], &s.fog[1], &s.fog[2]);
    line = NextLine(r, "100, 1000");
    platform::ScanC(line.c_str(), "%f,%f", &s.fogStart, &s.fogEnd);
    line = NextLine(r, "0");
    platform::ScanC(line.c_str(), "%f", &s.lightScaleOffset);
    // A NaN or infinity in any of the fourteen numbers, for example a line "nan, 50", turns
    // readable false; the world builder then treats the file as unusable.
    for (float v : {s.azimuth, s.elevation, s.ambient[0], s.ambient[1], s.ambient[2], s.sun[0], s.sun[1], s.sun[2],
                    s.fog[0], s.fog[1], s.fog[2], s.fogStart, s.fogEnd, s.lightScaleOffset})
        s.readable = s.readable && std::isfinite(v);
    return s;
}

Vector3 SunLightVector(float azimuthDeg, float elevationDeg) {
    // Example: the default 220 and 50 degrees give about (-165270, 306418, -196962).
    const float az = azimuthDeg * kDeg, el = elevationDeg * kDeg;
    return {400000.0f * std::sin(az) * std::cos(el), 400000.0f * std::sin(el),
            400000.0f * std::cos(az) * std::cos(el)};
}

Vector3 SunDirectionFor(const Vector3& light) {
    // Only x changes sign and the length stays 400000, so the default light gives about (0.413,
    // 0.766, -0.492).
    Vector3 w{-light.x, light.y, light.z}, out;
    VecNormalize(&out, &w);
    return out;
}

std::uint32_t PackFogColour(const float rgb[3]) {
    auto channel = [](float v) -> std::uint32_t {
        float c = v * 255.0f;
        if (!(c > 0)) return 0; // NaN and negatives
        return c >= 255.0f ? 255u : static_cast<std::uint32_t>(c);
    };
    // Example: the default fog 0.75 gives 191.25, truncated to 191 (0xBF) in each channel, so
    // 0xFFBFBFBF; products of 255 or more clamp to 255.
    return 0xFF000000u | channel(rgb[0]) << 16 | channel(rgb[1]) << 8 | channel(rgb[2]);
}
