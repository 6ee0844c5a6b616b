#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "geometry/Trans.h"
#include "modeldata/EdgeRounding.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModText.h"
#include "modeldata/ModelGeometry.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/ModelServices.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/ModelTools.h"
#include "modeldata/ProjectFile.h"
#include "modeldata/SimMeshCount.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/rm/Rm.h"

using namespace ModelBox;

std::string TexFileName(int slot) {
    return platform::FormatC("TEX\\TEX%d.BMP", slot);
}

namespace {

constexpr float kDegToRad = 0.01745329f;
// What an embedded texture may be to be read at all, as the simulator reads it: exports of earlier versions
// embedded a photo's region at any size. The editor keeps it shrunk to the texture it draws.
constexpr platform::ImageLimit kOlderEmbedded = ModFileLimits::kOlderEmbeddedTexture;

std::string Full() {
    return ModelText(61407, "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Flächenanzahl "
                            "überschritten würde. ");
}

// A bitmap file header good enough to be handed to the engine.
bool LooksLikeBitmap(const std::string& bytes) {
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    auto u32 = [&](std::size_t at) {
        return platform::LoadU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
    };
    std::int32_t w = static_cast<std::int32_t>(u32(18)), h = static_cast<std::int32_t>(u32(22));
    std::uint32_t off = u32(10);
    return w >= 1 && w <= 16384 && h != 0 && h >= -16384 && h <= 16384 && off >= 54 && off <= bytes.size();
}

int NextPow2(int v) {
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

struct Reference {
    enum Kind { Point, Group, Texture, Colour } kind;
    int value;
    int line;
};

class ModReader {
  public:
    ModReader(ModelRecord& m, const std::string& path, ModReadOptions* options)
        : m_(m), path_(path), options_(options) {}
    int Run();

  private:
    // One line; false when it fails.
    bool Line(std::string_view token);
    bool Fail(int id = 0, const std::string& text = {}) {
        if (id) Services().Message(id, text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    int Int(const char* seps) { return ParseInt(cur_, seps, err_); }
    // A file number plus its offsets, without overflow: out-of-range sums become -1.
    static int Sum(std::int64_t v) { return v < INT32_MIN || v > INT32_MAX ? -1 : static_cast<int>(v); }
    int PointNumber(const char* seps) { return Sum(std::int64_t(Int(seps)) + padd_ + P0_); }
    int GroupNumber(const char* seps) { return Sum(std::int64_t(Int(seps)) + G0_); }
    // A float that names a whole number (flags and key colours): truncated, NaN-free, clamped.
    int Whole(const char* seps) {
        float f = Float(seps);
        if (!(f > -1e6f && f < 1e6f)) return f > 0 ? 1000000 : -1000000;
        return static_cast<int>(f);
    }
    // A texture coordinate in pixels stored in 1/50 pixel.
    bool Fiftieths(int px, int& out) {
        if (px < -1000000 || px > 1000000) return false;
        out = px * 50;
        return true;
    }
    float Float(const char* seps) { return ParseFloat(cur_, seps, err_); }
    // Radii, widths and thicknesses as scaled: finite and within the coordinates' range.
    static bool SizesOk(std::initializer_list<float> sizes) {
        return std::all_of(sizes.begin(), sizes.end(), ModelCoordinateOk);
    }
    bool EndOk() { return !err_ && !HasMoreOnLine(cur_); }
    // Index checks while reading, and remembered for the check against the final counts.
    bool PointRef(int p) {
        if (p < 0 || p >= MAX_MODEL_P) return false;
        refs_.push_back({Reference::Point, p, line_});
        return true;
    }
    bool MapColour(int file, int& out, bool allowNone) {
        coloursUsed_ = true;
        if (allowNone && file == -1) {
            out = COLOUR_NONE;
            return true;
        }
        if (file < 0 || file > 256) return false;
        out = colourMap_[file] >= 0 ? colourMap_[file] : file;
        if (colourMap_[file] < 0) refs_.push_back({Reference::Colour, out, line_});
        return out < MODEL_MAX_COLOURS;
    }
    // A group's colour: a negative number marks the group hidden and its absolute value is used.
    bool MapGroupColour(int file, int& out) {
        return file != INT32_MIN && MapColour(file < 0 ? -file : file, out, false);
    }
    bool TextureSource(int number, std::int32_t& source) {
        if (number < 0 || number >= MODEL_MAX_TEXTURES - T0_) return false;
        int slot = number + T0_;
        refs_.push_back({Reference::Texture, slot, line_});
        source = slot + 1;
        return true;
    }
    bool GroupRoom(int poolNeed) {
        if (G0_ + ng_ >= MAX_MODEL_G || (poolNeed > 0 && m_.pool.count >= MODEL_POOL_SIZE) ||
            MODEL_POOL_SIZE - m_.pool.count < poolNeed)
            return Fail(61407, Full());
        return true;
    }
    // The next point slot, at a (rounded) position, without special function or reference.
    ModelPoint& NewPoint(const Vector3& v) {
        ModelPoint& p = m_.points[P0_ + np_];
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        p.localX = p.x = v.x;
        p.localY = p.y = v.y;
        p.localZ = p.z = v.z;
        p.marker = -1;
        p.pickIndex = -1;
        p.reference = REF_NONE;
        return p;
    }
    ModelGroup& NewGroup(int type) {
        ModelGroup& g = m_.groups[G0_ + ng_];
        std::memset(static_cast<void*>(&g), 0, sizeof g);
        g.GroupType = type;
        return g;
    }
    // Reads n point numbers and stores them last first at the pool's end.
    bool PointList(int n, PoolRef& list) {
        int at = m_.pool.count;
        for (int k = 0; k < n; ++k) {
            int p = PointNumber(SEP_A);
            if (!PointRef(p)) return false;
            m_.pool.data[at + n - 1 - k] = p;
        }
        list = PoolRef::At(at);
        m_.pool.count += n;
        return true;
    }
    void Transform(Vector3& v) const {
        v.x = (v.x + move_.x) * scale_.x;
        v.y = (v.y + move_.y) * scale_.y;
        v.z = (v.z + move_.z) * scale_.z;
        RotateAboutX(&v, rotx_);
    }
    bool ReadP();
    bool ReadGroup(std::string_view token);
    bool ReadWheel();
    bool ReadCylinder();
    bool ReadTube(int n, PoolRef list);
    bool ReadThickFace(int n, PoolRef list);
    bool ReadFace(int n, PoolRef list);
    bool ReadTex();
    bool ReadTexture(bool embedded);
    // The bytes of an embedded texture as its TEX copy (padded to powers of two, shrunk to the texture the
    // editor draws); false when they hold no usable picture of that size.
    bool EmbeddedCopy(std::string& bytes, int& width, int& height, int slot);
    void ScaleShrunkCoordinates();
    void LeaveOutTextures();
    bool ReadRotor(std::string_view token);
    bool ReadRgbam();
    void GiveUpDefaultColours();
    int CountColoursLeft();
    void ReadSmoke();
    bool ReadGear();
    bool ReadEdgeDefault();
    bool ReadEdge();
    bool ReadRudder();
    bool ReadWheelTexture();
    void PlaceSmoke();

    ModelRecord& m_;
    std::string path_;
    ModReadOptions* options_;
    bool coloursUsed_ = false; // an element line of the file has named a colour
    ModTextSource* src_ = nullptr;
    const char* cur_ = nullptr;
    bool err_ = false;
    int line_ = 0;
    Vector3 move_{0, 0, 0}, scale_{1, 1, 1};
    float rotx_ = 0;
    int padd_ = 0, steps_ = 5;
    float maxColour_ = 63.0f;
    int colourMap_[257];
    int P0_ = 0, G0_ = 0, T0_ = 0, C0_ = 0, O_ = 0, R0_ = 0;
    int modelColours_ = 0; // the model's colours before the reading, defaults given up or not
    int np_ = 0, ng_ = 0, nt_ = 0, nc_ = 0, nr_ = 0;
    int current_ = -1, texLines_ = 0;
    int lastTextur_ = -1, texMaxU_ = 0, texMaxV_ = 0;
    // Embedded textures of this file read shrunk (slot, factors) and left out (slot, line).
    struct Shrunk {
        int slot;
        double fx, fy;
    };
    std::vector<Shrunk> shrunk_;
    std::vector<std::pair<int, int>> leftOut_;
    Vector3 smoke_{0, 0, 0};
    std::vector<Reference> refs_;
};

int ModReader::Run() {
    std::string content;
    switch (platform::ReadFileBounded(path_, content, ModFileLimits::kMaxFileBytes)) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::TooLarge:
        return ModFileLimits::kReadTooLarge;
    case platform::ReadStatus::CannotRead:
        return -1;
    }
    ModTextSource src(std::move(content), EditorLimits::LINE_CHARS);
    src_ = &src;
    std::fill(std::begin(colourMap_), std::end(colourMap_), -1);
    P0_ = m_.pointCount;
    G0_ = m_.groupCount;
    O_ = m_.objectCount;
    T0_ = m_.textureCount;
    C0_ = modelColours_ = m_.colourCount;
    if (options_) options_->firstColour = C0_;
    R0_ = CountUsedRotors(m_);
    const int pool0 = m_.pool.count, rounding0 = m_.roundingCount;
    auto failAt = [&](int line) {
        m_.pool.count = pool0;
        m_.roundingCount = rounding0;
        return line;
    };

    std::string line;
    while (src.NextLine(line)) {
        line_ = src.LineNumber();
        cur_ = line.c_str();
        std::string_view token = NextToken(cur_);
        if (!Line(token) || m_.pool.count > MODEL_POOL_SIZE) return failAt(line_);
    }
    PlaceSmoke();
    int finalPoints = P0_ + np_, finalGroups = G0_ + ng_, finalTextures = T0_ + nt_, finalColours = C0_ + nc_;
    for (const Reference& r : refs_) {
        int limit = r.kind == Reference::Point     ? finalPoints
                    : r.kind == Reference::Group   ? finalGroups
                    : r.kind == Reference::Texture ? finalTextures
                                                   : finalColours;
        if (r.value >= limit) return failAt(r.line);
    }
    m_.pointCount = finalPoints;
    m_.groupCount = finalGroups;
    m_.textureCount = finalTextures;
    m_.colourCount = finalColours;
    if (texMaxU_ > 0 && lastTextur_ >= 0) {
        ModelTexture& t = m_.textures[lastTextur_];
        t.width = texMaxU_ + 1;
        t.height = texMaxV_ + 1;
        t.texelU = texMaxU_;
        t.texelV = texMaxV_;
    }
    ScaleShrunkCoordinates();
    LeaveOutTextures();
    return 0;
}

// The coordinates on a texture read shrunk move with its pixels, as the export moves them.
void ModReader::ScaleShrunkCoordinates() {
    for (const Shrunk& t : shrunk_) {
        const int source = t.slot + 1;
        // A texture coordinate in whole pixels: the pixel whose centre the shrunk picture puts where this
        // one's was. A wheel's values in 1/50 pixel scale as they are.
        auto pixel = [](int& v, double f) {
            const int px = static_cast<int>(v * 0.02 + 0.5);
            v = 50 * static_cast<int>(std::floor((px + 0.5) * f));
        };
        auto fiftieth = [](int& v, double f) { v = static_cast<int>(std::lround(v * f)); };
        for (int i = G0_; i < G0_ + ng_; ++i) {
            ModelGroup& g = m_.groups[i];
            int* pool = m_.pool.data;
            if ((g.GroupType == GROUP_FACE || g.GroupType == GROUP_THICK_FACE) && g.g.f.tu.IsSet()) {
                const int n = g.g.f.count;
                const bool front =
                    g.GroupType == GROUP_FACE ? g.g.f.texture == source : g.g.b.frontTexture == source;
                const bool back = g.GroupType == GROUP_THICK_FACE && g.g.b.backTexture == source;
                int* u = pool + g.g.f.tu.Index();
                for (int k = 0; k < n; ++k) {
                    if (front) {
                        pixel(u[k], t.fx);
                        pixel(u[n + k], t.fy);
                    }
                    if (back) {
                        pixel(u[2 * n + k], t.fx);
                        pixel(u[3 * n + k], t.fy);
                    }
                }
            } else if (g.GroupType == GROUP_WHEEL && g.g.w.texture == source) {
                int* block = pool + g.g.w.block.Index();
                fiftieth(block[7], t.fx);
                fiftieth(block[8], t.fy);
                fiftieth(block[9], t.fx);
            }
        }
    }
}

// Embedded textures that hold no usable picture are left out, as the simulator draws their faces without
// them: the faces keep their colours, and the file's later textures move down.
void ModReader::LeaveOutTextures() {
    if (leftOut_.empty()) return;
    std::string lines;
    for (auto it = leftOut_.rbegin(); it != leftOut_.rend(); ++it) {
        RemoveObjectTexture(m_, it->first, true);
        lines = std::to_string(it->second) + (lines.empty() ? "" : ", ") + lines;
    }
    Services().Message(
        mtext::EmbeddedTextureLeftOut,
        FormatModelText(mtext::EmbeddedTextureLeftOut,
                        "Die Modelldatei %s enthält Texturen, die nicht verwendet werden können "
                        "(Zeile %s).\r\nSie wurden weggelassen; die Flächen, die sie tragen "
                        "sollten, behalten ihre Farben.",
                        path_.c_str(), lines.c_str()),
        MB_OK | MB_ICONEXCLAMATION);
}

bool ModReader::Line(std::string_view t) {
    // Lines that read elements fail when an earlier line left the error flag set.
    static const char* const elementLines[] = {
        "TEXTUR", "TEXDATA", "ROTOR", "HAUPTROTOR", "HECKROTOR", "EDEF", "E",      "RGBAM", "REIFEN",   "P",
        "STEPS",  "RUDER",   "L",     "Y",          "B",         "F",    "FBODEN", "TEX",   "REIFENTEX"};
    for (const char* k : elementLines)
        if (t == k && err_) return false;

    if (t == "WURFSTART") {
        m_.handLaunch = 1;
    } else if (t == "HELI" || t == "FLUGZEUG") {
        if (G0_ == 0) m_.modelType = t == "HELI" ? 0 : 1;
    } else if (t == "TEXMAX") {
        texMaxU_ = Int(SEP_A);
        texMaxV_ = Int(SEP_B);
        if (texMaxU_ > 16384 || texMaxV_ < 0 || texMaxV_ > 16384) texMaxU_ = 0; // ignored, not applied
    } else if (t == "TEXTUR" || t == "TEXDATA") {
        return ReadTexture(t == "TEXDATA");
    } else if (t == "PADD") {
        padd_ = Int(SEP_B);
    } else if (t == "ROTX") {
        rotx_ = Float(SEP_B) * kDegToRad;
    } else if (t == "RAUCH") {
        ReadSmoke();
    } else if (t == "ROTOR" || t == "HAUPTROTOR" || t == "HECKROTOR") {
        return ReadRotor(t);
    } else if (t == "FAHRWERK") {
        return ReadGear();
    } else if (t == "SCALE") {
        float s = Float(SEP_B);
        scale_ = {s, s, s};
    } else if (t == "SCALE-X") {
        scale_.x = Float(SEP_B);
    } else if (t == "SCALE-Y") {
        scale_.y = Float(SEP_B);
    } else if (t == "SCALE-Z") {
        scale_.z = Float(SEP_B);
    } else if (t == "MOVE") {
        move_.x = Float(SEP_A);
        move_.y = Float(SEP_A);
        move_.z = Float(SEP_B);
    } else if (t == "EDEF") {
        return ReadEdgeDefault();
    } else if (t == "E") {
        return ReadEdge();
    } else if (t == "MAXCOLOR") {
        maxColour_ = Float(SEP_B);
        if (!(maxColour_ > 0.0f)) return false; // would divide by zero
    } else if (t == "RGBAM") {
        return ReadRgbam();
    } else if (t == "P") {
        return ReadP();
    } else if (t == "STEPS") {
        int n = Int(SEP_B);
        if (n < 3 || n > 15 || !EndOk()) return false;
        steps_ = n;
    } else if (t == "RUDER") {
        return ReadRudder();
    } else if (t == "REIFEN" || t == "L" || t == "Y" || t == "B" || t == "F" || t == "FBODEN") {
        return ReadGroup(t);
    } else if (t == "TEX") {
        return ReadTex();
    } else if (t == "REIFENTEX") {
        return ReadWheelTexture();
    }
    return true;
}

// RAUCH: where the smoke leaves, placed once the points are known.
void ModReader::ReadSmoke() {
    Vector3 v;
    v.y = Float(SEP_A);
    v.z = Float(SEP_C);
    v.x = Float(SEP_B);
    if (m_.smokePoint == -1) {
        Transform(v);
        smoke_ = v;
        m_.smokePoint = -2;
    }
}

// FAHRWERK: the first gear not yet read, with its retract rotation.
bool ModReader::ReadGear() {
    for (ModelGear& g : m_.gears) {
        if (g.retractFunction != -1) continue;
        int p = Int(SEP_A);
        float rx = Float(SEP_A), ry = Float(SEP_A), rz = Float(SEP_C);
        float duration = Float(SEP_A), twist = Float(SEP_B);
        if (p != GEAR_POINT_NONE) {
            p = Sum(std::int64_t(p) + P0_);
            if (!PointRef(p)) return false;
        }
        g.point = p;
        g.rotX = rx * kDegToRad;
        g.rotY = ry * kDegToRad;
        g.rotZ = rz * kDegToRad;
        g.twist = twist * kDegToRad;
        g.retractFunction = 99;
        m_.retractDuration = duration;
        break;
    }
    return true;
}

// EDEF: the object's default edge state.
bool ModReader::ReadEdgeDefault() {
    int v = Int(SEP_B);
    if ((v != 0 && v != 1) || !EndOk()) return false;
    if (O_ < MODEL_MAX_OBJECTS) m_.objects[O_].defaultEdge = v;
    return true;
}

// E: one pair of groups whose common edge is rounded or sharp.
bool ModReader::ReadEdge() {
    // As many pairs as the model's table can hold and the export writes (the face commands reach one more
    // than a reader or a query adds).
    if (m_.roundingCount > MODEL_MAX_EDGES)
        return Fail(61404,
                    ModelText(61404,
                              "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Kantenanzahl "
                              "überschritten würde. "));
    int a = GroupNumber(SEP_A), b = GroupNumber(SEP_A), state = Int(SEP_B);
    if (a < 0 || a >= MAX_MODEL_G || b < 0 || b >= MAX_MODEL_G || (state != 0 && state != 1) || !EndOk())
        return false;
    refs_.push_back({Reference::Group, a, line_});
    refs_.push_back({Reference::Group, b, line_});
    AppendRoundingPair(m_, a, b, MODEL_MAX_EDGES + 1);
    SetRoundingState(m_, m_.roundingCount - 1, state);
    return true;
}

// RUDER: a control surface's hinge and trailing edge points.
bool ModReader::ReadRudder() {
    int code = Int(SEP_A);
    int h1 = PointNumber(SEP_A), h2 = PointNumber(SEP_A), te = PointNumber(SEP_B);
    int kind = code >> 8;
    if (kind < 1 || kind > 16 || err_) return false;
    if (FindPointBySpecialFunction(m_, code) < 0) {
        if (!PointRef(h1) || !PointRef(h2) || !PointRef(te)) return false;
        ModelRudder& r = m_.rudders[kind - 1];
        r.defined = 1;
        r.hinge1 = h1;
        r.hinge2 = h2;
        r.trailing = te;
    }
    return true;
}

// REIFENTEX: the texture of the wheel read last.
bool ModReader::ReadWheelTexture() {
    if (current_ < 0 || m_.groups[current_].GroupType != GROUP_WHEEL) return true;
    int u = Int(SEP_A), v = Int(SEP_A), r = Int(SEP_A), tex = Int(SEP_B);
    ModelGroup& g = m_.groups[current_];
    if (err_ || !TextureSource(tex, g.g.w.texture)) return false;
    int* block = m_.pool.data + g.g.w.block.Index();
    block[7] = u;
    block[8] = v;
    block[9] = r;
    return true;
}

bool ModReader::ReadRgbam() {
    int number = Int(SEP_A);
    int r = Int(SEP_A), g = Int(SEP_A), b = Int(SEP_A);
    float alpha = Float(SEP_A), material = Float(SEP_B);
    if (number < 0 || number > 256) return false;
    for (int c : {r, g, b})
        if (c < 0 || static_cast<float>(c) > maxColour_) return false;
    if (!(alpha >= 0.0f && alpha <= 1.0f) || !EndOk()) return false;
    if (C0_ + nc_ >= MODEL_MAX_COLOURS && options_ && options_->defaultColoursSpare && !coloursUsed_)
        GiveUpDefaultColours();
    const int target = C0_ + nc_;
    if (target >= MODEL_MAX_COLOURS) {
        const int fileColours = nc_ + 1 + CountColoursLeft();
        return Fail(61405,
                    ModelText(61405, "Das Objekt kann nicht importiert werden, da   \r\ndie maximale "
                                     "Farbanzahl überschritten würde. ") +
                        "\r\n\r\n" +
                        FormatModelText(mtext::ColoursOverModel,
                                        "Das Modell hat %d Farben, das Objekt bringt %d mit; ein Modell "
                                        "kann höchstens %d Farben haben.",
                                        modelColours_, fileColours, MODEL_MAX_COLOURS));
    }
    colourMap_[number] = target;
    ModelColour& c = m_.colours[target];
    c.r = static_cast<std::uint8_t>(static_cast<int>(r * 255.0 / maxColour_));
    c.g = static_cast<std::uint8_t>(static_cast<int>(g * 255.0 / maxColour_));
    c.b = static_cast<std::uint8_t>(static_cast<int>(b * 255.0 / maxColour_));
    c.alpha = alpha;
    c.material = material;
    c.imported = 1;
    ++nc_;
    return true;
}

// A whole model opened as a new one: its colours take the place of the new model's two defaults, so that
// the model exported comes back as it was. Only before any element named a colour, which all exports do.
void ModReader::GiveUpDefaultColours() {
    const int k = C0_;
    std::memmove(static_cast<void*>(&m_.colours[0]), &m_.colours[k], sizeof(ModelColour) * nc_);
    for (int c = nc_; c < nc_ + k; ++c) {
        ModelColour& free = m_.colours[c];
        free = ModelColour{};
        free.alpha = 1.0f;
        free.material = -1.0f;
        free.textureSlot = -1;
    }
    for (int& target : colourMap_)
        if (target >= 0) target -= k;
    C0_ = 0;
    options_->firstColour = 0;
    options_->defaultColoursSpare = false;
}

// The colours the rest of the file would bring (its RGBAM lines), for the message that refuses them. The
// reading stops here, so its lines are taken as they come, the bytes of embedded textures skipped.
int ModReader::CountColoursLeft() {
    int n = 0;
    std::string line, bytes;
    while (src_->NextLine(line)) {
        const char* c = line.c_str();
        const std::string_view t = NextToken(c);
        if (t == "RGBAM") {
            ++n;
        } else if (t == "TEXDATA") {
            bool err = false;
            const int length = ParseInt(c, SEP_A, err);
            if (err || length < 0 || !src_->ReadBytes(bytes, static_cast<std::size_t>(length))) break;
        }
    }
    return n;
}

bool ModReader::ReadP() {
    if (P0_ + np_ >= MAX_MODEL_P)
        return Fail(61406,
                    ModelText(61406,
                              "Das Objekt kann nicht importiert werden, da   \r\ndie maximale Punktanzahl "
                              "überschritten würde. "));
    Vector3 v;
    v.x = Float(SEP_A);
    v.y = Float(SEP_A);
    v.z = Float(SEP_A);
    Transform(v);
    RoundVector(&v, 1000.0f);
    if (err_ || !ModelCoordinateOk(v.x) || !ModelCoordinateOk(v.y) || !ModelCoordinateOk(v.z)) return false;
    ModelPoint& p = NewPoint(v);
    int objectRef = O_ < MODEL_MAX_OBJECTS ? m_.objects[O_].reference : -1;
    if (objectRef >= 0 && objectRef < m_.pointCount && m_.points[objectRef].SpecialFunction != 0) {
        p.SpecialFunction = m_.points[objectRef].SpecialFunction;
        p.reference = m_.points[objectRef].reference;
    } else {
        int s = Int(SEP_C);
        if (s == -1) {
            p.hidden = 1;
            s = 0;
        }
        if (s & 0xF000) {
            int rotor = ((s >> 12) & 3) + R0_;
            s = rotor < MODEL_ROTORS ? rotor * 4096 + (s & 0xC000) : 0;
        }
        if ((s & 0x0F00) && FindPointBySpecialFunction(m_, s) >= 0) s = 0;
        p.SpecialFunction = s;
        if (s != 0) {
            int ref = Int(SEP_B);
            if (ref == REF_GEAR || ref == REF_NONE) {
                p.reference = ref;
            } else {
                ref = Sum(std::int64_t(ref) + P0_);
                if (!PointRef(ref)) return false;
                p.reference = ref;
            }
        }
    }
    if (err_) return false;
    ++np_;
    return true;
}

bool ModReader::ReadGroup(std::string_view t) {
    if (t == "REIFEN") return ReadWheel();
    if (t == "L") return ReadCylinder();
    // Y, B, F, FBODEN: a count and a point list in the pool.
    if (G0_ + ng_ >= MAX_MODEL_G || m_.pool.count >= MODEL_POOL_SIZE) return Fail(61407, Full());
    int n = Int(SEP_A);
    if (n < MIN_POLYECKEN || n > MAX_POLYECKEN || err_) return false;
    if (!GroupRoom(n)) return false;
    // A group that fails takes its point list out of the pool again.
    const int poolBefore = m_.pool.count;
    PoolRef list;
    const bool ok = PointList(n, list) && (t == "Y"   ? ReadTube(n, list)
                                           : t == "B" ? ReadThickFace(n, list)
                                                      : ReadFace(n, list)); // F, FBODEN
    if (!ok) m_.pool.count = poolBefore;
    return ok;
}

// REIFEN: a wheel with its block of ten pool entries.
bool ModReader::ReadWheel() {
    if (!GroupRoom(10)) return false;
    int centre = PointNumber(SEP_A);
    float radius = Float(SEP_A), width = Float(SEP_A), rim = Float(SEP_A);
    int colour = Int(SEP_A), rimColour = Int(SEP_A), sf = Int(SEP_A);
    Int(SEP_B); // the reference is not used
    int mc, mr;
    if (!EndOk() || centre > P0_ + np_ || !PointRef(centre) || !MapColour(colour, mc, false) ||
        !MapColour(rimColour, mr, false) || !SizesOk({radius * scale_.y, rim * scale_.y, width * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_WHEEL);
    int at = m_.pool.count;
    for (int k = 0; k < 10; ++k)
        m_.pool.data[at + k] = -1;
    m_.pool.data[at + 3] = centre;
    m_.pool.data[at + 7] = m_.pool.data[at + 8] = m_.pool.data[at + 9] = 0;
    m_.pool.count += 10;
    g.g.w.block = PoolRef::At(at);
    m_.points[centre].SpecialFunction = sf & 96;
    g.g.w.radiusAsRead = g.g.w.radius = radius * scale_.y;
    g.g.w.rimRadiusAsRead = g.g.w.rimRadius = rim * scale_.y;
    g.g.w.widthAsRead = g.g.w.width = width * scale_.x;
    g.colour = static_cast<std::uint8_t>(mc);
    g.g.w.rimColour = static_cast<std::uint8_t>(mr);
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

// L: a cylinder between two points.
bool ModReader::ReadCylinder() {
    if (!GroupRoom(0)) return false;
    int p1 = PointNumber(SEP_A), p2 = PointNumber(SEP_A);
    float radius = Float(SEP_A);
    int colour = Int(SEP_A), lid1 = Int(SEP_A), lid2 = Int(SEP_B);
    bool hidden = colour < 0;
    int mc, m1, m2;
    if (!EndOk() || !PointRef(p1) || !PointRef(p2) || !MapGroupColour(colour, mc) ||
        !MapColour(lid1, m1, true) || !MapColour(lid2, m2, true) || !SizesOk({radius * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_CYLINDER);
    g.g.c.end1 = p1;
    g.g.c.end2 = p2;
    g.g.c.radiusAsRead = g.g.c.radius = radius * scale_.x;
    g.g.c.lid1 = static_cast<std::uint8_t>(m1);
    g.g.c.lid2 = static_cast<std::uint8_t>(m2);
    g.g.c.segments = static_cast<std::uint8_t>(steps_);
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = hidden ? 1 : 0;
    ++ng_;
    return true;
}

// Y: a tube along the point list read.
bool ModReader::ReadTube(int n, PoolRef list) {
    float radius = Float(SEP_A);
    int colour = Int(SEP_A), lidA = Int(SEP_A), lidB = Int(SEP_B);
    int mc, m2, m1;
    if (!EndOk() || !MapGroupColour(colour, mc) || !MapColour(lidA, m2, true) || !MapColour(lidB, m1, true) ||
        !SizesOk({radius * scale_.x}))
        return false;
    ModelGroup& g = NewGroup(GROUP_TUBE);
    g.g.y.points = list;
    g.g.y.count = static_cast<std::uint8_t>(n);
    g.g.y.radiusAsRead = g.g.y.radius = radius * scale_.x;
    g.g.y.lid2 = static_cast<std::uint8_t>(m2);
    g.g.y.lid1 = static_cast<std::uint8_t>(m1);
    g.g.y.segments = static_cast<std::uint8_t>(steps_);
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    ++ng_;
    return true;
}

// B: a face with a thickness.
bool ModReader::ReadThickFace(int n, PoolRef list) {
    float thickness = Float(SEP_A);
    int colour = Int(SEP_B);
    int mc;
    if (!EndOk() || !MapGroupColour(colour, mc) || !SizesOk({thickness * scale_.y})) return false;
    ModelGroup& g = NewGroup(GROUP_THICK_FACE);
    g.g.b.corners = list;
    g.g.b.count = static_cast<std::uint8_t>(n);
    g.g.b.thicknessAsRead = g.g.b.thickness = thickness * scale_.y;
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

// F, FBODEN: a face, optionally with a second colour and its ratio.
bool ModReader::ReadFace(int n, PoolRef list) {
    int colour = Int(SEP_A);
    int second = Int(SEP_C);
    int mc, m2 = COLOUR_NONE;
    float ratio = 0.0f;
    if (err_ || !MapGroupColour(colour, mc)) return false;
    if (second != -1) {
        char sep = cur_[-1];
        if ((sep != ',' && sep != ' ') || !MapColour(second, m2, false)) return false;
        ratio = Float(SEP_B);
        if (err_ || !(ratio >= 0.0f && ratio <= 1.0f)) return false;
    }
    ModelGroup& g = NewGroup(GROUP_FACE);
    g.g.f.corners = list;
    g.g.f.count = static_cast<std::uint8_t>(n);
    g.g.f.secondColour = static_cast<std::uint8_t>(m2);
    g.g.f.ratio = ratio;
    g.colour = static_cast<std::uint8_t>(mc);
    g.hidden = colour < 0 ? 1 : 0;
    current_ = G0_ + ng_++;
    texLines_ = 0;
    return true;
}

bool ModReader::ReadTex() {
    if (current_ < 0) return true;
    ModelGroup& g = m_.groups[current_];
    int type = g.GroupType;
    int n = type == GROUP_WHEEL ? 0 : g.g.f.count;
    int need = 0;
    if ((type == GROUP_FACE || type == GROUP_THICK_FACE) && texLines_ == 0) need = 2 * n;
    if (type == GROUP_THICK_FACE && texLines_ == n) need = 2 * n;
    if (need > 0 && (m_.pool.count >= MODEL_POOL_SIZE || MODEL_POOL_SIZE - m_.pool.count < need))
        return Fail(61407, Full());

    int u = Int(SEP_A);
    if (type == GROUP_WHEEL && texLines_ == 1) { // the texture radius; the rest is ignored
        int radius;
        if (err_ || !Fiftieths(u, radius)) return false;
        m_.pool.data[g.g.w.block.Index() + 9] = radius;
        ++texLines_;
        return true;
    }
    int v = Int(SEP_C);
    int tex = 0;
    if (!err_ && cur_[-1] == ',') tex = Int(SEP_B);
    if (err_ || !Fiftieths(u, u) || !Fiftieths(v, v)) return false;
    std::int32_t source;
    if (!TextureSource(tex, source)) return false;

    if (type == GROUP_WHEEL) {
        if (texLines_ != 0) return false;
        int* block = m_.pool.data + g.g.w.block.Index();
        block[7] = u;
        block[8] = v;
        g.g.w.texture = source;
        ++texLines_;
        return true;
    }
    int limit = type == GROUP_THICK_FACE ? 2 * n : n;
    if (texLines_ >= limit) return false;
    if (texLines_ == 0) {
        g.g.f.tu = PoolRef::At(m_.pool.count);
        g.g.f.tv = PoolRef::At(m_.pool.count + n);
        m_.pool.count += 2 * n;
    } else if (texLines_ == n) {
        // The back side's blocks must follow the front's.
        if (g.g.b.tu.Index() + 2 * n != m_.pool.count) return false;
        m_.pool.count += 2 * n;
    }
    int k = texLines_ % n; // 0-based corner in file order
    int base = g.g.f.tu.Index() + (texLines_ >= n ? 2 * n : 0);
    m_.pool.data[base + n - 1 - k] = u;
    m_.pool.data[base + n + n - 1 - k] = v;
    if (type == GROUP_FACE) {
        g.g.f.texture = source;
    } else if (texLines_ < n) {
        g.g.b.frontTexture = source;
        g.g.b.backTexture = 0;
    } else {
        g.g.b.backTexture = source;
    }
    ++texLines_;
    return true;
}

bool ModReader::ReadTexture(bool embedded) {
    const int slot = T0_ + nt_;
    // The same text under two ids: a texture from a file, an embedded one.
    // A model textured from the drawing writes its region as a texture of its own beside them.
    const int room = ObjectTextureRoom(m_);
    auto limitText = [room](bool embeddedTexture) {
        return embeddedTexture ? FormatModelText(61398,
                                                 "Das Objekt kann nicht eingefügt werden, da die maximale "
                                                 " \r\nObjekttexturanzahl von %d erreicht ist.",
                                                 room)
                               : FormatModelText(61396,
                                                 "Das Objekt kann nicht eingefügt werden, da die maximale "
                                                 " \r\nObjekttexturanzahl von %d erreicht ist.",
                                                 room);
    };
    std::string bytes;
    int width = 256, height = 256, length = 0;
    if (!embedded) {
        if (slot >= room) return Fail(61396, limitText(false));
        // The file name from the second character (the first is its opening quote, whatever it is) up to the
        // next quote, beside the model file.
        const char* open = cur_;
        if (*open == '\0') return false;
        const char* close = std::strchr(open + 1, '"');
        if (!close) return false;
        std::string name = platform::Cp1252ToUtf8(std::string_view(open + 1, close - open - 1));
        platform::SplitPathParts parts = platform::SplitPath(path_);
        std::string full = parts.drive + parts.dir + name;
        // A texture lies beside its model: a name that leaves that folder is refused, naming it.
        if (platform::LeavesFolder(name) ||
            platform::ReadFileBounded(full, bytes, kMaxTextureFileBytes) != platform::ReadStatus::Ok)
            return Fail(61397, FormatModelText(61397,
                                               "Das Objekt kann nicht eingefügt werden, da die angegebene "
                                               "Textur  \r\n%s nicht gefunden werden konnte.",
                                               full.c_str()));
        cur_ = std::strchr(close, ',');
        if (!cur_) return false;
        ++cur_;
    } else {
        length = Int(SEP_A);
        width = Int(SEP_A);
        height = Int(SEP_A);
        if (slot >= room) return Fail(61398, limitText(true));
    }
    int transparent = Whole(SEP_C);
    int r = 0, g = 0, b = 0;
    if (transparent != 0) {
        r = Whole(SEP_A);
        g = Whole(SEP_A);
        b = Whole(SEP_B);
    }
    if (err_) return false;
    int texelU = 256, texelV = 256;
    if (embedded) {
        // The length frames the block: without it the rest of the file cannot be read.
        if (length < 1 || !src_->ReadBytes(bytes, static_cast<std::size_t>(length))) return false;
        if (!EmbeddedCopy(bytes, width, height, slot)) {
            // Its slot stays until the end, so that the file's texture numbers keep their textures.
            ModelTexture& tx = m_.textures[slot];
            platform::rm::RmTexture* old = tx.texture;
            std::memset(static_cast<void*>(&tx), 0, sizeof tx);
            tx.texture = old;
            leftOut_.emplace_back(slot, line_);
            ++nt_;
            return true;
        }
        texelU = NextPow2(width);
        texelV = NextPow2(height);
    }
    // What the model's textures would come to: a project holds them whole in every save and undo step.
    std::uint64_t held = 0;
    for (int k = 0; k < slot; ++k)
        held += static_cast<std::uint64_t>(std::max(0, m_.textures[k].fileSize));
    if (held + bytes.size() > ProjectFileLimits::kMaxTextureBytes)
        return Fail(
            mtext::TexturesOverModel,
            FormatModelText(mtext::TexturesOverModel,
                            "Das Objekt kann nicht eingefügt werden: Mit der Textur in Zeile %d hielte "
                            "das Modell %s Bytes an Objekttexturen,\r\nes kann aber höchstens %s "
                            "Bytes halten.",
                            line_, std::to_string(held + bytes.size()).c_str(),
                            std::to_string(ProjectFileLimits::kMaxTextureBytes).c_str()));
    platform::CreateFolder("TEX");
    const std::string texFile = TexFileName(slot);
    // An unpacked copy of data the model file holds: no sync, no rewrite of an identical file.
    if (!platform::WriteDerivedFile(texFile, bytes)) return false;
    ModelTexture& tx = m_.textures[slot];
    platform::rm::RmTexture* old = tx.texture;
    std::memset(static_cast<void*>(&tx), 0, sizeof tx);
    tx.texture = old;
    tx.inUse = 1;
    tx.transparent = transparent ? 1 : 0;
    tx.keyR = r;
    tx.keyG = g;
    tx.keyB = b;
    tx.width = width;
    tx.height = height;
    tx.texelU = texelU;
    tx.texelV = texelV;
    tx.fileSize = static_cast<std::int32_t>(bytes.size());
    if (!LoadObjectTexture(m_, texFile, slot)) return false;
    if (!embedded) lastTextur_ = slot;
    ++nt_;
    return true;
}

bool ModReader::EmbeddedCopy(std::string& bytes, int& width, int& height, int slot) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The size given must lie within the image the bytes hold: the padded cut is then at most four times it.
    if (width < 1 || height < 1 || width > kOlderEmbedded.width || height > kOlderEmbedded.height ||
        static_cast<long long>(PaddedTextureSize(width)) * PaddedTextureSize(height) >
            kOlderEmbedded.pixels ||
        !LooksLikeBitmap(bytes) || !BitmapHolds(data, bytes.size(), width, height))
        return false;
    std::vector<std::uint8_t> cut;
    int fw = width, fh = height;
    platform::ScaledSize(width, height, ModFileLimits::kEmbeddedTexture, fw, fh);
    if (fw != width || fh != height) {
        if (!ShrinkBitmapRegion(data, bytes.size(), 0, 0, width, height, fw, fh, cut)) return false;
        shrunk_.push_back({slot, static_cast<double>(fw) / width, static_cast<double>(fh) / height});
        width = fw;
        height = fh;
        bytes.assign(cut.begin(), cut.end());
        data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    }
    if (CropBitmap(data, bytes.size(), 0, 0, NextPow2(width), NextPow2(height), cut) == 0) return false;
    bytes.assign(cut.begin(), cut.end());
    return true;
}

bool ModReader::ReadRotor(std::string_view t) {
    auto mapRotorColour = [&](int file, std::uint8_t& out) {
        int c;
        if (!MapColour(file, c, false)) return false;
        out = static_cast<std::uint8_t>(c);
        return true;
    };
    if (t == "ROTOR") {
        // The file's rotors follow the model's, so that its points' rotor numbers (also offset by R0) find
        // them; a slot that is taken (a model with a gap in its rotors) is not overwritten.
        const int slot = R0_ + nr_;
        if (slot >= MODEL_ROTORS || m_.rotors[slot].inUse) {
            Services().Message(
                61399,
                ModelText(61399,
                          "Es können nicht alle Rotoren des Objektes  \r\nimportiert werden, da die maximale "
                          "Anzahl  \r\nbereits erreicht wurde."),
                MB_OK | MB_ICONEXCLAMATION);
            return true;
        }
        int centre = PointNumber(SEP_A);
        float radius = Float(SEP_A);
        Vector3 a1, a2;
        a1.x = Float(SEP_A);
        a1.y = Float(SEP_A);
        a1.z = Float(SEP_A);
        a2.x = Float(SEP_A);
        a2.y = Float(SEP_A);
        a2.z = Float(SEP_A);
        int colour = Int(SEP_B);
        ModelRotor& r = m_.rotors[slot];
        if (err_ || !PointRef(centre) || !mapRotorColour(colour, r.colour)) return false;
        int newest = C0_ + nc_ - 1;
        if (r.colour > newest && newest >= 0) r.colour = static_cast<std::uint8_t>(newest);
        RotateAboutX(&a1, rotx_);
        RotateAboutX(&a2, rotx_);
        VecNormalize(&r.baseAxes[0], &a1);
        VecNormalize(&r.baseAxes[1], &a2);
        VecCross(&r.baseAxes[2], &r.baseAxes[0], &r.baseAxes[1]);
        for (int k = 0; k < 3; ++k)
            r.axes[k] = r.baseAxes[k];
        r.centre = centre;
        r.radiusAsRead = r.radius = radius * scale_.y;
        r.inUse = 1;
        r.sideTilt = r.camber = 0.0f;
        r.type = 3;
        ++nr_;
        return true;
    }
    const bool main = t == "HAUPTROTOR";
    const int slot = main ? 0 : 1;
    if (m_.modelType != 0) {
        Services().Message(
            main ? 61400 : 61402,
            main ? ModelText(61400, "Der Hauptrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                    "da das aktuelle Modell kein Helikopter ist.")
                 : ModelText(61402, "Der Heckrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                    "da das aktuelle Modell kein Helikopter ist."),
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (m_.rotors[slot].inUse) {
        Services().Message(
            main ? 61401 : 61403,
            main ? FormatModelText(61401,
                                   "Der Hauptrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                   "da bereits ein Rotor mit dem Index %d vorhanden ist.",
                                   slot)
                 : FormatModelText(61403,
                                   "Der Heckrotor des Objektes kann nicht eingefügt werden,  \r\n"
                                   "da bereits ein Rotor mit dem Index %d vorhanden ist.",
                                   slot),
            MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    int centre = PointNumber(SEP_A);
    int colour = Int(SEP_A), second = Int(SEP_B);
    ModelRotor& r = m_.rotors[slot];
    std::uint8_t c1, c2;
    if (err_ || !PointRef(centre) || !mapRotorColour(colour, c1) || !mapRotorColour(second, c2)) return false;
    r.centre = centre;
    r.colour = c1;
    r.secondColour = c2;
    r.baseAxes[0] = main ? Vector3{-1, 0, 0} : Vector3{0, 0, 1};
    r.baseAxes[1] = main ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
    VecCross(&r.baseAxes[2], &r.baseAxes[0], &r.baseAxes[1]);
    for (int k = 0; k < 3; ++k)
        r.axes[k] = r.baseAxes[k];
    r.inUse = 1;
    r.sideTilt = r.camber = 0.0f;
    r.type = slot;
    r.radiusAsRead = r.radius = main ? 0.5f : 0.11f;
    ++nr_;
    return true;
}

void ModReader::PlaceSmoke() {
    if (m_.smokePoint != -2) return;
    for (int i = P0_; i < P0_ + np_; ++i) {
        const ModelPoint& p = m_.points[i];
        if (std::fabs(p.localX - smoke_.x) <= 0.001f && std::fabs(p.localY - smoke_.y) <= 0.001f &&
            std::fabs(p.localZ - smoke_.z) <= 0.001f && p.SpecialFunction == 0 && p.reference == REF_NONE) {
            m_.smokePoint = i;
            return;
        }
    }
    if (P0_ + np_ >= MAX_MODEL_P) return;
    Vector3 v = smoke_;
    RoundVector(&v, 1000.0f);
    NewPoint(v);
    m_.smokePoint = P0_ + np_++;
}

} // namespace

int ReadModFile(ModelRecord& record, const std::string& path) {
    ModReader reader(record, path, nullptr);
    return reader.Run();
}

int ReadModFile(ModelRecord& record, const std::string& path, ModReadOptions& options) {
    ModReader reader(record, path, &options);
    return reader.Run();
}

TextureFault LoadSlotTexture(ModelRecord& m, const std::string& path, int slot) {
    if (slot < 0 || slot >= MODEL_MAX_TEXTURES) return TextureFault::Unreadable;
    ModelTexture& t = m.textures[slot];
    if (t.texture) Services().RmRelease(t.texture);
    t.texture = nullptr;
    std::string bytes;
    platform::rm::RmTexture* texture = nullptr;
    std::uint32_t key = 0xFF000000u | (t.keyR & 0xFF) << 16 | (t.keyG & 0xFF) << 8 | (t.keyB & 0xFF);
    switch (platform::ReadFileBounded(path, bytes, kMaxTextureFileBytes)) {
    case platform::ReadStatus::Ok:
        break;
    case platform::ReadStatus::TooLarge:
        return TextureFault::TooLarge;
    case platform::ReadStatus::CannotRead:
        return TextureFault::Unreadable;
    }
    if (!LooksLikeBitmap(bytes) || !Services().RmLoadTexture(path, t.transparent != 0, key, &texture))
        return TextureFault::NoPicture;
    t.texture = texture;
    m.textureTimes[slot] = platform::FileTimeSeconds(path).value_or(0);
    return TextureFault::None;
}

bool LoadObjectTexture(ModelRecord& m, const std::string& path, int slot) {
    if (LoadSlotTexture(m, path, slot) == TextureFault::None) return true;
    Services().Message(
        61408,
        ModelText(61408, "Das Objekt kann nicht importiert werden, da beim    \r\nLesen der Objekttextur ein "
                         "Fehler aufgetreten ist. "),
        MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::string TextureFaultText(TextureFault fault, const std::string& path) {
    switch (fault) {
    case TextureFault::None:
        break;
    case TextureFault::Unreadable:
        return ModelText(mtext::TextureFileUnreadable, "die Datei kann nicht gelesen werden");
    case TextureFault::TooLarge:
        return platform::SizeOverCeiling(path, kMaxTextureFileBytes);
    case TextureFault::NoPicture:
        return ModelText(mtext::TextureNoPicture, "sie enthält kein Bild, das gelesen werden kann");
    }
    return {};
}
