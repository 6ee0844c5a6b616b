/*
 * Test support for model data: builds empty model records, runs each fixture test in its own
 * temporary working folder, records every message the model code shows, and adds points, faces,
 * wheels, tubes, cylinders, texture coordinates and small BMP images to a record. A
 * ModelFolderTest registers its RecordingServices in SetUp and unregisters them in TearDown, so
 * messages raised during a test land in services_.ids and services_.texts. Builders only append:
 * each takes the next free slot in the point or group table and writes its lists to the end of the
 * record's shared pool.
 */
#include "ModelTestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "modeldata/ModelQueries.h"

using namespace ModelBox;

// ClearModel brings the heap record to the empty state the tests start from.
std::unique_ptr<ModelRecord> NewModel() {
    auto m = std::make_unique<ModelRecord>();
    ClearModel(*m);
    return m;
}

// Every message is logged, with its id and text kept at matching positions. Only question boxes
// take a scripted answer, so plain notices never use up an answer meant for a later question.
int RecordingServices::Message(int id, const std::string& text, unsigned flags) {
    ids.push_back(id);
    texts.push_back(text);
    unsigned buttons = flags & 0xF;
    const unsigned okCancel = 0x1;
    // The low four bits select the buttons; any other kind is treated as a notice and answered OK.
    if (buttons != MB_YESNO && buttons != MB_YESNOCANCEL && buttons != okCancel) return IDOK;
    // With no script left, OK/Cancel is answered OK and the yes/no kinds are answered Yes.
    if (answers.empty()) return buttons == okCancel ? IDOK : IDYES;
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
}

// The old folder is saved before changing to the scratch one so that TearDown can go back to it.
// Services are registered last, once the folder they may write to exists.
void ModelFolderTest::SetUp() {
    oldDir_ = std::filesystem::current_path();
    // mkdtemp: a folder no other test run can have, even when two runs overlap.
    std::string tmpl = (std::filesystem::temp_directory_path() / "modeldata-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX part of tmpl in place, which is why the template is passed
    // through data().
    dir_ = ::mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
    SetServices(&services_);
}

// Services are cleared first, then the working folder is restored so the scratch folder is no
// longer current while it is deleted. The error_code form keeps a failed removal from throwing out
// of TearDown.
void ModelFolderTest::TearDown() {
    SetServices(nullptr);
    std::filesystem::current_path(oldDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ModelFolderTest::WriteText(const std::string& name, const std::string& text) {
    // Names are relative to the scratch folder, and missing subfolders such as TEX are created
    // first.
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void ModelFolderTest::TwoTexturedSlots() {
    for (int i = 0; i < 3; ++i)
        AddPoint(model, float(i), 1, 0);
    model.textureCount = 2;
    // The size field is the byte count of the matching file written below: 102 for the 4 x 4 image
    // and 70 for the 2 x 2 one.
    model.textures[0] = {1, 0, 0, 0, 0, 4, 4, 4, 4, static_cast<std::int32_t>(MakeBmp(4, 4).size()), nullptr};
    model.textures[1] = {1, 0, 0, 0, 0, 2, 2, 2, 2, static_cast<std::int32_t>(MakeBmp(2, 2).size()), nullptr};
    WriteText("TEX/TEX0.BMP", MakeBmp(4, 4));
    WriteText("TEX/TEX1.BMP", MakeBmp(2, 2));
}

std::string ModelFolderTest::ReadText(const std::string& name) {
    std::ifstream f(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int AddPoint(ModelRecord& m, float x, float y, float z, int sf, int ref) {
    int i = m.pointCount++;
    ModelPoint& p = m.points[i];
    // The slot is zeroed whole so that no field from an earlier use survives. The model, local and
    // marker fields are then set; world and local coordinates start out equal.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.x = p.localX = x;
    p.y = p.localY = y;
    p.z = p.localZ = z;
    p.SpecialFunction = sf;
    p.reference = ref;
    p.marker = -1;
    p.pickIndex = -1;
    return i;
}

// Writes values in reverse at the pool's end and returns the start. For example, {3, 4, 5} at pool
// count 0 gives data[0]=5, data[1]=4, data[2]=3, and the count becomes 3.
static PoolRef PushList(ModelRecord& m, const std::vector<int>& values) {
    int at = m.pool.count;
    int n = static_cast<int>(values.size());
    for (int k = 0; k < n; ++k)
        m.pool.data[at + n - 1 - k] = values[k];
    m.pool.count += n;
    return PoolRef::At(at);
}

int AddFace(ModelRecord& m, std::vector<int> corners, int colour, int type) {
    int i = m.groupCount++;
    ModelGroup& g = m.groups[i];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = type;
    g.g.f.corners = PushList(m, corners);
    g.g.f.count = static_cast<std::uint8_t>(corners.size());
    // Plain faces have no second colour. Other group types get the b view's 0.002 thickness, with
    // the value as read kept equal to it.
    if (type == GROUP_FACE)
        g.g.f.secondColour = COLOUR_NONE;
    else
        g.g.b.thickness = g.g.b.thicknessAsRead = 0.002f;
    g.colour = static_cast<std::uint8_t>(colour);
    return i;
}

int AddWheel(ModelRecord& m, int centre, int colour) {
    int i = m.groupCount++;
    ModelGroup& g = m.groups[i];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_WHEEL;
    // A wheel owns a block of 10 pool slots. All start at -1, slot 3 holds the centre point, and
    // slots 7 to 9 are zero.
    int at = m.pool.count;
    for (int k = 0; k < 10; ++k)
        m.pool.data[at + k] = -1;
    m.pool.data[at + 3] = centre;
    m.pool.data[at + 7] = m.pool.data[at + 8] = m.pool.data[at + 9] = 0;
    m.pool.count += 10;
    g.g.w.block = PoolRef::At(at);
    g.g.w.radius = g.g.w.radiusAsRead = 0.024f;
    g.g.w.rimRadius = g.g.w.rimRadiusAsRead = 0.009f;
    g.g.w.width = g.g.w.widthAsRead = 0.015f;
    g.g.w.rimColour = 1;
    g.colour = static_cast<std::uint8_t>(colour);
    return i;
}

int AddTube(ModelRecord& m, std::vector<int> points, int colour) {
    int i = m.groupCount++;
    ModelGroup& g = m.groups[i];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_TUBE;
    g.g.y.points = PushList(m, points);
    g.g.y.count = static_cast<std::uint8_t>(points.size());
    g.g.y.radius = g.g.y.radiusAsRead = 0.003f;
    g.g.y.lid1 = COLOUR_NONE;
    g.g.y.lid2 = 0;
    g.g.y.segments = 5;
    g.colour = static_cast<std::uint8_t>(colour);
    return i;
}

int AddCylinder(ModelRecord& m, int a, int b, int colour) {
    int i = m.groupCount++;
    ModelGroup& g = m.groups[i];
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    g.GroupType = GROUP_CYLINDER;
    g.g.c.end1 = a;
    g.g.c.end2 = b;
    g.g.c.radius = g.g.c.radiusAsRead = 0.005f;
    g.g.c.lid1 = 1;
    g.g.c.lid2 = COLOUR_NONE;
    g.g.c.segments = 6;
    g.colour = static_cast<std::uint8_t>(colour);
    return i;
}

// The group must already have its corners, because n comes from its count. u and v are each stored
// in reverse, u first. For n = 3 at pool count 10: u[0] goes to 12, v[0] to 15, tu points to 10,
// tv to 13, and the count rises to 16.
void SetFaceTexture(ModelRecord& m, int group, int source, std::vector<int> u, std::vector<int> v) {
    ModelGroup& g = m.groups[group];
    int n = g.g.f.count;
    int at = m.pool.count;
    for (int k = 0; k < n; ++k) {
        m.pool.data[at + n - 1 - k] = u[k];
        m.pool.data[at + n + n - 1 - k] = v[k];
    }
    m.pool.count += 2 * n;
    g.g.f.tu = PoolRef::At(at);
    g.g.f.tv = PoolRef::At(at + n);
    if (g.GroupType == GROUP_FACE)
        g.g.f.texture = source;
    else
        g.g.b.frontTexture = source;
}

std::string MakeBmp(int width, int height, unsigned char fill) {
    // Rows are padded to a multiple of four bytes. Width 2 gives 6 bytes rounded up to 8; width 4
    // gives exactly 12.
    int stride = (width * 3 + 3) & ~3;
    std::string b(54 + stride * height, '\0');
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // Fields are little-endian: file size, the pixel offset of 54 (14-byte file header plus
    // 40-byte info header), the info header size, the dimensions, one plane and 24 bits per pixel.
    put(2, static_cast<std::uint32_t>(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, width);
    put(22, height);
    b[26] = 1;
    b[28] = 24;
    put(34, stride * height);
    // Each pixel byte is fill + row + column, wrapping in the char, so neighbouring bytes differ;
    // padding bytes stay zero.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width * 3; ++c)
            b[54 + r * stride + c] = static_cast<char>(fill + r + c);
    return b;
}
