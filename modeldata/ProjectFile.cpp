/*
 * Writes the model record and the project data as one binary file and reads them back.
 * SerializeProjectAround builds the part before the texture files and the part after them, and
 * SerializeProject places the raw texture bytes in between. ProjectParser reads the sections in
 * file order, checks each count, index and pool pointer, and fills the record and project data in
 * place. Pool pointers are stored as addresses above a base, and CheckPool turns them back into
 * indices once the base is known. When the caller asks for it, a file ending after the colours is
 * accepted, and the sections from the missing one on are reset to a new model's values.
 */
#include "modeldata/ProjectFile.h"

#include <algorithm>
#include <cstring>

#include "modeldata/ViewRecord.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"

using platform::BinaryReader;
using platform::BinaryWriter;

// Reads at most MODEL_MAX_TEXTURES entries and counts a negative size as 0.
std::uint64_t ModelTextureBytes(const ModelRecord& m) {
    std::uint64_t bytes = 0;
    for (int k = 0; k < m.textureCount && k < MODEL_MAX_TEXTURES; ++k)
        bytes += static_cast<std::uint64_t>(std::max(0, m.textures[k].fileSize));
    return bytes;
}

// The 32-bit value at byte 4 of a view slot. Zero marks a slot whose window placement is neither
// written nor read.
std::int32_t ProjectData::ViewCode(int slot) const {
    return static_cast<std::int32_t>(platform::LoadU32(View(slot) + 4));
}

namespace {

// Eleven 32-bit values, 44 bytes, in the order GetPlacement reads them.
void PutPlacement(BinaryWriter& w, const WindowPlacement& p) {
    for (std::int32_t v :
         {p.length, p.flags, p.showCmd, p.minX, p.minY, p.maxX, p.maxY, p.left, p.top, p.right, p.bottom})
        w.I32(v);
}

WindowPlacement GetPlacement(BinaryReader& r) {
    WindowPlacement p;
    for (std::int32_t* v : {&p.length, &p.flags, &p.showCmd, &p.minX, &p.minY, &p.maxX, &p.maxY, &p.left,
                            &p.top, &p.right, &p.bottom})
        *v = r.I32();
    return p;
}

void PutVec(BinaryWriter& w, const Vector3& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}

Vector3 GetVec(BinaryReader& r) {
    Vector3 v;
    v.x = r.F32();
    v.y = r.F32();
    v.z = r.F32();
    return v;
}

// A pool index becomes the base plus four bytes per entry, so index 5 gives POOL_BASE_ADDRESS +
// 20. An unset reference is written as 0, which CheckPool reads as no texture block.
std::uint32_t PtrOut(PoolRef p) {
    return p.IsSet() ? POOL_BASE_ADDRESS + 4u * static_cast<std::uint32_t>(p.Index()) : 0;
}

// Each group is its type, a 40-byte body zero-padded after the type's fields, then colour, hidden
// and six zero bytes, 52 bytes in all. A type without a case here writes a body of zeros.
void PutGroup(BinaryWriter& w, const ModelGroup& g) {
    w.I32(g.GroupType);
    std::size_t start = w.Size();
    switch (g.GroupType) {
    case GROUP_FACE:
    case GROUP_THICK_FACE: {
        w.U32(PtrOut(g.g.f.corners));
        w.U32(PtrOut(g.g.f.tu));
        w.U32(PtrOut(g.g.f.tv));
        w.U8(g.g.f.count);
        w.Zeros(3);
        // A plain face holds ratio, second colour and texture; a thick face puts thickness, its
        // two textures and the thickness as read in the same place.
        if (g.GroupType == GROUP_FACE) {
            w.F32(g.g.f.ratio);
            w.U8(g.g.f.secondColour);
            w.Zeros(3);
            w.I32(g.g.f.texture);
        } else {
            w.F32(g.g.b.thickness);
            w.I32(g.g.b.frontTexture);
            w.I32(g.g.b.backTexture);
            w.F32(g.g.b.thicknessAsRead);
        }
        break;
    }
    case GROUP_CYLINDER:
        w.F32(g.g.c.radius);
        w.U8(g.g.c.lid1);
        w.U8(g.g.c.lid2);
        w.U8(g.g.c.segments);
        w.U8(0);
        w.I32(g.g.c.end1);
        w.I32(g.g.c.end2);
        // Four zero bytes that ReadGroup skips.
        w.I32(0);
        w.F32(g.g.c.radiusAsRead);
        break;
    case GROUP_TUBE:
        w.F32(g.g.y.radius);
        w.U8(g.g.y.lid1);
        w.U8(g.g.y.lid2);
        w.U8(g.g.y.segments);
        w.U8(0);
        w.U32(PtrOut(g.g.y.points));
        w.U8(g.g.y.count);
        w.Zeros(3);
        w.I32(0);
        w.F32(g.g.y.radiusAsRead);
        break;
    // The wheel's fields fill the 40 bytes exactly, so no padding follows.
    case GROUP_WHEEL:
        w.U32(PtrOut(g.g.w.block));
        w.F32(g.g.w.rimRadius);
        w.F32(g.g.w.radius);
        w.F32(g.g.w.width);
        w.U8(g.g.w.rimColour);
        w.Zeros(3);
        w.I32(g.g.w.texture);
        w.I32(0);
        w.F32(g.g.w.rimRadiusAsRead);
        w.F32(g.g.w.radiusAsRead);
        w.F32(g.g.w.widthAsRead);
        break;
    default:
        break;
    }
    // Pads the body to 40 bytes, counted from where it started.
    w.Zeros(40 - (w.Size() - start));
    w.U8(g.colour);
    w.U8(g.hidden);
    w.Zeros(2);
    w.Zeros(4);
}

// 72 bytes per point, the size ReadPoints checks before reading.
void PutPoint(BinaryWriter& w, const ModelPoint& p) {
    w.F32(p.x);
    w.F32(p.y);
    w.F32(p.z);
    w.Bytes(p.reserved, sizeof p.reserved);
    w.F32(p.localX);
    w.F32(p.localY);
    w.F32(p.localZ);
    w.I32(p.marker);
    w.I32(p.frameSlot);
    w.U8(p.hidden);
    w.Zeros(3);
    w.I32(p.SpecialFunction);
    w.I32(p.reference);
    w.I32(p.pickIndex);
}

// 20 bytes; the fourth colour byte is written as 0.
void PutColour(BinaryWriter& w, const ModelColour& c) {
    w.U8(c.r);
    w.U8(c.g);
    w.U8(c.b);
    w.U8(0);
    w.F32(c.alpha);
    w.F32(c.material);
    w.I32(c.textureSlot);
    w.I32(c.imported);
}

// 52 bytes: four integers and three vectors.
void PutRudder(BinaryWriter& w, const ModelRudder& r) {
    w.I32(r.defined);
    w.I32(r.hinge1);
    w.I32(r.hinge2);
    w.I32(r.trailing);
    PutVec(w, r.third);
    PutVec(w, r.normal);
    PutVec(w, r.hinge);
}

// The two colour bytes are not padded, so each rotor takes 102 bytes, the size ReadRotorsAndGears
// counts.
void PutRotor(BinaryWriter& w, const ModelRotor& r) {
    w.I32(r.centre);
    w.I32(r.type);
    w.F32(r.radius);
    w.U8(r.colour);
    w.U8(r.secondColour);
    w.I32(r.inUse);
    w.F32(r.sideTilt);
    w.F32(r.camber);
    for (const Vector3& v : r.axes)
        PutVec(w, v);
    for (const Vector3& v : r.baseAxes)
        PutVec(w, v);
    w.F32(r.radiusAsRead);
}

// One record is the 372 bytes ReadObjects counts. The name is converted from UTF-8 to code page
// 1252 and written at the field's fixed size.
void PutObject(BinaryWriter& w, const ModelObject& o) {
    w.I32(o.reference);
    PutVec(w, o.scale);
    PutVec(w, o.rotation);
    for (std::int32_t v :
         {o.firstPoint, o.pointCount, o.firstGroup, o.groupCount, o.firstColour, o.colourCount})
        w.I32(v);
    w.FixedString(
        platform::Utf8ToCp1252(std::string_view(o.fileName, strnlen(o.fileName, sizeof o.fileName))),
        sizeof o.fileName);
    w.I32(o.defaultEdge);
}

// 44 bytes. The size field is the byte count actually written for this texture, not the stored
// fileSize.
void PutTexture(BinaryWriter& w, const ModelTexture& t, std::int32_t actualSize) {
    w.I32(t.inUse);
    w.U32(0); // the engine's texture pointer means nothing in a file
    for (std::int32_t v :
         {t.transparent, t.keyR, t.keyG, t.keyB, t.width, t.height, t.texelU, t.texelV, actualSize})
        w.I32(v);
}

} // namespace

bool SerializeProject(const ModelRecord& m, const ProjectData& d, const std::vector<std::string>& texFiles,
                      std::vector<std::uint8_t>& out, std::string* error) {
    std::vector<std::uint8_t> tail;
    // Room for the textures too: a project grown while it is written would copy them again and again.
    std::size_t texBytes = 0;
    std::vector<std::size_t> texSizes;
    for (const std::string& t : texFiles) {
        texBytes += t.size();
        texSizes.push_back(t.size());
    }
    out.clear();
    out.reserve(ProjectFileLimits::kMaxRecordBytes + texBytes);
    // Head and tail are built first; the head goes straight into `out`, and the texture bytes
    // follow it.
    if (!SerializeProjectAround(m, d, texSizes, out, tail, error)) return false;
    // Block copies: the sanitizers' memmove, which an insert takes, copies a byte at a time.
    auto append = [&out](const void* p, std::size_t n) {
        const std::size_t at = out.size();
        out.resize(at + n);
        if (n > 0) std::memcpy(out.data() + at, p, n);
    };
    // Only files that both the record and the list hold are written. A record without a file got
    // size 0, so the sizes and the bytes agree.
    for (int i = 0; i < m.textureCount && static_cast<std::size_t>(i) < texFiles.size(); ++i)
        append(texFiles[i].data(), texFiles[i].size());
    // The tail (the list order) comes after the texture bytes, where ReadListOrder expects it.
    append(tail.data(), tail.size());
    return true;
}

bool SerializeProjectAround(const ModelRecord& m, const ProjectData& d, const std::vector<std::size_t>& texSizes,
                            std::vector<std::uint8_t>& head, std::vector<std::uint8_t>& tail, std::string* error) {
    const std::string bitmapName = platform::Utf8ToCp1252(d.bitmapName); // "ANSI" in the file
    // The converted name must be shorter than the fixed field; a name that is too long fails with
    // the name itself as the error text.
    if (bitmapName.size() >= BITMAP_NAME_FIELD) {
        if (error) *error = d.bitmapName;
        return false;
    }
    const ProjectWindows& win = d.windows;
    BinaryWriter w;
    // Reuses the head vector's buffer for the writer and drops its old contents.
    w.Data() = std::move(head);
    w.Data().clear();
    // Room for the largest record: with every table full it would otherwise be copied whole near its end.
    w.Data().reserve(ProjectFileLimits::kMaxRecordBytes);
    w.I32(PROJECT_VERSION);
    PutPlacement(w, win.mainFrame);
    // Without a sheet the main frame's placement is written in its place; the reader always takes
    // the second placement as the sheet.
    PutPlacement(w, win.hasSheet ? win.sheet : win.mainFrame);
    w.FixedString(bitmapName, BITMAP_NAME_FIELD);
    // An absent bitmap window or 3D view is written with the placement of the last window written
    // before it and with stacking -1, which the reader takes as absent.
    const WindowPlacement* previous = win.hasSheet ? &win.sheet : &win.mainFrame;
    for (const StoredWindow* s : {&win.bitmapWindow, &win.view3D}) {
        PutPlacement(w, s->exists ? s->placement : *previous);
        w.I32(s->exists ? s->stacking : -1);
        if (s->exists) previous = &s->placement;
    }
    w.I32(VIEW_SLOTS);
    // The view slots go out as raw bytes. Placements follow only for slots with a nonzero
    // ViewCode, the same test ReadViews applies to the bytes it has just read.
    w.Bytes(d.views.data(), d.views.size());
    for (int i = 0; i < VIEW_SLOTS; ++i) {
        if (d.ViewCode(i) == 0) continue;
        const StoredWindow& s = win.views[i];
        PutPlacement(w, s.placement);
        w.I32(s.exists ? s.stacking : -1);
    }
    w.I32(d.ViewFlags);
    w.Bytes(d.viewsHead, VIEWS_HEAD_SIZE);
    w.I32(m.pointCount);
    w.I32(m.groupCount);
    w.I32(m.colourCount);
    w.I32(m.modelType);
    // Groups, pool, points and colours are written up to their counts; rudders, rotors and gears
    // are always written at their full table size.
    for (int i = 0; i < m.groupCount; ++i)
        PutGroup(w, m.groups[i]);
    w.I32(m.pool.count);
    for (int i = 0; i < m.pool.count; ++i)
        w.I32(m.pool.data[i]);
    for (int i = 0; i < m.pointCount; ++i)
        PutPoint(w, m.points[i]);
    for (int i = 0; i < m.colourCount; ++i)
        PutColour(w, m.colours[i]);
    for (const ModelRudder& r : m.rudders)
        PutRudder(w, r);
    w.I32(m.roundingCount);
    for (int i = 0; i < m.roundingCount; ++i) {
        w.I32(m.rounding[i].first);
        w.I32(m.rounding[i].second);
    }
    w.I32(m.smokePoint);
    w.I32(m.transparentColour);
    // The rotor table size goes out so that the reader can refuse a file with another count.
    w.I32(MODEL_ROTORS);
    for (const ModelRotor& r : m.rotors)
        PutRotor(w, r);
    w.F32(m.gearPosition);
    w.I32(m.gearWords[0]);
    w.I32(m.gearWords[1]);
    w.F32(m.retractDuration);
    for (const ModelGear& g : m.gears) {
        w.F32(g.rotX);
        w.F32(g.rotY);
        w.F32(g.rotZ);
        w.F32(g.twist);
        w.I32(g.point);
        w.I32(g.retractFunction);
    }
    w.I32(m.handLaunch);
    w.I32(m.objectCount);
    for (int i = 0; i < m.objectCount; ++i)
        PutObject(w, m.objects[i]);
    w.I32(m.textureCount);
    for (int i = 0; i < m.textureCount; ++i) {
        std::size_t size = static_cast<std::size_t>(i) < texSizes.size() ? texSizes[i] : 0;
        PutTexture(w, m.textures[i], static_cast<std::int32_t>(size));
    }
    // The pool's base address lets the reader turn the stored pointers back into indices.
    w.U32(POOL_BASE_ADDRESS);
    w.I32(d.mirrorMove);
    head = std::move(w.Data());
    // Sort column and direction form the tail.
    BinaryWriter after;
    after.I32(d.sortColumn);
    after.I32(d.sortDirection);
    tail = std::move(after.Data());
    return true;
}

namespace {

// Reads a project file section by section into the given record and project data and stops at the
// first bad or missing section.
class ProjectParser {
  public:
    ProjectParser(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string_view>& tex, bool readShort)
        : r_(bytes), m_(m), d_(d), tex_(tex), readShort_(readShort) {}
    bool Run();
    // The first failure message; empty on success.
    std::string error;
    // The first section the file does not hold whole; it stays Complete for a whole file.
    ProjectPart missing = ProjectPart::Complete;

  private:
    // Keeps the first message, so later failures in a chain of checks cannot replace it, and
    // always returns false.
    bool Bad(const char* what) {
        if (error.empty()) error = what;
        return false;
    }
    // A part after the colours that the file does not hold whole: reading stops there.
    bool Short(ProjectPart part) {
        // When short reading is off, a short section is an error like any other.
        if (!readShort_) return Bad("short file");
        missing = part;
        return false;
    }
    // Also fails when the reader already reports a failed earlier read, since r_.Ok() is part of
    // the test.
    bool Count(std::int32_t n, int max, const char* what) {
        return (n >= 0 && n <= max && r_.Ok()) || Bad(what);
    }
    // -1 stands for no window; any other value must index the window table.
    bool Stacking(std::int32_t s) { return s >= -1 && s < WINDOW_ENTRIES; }
    // The file's sections in order; each false on a bad section (error set) or, after the colours,
    // on one the file does not hold whole (missing set).
    bool ReadWindows();
    bool ReadViews();
    bool ReadCountsAndGroups();
    bool ReadGroup(ModelGroup& g, std::uint32_t* pointers);
    bool ReadPool();
    bool ReadPoints();
    bool ReadColours();
    bool ReadRudders();
    bool ReadRounding();
    bool ReadRotorsAndGears();
    bool ReadObjects();
    bool ReadTextureRecords(std::size_t& texBytes);
    bool ReadPoolAddress(std::uint32_t& base);
    bool ReadMirrorMove();
    bool ReadTextureFiles(std::size_t texBytes);
    bool ReadListOrder();
    void ResetFrom(ProjectPart first);
    bool CheckPool(std::uint32_t base);
    bool CheckPoolWithoutAddress();

    BinaryReader r_;
    ModelRecord& m_;
    ProjectData& d_;
    std::vector<std::string_view>& tex_;
    bool readShort_;
    // Replaced by the file's first field before any section is read.
    int version_ = 100;
    // Stored pool pointers per group: face corners, tu, tv / tube points / wheel block.
    std::vector<std::uint32_t> pointers_;
};

// Zeroes the group so that fields its type does not read stay 0. Only the pointer slots the type
// uses are filled, and an unknown type refuses the file.
bool ProjectParser::ReadGroup(ModelGroup& g, std::uint32_t* p) {
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = r_.I32();
    std::size_t start = r_.Pos();
    switch (g.GroupType) {
    case GROUP_FACE:
    case GROUP_THICK_FACE:
        p[0] = r_.U32();
        p[1] = r_.U32();
        p[2] = r_.U32();
        g.g.f.count = r_.U8();
        r_.Skip(3);
        if (g.GroupType == GROUP_FACE) {
            g.g.f.ratio = r_.F32();
            g.g.f.secondColour = r_.U8();
            r_.Skip(3);
            g.g.f.texture = r_.I32();
        } else {
            g.g.b.thickness = r_.F32();
            g.g.b.frontTexture = r_.I32();
            g.g.b.backTexture = r_.I32();
            g.g.b.thicknessAsRead = r_.F32();
        }
        break;
    case GROUP_CYLINDER:
        g.g.c.radius = r_.F32();
        g.g.c.lid1 = r_.U8();
        g.g.c.lid2 = r_.U8();
        g.g.c.segments = r_.U8();
        r_.Skip(1);
        g.g.c.end1 = r_.I32();
        g.g.c.end2 = r_.I32();
        r_.Skip(4);
        g.g.c.radiusAsRead = r_.F32();
        break;
    case GROUP_TUBE:
        g.g.y.radius = r_.F32();
        g.g.y.lid1 = r_.U8();
        g.g.y.lid2 = r_.U8();
        g.g.y.segments = r_.U8();
        r_.Skip(1);
        p[0] = r_.U32();
        g.g.y.count = r_.U8();
        // Three pad bytes and the zero integer that PutGroup writes.
        r_.Skip(7);
        g.g.y.radiusAsRead = r_.F32();
        break;
    case GROUP_WHEEL:
        p[0] = r_.U32();
        g.g.w.rimRadius = r_.F32();
        g.g.w.radius = r_.F32();
        g.g.w.width = r_.F32();
        g.g.w.rimColour = r_.U8();
        r_.Skip(3);
        g.g.w.texture = r_.I32();
        r_.Skip(4);
        g.g.w.rimRadiusAsRead = r_.F32();
        g.g.w.radiusAsRead = r_.F32();
        g.g.w.widthAsRead = r_.F32();
        break;
    default:
        return Bad("group type");
    }
    // Whatever the type, the reader moves on to the end of the 40-byte body.
    r_.Skip(40 - (r_.Pos() - start));
    g.colour = r_.U8();
    g.hidden = r_.U8();
    // Two pad bytes and the zero integer the writer puts after hidden.
    r_.Skip(6);
    return r_.Ok() || Bad("groups");
}

// Moves the stored pointers to pool indices and checks every block against the pool and the points.
bool ProjectParser::CheckPool(std::uint32_t base) {
    // The stored pointer minus the base must be a non-negative multiple of 4, and the block must
    // end inside the pool. Example: stored base + 40 with length 4 gives index 10 and needs a pool
    // of at least 14 entries. A 0 pointer against a nonzero base fails.
    auto relocate = [&](std::uint32_t stored, int length, PoolRef& out) {
        std::int64_t offset = static_cast<std::int64_t>(stored) - base;
        if (offset < 0 || offset % 4 != 0) return false;
        std::int64_t index = offset / 4;
        if (index + length > m_.pool.count) return false;
        out = PoolRef::At(static_cast<int>(index));
        return true;
    };
    // Every pool entry of the block must be an existing point index.
    auto pointsOk = [&](PoolRef list, int n) {
        for (int k = 0; k < n; ++k) {
            int p = m_.pool.data[list.Index() + k];
            if (p < 0 || p >= m_.pointCount) return false;
        }
        return true;
    };
    for (int i = 0; i < m_.groupCount; ++i) {
        ModelGroup& g = m_.groups[i];
        // Pointer slots of group i, three per group.
        const std::uint32_t* p = &pointers_[i * 3];
        switch (g.GroupType) {
        case GROUP_FACE:
        case GROUP_THICK_FACE: {
            int n = g.g.f.count;
            // The corner count is bounded before its block is placed, so the block length stays
            // within MIN_POLYECKEN to MAX_POLYECKEN.
            if (n < MIN_POLYECKEN || n > MAX_POLYECKEN || !relocate(p[0], n, g.g.f.corners) ||
                !pointsOk(g.g.f.corners, n))
                return Bad("face corners");
            // Texture blocks come as a pair: both pointers set or both 0.
            if (p[1] != 0 && p[2] != 0) {
                int area = 1;
                // Example: a thick face with n = 4 and a back texture has area 4, so tu covers 16
                // entries and tv 12 entries from its own pointer.
                if (g.GroupType == GROUP_THICK_FACE) area = g.g.b.backTexture ? 4 : 2;
                // A face's u and v blocks are n each; a thick face's area starts at tu.
                int uLength = g.GroupType == GROUP_FACE ? n : area * n;
                if (!relocate(p[1], uLength, g.g.f.tu) ||
                    !relocate(p[2], g.GroupType == GROUP_FACE ? n : uLength - n, g.g.f.tv))
                    return Bad("texture blocks");
            } else if (p[1] != 0 || p[2] != 0) {
                return Bad("texture blocks");
            }
            // A face with a texture but no texture block refuses the file.
            bool textured = g.GroupType == GROUP_FACE ? g.g.f.texture != 0 : g.g.b.frontTexture != 0;
            if (textured && !g.g.f.tu.IsSet()) return Bad("texture blocks");
            break;
        }
        case GROUP_TUBE:
            if (g.g.y.count < MIN_POLYECKEN || g.g.y.count > MAX_POLYECKEN ||
                !relocate(p[0], g.g.y.count, g.g.y.points) || !pointsOk(g.g.y.points, g.g.y.count))
                return Bad("tube points");
            break;
        case GROUP_WHEEL: {
            // A wheel block is 10 entries, and entry 3 must be a point index.
            if (!relocate(p[0], 10, g.g.w.block)) return Bad("wheel block");
            int centre = m_.pool.data[g.g.w.block.Index() + 3];
            if (centre < 0 || centre >= m_.pointCount) return Bad("wheel centre");
            break;
        }
        case GROUP_CYLINDER:
            if (g.g.c.end1 < 0 || g.g.c.end1 >= m_.pointCount || g.g.c.end2 < 0 ||
                g.g.c.end2 >= m_.pointCount)
                return Bad("cylinder ends");
            break;
        default:
            break;
        }
    }
    return true;
}

bool ProjectParser::Run() {
    if (r_.Size() < 4) return Bad("empty");
    version_ = r_.I32();
    if (version_ < 100 || version_ > PROJECT_VERSION) return Bad("version");
    // These six sections must be whole: a short file here is an error even when short reading is
    // allowed.
    if (!(ReadWindows() && ReadViews() && ReadCountsAndGroups() && ReadPool() && ReadPoints() &&
          ReadColours()))
        return false;
    std::size_t textureBytes = 0;
    std::uint32_t base = 0;
    // The chain stops at the first false. `whole` alone cannot tell an error from a missing part,
    // so `error` is checked next.
    const bool whole = ReadRudders() && ReadRounding() && ReadRotorsAndGears() && ReadObjects() &&
                       ReadTextureRecords(textureBytes) && ReadPoolAddress(base) && ReadMirrorMove() &&
                       ReadTextureFiles(textureBytes) && ReadListOrder();
    if (!error.empty()) return false;
    if (whole) return CheckPool(base);
    // Relies on ProjectPart following the file's order, since everything from `missing` on is
    // reset.
    ResetFrom(missing);
    // When the file ended at or before the pool address, the base has to be guessed.
    return missing <= ProjectPart::PoolAddress ? CheckPoolWithoutAddress() : CheckPool(base);
}

// Without the stored address the pointers are tried against the one this program writes, then
// against the lowest of them (the first block starts the pool).
bool ProjectParser::CheckPoolWithoutAddress() {
    // CheckPool writes relocated references into the groups even when it fails, so the groups are
    // saved here and restored before the second try.
    const std::vector<ModelGroup> groups(m_.groups, m_.groups + m_.groupCount);
    if (CheckPool(POOL_BASE_ADDRESS)) return true;
    std::uint32_t lowest = 0;
    for (std::uint32_t p : pointers_)
        if (p != 0 && (lowest == 0 || p < lowest)) lowest = p;
    // With no nonzero pointer, or with the lowest one equal to the base just tried, there is
    // nothing else to try, and the first try's error stands.
    if (lowest == 0 || lowest == POOL_BASE_ADDRESS) return false;
    std::copy(groups.begin(), groups.end(), m_.groups);
    // The first try's message is dropped so the second try can report its own. Example: pointers
    // 0x1000 and 0x1010 give base 0x1000, which puts the first block at index 0.
    error.clear();
    return CheckPool(lowest);
}

// A part the file does not hold, and every part after it, become what a new model has.
void ProjectParser::ResetFrom(ProjectPart first) {
    // Every part from `first` on counts as gone.
    auto gone = [first](ProjectPart part) { return part >= first; };
    if (gone(ProjectPart::Rudders))
        for (ModelRudder& rd : m_.rudders) {
            rd.defined = 0;
            // -1 marks no hinge or trailing point, the value ReadRudders accepts for none.
            rd.hinge1 = rd.hinge2 = rd.trailing = -1;
            rd.third = rd.normal = rd.hinge = Vector3{0, 0, 0};
        }
    if (gone(ProjectPart::Rounding)) {
        m_.roundingCount = 0;
        m_.smokePoint = -1;
        m_.transparentColour = -1;
    }
    if (gone(ProjectPart::RotorsAndGear)) {
        for (ModelRotor& ro : m_.rotors) {
            ro.centre = ro.type = ro.inUse = 0;
            ro.radius = ro.sideTilt = ro.camber = ro.radiusAsRead = 0;
            ro.colour = ro.secondColour = 0;
            for (Vector3& v : ro.axes)
                v = Vector3{0, 0, 0};
            for (Vector3& v : ro.baseAxes)
                v = Vector3{0, 0, 0};
        }
        m_.gearPosition = 0;
        m_.gearWords[0] = m_.gearWords[1] = 0;
        // A new model's retract duration is 1, not 0.
        m_.retractDuration = 1.0f;
        for (ModelGear& g : m_.gears) {
            g.rotX = g.rotY = g.rotZ = g.twist = 0;
            g.point = GEAR_POINT_NONE;
            g.retractFunction = -1;
        }
        m_.handLaunch = 0;
    }
    if (gone(ProjectPart::Objects)) m_.objectCount = 0;
    if (gone(ProjectPart::TextureFiles)) {
        // Without their bytes the object textures are gone: the groups keep their colours.
        m_.textureCount = 0;
        // Sources above 0 for which HasMainTexture is false become 0; 0 and the other sources
        // stay.
        auto drop = [](std::int32_t& source) {
            if (source > 0 && !HasMainTexture(source)) source = 0;
        };
        for (int i = 0; i < m_.groupCount; ++i) {
            ModelGroup& g = m_.groups[i];
            if (g.GroupType == GROUP_FACE) drop(g.g.f.texture);
            if (g.GroupType == GROUP_THICK_FACE) {
                drop(g.g.b.frontTexture);
                drop(g.g.b.backTexture);
            }
            if (g.GroupType == GROUP_WHEEL) drop(g.g.w.texture);
        }
        tex_.clear();
    }
    if (gone(ProjectPart::ListOrder)) {
        // The same defaults ReadListOrder uses for files before version 192.
        d_.sortColumn = 0;
        d_.sortDirection = 1;
    }
}

bool ProjectParser::ReadWindows() {
    ProjectWindows& win = d_.windows;
    win = ProjectWindows{};
    win.mainFrame = GetPlacement(r_);
    win.sheet = GetPlacement(r_);
    // The file always holds a sheet placement, so hasSheet is set even when the writer put the
    // main frame there.
    win.hasSheet = true;
    d_.bitmapName = platform::Cp1252ToUtf8(r_.FixedString(BITMAP_NAME_FIELD));
    for (StoredWindow* s : {&win.bitmapWindow, &win.view3D}) {
        s->placement = GetPlacement(r_);
        s->stacking = r_.I32();
        // The bitmap window's position means something only when a bitmap is named.
        if (s == &win.bitmapWindow && d_.bitmapName.empty()) s->stacking = -1;
        s->exists = s->stacking >= 0;
        if (!Stacking(s->stacking)) return Bad("stacking position");
    }
    return true;
}

bool ProjectParser::ReadViews() {
    std::int32_t nViews = r_.I32();
    // The slot count is fixed, and a file with another count is refused.
    if (!r_.Ok() || nViews != VIEW_SLOTS) return Bad("view count");
    // Files before version 194 have shorter view records.
    const int viewSize = version_ < 194 ? VIEW_RECORD_SIZE_OLD : VIEW_RECORD_SIZE;
    for (int i = 0; i < VIEW_SLOTS; ++i) {
        // Older records are shorter: their last 16 bytes keep what the slot held.
        if (!r_.Bytes(d_.View(i), viewSize)) return Bad("views");
        // Those older slots also get the value 1 stored at byte 5996.
        if (version_ < 194) platform::StoreU32(d_.View(i) + 5996, 1);
    }
    for (int i = 0; i < VIEW_SLOTS; ++i) {
        // Only slots with a nonzero code have a placement in the file, matching the writer;
        // ViewCode reads the bytes just loaded.
        if (d_.ViewCode(i) == 0) continue;
        StoredWindow& s = d_.windows.views[i];
        s.placement = GetPlacement(r_);
        s.stacking = r_.I32();
        // Every stored view window exists, even with stacking -1.
        s.exists = true;
        if (!Stacking(s.stacking)) return Bad("stacking position");
    }
    d_.ViewFlags = r_.I32();
    r_.Bytes(d_.viewsHead, VIEWS_HEAD_SIZE);
    // The views' indices and links are used unchecked by the geometry: a bad one refuses the file.
    std::string viewsError;
    // A failed read is left to the next section's count check, which tests the reader's state.
    if (r_.Ok() && !ValidateViewImages(d_.views, d_.viewsHead, &viewsError)) return Bad(viewsError.c_str());
    return true;
}

bool ProjectParser::ReadCountsAndGroups() {
    std::int32_t points = r_.I32(), groups = r_.I32(), colours = r_.I32();
    m_.modelType = r_.I32();
    // Version 100 allows at most 65 colours.
    if (!Count(points, MAX_MODEL_P, "point count") || !Count(groups, MAX_MODEL_G, "group count") ||
        !Count(colours, version_ == 100 ? 65 : MODEL_MAX_COLOURS, "colour count"))
        return false;
    m_.pointCount = points;
    m_.groupCount = groups;
    m_.colourCount = colours;
    // Three pointer slots per group, left 0 for pointers a type does not use.
    pointers_.assign(static_cast<std::size_t>(groups) * 3, 0);
    for (int i = 0; i < groups; ++i)
        if (!ReadGroup(m_.groups[i], &pointers_[i * 3])) return false;
    // Files before version 180 show every group; ReadPoints does the same for points before 190.
    if (version_ < 180)
        for (int i = 0; i < groups; ++i)
            m_.groups[i].hidden = 0;
    // Slots past the count become zeroed, deleted groups.
    for (int i = groups; i < MAX_MODEL_G; ++i) {
        std::memset(static_cast<void*>(&m_.groups[i]), 0, sizeof(ModelGroup));
        m_.groups[i].GroupType = GROUP_DELETED;
    }
    return true;
}

bool ProjectParser::ReadPool() {
    std::int32_t poolCount = r_.I32();
    if (!Count(poolCount, MODEL_POOL_SIZE, "pool count")) return false;
    // The whole pool must be present before the loop starts.
    if (r_.Remaining() < static_cast<std::size_t>(poolCount) * 4) return Bad("pool");
    m_.pool.count = poolCount;
    for (int i = 0; i < poolCount; ++i)
        m_.pool.data[i] = r_.I32();
    for (int i = poolCount; i < MODEL_POOL_SIZE; ++i)
        m_.pool.data[i] = 0;
    return true;
}

bool ProjectParser::ReadPoints() {
    const int points = m_.pointCount;
    // The 72 bytes per point are checked for all points at once.
    if (r_.Remaining() < static_cast<std::size_t>(points) * 72) return Bad("points");
    for (int i = 0; i < points; ++i) {
        ModelPoint& p = m_.points[i];
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.x = r_.F32();
        p.y = r_.F32();
        p.z = r_.F32();
        r_.Bytes(p.reserved, sizeof p.reserved);
        p.localX = r_.F32();
        p.localY = r_.F32();
        p.localZ = r_.F32();
        p.marker = r_.I32();
        p.frameSlot = r_.I32();
        p.hidden = r_.U8();
        r_.Skip(3);
        p.SpecialFunction = r_.I32();
        p.reference = r_.I32();
        p.pickIndex = r_.I32();
        if (version_ < 190) p.hidden = 0;
        // A reference may name any point below the count, a later one included, because the count
        // is already known; -1, REF_NONE and REF_GEAR are also allowed.
        if (p.reference != REF_NONE && p.reference != REF_GEAR && (p.reference < -1 || p.reference >= points))
            return Bad("point reference");
    }
    return true;
}

bool ProjectParser::ReadColours() {
    // Version 100 stores 65 colour records whatever the count.
    const int records = version_ == 100 ? 65 : m_.colourCount;
    // 20 bytes per colour record.
    if (r_.Remaining() < static_cast<std::size_t>(records) * 20) return Bad("colours");
    for (int i = 0; i < records; ++i) {
        ModelColour& c = m_.colours[i];
        c.r = r_.U8();
        c.g = r_.U8();
        c.b = r_.U8();
        c.pad = 0;
        r_.Skip(1);
        c.alpha = r_.F32();
        c.material = r_.F32();
        c.textureSlot = r_.I32();
        c.imported = r_.I32();
    }
    return true;
}

bool ProjectParser::ReadRudders() {
    // From here on a section that does not fit is reported as short rather than bad.
    if (r_.Remaining() < 16 * 52) return Short(ProjectPart::Rudders);
    for (ModelRudder& rd : m_.rudders) {
        rd.defined = r_.I32();
        rd.hinge1 = r_.I32();
        rd.hinge2 = r_.I32();
        rd.trailing = r_.I32();
        rd.third = GetVec(r_);
        rd.normal = GetVec(r_);
        rd.hinge = GetVec(r_);
        // A hinge or trailing point of -1 means none; any other value must be a point.
        for (int p : {rd.hinge1, rd.hinge2, rd.trailing})
            if (p < -1 || p >= m_.pointCount) return Bad("control surface point");
    }
    return true;
}

bool ProjectParser::ReadRounding() {
    const int groups = m_.groupCount;
    if (r_.Remaining() < 4) return Short(ProjectPart::Rounding);
    std::int32_t pairs = r_.I32();
    if (!Count(pairs, MODEL_MAX_EDGES + 1, "rounding pairs")) return false;
    // The pairs plus the smoke point and the transparent colour, 8 more bytes, must all fit.
    if (r_.Remaining() < static_cast<std::size_t>(pairs) * 8 + 8) return Short(ProjectPart::Rounding);
    m_.roundingCount = pairs;
    for (int i = 0; i < pairs; ++i) {
        m_.rounding[i].first = r_.I32();
        m_.rounding[i].second = r_.I32();
        // Both members of a pair must be existing groups.
        if (m_.rounding[i].first < 0 || m_.rounding[i].first >= groups || m_.rounding[i].second < 0 ||
            m_.rounding[i].second >= groups)
            return Bad("rounding pair");
    }
    m_.smokePoint = r_.I32();
    m_.transparentColour = r_.I32();
    // The smoke point may lie from -2 up to the last point.
    if (m_.smokePoint < -2 || m_.smokePoint >= m_.pointCount) return Bad("smoke point");
    if (m_.transparentColour < -1 || m_.transparentColour >= MODEL_COLOUR_SLOTS)
        return Bad("transparent colour");
    return true;
}

bool ProjectParser::ReadRotorsAndGears() {
    const int points = m_.pointCount;
    // The rotor count field, 102 bytes per rotor, 88 bytes of gear data and the hand-launch value.
    if (r_.Remaining() < 4 + MODEL_ROTORS * 102 + 88 + 4) return Short(ProjectPart::RotorsAndGear);
    if (r_.I32() != MODEL_ROTORS) return Bad("rotor count");
    for (ModelRotor& ro : m_.rotors) {
        ro.centre = r_.I32();
        ro.type = r_.I32();
        ro.radius = r_.F32();
        ro.colour = r_.U8();
        ro.secondColour = r_.U8();
        ro.inUse = r_.I32();
        ro.sideTilt = r_.F32();
        ro.camber = r_.F32();
        for (Vector3& v : ro.axes)
            v = GetVec(r_);
        for (Vector3& v : ro.baseAxes)
            v = GetVec(r_);
        ro.radiusAsRead = r_.F32();
        // Only rotors in use need a valid centre.
        if (ro.inUse && (ro.centre < 0 || ro.centre >= points)) return Bad("rotor centre");
    }
    m_.gearPosition = r_.F32();
    m_.gearWords[0] = r_.I32();
    m_.gearWords[1] = r_.I32();
    m_.retractDuration = r_.F32();
    for (ModelGear& g : m_.gears) {
        g.rotX = r_.F32();
        g.rotY = r_.F32();
        g.rotZ = r_.F32();
        g.twist = r_.F32();
        g.point = r_.I32();
        g.retractFunction = r_.I32();
        if (g.point != GEAR_POINT_NONE && (g.point < 0 || g.point >= points)) return Bad("gear point");
    }
    m_.handLaunch = r_.I32();
    return true;
}

bool ProjectParser::ReadObjects() {
    if (r_.Remaining() < 4) return Short(ProjectPart::Objects);
    std::int32_t objects = r_.I32();
    if (!Count(objects, MODEL_MAX_OBJECTS, "object count")) return false;
    // 372 bytes per object.
    if (r_.Remaining() < static_cast<std::size_t>(objects) * 372) return Short(ProjectPart::Objects);
    m_.objectCount = objects;
    for (int i = 0; i < objects; ++i) {
        ModelObject& o = m_.objects[i];
        std::memset(static_cast<void*>(&o), 0, sizeof o);
        o.reference = r_.I32();
        o.scale = GetVec(r_);
        o.rotation = GetVec(r_);
        for (std::int32_t* v :
             {&o.firstPoint, &o.pointCount, &o.firstGroup, &o.groupCount, &o.firstColour, &o.colourCount})
            *v = r_.I32();
        std::string name = platform::Cp1252ToUtf8(r_.FixedString(sizeof o.fileName));
        // Conversion to UTF-8 can lengthen the name, so it must still fit with its terminator.
        if (name.size() >= sizeof o.fileName) return Bad("object file name"); // would not fit as UTF-8
        std::memcpy(o.fileName, name.c_str(), name.size() + 1);
        o.defaultEdge = r_.I32();
    }
    return true;
}

bool ProjectParser::ReadTextureRecords(std::size_t& texBytes) {
    if (r_.Remaining() < 4) return Short(ProjectPart::TextureRecords);
    std::int32_t textures = r_.I32();
    if (!Count(textures, MODEL_MAX_TEXTURES, "texture count")) return false;
    if (r_.Remaining() < static_cast<std::size_t>(textures) * 44) return Short(ProjectPart::TextureRecords);
    m_.textureCount = textures;
    for (int i = 0; i < textures; ++i) {
        ModelTexture& t = m_.textures[i];
        // The engine texture already attached to the slot survives the read, and the stored
        // pointer is skipped.
        platform::rm::RmTexture* engineTexture = t.texture;
        t.inUse = r_.I32();
        r_.Skip(4);
        t.transparent = r_.I32();
        t.keyR = r_.I32();
        t.keyG = r_.I32();
        t.keyB = r_.I32();
        t.width = r_.I32();
        t.height = r_.I32();
        t.texelU = r_.I32();
        t.texelV = r_.I32();
        t.fileSize = r_.I32();
        t.texture = engineTexture;
        if (t.fileSize < 0) return Bad("texture size");
        texBytes += static_cast<std::size_t>(t.fileSize);
    }
    return true;
}

bool ProjectParser::ReadPoolAddress(std::uint32_t& base) {
    if (r_.Remaining() < 4) return Short(ProjectPart::PoolAddress);
    base = r_.U32();
    // A zero address is an error, not a missing part.
    return base != 0 || Bad("pool address");
}

bool ProjectParser::ReadMirrorMove() {
    if (r_.Remaining() < 4) return Short(ProjectPart::MirrorMove);
    d_.mirrorMove = r_.I32();
    return true;
}

bool ProjectParser::ReadTextureFiles(std::size_t texBytes) {
    const int textures = m_.textureCount;
    // All texture bytes must be present before the files are cut one after another.
    if (texBytes > r_.Remaining()) return Short(ProjectPart::TextureFiles);
    tex_.assign(textures, std::string_view());
    for (int i = 0; i < textures; ++i) {
        auto span = r_.Span(static_cast<std::size_t>(m_.textures[i].fileSize));
        // The views point into `bytes`, so they stay valid only while the caller keeps that
        // buffer.
        tex_[i] = std::string_view(reinterpret_cast<const char*>(span.data()), span.size());
    }
    return true;
}

bool ProjectParser::ReadListOrder() {
    if (version_ >= 192) {
        if (r_.Remaining() < 8) return Short(ProjectPart::ListOrder);
        d_.sortColumn = r_.I32();
        d_.sortDirection = r_.I32();
    } else {
        d_.sortColumn = 0;
        d_.sortDirection = 1;
    }
    return true;
}

} // namespace

// Short reading is allowed only when the caller asks where the file ended. The error is filled
// only on failure and missingFrom only on success. After a failure the record and project data may
// already be partly overwritten.
bool ParseProject(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string_view>& texFiles, std::string* error, ProjectPart* missingFrom) {
    ProjectParser p(bytes, m, d, texFiles, missingFrom != nullptr);
    bool ok = p.Run();
    if (!ok && error) *error = p.error;
    if (ok && missingFrom) *missingFrom = p.missing;
    return ok;
}

// Copies the texture views into owned strings, also after a failure.
bool ParseProject(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string>& texFiles, std::string* error, ProjectPart* missingFrom) {
    std::vector<std::string_view> views;
    const bool ok = ParseProject(bytes, m, d, views, error, missingFrom);
    texFiles.assign(views.begin(), views.end());
    return ok;
}

void FitWindowPlacement(WindowPlacement& wp, int clientWidth, int clientHeight) {
    double left = wp.left, top = wp.top, right = wp.right, bottom = wp.bottom;
    double width = right - left, height = bottom - top;
    // An empty or inverted rectangle is left as it is.
    if (width <= 0 || height <= 0) return; // no aspect to keep
    double aspect = width / height;
    // Example: the rectangle 0,0,1000,500 in an 800 by 600 client becomes 0,0,760,380, that is 95%
    // of the client width with the aspect of 2 kept.
    if (clientWidth < width) {
        right = left + 0.95 * clientWidth;
        bottom = top + (right - left) / aspect;
        width = right - left;
        height = bottom - top;
    }
    // Runs after the width fit, so a rectangle still too tall shrinks again with the same aspect.
    if (clientHeight < height) {
        bottom = top + 0.95 * clientHeight;
        right = left + (bottom - top) * aspect;
    }
    // A left edge past 80% of the client moves to 5% of where it was: left 900 in a client 1000
    // wide becomes 45.
    if (left > 0.8 * clientWidth) {
        double dx = 0.95 * left;
        left -= dx;
        right -= dx;
    }
    if (top > 0.8 * clientHeight) {
        double dy = 0.95 * top;
        top -= dy;
        bottom -= dy;
    }
    // The cast truncates toward zero.
    wp.left = static_cast<std::int32_t>(left);
    wp.top = static_cast<std::int32_t>(top);
    wp.right = static_cast<std::int32_t>(right);
    wp.bottom = static_cast<std::int32_t>(bottom);
}
