#include "scenery/PanoFile.h"

#include <algorithm>
#include <cmath>

#include "engine/GroundValues.h"
#include "modeldata/ModelLimits.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"

using platform::BinaryReader;
using platform::BinaryWriter;

float PanoSurface::Float(int i) const {
    return platform::LoadF32(raw.data() + 4 * i);
}
void PanoSurface::SetFloat(int i, float v) {
    platform::StoreF32(raw.data() + 4 * i, v);
}

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A count field: non-negative, within its room and within what the rest of the file can hold.
bool ReadCount(BinaryReader& r, int room, std::size_t recordSize, std::int32_t& n, const char* what,
               std::string* error) {
    n = r.I32();
    if (r.Failed()) return Fail(error, std::string("file ends before the ") + what + " count");
    if (n < 0 || (room >= 0 && n > room)) return Fail(error, std::string(what) + " count out of range");
    if (static_cast<std::size_t>(n) * recordSize > r.Remaining())
        return Fail(error, std::string("file ends inside the ") + what);
    return true;
}

PanoImageRecord ReadImageRecord(std::span<const std::uint8_t> rec) {
    const std::uint8_t* p = rec.data();
    PanoImageRecord r;
    r.width = static_cast<std::int32_t>(platform::LoadU32(p + 192));
    r.cameraHeight = platform::LoadF32(p + 208);
    r.tileCount = static_cast<std::int32_t>(platform::LoadU32(p + 212));
    r.headingOffset = platform::LoadF32(p + 216);
    r.rowStep = static_cast<std::int32_t>(platform::LoadU32(p + 220));
    r.pathMode = static_cast<std::int32_t>(platform::LoadU32(p + 224));
    r.fov = platform::LoadF32(p + 228);
    r.sunAzimuth = platform::LoadF32(p + 336);
    r.sunElevation = platform::LoadF32(p + 340);
    r.beaufort = platform::LoadF32(p + 348);
    r.windDirection = platform::LoadF32(p + 352);
    r.slopeLift = platform::LoadF32(p + 356);
    r.thermalLift = platform::LoadF32(p + 360);
    return r;
}

void WriteImageRecord(BinaryWriter& w, const PanoImageRecord& r) {
    std::uint8_t b[kPanoImageRecordSize] = {};
    platform::StoreU32(b + 192, static_cast<std::uint32_t>(r.width));
    platform::StoreF32(b + 208, r.cameraHeight);
    platform::StoreU32(b + 212, static_cast<std::uint32_t>(r.tileCount));
    platform::StoreF32(b + 216, r.headingOffset);
    platform::StoreU32(b + 220, static_cast<std::uint32_t>(r.rowStep));
    platform::StoreU32(b + 224, static_cast<std::uint32_t>(r.pathMode));
    platform::StoreF32(b + 228, r.fov);
    platform::StoreF32(b + 336, r.sunAzimuth);
    platform::StoreF32(b + 340, r.sunElevation);
    platform::StoreF32(b + 348, r.beaufort);
    platform::StoreF32(b + 352, r.windDirection);
    platform::StoreF32(b + 356, r.slopeLift);
    platform::StoreF32(b + 360, r.thermalLift);
    w.Bytes(b, sizeof b);
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vector3 ReadVec(BinaryReader& r) {
    Vector3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}
void WriteVec(BinaryWriter& w, const Vector3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}

} // namespace

std::string PanoImagePath(const std::string& wlpPath, const PanoImage& image) {
    std::string result;
    if (image.record.pathMode == 0) {
        std::size_t slash = image.name.find_last_of("\\/:");
        std::string file = slash == std::string::npos ? image.name : image.name.substr(slash + 1);
        if (file.empty() || file == "." || file == "..") return {};
        std::size_t wslash = wlpPath.find_last_of("\\/");
        result = wslash == std::string::npos ? file : wlpPath.substr(0, wslash + 1) + file;
    } else {
        result = image.name;
    }
    if (platform::LeavesFolder(result)) return {};
    return result;
}

namespace {

bool ReadImages(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxImages, 807, n, "image", error)) return false;
    if (n < 1) return Fail(error, "no image");
    for (int i = 0; i < n; ++i) {
        r.Skip(4);
        PanoImage im;
        im.name = r.FixedString(255);
        im.record = ReadImageRecord(r.Span(kPanoImageRecordSize));
        f.images.push_back(im);
    }
    const PanoImageRecord& first = f.images[0].record;
    if (first.rowStep < 1) return Fail(error, "dome row step below 1");
    if (!(first.fov > 0 && first.fov <= 180)) return Fail(error, "field of view outside (0, 180]");
    if (!std::isfinite(first.headingOffset)) return Fail(error, "heading offset not a number");
    // The camera, the sun and the weather reach the flight and the light.
    for (float v : {first.cameraHeight, first.sunAzimuth, first.sunElevation, first.beaufort, first.windDirection,
                    first.slopeLift, first.thermalLift})
        if (!std::isfinite(v)) return Fail(error, "camera, sun or wind value not a number");
    return true;
}

bool ReadVertices(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxVertices, 12, n, "vertex", error)) return false;
    for (int i = 0; i < n; ++i)
        f.vertices.push_back(ReadVec(r));
    return true;
}

bool ReadPolygons(BinaryReader& r, WlpFile& f, std::string* error) {
    const int vertexCount = static_cast<int>(f.vertices.size());
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxPolygons, 64, n, "polygon", error)) return false;
    for (int i = 0; i < n; ++i) {
        SceneryPolygon p;
        p.count = r.I32();
        for (auto& c : p.corners)
            c = r.I32();
        p.surface = r.I32();
        p.type = r.I32();
        p.flags = r.I32();
        p.normal = ReadVec(r);
        p.distance = r.F32();
        if (p.count < 3 || p.count > 8) return Fail(error, "polygon corner count outside 3..8");
        for (int k = 0; k < p.count; ++k)
            if (p.corners[k] < 0 || p.corners[k] >= vertexCount)
                return Fail(error, "polygon corner index outside the vertex list");
        if (p.type < 0) return Fail(error, "negative polygon type");
        f.polygons.push_back(p);
    }
    return true;
}

bool ReadLighting(BinaryReader& r, PanoLighting& l, std::string* error) {
    for (float& v : l.sun)
        v = r.F32();
    for (float& v : l.ambient)
        v = r.F32();
    for (float& v : l.shadow)
        v = r.F32();
    for (float& v : l.fog)
        v = r.F32();
    l.fogStart = r.F32();
    l.fogEnd = r.F32();
    l.fogDensity = r.F32();
    l.lightScaleOffset = r.F32();
    for (auto& v : l.shading)
        v = r.U32();
    l.fogMode = r.I32();
    r.Skip(8);
    if (r.Failed()) return Fail(error, "file ends inside the lighting");
    for (float v : {l.sun[0], l.sun[1], l.sun[2], l.ambient[0], l.ambient[1], l.ambient[2], l.shadow[0], l.shadow[1],
                    l.shadow[2], l.shadow[3], l.fog[0], l.fog[1], l.fog[2], l.fogStart, l.fogEnd, l.fogDensity,
                    l.lightScaleOffset})
        if (!std::isfinite(v)) return Fail(error, "lighting value not a number");
    return true;
}

bool ReadSurfaces(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxSurfaces, 176, n, "ground surface", error)) return false;
    for (int i = 0; i < n; ++i) {
        PanoSurface s;
        s.version = r.I32();
        r.Bytes(s.raw.data(), s.raw.size());
        // Version 0 records keep the friction of models without wheels at offset 20.
        if (s.version == 0) std::copy_n(s.raw.begin() + 20, 4, s.raw.begin() + 48);
        float values[GROUND_VALUES];
        for (int k = 0; k < GROUND_VALUES; ++k)
            values[k] = s.Float(k);
        BoundGroundValues(values, GROUND_VALUES);
        for (int k = 0; k < GROUND_VALUES; ++k)
            s.SetFloat(k, values[k]);
        f.surfaces.push_back(s);
    }
    for (const SceneryPolygon& p : f.polygons)
        if (p.surface < -1 || p.surface >= static_cast<int>(f.surfaces.size()))
            return Fail(error, "polygon ground surface outside the surface list");
    return true;
}

bool ReadStarts(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxStarts, 80, n, "start position", error)) return false;
    for (int i = 0; i < n; ++i) {
        StartPosition s;
        s.kind = r.I32();
        s.heading10 = r.I32();
        // Tens of degrees; the start queries take differences of it.
        if (s.heading10 < 0 || s.heading10 > 36) return Fail(error, "start heading outside 0..36");
        s.position = ReadVec(r);
        r.Skip(12);
        s.heading = r.F32();
        s.normal = ReadVec(r);
        r.Skip(32);
        if (!Finite(s.position) || !std::isfinite(s.heading) || !Finite(s.normal))
            return Fail(error, "start position not a number");
        // A heading is an angle: whole turns more or less say the same, and a heading of 3e38 degrees
        // would overflow when it is turned into radians.
        s.heading = std::fmod(s.heading, 360.0f);
        if (s.heading < 0) s.heading += 360.0f;
        f.starts.push_back(s);
    }
    return true;
}

// A start place lies on the scenery: within the box of its vertices, or at most 2 m beyond it (the crash
// floor lies 2 m below the lowest vertex). Elsewhere the model starts with nothing to stand on, flies
// out of sight, or starts below the crash floor and crashes at every start.
bool StartsOnTheScenery(const WlpFile& f) {
    if (f.starts.empty()) return true;
    if (f.vertices.empty()) return false;
    Vector3 low = f.vertices[0], high = f.vertices[0];
    for (const Vector3& v : f.vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    constexpr float kMargin = 2.0f;
    for (const StartPosition& s : f.starts) {
        const Vector3& p = s.position;
        if (p.x < low.x - kMargin || p.x > high.x + kMargin || p.y < low.y - kMargin ||
            p.y > high.y + kMargin || p.z < low.z - kMargin || p.z > high.z + kMargin)
            return false;
    }
    return true;
}

bool ReadOccluders(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxOccluders, 188, n, "occluder", error)) return false;
    for (int i = 0; i < n; ++i) {
        PanoOccluderRecord o;
        for (auto& v : o.region)
            v = r.I32();
        for (auto& v : o.overlay)
            v = r.I32();
        o.overlayIndex = r.I32();
        r.Skip(128);
        o.mode = r.I32();
        r.Skip(20);
        f.occluders.push_back(o);
    }
    return true;
}

// Overlays are skipped; occluders and polygons are checked against what was read.
bool ReadOverlaysAndCheckOccluders(BinaryReader& r, WlpFile& f, std::string* error) {
    std::int32_t n = 0;
    if (!ReadCount(r, -1, 52, n, "overlay", error)) return false;
    r.Skip(static_cast<std::size_t>(n) * 52);
    // Overlays past the eighth have no tile to go on.
    f.overlayCount = std::min(n, kPanoMaxOverlays);
    for (const PanoOccluderRecord& o : f.occluders) {
        if (o.overlayIndex < 0 || o.overlayIndex >= f.overlayCount)
            return Fail(error, "occluder overlay index outside the overlays");
        if (o.mode < 0 || o.mode > 2) return Fail(error, "occluder mode outside 0..2");
        if (o.region[2] <= 0 || o.region[3] <= 0 || o.overlay[2] <= 0 || o.overlay[3] <= 0)
            return Fail(error, "empty occluder region");
    }
    for (const SceneryPolygon& p : f.polygons)
        if (p.type >= 2 && p.type - 2 >= static_cast<int>(f.occluders.size()))
            return Fail(error, "polygon names an occluder that does not exist");
    return true;
}

bool ReadEdges(BinaryReader& r, WlpFile& f, std::string* error) {
    const int vertexCount = static_cast<int>(f.vertices.size());
    std::int32_t n = 0;
    if (!ReadCount(r, kPanoMaxEdges, 8, n, "scenery edge", error)) return false;
    for (int i = 0; i < n; ++i) {
        std::array<std::int32_t, 2> e{r.I32(), r.I32()};
        if (e[0] < 0 || e[0] >= vertexCount || e[1] < 0 || e[1] >= vertexCount)
            return Fail(error, "scenery edge index outside the vertex list");
        f.edges.push_back(e);
    }
    return true;
}

// Within the coordinates a model or world may have: the extent of the scenery, which bounds its start
// places, stays where sums and products of its points are numbers.
bool VerticesInRange(const WlpFile& f) {
    for (const Vector3& v : f.vertices)
        if (!ModelCoordinateOk(v.x) || !ModelCoordinateOk(v.y) || !ModelCoordinateOk(v.z)) return false;
    return true;
}

} // namespace

bool ReadWlp(std::span<const std::uint8_t> bytes, WlpFile& out, std::string* error) {
    BinaryReader r(bytes);
    WlpFile f;
    r.Skip(4 + 44 + 4 + 44);
    f.sceneryName = r.FixedString(255);
    if (r.Failed()) return Fail(error, "file ends before the scenery name");
    if (!ReadImages(r, f, error)) return false;
    r.Skip(44 + 4 + 80);
    if (!ReadVertices(r, f, error) || !ReadPolygons(r, f, error) || !ReadLighting(r, f.lighting, error) ||
        !ReadSurfaces(r, f, error))
        return false;
    r.Skip(f.vertices.size() * 4);
    if (r.Failed()) return Fail(error, "file ends inside the vertex flags");
    if (!ReadStarts(r, f, error) || !ReadOccluders(r, f, error) ||
        !ReadOverlaysAndCheckOccluders(r, f, error) || !ReadEdges(r, f, error))
        return false;
    if (r.Failed()) return Fail(error, "file ends early");
    if (!VerticesInRange(f)) return Fail(error, "vertex not a number or beyond the coordinates' range");
    if (!StartsOnTheScenery(f)) return Fail(error, "start position outside the scenery");
    out = std::move(f);
    return true;
}

std::vector<std::uint8_t> WriteWlp(const WlpFile& f) {
    BinaryWriter w;
    w.I32(0);
    w.Zeros(44);
    w.I32(0);
    w.Zeros(44);
    w.FixedString(f.sceneryName, 255);
    w.I32(static_cast<std::int32_t>(f.images.size()));
    for (const PanoImage& im : f.images) {
        w.I32(0);
        w.FixedString(im.name, 255);
        WriteImageRecord(w, im.record);
    }
    w.Zeros(44);
    w.I32(0);
    w.Zeros(80);
    w.I32(static_cast<std::int32_t>(f.vertices.size()));
    for (const Vector3& v : f.vertices)
        WriteVec(w, v);
    w.I32(static_cast<std::int32_t>(f.polygons.size()));
    for (const SceneryPolygon& p : f.polygons) {
        w.I32(p.count);
        for (auto c : p.corners)
            w.I32(c);
        w.I32(p.surface);
        w.I32(p.type);
        w.I32(p.flags);
        WriteVec(w, p.normal);
        w.F32(p.distance);
    }
    const PanoLighting& l = f.lighting;
    for (float v : l.sun)
        w.F32(v);
    for (float v : l.ambient)
        w.F32(v);
    for (float v : l.shadow)
        w.F32(v);
    for (float v : l.fog)
        w.F32(v);
    w.F32(l.fogStart);
    w.F32(l.fogEnd);
    w.F32(l.fogDensity);
    w.F32(l.lightScaleOffset);
    for (auto v : l.shading)
        w.U32(v);
    w.I32(l.fogMode);
    w.Zeros(8);
    w.I32(static_cast<std::int32_t>(f.surfaces.size()));
    for (const PanoSurface& s : f.surfaces) {
        w.I32(s.version);
        w.Bytes(s.raw.data(), s.raw.size());
    }
    w.Zeros(f.vertices.size() * 4);
    w.I32(static_cast<std::int32_t>(f.starts.size()));
    for (const StartPosition& s : f.starts) {
        w.I32(s.kind);
        w.I32(s.heading10);
        WriteVec(w, s.position);
        w.Zeros(12);
        w.F32(s.heading);
        WriteVec(w, s.normal);
        w.Zeros(32);
    }
    w.I32(static_cast<std::int32_t>(f.occluders.size()));
    for (const PanoOccluderRecord& o : f.occluders) {
        for (auto v : o.region)
            w.I32(v);
        for (auto v : o.overlay)
            w.I32(v);
        w.I32(o.overlayIndex);
        w.Zeros(128);
        w.I32(o.mode);
        w.Zeros(20);
    }
    w.I32(f.overlayCount);
    w.Zeros(static_cast<std::size_t>(f.overlayCount) * 52);
    w.I32(static_cast<std::int32_t>(f.edges.size()));
    for (const auto& e : f.edges) {
        w.I32(e[0]);
        w.I32(e[1]);
    }
    return std::move(w.Data());
}
