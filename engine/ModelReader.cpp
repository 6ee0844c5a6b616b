// The simulator's build of the model text reader: fills a fresh SimModel from a model file (the flown
// model) or the 3D world file, on the shared tokenizer and line grammar.
#include "engine/DX.h"
#include "engine/GroundValues.h"
#include "engine/ModelContact.h"
#include "engine/ModelFiles.h"
#include "engine/ModelGeometry.h"
#include "engine/ModelMesh.h"
#include "engine/ModelParams.h"
#include "engine/ModelTextures.h"
#include "engine/RotorDiscs.h"
#include "engine/VecOps.h"
#include "geometry/Trans.h"
#include "modeldata/ModText.h"
#include "modeldata/ModelLimits.h"
#include "modeldata/TextureRoom.h"
#include "platform/gfx/Device.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

using namespace eng;

namespace {

// π/180, rounded.
constexpr float kDegToRad = 0.01745329f;

// Step 1: the path as given, else the file's name in the model folder tree.
std::string FindModelFile(const std::string& path) {
    if (platform::FileExists(path)) return path;
    std::string base = (path.find("Heli\\") != std::string::npos || path.find("HELI\\") != std::string::npos)
                           ? "Heli\\"
                           : "Flugzeug\\";
    platform::SplitPathParts parts = platform::SplitPath(path);
    std::string name = parts.fname + parts.ext;
    // A path with no name part is not searched for.
    if (name.empty()) return {};
    for (const platform::FoundFile& f : platform::FindFiles(base + "*.*")) {
        if (!f.isFolder && platform::EqualsNoCase(f.name, name)) return base + f.name;
        if (f.isFolder && f.name != "." && f.name != "..") {
            std::string inside = base + f.name + "\\" + name;
            if (platform::FileExists(inside)) return inside;
        }
    }
    return {};
}

// Truncation toward zero as a C cast does, without undefined behaviour for values no int holds.
int ToInt(float v) {
    // NaN fails v == v and gives 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so anything at or beyond it would not fit an int
    // and is clamped instead.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483520.0f) return -2147483647;
    return static_cast<int>(v);
}

// One more than v, staying at the top for the largest int (texture numbers and sizes from the file).
int OneMore(int v) { return v < 2147483647 ? v + 1 : v; }

// Reads one model text line by line. MOVE, SCALE, ROTX, PADD and STEPS set state that applies only
// to lines read after them; currentGroup_ and texLines_ tie TEX and REIFENTEX lines to the last
// face, thick face or wheel read. Run then checks every point index, fills the derived data and
// builds the meshes.
class Reader {
  public:
    Reader(SimModel& m, std::string folder, std::string fileName)
        : m_(m), folder_(std::move(folder)), fileName_(std::move(fileName)), textures_(m) {}
    int Run(ModTextSource& src);

  private:
    bool Line(std::string_view token, const char*& c, ModTextSource& src);
    bool ReadPoint(const char*& c);
    bool ReadWheel(const char*& c);
    bool ReadFace(const char*& c, bool ground);
    bool ReadThickFace(const char*& c);
    bool ReadCylinder(const char*& c);
    bool ReadTube(const char*& c);
    bool ReadTex(const char*& c);
    bool ReadTexture(const char*& c);
    bool ReadTextureData(const char*& c, ModTextSource& src);
    bool ReadKeyColour(const char*& c, SimTexture& t);
    bool ReadRotor(const char*& c, int kind);
    bool ReadStart(const char*& c);
    bool ReadSmokePoint(const char*& c);
    void ReadGearLeg(const char*& c);
    bool ReadRoundingPair(const char*& c);
    bool ReadColour(const char*& c);
    bool ReadRudder(const char*& c);
    bool ReadWheelTexture(const char*& c);
    bool NewGroup(int poolNeed, SimGroup*& g);
    bool ColourValue(int value, int& colour, int& hidden, bool allowHidden);
    bool PointIndex(int value, int& out);
    Vector3 Transform(Vector3 v) const;
    bool Ok() const { return !err_; }
    bool End(const char*& c) { return Ok() && !HasMoreOnLine(c); }
    // Radii, widths and thicknesses as scaled: finite and within the coordinates' range.
    static bool SizesOk(std::initializer_list<float> sizes) {
        return std::all_of(sizes.begin(), sizes.end(), ModelCoordinateOk);
    }

    SimModel& m_;
    std::string folder_;
    std::string fileName_; // as found, to name an embedded texture that cannot be used
    bool err_ = false;
    // Applied by Transform to points and the smoke point read after the line.
    Vector3 move_{0, 0, 0};
    Vector3 scale_{1, 1, 1};
    float rotx_ = 0;
    // Added to every point index read after a PADD line.
    int padd_ = 0;
    // Copied into each cylinder and tube read afterwards.
    int steps_ = 5;
    // The next rotor slot; HAUPTROTOR must fill slot 0 and HECKROTOR slot 1.
    int rotorsRead_ = 0;
    // Cylinders and tubes do not change this, so a TEX line after one of them still goes to the
    // face or wheel read before it; -1 until the first one.
    int currentGroup_ = -1;
    int texLines_ = 0;
    // The texture slot a TEXMAX size is given to at the end of Run.
    int lastTextur_ = -1;
    texroom::TexMax texMax_;
    ModelTextures textures_;
    std::vector<int> groupLines_; // the line each group was read from, to name where a limit was reached
};

// Move, then scale per axis, then turn about x by ROTX. With MOVE 1,0,0 and SCALE 2, x = 3 becomes
// (3 + 1) × 2 = 8.
Vector3 Reader::Transform(Vector3 v) const {
    v = {(v.x + move_.x) * scale_.x, (v.y + move_.y) * scale_.y, (v.z + move_.z) * scale_.z};
    RotateAboutX(&v, rotx_);
    return v;
}

bool Reader::PointIndex(int value, int& out) {
    // For example, with PADD 100 the index 5 becomes 105; a result outside the point table gives
    // -1 and false.
    const long long index = static_cast<long long>(value) + padd_; // PADD and the index may both be huge
    out = index >= 0 && index < SIM_MAX_MODEL_P ? static_cast<int>(index) : -1;
    return out >= 0;
}

// With hiding allowed, -5 gives colour 5, hidden; 0 to 256 are accepted as they are and -256 gives
// 256, hidden.
bool Reader::ColourValue(int value, int& colour, int& hidden, bool allowHidden) {
    hidden = 0;
    if (value < -256) return false; // also keeps the lowest int from being negated
    if (value < 0) {
        if (!allowHidden) return false;
        hidden = 1;
        value = -value;
    }
    if (value > 256) return false;
    colour = value;
    return true;
}

// Only checks room and clears the next group slot; the caller advances groupCount and poolCount
// once the line is fully read, so a line that fails later leaves no group behind.
bool Reader::NewGroup(int poolNeed, SimGroup*& g) {
    if (m_.groupCount >= SIM_MAX_MODEL_G || m_.poolCount + poolNeed > SIM_POOL_SIZE) return false;
    g = &m_.groups[m_.groupCount];
    *g = SimGroup{};
    return true;
}

bool Reader::ReadPoint(const char*& c) {
    if (m_.pointCount >= SIM_MAX_MODEL_P) return false;
    Vector3 v;
    v.x = ParseFloat(c, SEP_A, err_);
    v.y = ParseFloat(c, SEP_A, err_);
    v.z = ParseFloat(c, SEP_A, err_);
    int sf = ParseInt(c, SEP_C, err_);
    int ref = SIM_REF_NONE;
    SimPoint p;
    // A flag value of -1 gives kind 0 and no flags.
    p.kind = 2;
    if (sf == -1) {
        p.kind = 0;
        sf = 0;
    }
    // When any rotor bit is set, only bits 12 to 15 survive: 0x3005 gives index 3 and 3 × 4096 + 0
    // = 0x3000.
    if (sf & kRotorBits) {
        int index = (sf >> 12) & 3;
        sf = index * 4096 + (sf & 0xC000);
    }
    // A reference follows only when flags remain; otherwise the point has none.
    if (sf != 0) ref = ParseInt(c, SEP_B, err_);
    // Nothing is stored before this check, and the point is added only at the end, so a failed
    // line leaves no point.
    if (!Ok()) return false;
    v = Transform(v);
    p.x = RoundToGrid(v.x, 1000.0f);
    p.y = RoundToGrid(v.y, 1000.0f);
    p.z = RoundToGrid(v.z, 1000.0f);
    if (!ModelCoordinateOk(p.x) || !ModelCoordinateOk(p.y) || !ModelCoordinateOk(p.z)) return false;
    p.special = sf;
    p.ref = ref;
    if (sf == 96) m_.noseGearRef = ref;
    // The lowest y over all points, generated wheel points included.
    m_.lowestY = std::min(m_.lowestY, p.y);
    m_.points[m_.pointCount++] = p;
    return true;
}

bool Reader::ReadWheel(const char*& c) {
    int centre = ParseInt(c, SEP_A, err_);
    // Tyre and rim radii are scaled along y, the width along x.
    float R = ParseFloat(c, SEP_A, err_) * scale_.y;
    float W = ParseFloat(c, SEP_A, err_) * scale_.x;
    float r = ParseFloat(c, SEP_A, err_) * scale_.y;
    int colour = ParseInt(c, SEP_A, err_);
    int rimColour = ParseInt(c, SEP_A, err_);
    int sf = ParseInt(c, SEP_A, err_);
    ParseInt(c, SEP_B, err_); // reference: read, not used
    if (!End(c)) return false;
    SimGroup* g;
    int hidden;
    // Unlike faces, a wheel needs its centre point already read.
    if (!NewGroup(10, g) || !PointIndex(centre, centre) || centre >= m_.pointCount || !SizesOk({R, W, r}))
        return false;
    if (!ColourValue(colour, g->colour, hidden, false) || !ColourValue(rimColour, g->rimColour, hidden, false))
        return false;
    // Room for the six points generated below.
    if (m_.pointCount + 6 > SIM_MAX_MODEL_P) return false;
    SimPoint& cp = m_.points[centre];
    cp.special = sf & kGearBits;
    const Vector3 C{cp.x, cp.y, cp.z};
    // Generated points: outer side centre, lowest, front, (centre), inner side, second outer side
    // centre, rear. The tyre's middle lies at W/2 along the axle from the centre point.
    const float w = W / 2;
    const Vector3 offsets[7] = {{W, 0, 0}, {w, -R, 0}, {w, 0, R}, {0, 0, 0}, {0, 0, 0}, {W, 0, 0}, {w, 0, -R}};
    g->type = kGroupWheel;
    // A pool block of 10: entries 0 to 6 hold the generated points with the centre at 3, and
    // entries 7 to 9 hold texture values set later by TEX or REIFENTEX lines.
    g->list = m_.poolCount;
    g->radius = R;
    g->rimRadius = r;
    g->width = W;
    g->hidden = 0;
    g->texSource = 0;
    int* block = &m_.pool[m_.poolCount];
    m_.poolCount += 10;
    for (int k = 0; k < 7; ++k) {
        if (k == 3) {
            block[3] = centre;
            continue;
        }
        SimPoint p;
        Vector3 q = C + offsets[k];
        p.x = q.x, p.y = q.y, p.z = q.z;
        p.kind = 1;
        if (cp.special) {
            p.special = 64;
            p.ref = cp.ref;
        }
        m_.lowestY = std::min(m_.lowestY, p.y);
        block[k] = m_.pointCount;
        m_.points[m_.pointCount++] = p;
    }
    block[7] = block[8] = block[9] = 0;
    // Gear bits equal to 32 set the main gear contact at the tyre's bottom, the centre's y minus
    // R.
    if ((cp.special & kGearBits) == 32) {
        m_.mainGearContactZ = C.z;
        m_.mainGearContactY = C.y - R;
    }
    currentGroup_ = m_.groupCount;
    texLines_ = 0;
    m_.lastWheelGroup = m_.groupCount;
    ++m_.groupCount;
    return true;
}

bool Reader::ReadFace(const char*& c, bool ground) {
    int n = ParseInt(c, SEP_A, err_);
    if (!Ok() || n < 3 || n > SIM_MAX_POLYECKEN) return false;
    SimGroup* g;
    // A ground face reserves 30 extra pool entries, of which the ten ground values fill the first
    // 10.
    int extra = ground ? 30 : 0;
    if (!NewGroup(n + extra, g)) return false;
    int corners[SIM_MAX_POLYECKEN];
    for (int k = 0; k < n; ++k) {
        int v = ParseInt(c, SEP_A, err_);
        if (!PointIndex(v, corners[k])) return false;
    }
    int colour = ParseInt(c, SEP_A, err_);
    int second = ParseInt(c, SEP_C, err_);
    // The separator that ended the second colour; a share follows only after a comma or a space.
    const char sepAfterSecond = c[-1];
    if (!Ok()) return false;
    if (!ColourValue(colour, g->colour, g->hidden, true)) return false;
    g->secondColour = -1;
    if (second != -1) {
        int dummy;
        if (!ColourValue(second, g->secondColour, dummy, false)) return false;
        if (sepAfterSecond != ',' && sepAfterSecond != ' ') return false;
        g->share = ParseFloat(c, SEP_B, err_);
        if (!Ok() || g->share < 0 || g->share > 1) return false;
    }
    g->type = kGroupFace;
    g->count = n;
    g->list = m_.poolCount;
    // Corners are stored last first: read as a, b, c they lie as c, b, a.
    for (int k = 0; k < n; ++k) m_.pool[m_.poolCount + k] = corners[n - 1 - k];
    m_.poolCount += n;
    if (ground) {
        float ten[10];
        ReadTenFloats(ten, c, err_);
        if (!Ok()) return false;
        BoundGroundValues(ten, 10);
        int* list = &m_.pool[g->list];
        // Turns the corner list until corner 0 is at or below corner 2 in both x and z, trying
        // each of the n rotations at most once. Points may be read after the face, so each index
        // is checked before use.
        for (int k = 0; k < n; ++k) {
            if (list[0] >= m_.pointCount || list[2] >= m_.pointCount) return false;
            const SimPoint &a = m_.points[list[0]], &b = m_.points[list[2]];
            if (a.x <= b.x && a.z <= b.z) break;
            int first = list[0];
            for (int i = 0; i + 1 < n; ++i) list[i] = list[i + 1];
            list[n - 1] = first;
        }
        WorldGroundFace face;
        face.group = m_.groupCount;
        for (int k = 0; k < n; ++k)
            if (list[k] >= m_.pointCount) return false;
        const SimPoint &p0 = m_.points[list[0]], &p1 = m_.points[list[1]], &p2 = m_.points[list[2]];
        face.corner0 = {p0.x, p0.y, p0.z};
        face.corner2 = {p2.x, p2.y, p2.z};
        Vector3 a{p0.x, p0.y, p0.z}, b{p1.x, p1.y, p1.z}, cc{p2.x, p2.y, p2.z};
        Vector3 normal;
        float d = 0;
        // Corners in a line give no plane; the face is then treated as level at corner 0's height.
        if (Length(Cross(b - a, cc - b)) > 0) PlaneFromPoints(&a, &b, &cc, &normal, &d);
        else normal = {0, 1, 0}, d = a.y;
        face.plane = {normal.x, normal.y, normal.z, d};
        std::memcpy(face.surface, ten, sizeof ten);
        face.surface[10] = normal.x, face.surface[11] = normal.y, face.surface[12] = normal.z, face.surface[13] = d;
        float top = -1e30f;
        for (int k = 0; k < n; ++k) top = std::max(top, m_.points[list[k]].y);
        // The world's height bound stays 0.1 above the highest corner of any ground face.
        m_.heightBound = std::max(m_.heightBound, top + 0.1f);
        // The ground values follow the corners in the pool as float bits.
        for (int k = 0; k < 10; ++k) m_.pool[m_.poolCount + k] = std::bit_cast<int>(ten[k]);
        m_.poolCount += 30;
        m_.groundFaces.push_back(face);
    }
    currentGroup_ = m_.groupCount;
    texLines_ = 0;
    ++m_.groupCount;
    return true;
}

bool Reader::ReadThickFace(const char*& c) {
    int n = ParseInt(c, SEP_A, err_);
    if (!Ok() || n < 3 || n > SIM_MAX_POLYECKEN) return false;
    SimGroup* g;
    if (!NewGroup(n, g)) return false;
    int corners[SIM_MAX_POLYECKEN];
    for (int k = 0; k < n; ++k)
        if (!PointIndex(ParseInt(c, SEP_A, err_), corners[k])) return false;
    // The thickness is scaled along y.
    float t = ParseFloat(c, SEP_A, err_) * scale_.y;
    int colour = ParseInt(c, SEP_B, err_);
    if (!End(c) || !ColourValue(colour, g->colour, g->hidden, true) || !SizesOk({t})) return false;
    g->type = kGroupThickFace;
    g->count = n;
    g->thickness = t;
    g->list = m_.poolCount;
    for (int k = 0; k < n; ++k) m_.pool[m_.poolCount + k] = corners[n - 1 - k];
    m_.poolCount += n;
    currentGroup_ = m_.groupCount;
    texLines_ = 0;
    ++m_.groupCount;
    return true;
}

bool Reader::ReadCylinder(const char*& c) {
    int a = ParseInt(c, SEP_A, err_), b = ParseInt(c, SEP_A, err_);
    float radius = ParseFloat(c, SEP_A, err_) * scale_.x;
    int colour = ParseInt(c, SEP_A, err_);
    int lid1 = ParseInt(c, SEP_A, err_), lid2 = ParseInt(c, SEP_B, err_);
    if (!End(c) || !SizesOk({radius})) return false;
    SimGroup* g;
    int h;
    if (!NewGroup(0, g) || !PointIndex(a, g->p1) || !PointIndex(b, g->p2)) return false;
    if (!ColourValue(colour, g->colour, g->hidden, true)) return false;
    // Lids are -1 for none, otherwise a colour from 0 to 256 that may not be hidden.
    if (lid1 != -1 && !ColourValue(lid1, lid1, h, false)) return false;
    if (lid2 != -1 && !ColourValue(lid2, lid2, h, false)) return false;
    g->type = kGroupCylinder;
    g->radius = radius;
    g->lid1 = lid1;
    g->lid2 = lid2;
    g->steps = steps_;
    ++m_.groupCount;
    return true;
}

bool Reader::ReadTube(const char*& c) {
    int n = ParseInt(c, SEP_A, err_);
    if (!Ok() || n < 3 || n > SIM_MAX_POLYECKEN) return false;
    SimGroup* g;
    if (!NewGroup(n, g)) return false;
    int pts[SIM_MAX_POLYECKEN];
    for (int k = 0; k < n; ++k)
        if (!PointIndex(ParseInt(c, SEP_A, err_), pts[k])) return false;
    float radius = ParseFloat(c, SEP_A, err_) * scale_.x;
    int colour = ParseInt(c, SEP_A, err_);
    int lidA = ParseInt(c, SEP_A, err_), lidB = ParseInt(c, SEP_B, err_);
    int h;
    if (!End(c) || !ColourValue(colour, g->colour, g->hidden, true) || !SizesOk({radius})) return false;
    if (lidA != -1 && !ColourValue(lidA, lidA, h, false)) return false;
    if (lidB != -1 && !ColourValue(lidB, lidB, h, false)) return false;
    g->type = kGroupTube;
    g->count = n;
    g->radius = radius;
    g->lid2 = lidA;
    g->lid1 = lidB;
    g->steps = steps_;
    g->list = m_.poolCount;
    for (int k = 0; k < n; ++k) m_.pool[m_.poolCount + k] = pts[n - 1 - k];
    m_.poolCount += n;
    ++m_.groupCount;
    return true;
}

bool Reader::ReadTex(const char*& c) {
    // A TEX line before any face or wheel is accepted and ignored.
    if (currentGroup_ < 0) return true;
    float u = ParseFloat(c, SEP_A, err_);
    float v = ParseFloat(c, SEP_C, err_);
    int tex = 0;
    // A texture number follows only when a comma ended v.
    if (Ok() && c[-1] == ',') tex = ParseInt(c, SEP_B, err_);
    if (!Ok()) return false;
    SimGroup& g = m_.groups[currentGroup_];
    const int line = ++texLines_;
    if (g.type == kGroupFace || g.type == kGroupThickFace) {
        const int n = g.count;
        const bool thick = g.type == kGroupThickFace;
        // A face takes at most n TEX lines and a thick face 2n, the second n being for its back.
        if (line > (thick ? 2 * n : n)) return false;
        // The front lists are allocated on the first line and the back lists on line n + 1, each
        // as u then v.
        if (line == 1) {
            if (m_.poolCount + 2 * n > SIM_POOL_SIZE) return false;
            g.uList = m_.poolCount;
            g.vList = m_.poolCount + n;
            m_.poolCount += 2 * n;
        }
        if (line == n + 1) {
            if (m_.poolCount + 2 * n > SIM_POOL_SIZE) return false;
            g.uBack = m_.poolCount;
            g.vBack = m_.poolCount + n;
            m_.poolCount += 2 * n;
        }
        const bool back = line > n;
        const int k = back ? line - n : line; // corner k of the line, 1-based
        const int stored = n - k;             // corner lists are stored last first
        m_.pool[(back ? g.uBack : g.uList) + stored] = std::bit_cast<int>(u);
        m_.pool[(back ? g.vBack : g.vList) + stored] = std::bit_cast<int>(v);
        if (back) {
            // The texture number of the last TEX line wins.
            g.backTexSource = OneMore(tex);
        } else {
            g.texSource = OneMore(tex);
            // A front line clears the back texture until a back line sets it again.
            if (thick) g.backTexSource = 0;
        }
        return true;
    }
    if (g.type == kGroupWheel) {
        int* block = &m_.pool[g.list];
        // A wheel takes two TEX lines: the first sets block entries 7 and 8 and the texture, the
        // second entry 9; a third fails.
        if (line == 1) {
            block[7] = ToInt(u);
            block[8] = ToInt(v);
            g.texSource = OneMore(tex);
            return true;
        }
        if (line == 2) {
            block[9] = ToInt(u);
            return true;
        }
        return false;
    }
    return false;
}

bool Reader::ReadKeyColour(const char*& c, SimTexture& t) {
    // The key colour follows only when transparency is non-zero and a comma comes next.
    t.transparent = ToInt(ParseFloat(c, SEP_C, err_));
    if (Ok() && t.transparent != 0 && c[-1] == ',') {
        t.keyR = ToInt(ParseFloat(c, SEP_A, err_));
        t.keyG = ToInt(ParseFloat(c, SEP_A, err_));
        t.keyB = ToInt(ParseFloat(c, SEP_B, err_));
    }
    return Ok();
}

bool Reader::ReadTexture(const char*& c) {
    if (m_.textureCount >= SIM_MAX_TEXTURES) return false;
    if (*c == '\0') return false; // the first character opens the name, whatever it is
    const char* nameStart = c + 1;
    const char* nameEnd = std::strchr(nameStart, '"');
    if (!nameEnd) return false;
    std::string name(nameStart, nameEnd - nameStart);
    if (platform::LeavesFolder(name)) return false; // a texture lies beside its model
    // Key colour values follow the first comma after the closing quote.
    const char* comma = std::strchr(nameEnd, ',');
    if (!comma) return false;
    c = comma + 1;
    SimTexture& t = m_.textures[m_.textureCount];
    t = SimTexture{};
    if (!ReadKeyColour(c, t)) return false;
    // A missing file fails the line. One that cannot be used (larger than a texture file may be, no image
    // the texture rule takes, more than the model's textures may hold) leaves only its slot untextured and
    // is named: the model flies without it.
    t.width = t.height = t.paddedWidth = t.paddedHeight = 256;
    if (!textures_.Named(folder_ + name, t, m_.textureCount)) return false;
    lastTextur_ = m_.textureCount++;
    return true;
}

bool Reader::ReadTextureData(const char*& c, ModTextSource& src) {
    // Taken before the bytes are read, so a refusal names the TEXDATA line itself.
    const int line = src.LineNumber();
    int length = ParseInt(c, SEP_A, err_);
    int width = ParseInt(c, SEP_A, err_);
    int height = ParseInt(c, SEP_A, err_);
    if (!Ok() || m_.textureCount >= SIM_MAX_TEXTURES) return false;
    SimTexture& t = m_.textures[m_.textureCount];
    t = SimTexture{};
    if (!ReadKeyColour(c, t)) return false;
    // The length frames the block: without it the rest of the file cannot be read.
    if (length <= 0 || static_cast<std::size_t>(length) > src.Remaining()) return false;
    std::string bytes;
    if (!src.ReadBytes(bytes, static_cast<std::size_t>(length))) return false;
    // A damaged block keeps its slot, untextured, so the texture numbers after it stay right; it is named
    // by the model file and its line.
    ++m_.textureCount;
    auto refuse = [&] {
        m_.texturesRefused.push_back({fileName_, line, {}});
        return true;
    };
    // The size given must lie within the image the bytes hold: the padded cut is then at most four times it.
    if (width <= 0 || height <= 0 || width > platform::kMaxImageDimension || height > platform::kMaxImageDimension ||
        !BitmapHolds(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), width, height))
        return refuse();
    // PaddedTextureSize gives the size actually cut from the image; the product must fit the
    // texture source's pixel budget.
    const int pw = PaddedTextureSize(width), ph = PaddedTextureSize(height);
    if (static_cast<long long>(pw) * ph > kTextureSource.pixels) return refuse();
    std::vector<std::uint8_t> cut;
    if (CropBitmap(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, 0, pw, ph, cut) == 0)
        return refuse();
    t.width = width;
    t.height = height;
    t.paddedWidth = pw;
    t.paddedHeight = ph;
    platform::Image image;
    if (!DecodeTextureImage(cut, image)) return refuse();
    // The slot counted above, textureCount - 1.
    textures_.Embedded(image, t, m_.textureCount - 1, cut.size(), fileName_, line);
    return true;
}

bool Reader::ReadRotor(const char*& c, int kind) {
    // A rotor line the model cannot take fails the reading (it used to end it as a success).
    if (kind == 3 && rotorsRead_ >= SIM_MAX_ROTORS) return false;
    if (kind == 0 && rotorsRead_ != 0) return false;
    if (kind == 1 && rotorsRead_ != 1) return false;
    SimRotor& r = m_.rotors[rotorsRead_];
    int centre = ParseInt(c, SEP_A, err_);
    if (kind == 3) {
        // The radius is scaled along y. The axes are turned by ROTX only and normalised, so their
        // length in the file does not matter.
        float radius = ParseFloat(c, SEP_A, err_) * scale_.y;
        Vector3 a1, a2;
        a1.x = ParseFloat(c, SEP_A, err_), a1.y = ParseFloat(c, SEP_A, err_), a1.z = ParseFloat(c, SEP_A, err_);
        a2.x = ParseFloat(c, SEP_A, err_), a2.y = ParseFloat(c, SEP_A, err_), a2.z = ParseFloat(c, SEP_A, err_);
        int colour = ParseInt(c, SEP_B, err_);
        if (!Ok() || !SizesOk({radius, a1.x, a1.y, a1.z, a2.x, a2.y, a2.z})) return false;
        RotateAboutX(&a1, rotx_);
        RotateAboutX(&a2, rotx_);
        r.axis1 = Normalized(a1);
        r.axis2 = Normalized(a2);
        r.radius = radius;
        r.colour = colour;
        r.secondColour = colour;
    } else {
        int colour = ParseInt(c, SEP_A, err_);
        int second = ParseInt(c, SEP_B, err_);
        if (!Ok()) return false;
        // Main and tail rotors get fixed axes and radii; a tail rotor's colour pair comes from the
        // file as for the main rotor.
        r.axis1 = kind == 0 ? Vector3{-1, 0, 0} : Vector3{0, 0, 1};
        r.axis2 = kind == 0 ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
        r.radius = kind == 0 ? 0.5f : 0.11f;
        r.colour = colour;
        r.secondColour = second;
    }
    // Resolved last; a failure here leaves rotorsRead_ where it was, so the slot is overwritten by
    // the next rotor line.
    if (!PointIndex(centre, r.centrePoint)) return false;
    // The third axis is the cross product of the two others.
    r.axis3 = Cross(r.axis1, r.axis2);
    r.inUse = 1;
    r.type = kind;
    ++rotorsRead_;
    return true;
}

// A start place: kind, position, heading and the id of its name.
bool Reader::ReadStart(const char*& c) {
    WorldStartRecord s;
    s.kind = ParseInt(c, SEP_A, err_);
    // x is stored negated.
    s.x = -ParseFloat(c, SEP_A, err_);
    s.y = ParseFloat(c, SEP_A, err_);
    s.z = ParseFloat(c, SEP_A, err_);
    s.heading = ParseFloat(c, SEP_A, err_);
    int id = ParseInt(c, SEP_B, err_);
    if (!Ok()) return false;
    s.textId = id;
    s.name = ModelParams().LoadText(id);
    // A place within the world; elsewhere the model starts out of sight, or deep below the ground where
    // every flight crashes at its start. Such a place is left out and named; the world is used without it.
    // The places beyond the room are left out and named too (a few are kept to name).
    auto leaveOut = [&](bool noRoom) {
        if (m_.startsLeftOut.size() < SIM_MAX_STARTS) m_.startsLeftOut.push_back({s, noRoom});
        return true;
    };
    // The negated test also leaves out NaN.
    for (float v : {s.x, s.y, s.z})
        if (!(std::fabs(v) <= WORLD_RADIUS)) return leaveOut(false);
    if (m_.startCount >= SIM_MAX_STARTS) return leaveOut(true);
    // A heading is an angle: whole turns more or less say the same, and 3e38 degrees would overflow when
    // turned into radians.
    s.heading = std::fmod(s.heading, 360.0f);
    if (s.heading < 0) s.heading += 360.0f;
    m_.starts[m_.startCount++] = s;
    return true;
}

// Where the smoke leaves the model.
bool Reader::ReadSmokePoint(const char*& c) {
    Vector3 v;
    // The file gives y, then z, then x.
    v.y = ParseFloat(c, SEP_A, err_);
    v.z = ParseFloat(c, SEP_C, err_);
    v.x = ParseFloat(c, SEP_B, err_);
    if (!Ok()) return false;
    v = Transform(v);
    // A point of the model as the others are: the smoke leaves it, and the puffs are drawn from it.
    if (!ModelCoordinateOk(v.x) || !ModelCoordinateOk(v.y) || !ModelCoordinateOk(v.z)) return false;
    m_.smokePoint = v;
    return true;
}

// A retracting gear leg: its point, its turn when retracted and the time it takes.
void Reader::ReadGearLeg(const char*& c) {
    int point = ParseInt(c, SEP_A, err_);
    float rx = ParseFloat(c, SEP_A, err_), ry = ParseFloat(c, SEP_A, err_), rz = ParseFloat(c, SEP_C, err_);
    float duration = ParseFloat(c, SEP_A, err_), twist = ParseFloat(c, SEP_B, err_);
    // Legs beyond the table are read and dropped; every leg read overwrites the shared duration,
    // so the last one kept decides.
    if (m_.gearLegCount < SIM_GEAR_LEGS) {
        SimGearLeg& g = m_.gearLegs[m_.gearLegCount++];
        g.point = point;
        g.rx = rx * kDegToRad, g.ry = ry * kDegToRad, g.rz = rz * kDegToRad;
        g.twist = twist * kDegToRad;
        m_.gearBlock[3] = duration;
    }
}

// A pair of groups whose shared edge is rounded or kept sharp.
bool Reader::ReadRoundingPair(const char*& c) {
    int a = ParseInt(c, SEP_A, err_), b = ParseInt(c, SEP_A, err_), state = ParseInt(c, SEP_B, err_);
    if (!End(c) || a < 0 || a > SIM_MAX_MODEL_G || b < 0 || b > SIM_MAX_MODEL_G || (state != 0 && state != 1) ||
        m_.roundingCount > SIM_MAX_ROUNDING_PAIRS) // the editor's table holds one more than 15000
        return false;
    int index = m_.roundingCount++;
    m_.roundingPairs[index] = {a, b};
    SetRoundingPair(index, m_, state);
    return true;
}

// A colour of the palette, in the range set by MAXCOLOR.
bool Reader::ReadColour(const char*& c) {
    int n = ParseInt(c, SEP_A, err_);
    int r = ParseInt(c, SEP_A, err_), g = ParseInt(c, SEP_A, err_), b = ParseInt(c, SEP_A, err_);
    float alpha = ParseFloat(c, SEP_A, err_);
    float material = ParseFloat(c, SEP_B, err_);
    if (!End(c) || n < 0 || n > 256) return false;
    // The channels are bounded by MAXCOLOR, so a MAXCOLOR line must come before any colour that
    // uses values above the default scale.
    const float scale = m_.colourScale;
    if (r < 0 || g < 0 || b < 0 || r > scale || g > scale || b > scale || alpha < 0 || alpha > 1) return false;
    SimColour& col = m_.colours[n];
    col.r = r, col.g = g, col.b = b, col.alpha = alpha, col.material = material, col.defined = 1;
    return true;
}

// A control surface: its hinge points and trailing edge.
bool Reader::ReadRudder(const char*& c) {
    int code = ParseInt(c, SEP_A, err_);
    int h1 = ParseInt(c, SEP_A, err_), h2 = ParseInt(c, SEP_A, err_), te = ParseInt(c, SEP_B, err_);
    // The kind is the high byte: 0x0305 gives kind 3 and rudders[2].
    int kind = code >> 8;
    if (!Ok() || kind < 1 || kind > 16) return false;
    SimRudder& r = m_.rudders[kind - 1];
    if (!PointIndex(h1, r.hinge1) || !PointIndex(h2, r.hinge2) || !PointIndex(te, r.trailing)) return false;
    r.inUse = 1;
    return true;
}

// The texture of the wheel just read.
bool Reader::ReadWheelTexture(const char*& c) {
    float u = ParseFloat(c, SEP_A, err_), v = ParseFloat(c, SEP_A, err_), r = ParseFloat(c, SEP_A, err_);
    int tex = ParseInt(c, SEP_B, err_);
    if (!Ok()) return false;
    // Applies only when the last group read is a wheel; otherwise the line is parsed and ignored.
    if (currentGroup_ >= 0 && m_.groups[currentGroup_].type == kGroupWheel) {
        SimGroup& g = m_.groups[currentGroup_];
        int* block = &m_.pool[g.list];
        block[7] = ToInt(u), block[8] = ToInt(v), block[9] = ToInt(r);
        g.texSource = OneMore(tex);
    }
    return true;
}

bool Reader::Line(std::string_view tok, const char*& c, ModTextSource& src) {
    // A world file stays a world whatever it says: its model-type lines are ignored.
    if (tok == "HELI") {
        if (m_.modelType != kModelWorld) m_.modelType = kModelHeli;
    } else if (tok == "FLUGZEUG") {
        if (m_.modelType != kModelWorld) m_.modelType = kModelPlane;
    } else if (tok == "TEXMAX") {
        texMax_ = texroom::ParseTexMax(c, err_);
    } else if (tok == "TEXTUR")
        return ReadTexture(c);
    else if (tok == "TEXDATA") return ReadTextureData(c, src);
    else if (tok == "CREASE") {
        float deg = ParseFloat(c, SEP_B, err_);
        if (!Ok()) return false;
        // Kept as a cosine: 30 degrees gives about 0.866.
        m_.crease = std::cos(deg * kDegToRad);
    } else if (tok == "PADD") padd_ = ParseInt(c, SEP_B, err_);
    else if (tok == "WURFSTART") m_.handLaunch = 1;
    else if (tok == "START") return ReadStart(c);
    else if (tok == "ROTX") rotx_ = ParseFloat(c, SEP_B, err_) * kDegToRad;
    else if (tok == "RAUCH") return ReadSmokePoint(c);
    else if (tok == "ROTOR") return ReadRotor(c, 3);
    else if (tok == "HAUPTROTOR") return ReadRotor(c, 0);
    else if (tok == "HECKROTOR") return ReadRotor(c, 1);
    else if (tok == "FAHRWERK") ReadGearLeg(c);
    else if (tok == "SCALE") {
        float s = ParseFloat(c, SEP_B, err_);
        scale_ = {s, s, s};
    } else if (tok == "SCALE-X") scale_.x = ParseFloat(c, SEP_B, err_);
    else if (tok == "SCALE-Y") scale_.y = ParseFloat(c, SEP_B, err_);
    else if (tok == "SCALE-Z") scale_.z = ParseFloat(c, SEP_B, err_);
    else if (tok == "MOVE") {
        move_.x = ParseFloat(c, SEP_A, err_);
        move_.y = ParseFloat(c, SEP_A, err_);
        move_.z = ParseFloat(c, SEP_B, err_);
    } else if (tok == "EDEF") {
        int v = ParseInt(c, SEP_B, err_);
        if (!End(c) || (v != 0 && v != 1)) return false;
        m_.EDEF = v;
    } else if (tok == "E") return ReadRoundingPair(c);
    else if (tok == "MAXCOLOR") {
        float v = ParseFloat(c, SEP_B, err_);
        if (!End(c) || v < 63.0f || v > 65535.0f) return false;
        m_.colourScale = v;
    } else if (tok == "RGBAM") return ReadColour(c);
    else if (tok == "REIFEN") return ReadWheel(c);
    else if (tok == "P") return ReadPoint(c);
    else if (tok == "STEPS") {
        int n = ParseInt(c, SEP_B, err_);
        if (!End(c) || n < 3 || n > 15) return false;
        steps_ = n;
    } else if (tok == "RUDER") return ReadRudder(c);
    else if (tok == "L") return ReadCylinder(c);
    else if (tok == "Y") return ReadTube(c);
    else if (tok == "B") return ReadThickFace(c);
    else if (tok == "F") return ReadFace(c, false);
    else if (tok == "FBODEN") return ReadFace(c, m_.modelType == kModelWorld);
    else if (tok == "TEX") return ReadTex(c);
    else if (tok == "REIFENTEX") return ReadWheelTexture(c);
    else if (tok == "BODEN") {
        ReadTenFloats(m_.groundSurface, c, err_);
        if (!Ok()) return false;
        BoundGroundValues(m_.groundSurface, 10);
    }
    // Unknown tokens are accepted and ignored.
    return true;
}

int Reader::Run(ModTextSource& src) {
    std::string line;
    int lastLine = 0;
    while (src.NextLine(line)) {
        lastLine = src.LineNumber();
        const char* c = line.c_str();
        std::string_view tok = NextToken(c);
        const int groupsBefore = m_.groupCount;
        // A non-zero result is the number of the line that failed.
        if (!Line(tok, c, src)) return lastLine;
        // Each group added by this line records the line, for naming it if the group does not fit
        // later.
        if (m_.groupCount > groupsBefore) groupLines_.resize(m_.groupCount, lastLine);
    }
    // Groups may name points defined after them; every index must exist once the file is read.
    for (int g = 0; g < m_.groupCount; ++g) {
        const SimGroup& gr = m_.groups[g];
        auto bad = [&](int p) { return p < 0 || p >= m_.pointCount; };
        if (gr.type == kGroupCylinder && (bad(gr.p1) || bad(gr.p2))) return lastLine;
        if (gr.type == kGroupFace || gr.type == kGroupThickFace || gr.type == kGroupTube)
            for (int k = 0; k < gr.count; ++k)
                if (bad(m_.pool[gr.list + k])) return lastLine;
    }
    for (const SimRotor& r : m_.rotors)
        if (r.inUse && (r.centrePoint >= m_.pointCount)) return lastLine;
    // A world needs no centre of gravity, contacts or meshes, so it is done here.
    if (m_.modelType == kModelWorld) return 0;
    if (m_.pointCount < 1 || m_.groupCount < 1) return lastLine;
    // A TEXMAX size replaces the size of the last texture named by a TEXTUR line.
    if (texMax_.Applies() && lastTextur_ >= 0) {
        SimTexture& t = m_.textures[lastTextur_];
        t.width = t.paddedWidth = texMax_.Width();
        t.height = t.paddedHeight = texMax_.Height();
    }
    ModelBuildParams bp = ModelParams().Get();
    if (!ApplyCentreOfGravity(m_, bp.size)) return lastLine;
    // A helicopter's rotor discs take half its parameter sizes; other models take the radii of
    // their first two rotors.
    if (m_.modelType == kModelHeli) InitRotorDiscs(m_, 0.5f * bp.size, 0.5f * bp.tailRotorDiameter);
    else InitRotorDiscs(m_, m_.rotors[0].radius, m_.rotors[1].radius);
    ComputePointRadii(m_);
    BuildContactData(m_);
    // Too many vertices, links or group records: the line of the group that no longer fits.
    auto lineOf = [&](int group) {
        return group >= 0 && group < static_cast<int>(groupLines_.size()) ? groupLines_[group] : lastLine;
    };
    // Counting first refuses a model that is too big, naming its group's line, before any mesh is
    // built.
    const SimMeshCount need = CountSimMesh(SimMeshInputOf(m_));
    if (need.exceeded != SimMeshCount::None) return lineOf(need.failedGroup);
    int failedGroup = -1;
    if (BuildModelMesh(m_, &failedGroup) != 0) return lineOf(failedGroup);
    return 0;
}

} // namespace

std::string ModelFileRefusal(const std::string& path) {
    // Empty when the file is not found, its size is unknown or it is within the limit; otherwise
    // the text naming its size over the ceiling.
    const std::string found = FindModelFile(path);
    if (found.empty()) return {};
    const auto size = platform::FileSize(found);
    if (!size || *size <= ModFileLimits::kMaxFileBytes) return {};
    return platform::SizeOverCeiling(found, ModFileLimits::kMaxFileBytes);
}

int ReadModelText(SimModel& m, const std::string& path) {
    std::string found = FindModelFile(path);
    std::string content;
    // The time kept is the flown model's: reading the world file leaves it alone.
    const bool flownModel = &m != WorldModel;
    const platform::ReadStatus read =
        found.empty() ? platform::ReadStatus::CannotRead
                      : platform::ReadFileBounded(found, content, ModFileLimits::kMaxFileBytes);
    if (read != platform::ReadStatus::Ok) {
        if (flownModel && ModelHooks().modelFileTimeRead) ModelHooks().modelFileTimeRead(ModelFileTime());
        // A file that cannot be found or read gives -1; one over the size limit gives
        // kReadTooLarge.
        return read == platform::ReadStatus::TooLarge ? ModFileLimits::kReadTooLarge : -1;
    }
    // The model is reset only once its file has been read, so a file that cannot be read leaves
    // the model as it was.
    ResetModel(m);
    platform::SplitPathParts parts = platform::SplitPath(found);
    // Texture names are taken relative to the folder the model file was found in.
    Reader reader(m, parts.drive + parts.dir, found);
    ModTextSource src(std::move(content), SimLimits::LINE_CHARS);
    int result = reader.Run(src);
    if (result != 0) {
        // Nothing of a failed read stays: its textures are released and no count is kept.
        if (m.modelType != kModelWorld) ReleaseModelObjects(m);
        else
            for (SimTexture& t : m.textures) t.texture = nullptr;
        // The world keeps its other contents but loses its textures, as a failed model loses its
        // objects.
        m.pointCount = m.groupCount = m.textureCount = 0;
        m.contactEdgeCount = 0;
    }
    if (flownModel && ModelHooks().modelFileTimeRead) ModelHooks().modelFileTimeRead(ModelFileTime());
    return result;
}
