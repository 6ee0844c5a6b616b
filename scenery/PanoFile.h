#pragma once
// The panorama scenery file (.wlp): a little-endian record stream read strictly in order. The reader bounds
// every count and index by the rooms of the panorama object and by the file's length; the writer is used
// by the scenery generator and the tests.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/Trans.h"

constexpr int kPanoMaxImages = 16;
constexpr int kPanoMaxVertices = 1500;
constexpr int kPanoMaxPolygons = 1500;
constexpr int kPanoMaxSurfaces = 100;
constexpr int kPanoMaxStarts = 50;
constexpr int kPanoMaxOccluders = 128;
constexpr int kPanoMaxOverlays = 8;
constexpr int kPanoMaxEdges = 500;
constexpr int kPanoImageWidth = 8160;
constexpr int kPanoImageHeight = 3060;

// The per-image record (548 bytes in the file); only the fields the panorama reads are kept.
struct PanoImageRecord {
    std::int32_t width = kPanoImageWidth;
    float cameraHeight = 1.7f;
    std::int32_t tileCount = 8;
    float headingOffset = 0;  // degrees
    std::int32_t rowStep = 2; // whole degrees
    std::int32_t pathMode = 0;
    float fov = 135;                        // degrees down from the zenith
    float sunAzimuth = 0, sunElevation = 0; // radians
    float beaufort = 0, windDirection = 0, slopeLift = 0, thermalLift = 0;
};
constexpr std::size_t kPanoImageRecordSize = 548;

struct PanoImage {
    std::string name; // ANSI, as stored
    PanoImageRecord record;
};

struct SceneryPolygon {
    std::int32_t count = 0;
    std::int32_t corners[8] = {};
    std::int32_t surface = -1; // ground surface index, -1 none
    std::int32_t type = 0;     // 0 ground, 1 obstacle, k >= 2 part of occluder k - 2
    std::int32_t flags = 0;    // bit 0 shadow receiver, bit 1 wall, bit 2 two-sided
    Vector3 normal{0, 1, 0};
    float distance = 0;
};

// A ground surface record (172 bytes after its int32 version). The first 52 bytes are the values the
// contact physics reads as floats 0..12 (bump 0..3, friction 4..5, stiffness 6..9, height offset 10,
// maximum bump 11, friction of models without wheels 12).
struct PanoSurface {
    std::int32_t version = 1;
    std::array<std::uint8_t, 172> raw{};
    float Float(int i) const;
    void SetFloat(int i, float v);
    float BumpFrequency1() const { return Float(0); }
    float BumpAmplitude1() const { return Float(1); }
    float BumpFrequency2() const { return Float(2); }
    float BumpAmplitude2() const { return Float(3); }
    float HeightOffset() const { return Float(10); }
    float MaxBump() const { return Float(11); }
};

struct PanoLighting {
    float sun[3] = {1, 1, 1}, ambient[3] = {0.4f, 0.4f, 0.4f}, shadow[4] = {0, 0, 0, 0.5f}, fog[3] = {},
          fogStart = 0, fogEnd = 0, fogDensity = 0, lightScaleOffset = 0;
    std::uint32_t shading[3] = {};
    std::int32_t fogMode = 0;
};

struct StartPosition {
    std::int32_t kind = 3;
    std::int32_t heading10 = 0; // tens of degrees
    Vector3 position{0, 0, 0};
    float heading = 0; // degrees
    Vector3 normal{0, 1, 0};
};

// A start place the reader leaves out: it cannot be used, and the rest of the file is. `number` counts the
// file's start places from 1.
struct WlpStartLeftOut {
    enum class Why { OffTheScenery, Direction };
    int number = 0;
    StartPosition start; // as stored
    Why why = Why::OffTheScenery;
};

struct PanoOccluderRecord {
    std::int32_t region[4] = {};  // panorama pixels: left, top, width, height
    std::int32_t overlay[4] = {}; // overlay bitmap pixels
    std::int32_t overlayIndex = 0;
    std::int32_t mode = 0;
};

struct WlpFile {
    std::string sceneryName;
    std::vector<PanoImage> images;
    std::vector<Vector3> vertices;
    std::vector<SceneryPolygon> polygons;
    PanoLighting lighting;
    std::vector<PanoSurface> surfaces;
    std::vector<StartPosition> starts;
    std::vector<PanoOccluderRecord> occluders;
    std::int32_t overlayCount = 0;
    std::vector<std::array<std::int32_t, 2>> edges;
    // Read only: the start places left out (not written).
    std::vector<WlpStartLeftOut> startsLeftOut;
};

// Why a file is refused: the kind of fault and the byte of the file where it was found.
enum class WlpFault {
    None,
    Truncated, // the file ends before what its counts announce
    Count,     // a count is negative or beyond its room
    Reference, // an index names no vertex, surface, occluder or overlay
    Value,     // a value is not a number or out of its range
};
struct WlpRefusal {
    WlpFault fault = WlpFault::None;
    std::size_t offset = 0;
};

// Parses a whole .wlp file. On any fault (short file, count past its room, index out of its list, corner
// count outside 3..8, occluder mode or overlay index out of range, image fields the dome cannot use)
// returns false with `error` and `refusal` set and leaves `out` unchanged. A start place that cannot be
// used (off the scenery: more than 2 m outside its vertices' box; a value not a number; a runway heading
// outside 0..36) is left out and listed in `startsLeftOut`; the file is used without it.
bool ReadWlp(std::span<const std::uint8_t> bytes, WlpFile& out, std::string* error = nullptr,
             WlpRefusal* refusal = nullptr);
// Writes the file in the reader's layout (skipped blocks zero).
std::vector<std::uint8_t> WriteWlp(const WlpFile& file);

// The image path rule: mode 0 takes the file name beside the .wlp file, other modes keep the stored name.
// Empty when the result would leave the working folder (absolute, drive letter or a ".." component).
std::string PanoImagePath(const std::string& wlpPath, const PanoImage& image);
