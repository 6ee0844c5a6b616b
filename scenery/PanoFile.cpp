/*
 * Reads and writes the scenery file, a fixed layout of sections in this order: header, scenery
 * name, image records, vertices, polygons, lighting, ground surfaces, per-vertex flags, start
 * places, occluders, overlays and edges. WlpParser walks the sections once with a BinaryReader,
 * and each section's reader checks its count and values against what earlier sections read. The
 * first fault stops the parse and is reported as a kind and a byte offset. ReadWlp fills its
 * output only on success. WriteWlp writes the same layout with zero bytes wherever the reader
 * skips, and PanoImagePath finds the file of a panorama image.
 */
#include "scenery/PanoFile.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/GroundValues.h"
#include "modeldata/ModelLimits.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"

using platform::BinaryReader;
using platform::BinaryWriter;

// Floats are read and stored at 4-byte steps from the start of raw; index i must stay within raw.
float PanoSurface::Float(int i) const {
    return platform::LoadF32(raw.data() + 4 * i);
}
void PanoSurface::SetFloat(int i, float v) {
    platform::StoreF32(raw.data() + 4 * i, v);
}

namespace {

// Takes the fields at fixed offsets inside one image record and ignores the other bytes. The span
// must be at least 364 bytes long.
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
    // The record starts zeroed, so bytes the reader ignores are written back as zero.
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

// Reads x, then y, then z, matching the order WriteVec writes.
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

// In path mode 0, only the file name part of the stored name counts: the part after the last
// backslash, slash or colon, put in the scenery file's folder. For example, "pics\hill.jpg" beside
// "scen/a.wlp" gives "scen/hill.jpg". Other modes use the stored name as it is. An empty result
// means there is no usable path.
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

// Reads the file in its order; each fault is told with its kind and the byte it lies at.
class WlpParser {
  public:
    WlpParser(std::span<const std::uint8_t> bytes, std::string* error, WlpRefusal* refusal)
        : r(bytes), error_(error), refusal_(refusal) {}

    bool Read(WlpFile& f);

  private:
    // Records the message and the fault, then returns false so callers can write `return
    // Fail(...)`.
    bool Fail(WlpFault fault, std::size_t offset, const std::string& why) {
        if (error_) *error_ = why;
        if (refusal_) *refusal_ = {fault, offset};
        return false;
    }
    // A truncation is reported at the file's size.
    bool Truncated(const std::string& why) { return Fail(WlpFault::Truncated, r.Size(), why); }
    // A count field: non-negative, within its room and within what the rest of the file can hold.
    bool ReadCount(int room, std::size_t recordSize, std::int32_t& n, const char* what);
    bool ReadImages(WlpFile& f);
    bool ReadVertices(WlpFile& f);
    bool ReadPolygons(WlpFile& f);
    bool ReadLighting(PanoLighting& l);
    bool ReadSurfaces(WlpFile& f);
    bool ReadStarts(WlpFile& f);
    bool ReadOccluders(WlpFile& f);
    bool ReadOverlaysAndCheckOccluders(WlpFile& f);
    bool ReadEdges(WlpFile& f);

    BinaryReader r;
    std::string* error_;
    WlpRefusal* refusal_;
    std::size_t imagesAt_ = 0, polygonsAt_ = 0, lightingAt_ = 0, occludersAt_ = 0;
};

// A negative room means there is no upper limit. The final test keeps a count from claiming more
// records than bytes remain: for example, 10 polygons of 64 bytes need 640 bytes left.
bool WlpParser::ReadCount(int room, std::size_t recordSize, std::int32_t& n, const char* what) {
    const std::size_t at = r.Pos();
    n = r.I32();
    if (r.Failed()) return Truncated(std::string("file ends before the ") + what + " count");
    if (n < 0 || (room >= 0 && n > room)) return Fail(WlpFault::Count, at, std::string(what) + " count out of range");
    if (static_cast<std::size_t>(n) * recordSize > r.Remaining())
        return Truncated(std::string("file ends inside the ") + what);
    return true;
}

bool WlpParser::ReadImages(WlpFile& f) {
    std::int32_t n = 0;
    const std::size_t countAt = r.Pos();
    // Each image takes 807 bytes: 4 skipped bytes, the 255-byte name and the record.
    if (!ReadCount(kPanoMaxImages, 807, n, "image")) return false;
    if (n < 1) return Fail(WlpFault::Count, countAt, "no image");
    imagesAt_ = r.Pos();
    for (int i = 0; i < n; ++i) {
        r.Skip(4);
        PanoImage im;
        im.name = r.FixedString(255);
        im.record = ReadImageRecord(r.Span(kPanoImageRecordSize));
        f.images.push_back(im);
    }
    // Only the first image's record is checked, and rec is the file offset of that record, so each
    // fault points at its field.
    const PanoImageRecord& first = f.images[0].record;
    const std::size_t rec = imagesAt_ + 4 + 255;
    if (first.rowStep < 1) return Fail(WlpFault::Value, rec + 220, "dome row step below 1");
    // Written as a negated conjunction so that a NaN field of view fails too.
    if (!(first.fov > 0 && first.fov <= 180)) return Fail(WlpFault::Value, rec + 228, "field of view outside (0, 180]");
    if (!std::isfinite(first.headingOffset)) return Fail(WlpFault::Value, rec + 216, "heading offset not a number");
    // The camera, the sun and the weather reach the flight and the light.
    const std::pair<float, std::size_t> values[] = {
        {first.cameraHeight, 208}, {first.sunAzimuth, 336},    {first.sunElevation, 340}, {first.beaufort, 348},
        {first.windDirection, 352}, {first.slopeLift, 356}, {first.thermalLift, 360}};
    for (const auto& [v, offset] : values)
        if (!std::isfinite(v)) return Fail(WlpFault::Value, rec + offset, "camera, sun or wind value not a number");
    return true;
}

bool WlpParser::ReadVertices(WlpFile& f) {
    std::int32_t n = 0;
    if (!ReadCount(kPanoMaxVertices, 12, n, "vertex")) return false;
    // at marks the first vertex, so vertex i's fault lies at at + 12 i.
    const std::size_t at = r.Pos();
    for (int i = 0; i < n; ++i)
        f.vertices.push_back(ReadVec(r));
    // Within the coordinates a model or world may have: the extent of the scenery, which bounds its start
    // places, stays where sums and products of its points are numbers.
    for (int i = 0; i < n; ++i) {
        const Vector3& v = f.vertices[static_cast<std::size_t>(i)];
        if (!ModelCoordinateOk(v.x) || !ModelCoordinateOk(v.y) || !ModelCoordinateOk(v.z))
            return Fail(WlpFault::Value, at + 12 * static_cast<std::size_t>(i),
                        "vertex not a number or beyond the coordinates' range");
    }
    return true;
}

bool WlpParser::ReadPolygons(WlpFile& f) {
    const int vertexCount = static_cast<int>(f.vertices.size());
    std::int32_t n = 0;
    if (!ReadCount(kPanoMaxPolygons, 64, n, "polygon")) return false;
    polygonsAt_ = r.Pos();
    // Each record is 64 bytes: count, 8 corners, surface at +36, type at +40, flags, a normal and
    // a distance.
    for (int i = 0; i < n; ++i) {
        const std::size_t at = r.Pos();
        SceneryPolygon p;
        p.count = r.I32();
        for (auto& c : p.corners)
            c = r.I32();
        p.surface = r.I32();
        p.type = r.I32();
        p.flags = r.I32();
        p.normal = ReadVec(r);
        p.distance = r.F32();
        // The count is checked first so the corner loop stays within the eight corners.
        if (p.count < 3 || p.count > 8) return Fail(WlpFault::Value, at, "polygon corner count outside 3..8");
        for (int k = 0; k < p.count; ++k)
            if (p.corners[k] < 0 || p.corners[k] >= vertexCount)
                return Fail(WlpFault::Reference, at + 4 + 4 * static_cast<std::size_t>(k),
                            "polygon corner index outside the vertex list");
        // Only negative types are refused here. Types of 2 or more are checked against the
        // occluders once those are read.
        if (p.type < 0) return Fail(WlpFault::Value, at + 40, "negative polygon type");
        f.polygons.push_back(p);
    }
    return true;
}

bool WlpParser::ReadLighting(PanoLighting& l) {
    // The section has no count. The first seventeen floats read are checked, in read order, so
    // float i lies at lightingAt_ + 4 i. The shading words and fogMode are not checked.
    lightingAt_ = r.Pos();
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
    // One truncation check covers the whole section.
    if (r.Failed()) return Truncated("file ends inside the lighting");
    const float values[] = {l.sun[0],    l.sun[1],    l.sun[2],    l.ambient[0], l.ambient[1], l.ambient[2],
                            l.shadow[0], l.shadow[1], l.shadow[2], l.shadow[3],  l.fog[0],     l.fog[1],
                            l.fog[2],    l.fogStart,  l.fogEnd,    l.fogDensity, l.lightScaleOffset};
    for (std::size_t i = 0; i < std::size(values); ++i)
        if (!std::isfinite(values[i])) return Fail(WlpFault::Value, lightingAt_ + 4 * i, "lighting value not a number");
    return true;
}

bool WlpParser::ReadSurfaces(WlpFile& f) {
    std::int32_t n = 0;
    // Each record is 176 bytes: a 4-byte version and the raw ground values.
    if (!ReadCount(kPanoMaxSurfaces, 176, n, "ground surface")) return false;
    for (int i = 0; i < n; ++i) {
        PanoSurface s;
        s.version = r.I32();
        r.Bytes(s.raw.data(), s.raw.size());
        // Version 0 records keep the friction of models without wheels at offset 20.
        if (s.version == 0) std::copy_n(s.raw.begin() + 20, 4, s.raw.begin() + 48);
        float values[GROUND_VALUES];
        for (int k = 0; k < GROUND_VALUES; ++k)
            values[k] = s.Float(k);
        // Every record's first GROUND_VALUES floats pass through BoundGroundValues and are stored
        // back into raw.
        BoundGroundValues(values, GROUND_VALUES);
        for (int k = 0; k < GROUND_VALUES; ++k)
            s.SetFloat(k, values[k]);
        f.surfaces.push_back(s);
    }
    // Polygons are checked here because the surfaces are read after them. A surface of -1 is
    // accepted.
    for (std::size_t i = 0; i < f.polygons.size(); ++i) {
        const SceneryPolygon& p = f.polygons[i];
        if (p.surface < -1 || p.surface >= static_cast<int>(f.surfaces.size()))
            return Fail(WlpFault::Reference, polygonsAt_ + 64 * i + 36,
                        "polygon ground surface outside the surface list");
    }
    return true;
}

// A start place lies on the scenery: within the box of its vertices, or at most 2 m beyond it (the crash
// floor lies 2 m below the lowest vertex). Elsewhere the model would start with nothing to stand on, fly
// out of sight, or start below the crash floor and crash at every start.
bool OnTheScenery(const Vector3& p, const std::vector<Vector3>& vertices) {
    // For example, with vertices spanning x from 0 to 100, a start at x = 101.5 is kept and one at
    // x = 102.5 is not. No vertices, or a non-finite position, means no place fits.
    if (vertices.empty() || !Finite(p)) return false;
    Vector3 low = vertices[0], high = vertices[0];
    for (const Vector3& v : vertices) {
        low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
        high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
    }
    constexpr float kMargin = 2.0f;
    return p.x >= low.x - kMargin && p.x <= high.x + kMargin && p.y >= low.y - kMargin &&
           p.y <= high.y + kMargin && p.z >= low.z - kMargin && p.z <= high.z + kMargin;
}

bool WlpParser::ReadStarts(WlpFile& f) {
    std::int32_t n = 0;
    // Each record is 80 bytes: kind, heading10, position, 12 skipped bytes, heading, normal and 32
    // skipped bytes.
    if (!ReadCount(kPanoMaxStarts, 80, n, "start position")) return false;
    for (int i = 0; i < n; ++i) {
        StartPosition s;
        s.kind = r.I32();
        s.heading10 = r.I32();
        s.position = ReadVec(r);
        r.Skip(12);
        s.heading = r.F32();
        s.normal = ReadVec(r);
        r.Skip(32);
        // One place that cannot be used is left out; the scenery is flown from the others. The runway
        // heading is in tens of degrees (the start queries take differences of it).
        if (!OnTheScenery(s.position, f.vertices)) {
            f.startsLeftOut.push_back({i + 1, s, WlpStartLeftOut::Why::OffTheScenery});
            continue;
        }
        if (s.heading10 < 0 || s.heading10 > 36 || !std::isfinite(s.heading) || !Finite(s.normal)) {
            f.startsLeftOut.push_back({i + 1, s, WlpStartLeftOut::Why::Direction});
            continue;
        }
        // A heading is an angle: whole turns more or less say the same, and a heading of 3e38 degrees
        // would overflow when it is turned into radians.
        s.heading = std::fmod(s.heading, 360.0f);
        if (s.heading < 0) s.heading += 360.0f;
        f.starts.push_back(s);
    }
    return true;
}

bool WlpParser::ReadOccluders(WlpFile& f) {
    std::int32_t n = 0;
    // Each record is 188 bytes: eight ints of region and overlay, the overlay index at +32, 128
    // skipped bytes, the mode at +164 and 20 skipped bytes. The checks wait until the overlay
    // count is known.
    if (!ReadCount(kPanoMaxOccluders, 188, n, "occluder")) return false;
    occludersAt_ = r.Pos();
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
bool WlpParser::ReadOverlaysAndCheckOccluders(WlpFile& f) {
    std::int32_t n = 0;
    // The overlay count has no upper limit, but its records must fit in the file, and they are
    // skipped whole.
    if (!ReadCount(-1, 52, n, "overlay")) return false;
    r.Skip(static_cast<std::size_t>(n) * 52);
    // Overlays past the eighth have no tile to go on.
    f.overlayCount = std::min(n, kPanoMaxOverlays);
    for (std::size_t i = 0; i < f.occluders.size(); ++i) {
        const PanoOccluderRecord& o = f.occluders[i];
        const std::size_t at = occludersAt_ + 188 * i;
        if (o.overlayIndex < 0 || o.overlayIndex >= f.overlayCount)
            return Fail(WlpFault::Reference, at + 32, "occluder overlay index outside the overlays");
        if (o.mode < 0 || o.mode > 2) return Fail(WlpFault::Value, at + 164, "occluder mode outside 0..2");
        // The third and fourth values of both the region and the overlay must be positive.
        if (o.region[2] <= 0 || o.region[3] <= 0 || o.overlay[2] <= 0 || o.overlay[3] <= 0)
            return Fail(WlpFault::Value, at, "empty occluder region");
    }
    for (std::size_t i = 0; i < f.polygons.size(); ++i) {
        const SceneryPolygon& p = f.polygons[i];
        // A polygon of type t ≥ 2 names occluder t - 2. For example, type 5 needs at least four
        // occluders.
        if (p.type >= 2 && p.type - 2 >= static_cast<int>(f.occluders.size()))
            return Fail(WlpFault::Reference, polygonsAt_ + 64 * i + 40,
                        "polygon names an occluder that does not exist");
    }
    return true;
}

bool WlpParser::ReadEdges(WlpFile& f) {
    const int vertexCount = static_cast<int>(f.vertices.size());
    std::int32_t n = 0;
    // Each edge is a pair of 32-bit vertex indices, and both must lie in the vertex list.
    if (!ReadCount(kPanoMaxEdges, 8, n, "scenery edge")) return false;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = r.Pos();
        std::array<std::int32_t, 2> e{r.I32(), r.I32()};
        if (e[0] < 0 || e[0] >= vertexCount || e[1] < 0 || e[1] >= vertexCount)
            return Fail(WlpFault::Reference, at, "scenery edge index outside the vertex list");
        f.edges.push_back(e);
    }
    return true;
}

// The order matters: polygons check against the vertex count, surfaces against polygons, and
// overlays against occluders and polygons. Skipped spans are the 96-byte header, 128 bytes after
// the images and 4 bytes of flags per vertex.
bool WlpParser::Read(WlpFile& f) {
    r.Skip(4 + 44 + 4 + 44);
    f.sceneryName = r.FixedString(255);
    if (r.Failed()) return Truncated("file ends before the scenery name");
    if (!ReadImages(f)) return false;
    r.Skip(44 + 4 + 80);
    if (!ReadVertices(f) || !ReadPolygons(f) || !ReadLighting(f.lighting) || !ReadSurfaces(f)) return false;
    r.Skip(f.vertices.size() * 4);
    if (r.Failed()) return Truncated("file ends inside the vertex flags");
    if (!ReadStarts(f) || !ReadOccluders(f) || !ReadOverlaysAndCheckOccluders(f) || !ReadEdges(f)) return false;
    // A last check for any read past the end that no section reported.
    if (r.Failed()) return Truncated("file ends early");
    return true;
}

} // namespace

// The parse fills a local file, so out keeps its old contents when reading fails.
bool ReadWlp(std::span<const std::uint8_t> bytes, WlpFile& out, std::string* error, WlpRefusal* refusal) {
    WlpFile f;
    if (!WlpParser(bytes, error, refusal).Read(f)) return false;
    out = std::move(f);
    return true;
}

// Mirrors Read's layout with zeros for every skipped span, so skipped data is not kept. Only kept
// starts are written, and startsLeftOut is not. Surfaces and headings go out as the reader
// adjusted them, and overlayCount zeroed overlay records follow the occluders.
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
