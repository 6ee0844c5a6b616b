#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "geometry/Trans.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/TextureRoom.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"

// The region (x, y, width, height) of a BMP file image shrunk to outWidth x outHeight as a BMP file image,
// each pixel the region's pixel at its centre, as the editor's own texture of the photo is made: no
// colours mixed, so a colour key stays exact. Row by row, so a photo is never decoded whole.
bool ShrinkBitmapRegion(const std::uint8_t* bmp, std::size_t size, int x, int y, int width, int height,
                        int outWidth, int outHeight, std::vector<std::uint8_t>& out) {
    out.clear();
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return false;
    platform::Image image;
    image.width = outWidth;
    image.height = outHeight;
    image.bgra.assign(static_cast<std::size_t>(outWidth) * outHeight * 4, 0);
    std::vector<int> column(static_cast<std::size_t>(outWidth));
    for (int c = 0; c < outWidth; ++c)
        column[static_cast<std::size_t>(c)] = platform::ScaledSource(c, outWidth, width);
    // The region may reach a pixel past the photo (the export's region is one wider than its texels); no
    // bitmap is wider than the decoders take, and what lies beyond it stays black.
    const int cropWidth = std::min(width, platform::kMaxImageDimension);
    std::vector<std::uint8_t> rowBmp;
    for (int r = 0; r < outHeight; ++r) {
        if (CropBitmap(bmp, size, x, y + platform::ScaledSource(r, outHeight, height), cropWidth, 1,
                       rowBmp) == 0)
            return false;
        platform::Image row;
        if (!platform::DecodeBmp(rowBmp, row, nullptr, platform::ImageLimit{cropWidth, 1, cropWidth}))
            return false;
        if (r == 0) {
            image.palette = row.palette;
            if (!row.indices.empty()) image.indices.assign(static_cast<std::size_t>(outWidth) * outHeight, 0);
        }
        image.hasAlpha = image.hasAlpha || row.hasAlpha;
        std::uint8_t* to = image.Pixel(0, r);
        const std::uint8_t* pixels = row.bgra.data();
        const int* columns = column.data();
        for (int c = 0; c < outWidth; ++c)
            if (columns[c] < cropWidth) std::memcpy(to + 4 * c, pixels + 4 * columns[c], 4);
        if (!image.indices.empty() && row.indices.size() == static_cast<std::size_t>(cropWidth)) {
            std::uint8_t* toIndex = image.indices.data() + static_cast<std::size_t>(r) * outWidth;
            for (int c = 0; c < outWidth; ++c)
                if (columns[c] < cropWidth) toIndex[c] = row.indices[static_cast<std::size_t>(columns[c])];
        }
    }
    // A palette picture keeps its palette, so the simulator keys the same entry it would in the photo.
    const int bits = !image.indices.empty() && image.palette.size() <= 256 ? 8 : image.hasAlpha ? 32 : 24;
    return platform::EncodeBmp(image, bits, out) && out.size() <= ModFileLimits::kMaxEmbeddedBytes;
}

namespace {

constexpr double kRadToDeg = 57.2957795;

// A lid or second colour byte as the file writes it: 0xFF is -1 (none).
int SignedColour(std::uint8_t c) {
    return static_cast<std::int8_t>(c);
}

int GroupColour(const ModelGroup& g) {
    return g.hidden ? -static_cast<int>(g.colour) : g.colour;
}

ExportTextureLayout::Texture Fitted(int width, int height) {
    ExportTextureLayout::Texture t;
    t.width = t.regionWidth = width;
    t.height = t.regionHeight = height;
    platform::ScaledSize(width, height, ModFileLimits::kEmbeddedTexture, t.fileWidth, t.fileHeight);
    return t;
}

// What an embedded texture's file tells from its headers.
struct TextureSource {
    bool bitmap = false;
    int bits = 32;          // of the source's pixels
    std::uint64_t head = 0; // headers and palette before them
    int paletteEntries = 256;
    int width = 0, rows = 0;
    bool bitfields = false;  // 16 or 32 bits through masks
    std::uint32_t aMask = 0; // the alpha mask of a header that gives one
};

TextureSource SourceOf(const std::string& file) {
    TextureSource t;
    t.head = 54 + 1024; // unknown: the most a written texture carries
    std::string h;
    std::uint64_t size = 0;
    if (!platform::ReadFilePrefix(file, 70, h, size) || h.size() < 54 || h[0] != 'B' || h[1] != 'M') return t;
    const auto* b = reinterpret_cast<const std::uint8_t*>(h.data());
    const int bits = b[28] | b[29] << 8;
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return t;
    const auto width = static_cast<std::int32_t>(platform::LoadU32(b + 18));
    const auto height = static_cast<std::int32_t>(platform::LoadU32(b + 22));
    if (width < 1 || width > platform::kMaxImageDimension || height == 0 ||
        height < -platform::kMaxImageDimension || height > platform::kMaxImageDimension)
        return t;
    t.bitmap = true;
    t.bits = bits;
    t.head = platform::LoadU32(b + 10);
    const std::uint32_t used = platform::LoadU32(b + 46);
    t.paletteEntries = used > 0 && used < 256 ? static_cast<int>(used) : 256;
    t.width = width;
    t.rows = height < 0 ? -height : height;
    t.bitfields = platform::LoadU32(b + 30) == 3;
    if (t.bitfields && platform::LoadU32(b + 14) >= 56 && h.size() >= 70) t.aMask = platform::LoadU32(b + 66);
    return t;
}

// An object texture as the editor draws it. Along an axis whose picture is as large as the extent the
// coordinates are divided by, they address its pixels: the region they span is written. Along another the
// editor stretches the whole picture over that extent: the whole picture is written, and the coordinates
// scaled to it.
ExportTextureLayout::Texture ObjectTexture(const ModelTexture& mt, const TextureSource& picture) {
    int region[2] = {mt.width, mt.height}, span[2] = {mt.width, mt.height};
    const int size[2] = {picture.width, picture.rows};
    for (int axis = 0; axis < 2 && picture.bitmap; ++axis) {
        const int drawn = DrawnTextureExtent(mt, axis == 0);
        if (size[axis] == drawn) continue;
        region[axis] = size[axis];
        span[axis] = drawn;
    }
    ExportTextureLayout::Texture t = Fitted(region[0], region[1]);
    t.width = span[0];
    t.height = span[1];
    return t;
}

class ModWriter {
  public:
    ModWriter(ModelRecord& m, std::string& out) : m_(m), out_(out) {}

    void Add(const std::string& s) { out_ += s; }
    template <class... A> void F(const char* format, A... args) {
        out_ += platform::FormatC(format, args...);
    }

    void TexLines(const int* u, const int* v, int n, int source) {
        for (int k = n - 1; k >= 0; --k)
            F("TEX %3d,%3d, %3d\n", layout_.Pixel(u[k], source, true), layout_.Pixel(v[k], source, false),
              layout_.TextureNumber(source));
    }
    void CornerList(PoolRef list, int n) {
        const int* c = m_.pool.data + list.Index();
        for (int k = n - 1; k >= 0; --k)
            F("%d,", c[k]);
    }
    // The region (x, y, width, height) of a BMP file image as file texture `number`.
    bool Embed(const std::string& bytes, int number, int x, int y, int width, int height, bool transparent,
               int r, int g, int b) {
        const ExportTextureLayout::Texture& size = layout_.textures[static_cast<std::size_t>(number)];
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        std::vector<std::uint8_t> cut;
        if (size.fileWidth == width && size.fileHeight == height &&
            CropBitmap(data, bytes.size(), x, y, width, height, cut) != 0 &&
            cut.size() <= ModFileLimits::kMaxEmbeddedBytes)
            return EmbedCut(cut, width, height, transparent, r, g, b);
        if (!ShrinkBitmapRegion(data, bytes.size(), x, y, width, height, size.fileWidth, size.fileHeight,
                                cut))
            return false;
        return EmbedCut(cut, size.fileWidth, size.fileHeight, transparent, r, g, b);
    }
    bool EmbedCut(const std::vector<std::uint8_t>& cut, int width, int height, bool transparent, int r, int g,
                  int b) {
        if (transparent)
            F("TEXDATA %d, %d, %d, 1, %d, %d, %d\n", static_cast<int>(cut.size()), width, height, r, g, b);
        else
            F("TEXDATA %d, %d, %d, 0\n", static_cast<int>(cut.size()), width, height);
        out_.append(reinterpret_cast<const char*>(cut.data()), cut.size());
        Add(";\n");
        return true;
    }

    // Without `textures` only the lines are written (the texture blocks' lines and bytes are left out).
    bool Write(const std::string& fileName, const std::string& bitmapPath, const ExportTextureLayout& layout,
               std::string* error, bool textures = true);

  private:
    void WriteHeader(const std::string& fileName);
    void WritePoints();
    void WriteGroup(const ModelGroup& g);
    void WriteWheels();
    void WriteRotorsAndGears();
    void WriteRounding(const std::vector<int>& fileNumber);
    bool WriteMainTexture(const std::string& bitmapPath, std::string* error);
    bool WriteTextures(std::string* error);

    ModelRecord& m_;
    std::string& out_;
    ExportTextureLayout layout_;
};

bool ModWriter::Write(const std::string& fileName, const std::string& bitmapPath,
                      const ExportTextureLayout& layout, std::string* error, bool textures) {
    const bool groups = m_.groupCount > 0;
    layout_ = layout;
    const bool main = layout_.main;
    if (groups) WriteHeader(fileName);
    WritePoints();
    if (!groups) return true;
    // File numbers of the written groups (wheels are written apart), for the rounding pairs.
    std::vector<int> fileNumber(m_.groupCount, -1);
    int rank = 0;
    for (int i = 0; i < m_.groupCount; ++i) {
        WriteGroup(m_.groups[i]);
        if (m_.groups[i].GroupType != GROUP_WHEEL) fileNumber[i] = rank++;
    }
    WriteWheels();
    WriteRotorsAndGears();
    WriteRounding(fileNumber);
    if (!textures) return true;
    if (main && !WriteMainTexture(bitmapPath, error)) return false;
    return WriteTextures(error);
}

// Model kind, colours, crease angle, control surfaces and smoke outlet.
void ModWriter::WriteHeader(const std::string& fileName) {
    Add(std::string("; TALVER TOQ ") + kToqVersion + " Export.\n");
    F("; %s\n", platform::Utf8ToCp1252(fileName).c_str()); // the file is Windows-1252
    Add(m_.modelType == 0 ? "HELI\n" : "FLUGZEUG\n");
    if (m_.handLaunch) Add("WURFSTART\n");
    Add("MAXCOLOR 255\n");
    for (int i = 0; i < m_.colourCount && i < MODEL_COLOUR_SLOTS; ++i) {
        const ModelColour& c = m_.colours[i];
        F("RGBAM %2d, %3d, %3d, %3d, %3.2f,%3.0f\n", i, c.r, c.g, c.b, static_cast<double>(c.alpha),
          static_cast<double>(c.material));
    }
    F("CREASE %.0f\n", m_.crease * kRadToDeg);
    for (const ModelRudder& r : m_.rudders) {
        if (r.hinge1 < 0 || r.hinge2 < 0 || r.trailing < 0 || r.hinge1 >= m_.pointCount) continue;
        F("RUDER %4d, %4d,%4d,%4d\n", m_.points[r.hinge1].SpecialFunction, r.hinge1, r.hinge2, r.trailing);
    }
    if (m_.smokePoint >= 0 && m_.smokePoint < m_.pointCount) {
        const ModelPoint& p = m_.points[m_.smokePoint];
        F("RAUCH % .3f,% .3f,% .3f\n", static_cast<double>(p.y), static_cast<double>(p.z),
          static_cast<double>(p.x));
    }
}

void ModWriter::WritePoints() {
    for (int i = 0; i < m_.pointCount; ++i) {
        const ModelPoint& p = m_.points[i];
        double x = p.x, y = p.y, z = p.z;
        if (p.SpecialFunction != 0)
            F("P % .3f, % .3f, % .3f, %4d,%4d ;p%d\n", x, y, z, p.SpecialFunction, p.reference, i);
        else if (p.hidden)
            F("P % .3f, % .3f, % .3f, -1        ;p%d\n", x, y, z, i);
        else
            F("P % .3f, % .3f, % .3f, 0         ;p%d\n", x, y, z, i);
    }
}

// One face, thick face, tube or cylinder; wheels and deleted groups write nothing here.
void ModWriter::WriteGroup(const ModelGroup& g) {
    const int* pool = m_.pool.data;
    switch (g.GroupType) {
    case GROUP_TUBE:
        F("STEPS %d\n", g.g.y.segments);
        F("Y %d, ", g.g.y.count);
        CornerList(g.g.y.points, g.g.y.count);
        F(" %.4f, %d,%d,%d", static_cast<double>(g.g.y.radius), GroupColour(g), SignedColour(g.g.y.lid2),
          SignedColour(g.g.y.lid1));
        Add("\n");
        return;
    case GROUP_FACE: {
        int n = g.g.f.count;
        F("F %d, ", n);
        CornerList(g.g.f.corners, n);
        if (g.g.f.secondColour == COLOUR_NONE)
            F(" %2d,-1 ", GroupColour(g));
        else
            F(" %2d,%2d, %.3f ", GroupColour(g), g.g.f.secondColour, static_cast<double>(g.g.f.ratio));
        Add("\n");
        if (g.g.f.texture && g.g.f.tu.IsSet() && g.g.f.tv.IsSet())
            TexLines(pool + g.g.f.tu.Index(), pool + g.g.f.tv.Index(), n, g.g.f.texture);
        return;
    }
    case GROUP_THICK_FACE: {
        int n = g.g.b.count;
        F("B %d, ", n);
        CornerList(g.g.b.corners, n);
        F(" %.3f,%2d", static_cast<double>(g.g.b.thickness), GroupColour(g));
        Add("\n");
        if (g.g.b.frontTexture && g.g.b.tu.IsSet()) {
            const int* area = pool + g.g.b.tu.Index();
            TexLines(area, area + n, n, g.g.b.frontTexture);
            if (g.g.b.backTexture) TexLines(area + 2 * n, area + 3 * n, n, g.g.b.backTexture);
        }
        return;
    }
    case GROUP_CYLINDER:
        F("STEPS %d\n", g.g.c.segments);
        F("L %d,%d, %.4f, %d,%d,%d\n", g.g.c.end1, g.g.c.end2, static_cast<double>(g.g.c.radius),
          GroupColour(g), SignedColour(g.g.c.lid1), SignedColour(g.g.c.lid2));
        return;
    default:
        return;
    }
}

void ModWriter::WriteWheels() {
    for (int i = 0; i < m_.groupCount; ++i) {
        const ModelGroup& g = m_.groups[i];
        if (g.GroupType != GROUP_WHEEL) continue;
        const int* block = m_.pool.data + g.g.w.block.Index();
        int centre = block[3];
        const ModelPoint& c = m_.points[centre];
        F("REIFEN %3d, %.3f,% .3f,%.3f, %d,%d, %3d,%3d\n", centre, static_cast<double>(g.g.w.radius),
          static_cast<double>(g.g.w.width), static_cast<double>(g.g.w.rimRadius), g.colour, g.g.w.rimColour,
          c.SpecialFunction, c.reference);
        int s = g.g.w.texture;
        if (s) {
            int t = layout_.TextureNumber(s);
            F("TEX %3d,%3d, %3d\n", layout_.Pixel(block[7], s, true), layout_.Pixel(block[8], s, false), t);
            const int radius = layout_.Fiftieth(block[9], s, true, true);
            F("TEX %3d,0, %3d\n", static_cast<int>(radius * 0.02 + 0.5), t);
            F("REIFENTEX %3d,%3d,%3d, %3d\n", layout_.Fiftieth(block[7], s, true, false),
              layout_.Fiftieth(block[8], s, false, false), radius, t);
        }
    }
}

void ModWriter::WriteRotorsAndGears() {
    for (int i = 0; i < MODEL_ROTORS; ++i) {
        const ModelRotor& r = m_.rotors[i];
        if (!r.inUse) continue;
        if (i == 0 && m_.modelType == 0 && r.type == 0)
            F("HAUPTROTOR %3d, %3d, %3d\n", r.centre, r.colour, r.secondColour);
        else if (i == 1 && m_.modelType == 0 && r.type == 1)
            F("HECKROTOR %3d, %3d, %3d\n", r.centre, r.colour, r.secondColour);
        else
            F("ROTOR %3d, %.3f, %.3f,%.3f,%.3f, %.3f,%.3f,%.3f, %d\n", r.centre,
              static_cast<double>(r.radius), static_cast<double>(r.axes[0].x),
              static_cast<double>(r.axes[0].y), static_cast<double>(r.axes[0].z),
              static_cast<double>(r.axes[1].x), static_cast<double>(r.axes[1].y),
              static_cast<double>(r.axes[1].z), r.colour);
    }
    for (const ModelGear& g : m_.gears) {
        if (g.retractFunction <= 0) continue;
        F("FAHRWERK %3d, % 3.0f,% 3.0f,% 3.0f, %3.2f, % 3.0f\n", g.point, g.rotX * kRadToDeg,
          g.rotY * kRadToDeg, g.rotZ * kRadToDeg, static_cast<double>(m_.retractDuration),
          g.twist * kRadToDeg);
    }
}

void ModWriter::WriteRounding(const std::vector<int>& fileNumber) {
    Add(m_.EDEF ? "EDEF 1\n" : "EDEF 0\n");
    // The state of a pair's edge is that of the first pair naming its two groups (the edge's rounding:
    // a pair of the table always finds one, so none is added while they are written).
    const std::vector<int> firstPairs = FirstRoundingPairs(m_);
    for (int i = 0; i < m_.roundingCount; ++i) {
        int a = m_.rounding[i].first, b = m_.rounding[i].second;
        // A pair that names no written face would point at the wrong group in the file.
        if (a < 0 || b < 0 || a >= m_.groupCount || b >= m_.groupCount || fileNumber[a] < 0 ||
            fileNumber[b] < 0)
            continue;
        F("E %3d,%3d, %d\n", fileNumber[a], fileNumber[b],
          GetRoundingState(m_, firstPairs[static_cast<std::size_t>(i)]));
    }
}

// The used region of the multi-view bitmap, embedded as texture 0.
bool ModWriter::WriteMainTexture(const std::string& bitmapPath, std::string* error) {
    std::string bytes;
    const int w = m_.texMaxU - m_.texMinU + 2, h = m_.texMaxV - m_.texMinV + 2;
    const int tc = m_.transparentColour;
    const bool transparent = tc >= 0 && tc < MODEL_COLOUR_SLOTS;
    if (platform::ReadFileBounded(bitmapPath, bytes, platform::MaxImageFileBytes(platform::kPhotoLimit)) !=
            platform::ReadStatus::Ok ||
        !Embed(bytes, 0, m_.texMinU, m_.texMinV, w, h, transparent, transparent ? m_.colours[tc].r : 0,
               transparent ? m_.colours[tc].g : 0, transparent ? m_.colours[tc].b : 0)) {
        if (error) *error = bitmapPath;
        return false;
    }
    return true;
}

bool ModWriter::WriteTextures(std::string* error) {
    for (int k = 0; k < m_.textureCount && k < MODEL_MAX_TEXTURES; ++k) {
        const ModelTexture& t = m_.textures[k];
        std::string bytes;
        std::string file = TexFileName(k);
        const int number = k + (layout_.main ? 1 : 0);
        const ExportTextureLayout::Texture& region = layout_.textures[static_cast<std::size_t>(number)];
        if (platform::ReadFileBounded(file, bytes, kMaxTextureCopyFileBytes) != platform::ReadStatus::Ok ||
            !Embed(bytes, number, 0, 0, region.regionWidth, region.regionHeight, t.transparent != 0, t.keyR,
                   t.keyG, t.keyB)) {
            if (error) *error = file;
            return false;
        }
    }
    return true;
}

} // namespace

ExportTextureLayout ExportTexturesOf(const ModelRecord& m) {
    ExportTextureLayout layout;
    layout.main = std::strlen(m.bitmapName) >= 5 && m.texMaxU >= m.texMinU && m.texMaxV >= m.texMinV;
    if (layout.main) {
        layout.minU = m.texMinU;
        layout.minV = m.texMinV;
        layout.textures.push_back(Fitted(m.texMaxU - m.texMinU + 2, m.texMaxV - m.texMinV + 2));
    }
    for (int k = 0; k < m.textureCount && k < MODEL_MAX_TEXTURES; ++k)
        layout.textures.push_back(ObjectTexture(m.textures[k], SourceOf(TexFileName(k))));
    return layout;
}

int ExportTextureLayout::TextureNumber(int source) const {
    return HasMainTexture(source) ? 0 : (source & 0xFF) - 1 + (main ? 1 : 0);
}

namespace {
// The factor a coordinate on file texture `number` is scaled by (1 for a texture written at its size).
double Factor(const ExportTextureLayout& layout, int number, bool uAxis) {
    if (number < 0 || number >= static_cast<int>(layout.textures.size())) return 1.0;
    const ExportTextureLayout::Texture& t = layout.textures[static_cast<std::size_t>(number)];
    const int from = uAxis ? t.width : t.height, to = uAxis ? t.fileWidth : t.fileHeight;
    return from == to || from <= 0 ? 1.0 : static_cast<double>(to) / from;
}
} // namespace

int ExportTextureLayout::Pixel(int value, int source, bool uAxis) const {
    int px = static_cast<int>(value * 0.02 + 0.5);
    if (HasMainTexture(source)) px -= uAxis ? minU : minV;
    const double f = Factor(*this, TextureNumber(source), uAxis);
    // The pixel whose centre the scaled picture puts where this pixel's centre was.
    return f == 1.0 ? px : static_cast<int>(std::floor((px + 0.5) * f));
}

int ExportTextureLayout::Fiftieth(int value, int source, bool uAxis, bool length) const {
    if (!length && HasMainTexture(source)) value -= 50 * (uAxis ? minU : minV);
    const double f = Factor(*this, TextureNumber(source), uAxis);
    return f == 1.0 ? value : static_cast<int>(std::lround(value * f));
}

namespace {

std::uint64_t Stride(int width, int bits) {
    return (static_cast<std::uint64_t>(width) * (bits == 15 ? 16 : bits) + 31) / 32 * 4;
}

// Whether the source's pixels carry alpha as the decoder reads them: through a mask that names it, or, in a
// 32-bit file without masks, a fourth byte that some pixel uses (most writers leave it zero). Read in pieces:
// a photo is never held whole for it.
bool SourceHasAlpha(const TextureSource& src, const std::string& file) {
    if (!src.bitmap) return true; // unknown: the larger
    if (src.bitfields) return src.aMask != 0;
    if (src.bits != 32) return false;
    const int fd = platform::OpenRegularFile(file);
    if (fd < 0) return true;
    std::uint64_t at = src.head;
    std::uint64_t left = 4ull * static_cast<std::uint64_t>(src.width) * static_cast<std::uint64_t>(src.rows);
    std::vector<char> piece(1 << 20); // whole pixels: rows of 32 bits need no padding
    bool alpha = false;
    while (left > 0 && !alpha) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        const ssize_t n = ::pread(fd, piece.data(), want, static_cast<off_t>(at));
        if (n <= 0 || n % 4 != 0) {
            alpha = true; // cut short: the larger
            break;
        }
        for (ssize_t i = 3; i < n && !alpha; i += 4)
            alpha = piece[static_cast<std::size_t>(i)] != 0;
        at += static_cast<std::uint64_t>(n);
        left -= static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    return alpha;
}

// The bytes a file texture takes in the file, and what it counts (texroom::Counted) when the file is imported
// (padded to powers of two), as Embed writes it: cut at its size, else shrunk (a palette picture at 8 bits,
// one with alpha at 32, any other at 24).
void EmbeddedBytes(const TextureSource& src, bool alpha, const ExportTextureLayout::Texture& t,
                   std::uint64_t& inFile, std::uint64_t& asCopy) {
    const bool cut = t.fileWidth == t.regionWidth && t.fileHeight == t.regionHeight;
    const int bits = cut ? src.bits : src.bits == 8 ? 8 : alpha ? 32 : 24;
    const std::uint64_t head = cut ? src.head : 54 + (bits == 8 ? 4ull * src.paletteEntries : 0);
    inFile = head + Stride(t.fileWidth, bits) * static_cast<std::uint64_t>(t.fileHeight);
    const int pw = PaddedTextureSize(t.fileWidth), ph = PaddedTextureSize(t.fileHeight);
    asCopy = texroom::Counted(head + Stride(pw, bits) * static_cast<std::uint64_t>(ph), pw, ph);
}

// The layout with every texture's sides scaled by `s` (at least one pixel each).
ExportTextureLayout Scaled(ExportTextureLayout layout, double s) {
    if (s >= 1.0) return layout;
    for (ExportTextureLayout::Texture& t : layout.textures) {
        t.fileWidth = std::max(1, static_cast<int>(t.fileWidth * s));
        t.fileHeight = std::max(1, static_cast<int>(t.fileHeight * s));
    }
    return layout;
}

} // namespace

bool WriteModText(ModelRecord& record, const std::string& fileName, const std::string& bitmapPath,
                  std::string& out, std::string* error, ModWriteFault* fault, double* textureScale) {
    out.clear();
    if (fault) *fault = ModWriteFault::None;
    if (textureScale) *textureScale = 1.0;
    const ExportTextureLayout full = ExportTexturesOf(record);
    std::vector<std::string> files;
    std::vector<TextureSource> sources;
    for (std::size_t n = 0; n < full.textures.size(); ++n) {
        files.push_back(full.main && n == 0 ? bitmapPath : TexFileName(static_cast<int>(n) - full.main));
        sources.push_back(SourceOf(files.back()));
    }
    // Asked only of a texture that is shrunk, once.
    std::vector<int> alpha(full.textures.size(), -1);
    // The textures share what the file's text leaves of a model file, and imported again they must fit what a
    // model may hold: when they do not at their size, all are written smaller by one factor.
    std::string text;
    ModWriter(record, text).Write(fileName, bitmapPath, full, nullptr, false);
    // Each block's line ("TEXDATA <bytes>, <width>, <height>, 1, <r>, <g>, <b>") and its closing ";".
    const std::uint64_t lines = 64 * full.textures.size();
    const std::uint64_t room = ModFileLimits::kMaxFileBytes > text.size() + lines
                                   ? ModFileLimits::kMaxFileBytes - text.size() - lines
                                   : 0;
    auto bytesAt = [&](double s, std::uint64_t& inFile, std::uint64_t& asCopy) {
        const ExportTextureLayout l = Scaled(full, s);
        inFile = asCopy = 0;
        for (std::size_t n = 0; n < l.textures.size(); ++n) {
            const ExportTextureLayout::Texture& t = l.textures[n];
            if (alpha[n] < 0 && (t.fileWidth != t.regionWidth || t.fileHeight != t.regionHeight))
                alpha[n] = SourceHasAlpha(sources[n], files[n]) ? 1 : 0;
            std::uint64_t f = 0, c = 0;
            EmbeddedBytes(sources[n], alpha[n] == 1, t, f, c);
            inFile += f;
            asCopy += c;
        }
    };
    auto fits = [&](double s) {
        std::uint64_t inFile = 0, asCopy = 0;
        bytesAt(s, inFile, asCopy);
        // Imported into an empty model, every texture then keeps to its room (texroom::ModelTextureRoom).
        const std::uint64_t later = ModFileLimits::kSmallestNamedCopyBytes *
                                    static_cast<std::uint64_t>(std::max<int>(
                                        0, MODEL_MAX_TEXTURES - static_cast<int>(full.textures.size())));
        return inFile <= room && asCopy + later <= texroom::kMaxBytes;
    };
    double scale = 1.0;
    if (!fits(1.0)) {
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 30; ++i) {
            const double mid = (lo + hi) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        scale = lo;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        out.clear();
        // Room for all of it at once: a file of many megabytes is not copied as it grows.
        std::uint64_t inFile = 0, asCopy = 0;
        bytesAt(scale, inFile, asCopy);
        out.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(text.size() + lines + inFile, ModFileLimits::kMaxFileBytes + 1)));
        ModWriter w(record, out);
        if (!w.Write(fileName, bitmapPath, Scaled(full, scale), error)) {
            if (fault) *fault = ModWriteFault::TextureUnreadable;
            out.clear();
            return false;
        }
        if (out.size() <= ModFileLimits::kMaxFileBytes) {
            if (textureScale) *textureScale = scale;
            return true;
        }
        if (full.textures.empty()) break;
        scale *= 0.9; // the estimate fell short: smaller still
    }
    // Neither program would read a larger file: it is not written.
    if (error) *error = std::to_string(out.size());
    if (fault) *fault = ModWriteFault::FileTooLarge;
    out.clear();
    return false;
}
