#pragma once
// The editor's model file reader, shared by its two halves: the keyword chain (ModReader.cpp) and the
// texture lines with their limits and loading (ModReaderTextures.cpp). Private to the model data.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/Trans.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModText.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ModelServices.h"
#include "modeldata/TextureRoom.h"

namespace modreader {

// The message of a model whose faces, groups or pool would pass their room.
std::string Full();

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
        if (id) Services().Message(id, text, ModelBox::MB_OK | ModelBox::MB_ICONEXCLAMATION);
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
    void ReadTexMax();
    bool ReadTexture(bool embedded);
    bool ReadNamedFile(std::string& full, std::string& bytes, bool& tooLarge);
    bool KeepTexture(int slot, const std::string& texFile, const std::string& bytes, int transparent, int r, int g,
                     int b, int width, int height, int texelU, int texelV);
    // An embedded texture's block as its TEX copy in `bytes` (padded to powers of two, shrunk to the texture
    // the editor draws and to `room`); false when it holds no usable picture of that size.
    bool EmbeddedCopy(std::string_view block, std::string& bytes, int& width, int& height, int slot,
                      std::uint64_t room);
    // At the end of the file: TEXMAX applied, the coordinates on shrunk textures scaled, unusable ones left
    // out.
    void FinishTextures();
    // The bytes of a texture file the model names as its TEX copy: the file itself when the editor draws it
    // as it is and it fits `room`, else its picture (any the simulator takes) brought to both as a bitmap.
    // False when they hold no usable picture. A picture brought down is named by `file`.
    bool NamedCopy(std::string& bytes, std::uint64_t room, const std::string& file);
    void ScaleShrunkCoordinates();
    void LeaveOutTextures();
    void TellBroughtDown();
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
    int lastTextur_ = -1;
    texroom::TexMax texMax_;
    // What the model's textures count so far (texroom::Counted), once the first texture line asked for it.
    std::uint64_t texturesHeld_ = 0;
    bool texturesHeldKnown_ = false;
    std::uint64_t TexturesHeld();
    // Embedded textures of this file read shrunk (slot, factors) and left out (slot, line).
    struct Shrunk {
        int slot;
        double fx, fy;
    };
    std::vector<Shrunk> shrunk_;
    std::vector<std::pair<int, int>> leftOut_;
    // Pictures kept smaller than they are: the file they came from (empty: embedded at `line`), the sizes,
    // and whether the room the model's textures leave brought it down (else the largest picture).
    struct BroughtDown {
        std::string file;
        int line;
        int fromWidth, fromHeight, toWidth, toHeight;
        bool room;
    };
    std::vector<BroughtDown> broughtDown_;
    Vector3 smoke_{0, 0, 0};
    std::vector<Reference> refs_;
};

} // namespace modreader
