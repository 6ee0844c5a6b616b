// A texture a model file names (TEXTUR) is exported as the picture the 3D view draws: read back by the
// editor's and the simulator's reader, each draws the face as the editor drew it before the export.
#include "SceneFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/SimModel.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelTexts.h"
#include "modeldata/tests/SimReadBack.h"
#include "platform/base/FileRead.h"
#include "platform/base/tests/TempDir.h"
#include "platform/gfx/Device.h"
#include "platform/image/Image.h"

namespace {

// A vertex as drawn: its place on the face (model y and z) and its texture coordinates.
struct DrawnVertex {
    float y, z, u, v;
};

// A face's drawing: its vertices and the pixels of its texture.
struct DrawnFace {
    std::vector<DrawnVertex> vertices;
    platform::Image picture;

    // The colour drawn at (s, t) of the face's extent (0 to 1 along model y and z): the texture coordinates
    // between those of its corners, the nearest texel.
    std::array<int, 3> At(float s, float t) const {
        float y0 = vertices[0].y, y1 = y0, z0 = vertices[0].z, z1 = z0;
        for (const DrawnVertex& v : vertices) {
            y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            z0 = std::min(z0, v.z), z1 = std::max(z1, v.z);
        }
        auto corner = [&](float y, float z) {
            const DrawnVertex* best = &vertices[0];
            for (const DrawnVertex& v : vertices)
                if (std::hypot(v.y - y, v.z - z) < std::hypot(best->y - y, best->z - z)) best = &v;
            return *best;
        };
        const DrawnVertex a = corner(y0, z0), b = corner(y1, z0), c = corner(y1, z1), d = corner(y0, z1);
        const float u = (1 - t) * ((1 - s) * a.u + s * b.u) + t * ((1 - s) * d.u + s * c.u);
        const float v = (1 - t) * ((1 - s) * a.v + s * b.v) + t * ((1 - s) * d.v + s * c.v);
        const int x = std::clamp(static_cast<int>(std::floor(u * picture.width)), 0, picture.width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(v * picture.height)), 0, picture.height - 1);
        const std::uint8_t* p = picture.Pixel(x, y);
        return {p[2], p[1], p[0]};
    }
};

// A 24-bit BMP whose red grows left to right and whose green grows top to bottom: a pixel's colour tells its
// place, so a corner cut or a wrong scale shows.
std::string GradientBmp(int width, int height) {
    platform::Image header;
    header.width = header.height = 1;
    header.bgra.assign(4, 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::EncodeBmp(header, 24, bytes));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    std::string bmp(bytes.begin(), bytes.begin() + 54);
    for (int i = 0; i < 4; ++i) {
        bmp[18 + i] = static_cast<char>(width >> 8 * i);
        bmp[22 + i] = static_cast<char>(height >> 8 * i);
    }
    bmp.resize(54 + stride * height);
    for (int y = 0; y < height; ++y) {
        char* row = bmp.data() + 54 + stride * (height - 1 - y); // bottom-up
        for (int x = 0; x < width; ++x) {
            row[3 * x] = 90;
            row[3 * x + 1] = static_cast<char>(y * 255 / (height - 1));
            row[3 * x + 2] = static_cast<char>(x * 255 / (width - 1));
        }
    }
    return bmp;
}

class TextureExportTest : public SceneFixture {
  protected:
    // A new model, the object textures' pictures released with the old one's.
    void NewModel() {
        for (int k = 0; k < model.textureCount; ++k)
            SceneRmRelease(model.textures[k].texture);
        ResetModel();
    }
    // The textured face of the editor's 3D scene.
    DrawnFace EditorDrawing() {
        Build();
        DrawnFace face;
        for (const MeshGroupInfo& info : theScene.groupInfo) {
            const platform::rm::RmMeshGroup* g = info.mesh ? info.mesh->Group(info.groupId) : nullptr;
            if (!g || !g->texture) continue;
            for (const RmVertex& v : g->vertices)
                face.vertices.push_back({v.position.y, v.position.z, v.tu, v.tv});
            face.picture = g->texture->Texels();
        }
        return face;
    }
    // The textured face the simulator's reader built, with its texture's pixels.
    static DrawnFace SimulatorDrawing() {
        DrawnFace face;
        const SimModel& m = *CurrentModel;
        for (int i = 0; i < m.nxt_group_info_indx; ++i) {
            const GroupInfo& info = m.groupInfos[static_cast<std::size_t>(i)];
            if (info.texSource <= 0) continue;
            for (int k = 0; k < info.vertexCount; ++k) {
                const MeshVertex& v = m.vertexPool[static_cast<std::size_t>(info.firstVertex + k)];
                face.vertices.push_back({v.y, v.z, v.u, v.v});
            }
            platform::Texture* tex = m.textures[static_cast<std::size_t>(info.texSource - 1)].texture.Get();
            platform::D3DSURFACE_DESC desc{};
            platform::D3DLOCKED_RECT lr{};
            if (!tex || tex->GetLevelDesc(0, &desc) != platform::D3D_OK ||
                tex->LockRect(0, &lr, nullptr, platform::D3DLOCK_READONLY) != platform::D3D_OK)
                continue;
            face.picture.width = static_cast<int>(desc.Width);
            face.picture.height = static_cast<int>(desc.Height);
            face.picture.bgra.resize(static_cast<std::size_t>(desc.Width) * desc.Height * 4);
            for (unsigned y = 0; y < desc.Height; ++y)
                std::memcpy(face.picture.Pixel(0, static_cast<int>(y)),
                            static_cast<const std::uint8_t*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch,
                            static_cast<std::size_t>(desc.Width) * 4);
            tex->UnlockRect(0);
        }
        return face;
    }
    static void ExpectDrawnAlike(const DrawnFace& expected, const DrawnFace& actual, const char* reader) {
        ASSERT_GE(actual.vertices.size(), 4u) << reader;
        ASSERT_FALSE(actual.picture.Empty()) << reader;
        int worst = 0;
        std::string where;
        for (int i = 1; i < 16; ++i)
            for (int j = 1; j < 16; ++j) {
                const float s = static_cast<float>(i) / 16, t = static_cast<float>(j) / 16;
                const std::array<int, 3> a = expected.At(s, t), b = actual.At(s, t);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(a[c] - b[c]) > worst) {
                        worst = std::abs(a[c] - b[c]);
                        where = "at " + std::to_string(s) + ", " + std::to_string(t) + ": " +
                                std::to_string(a[0]) + " " + std::to_string(a[1]) + " " + std::to_string(a[2]) +
                                " drawn as " + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " +
                                std::to_string(b[2]);
                    }
            }
        // Scaling moves a sample by a pixel at most: a few steps of the gradient.
        EXPECT_LE(worst, 6) << reader << " " << where;
    }
};

} // namespace

TEST_F(TextureExportTest, ATexturFileIsExportedAsTheWholePictureTheEditorDraws) {
    struct Case {
        int width, height;
    } cases[] = {{4096, 4096}, {300, 200}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        testing_support::TempDir dir;
        dir.Write("obj/pic.bmp", GradientBmp(c.width, c.height));
        // A square textured corner to corner (the coordinates of a TEXTUR texture span 256).
        dir.Write("obj/M.MOD", "FLUGZEUG\nMAXCOLOR 255\nRGBAM 0, 200, 200, 200, 1.00, 0\n"
                               "TEXTUR \"pic.bmp\", 0\nP 0,0,0, 0\nP 0,1,0, 0\nP 0,1,1, 0\nP 0,0,1, 0\n"
                               "F 4, 0,1,2,3, 0,-1\nTEX 0,0, 0\nTEX 255,0, 0\nTEX 255,255, 0\nTEX 0,255, 0\n");
        NewModel();
        ASSERT_EQ(ReadModFile(model, "obj\\M.MOD"), 0);
        const DrawnFace before = EditorDrawing();
        ASSERT_EQ(before.picture.width, c.width);

        services.messages.clear();
        std::filesystem::create_directory("FLUGZEUG");
        EditorProject app;
        ASSERT_TRUE(app.ExportMod("FLUGZEUG\\T.MOD"));
        EXPECT_EQ(services.messages, std::vector<int>{}) << "the picture fits: nothing to tell";
        std::string text;
        std::uint64_t size = 0;
        ASSERT_TRUE(platform::ReadFilePrefix("FLUGZEUG\\T.MOD", 4096, text, size)); // the lines before the picture
        EXPECT_NE(text.find(", " + std::to_string(c.width) + ", " + std::to_string(c.height) + ", 0\n"),
                  std::string::npos)
            << "written at its own size";

        NewModel();
        ASSERT_EQ(ReadModFile(model, "FLUGZEUG\\T.MOD"), 0);
        ExpectDrawnAlike(before, EditorDrawing(), "the editor's reader");

        SimReadBack sim(dir.Path());
        ASSERT_EQ(sim.Read("FLUGZEUG\\T.MOD"), 0);
        ExpectDrawnAlike(before, SimulatorDrawing(), "the simulator's reader");
        NewModel();
    }
}
