// The panorama drawn on a GL device (EGL surfaceless): the dome with one colour per tile probed at known
// azimuths, an occluder that hides the model behind it, and the shipped panorama with the helicopter in
// front of the pilot, kept as a picture for review.
#include "PanoPictureFixture.h"

#include "platform/base/BinaryIO.h"
#include "platform/base/Paths.h"
#include "scenery/PanoScenery.h"
#include "scenery/PanoTexts.h"
#include "scenery/tests/PanoFixture.h"

#include <cmath>

using namespace platform;

namespace {

constexpr float kPi = 3.14159265f;

// The engine-axis direction of a photo column and elevation (heading offset 0).
Vector3 DirectionOfColumn(float column, float elevationDeg) {
    const float b = column / 8160 * 2 * kPi - kPi, e = elevationDeg * kPi / 180;
    return {-std::cos(b) * std::cos(e), std::sin(e), std::sin(b) * std::cos(e)};
}

Image Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Image im;
    im.width = w, im.height = h;
    im.bgra.assign(static_cast<std::size_t>(w) * h * 4, 255);
    for (std::size_t i = 0; i < im.bgra.size(); i += 4)
        im.bgra[i] = b, im.bgra[i + 1] = g, im.bgra[i + 2] = r;
    return im;
}

class PanoPicture : public PanoPictureFixture {
  protected:
    explicit PanoPicture(UINT width = 640, UINT height = 400, D3DFORMAT depth = D3DFMT_D24S8)
        : PanoPictureFixture(width, height, depth) {}
    // The model in front of the post shows, behind it the post covers it, without the occluder it shows.
    void PostHidesTheModelBehindIt(bool stencil);

    // Camera at the panorama's centre looking along an engine-axis direction.
    void Look(const Vector3& eye, const Vector3& d, float fov = 1.0f) {
        Renderer.SetCameraPosition(eye.x, eye.y, eye.z);
        // Up perpendicular to the direction: the view matrix takes both as they are.
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const Vector3 n{d.x / len, d.y / len, d.z / len};
        Vector3 up{-n.y * n.x, 1 - n.y * n.y, -n.y * n.z};
        const float ul = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
        Renderer.SetCameraOrientation(n.x, n.y, n.z, up.x / ul, up.y / ul, up.z / ul);
        Renderer.SetFov(fov);
    }
    // "Pfosten": blue sky, green ground and a red post 2 m wide and 3 m high, 10 m in front of the pilot,
    // whose overlay marks the whole tile as foreground. `postFlags` are the post polygon's flags (1: it
    // receives the shadow); the sun stands `sunElevation` radians high behind the pilot.
    void WritePostScenery(int postFlags = 0, float sunElevation = 0.7f) {
        // The photo: blue sky, green ground, the red post where its polygon lies.
        Image photo = Solid(8160, 3060, 60, 140, 50);
        for (int y = 0; y < 2040; ++y)
            for (int x = 0; x < 8160; ++x) {
                std::uint8_t* q = photo.Pixel(x, y);
                q[0] = 230, q[1] = 170, q[2] = 110;
            }
        for (int y = 1850; y < 2280; ++y)
            for (int x = 5980; x < 6260; ++x) {
                std::uint8_t* q = photo.Pixel(x, y);
                q[0] = 30, q[1] = 30, q[2] = 220;
            }
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(EncodeJpeg(photo, 92, jpeg));
        std::filesystem::create_directories("UMWELT/Wlp/Pfosten");
        ASSERT_TRUE(WriteFileAtomic("Umwelt\\Wlp\\Pfosten\\pfosten.jpg", jpeg));
        // The overlay: the whole tile stands in front (8 bits, all 255).
        {
            const int side = 64;
            std::vector<std::uint8_t> bmp(54 + 1024 + side * side, 0);
            std::uint8_t* b = bmp.data();
            b[0] = 'B', b[1] = 'M';
            StoreU32(b + 2, static_cast<std::uint32_t>(bmp.size()));
            StoreU32(b + 10, 54 + 1024);
            StoreU32(b + 14, 40);
            StoreU32(b + 18, side);
            StoreU32(b + 22, side);
            b[26] = 1, b[28] = 8;
            StoreU32(b + 46, 256);
            for (int i = 0; i < 256; ++i)
                b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<std::uint8_t>(i);
            std::fill(bmp.begin() + 54 + 1024, bmp.end(), 255);
            ASSERT_TRUE(WriteFileAtomic("Umwelt\\Wlp\\Pfosten\\PFOSTEN_1a.bmp", bmp));
        }
        WlpFile f = MakeTestWlp();
        f.images[0].name = "Pfosten.bmp";
        f.polygons.resize(1); // the ground square only, receiving the shadow
        f.polygons[0].flags = 1;
        f.edges.clear();
        const int base = static_cast<int>(f.vertices.size());
        // Facing the pilot (the file's normal points toward -z).
        f.vertices.insert(f.vertices.end(), {{1, 0, 10}, {1, 3, 10}, {-1, 3, 10}, {-1, 0, 10}});
        f.polygons.push_back(Quad(base, base + 1, base + 2, base + 3, -1, 2, postFlags));
        f.images[0].record.sunAzimuth = 4.712389f;
        f.images[0].record.sunElevation = sunElevation;
        PanoOccluderRecord o;
        o.region[0] = 0, o.region[1] = 0, o.region[2] = 8160, o.region[3] = 3060;
        o.overlay[0] = 0, o.overlay[1] = 0, o.overlay[2] = 64, o.overlay[3] = 64;
        f.occluders.push_back(o);
        f.overlayCount = 1;
        ASSERT_TRUE(WriteFileAtomic("Umwelt\\Wlp\\Pfosten\\Pfosten.wlp", WriteWlp(f)));

        Pano = "Umwelt\\Wlp\\Pfosten\\Pfosten.wlp";
        {
            std::string bytes, error;
            ASSERT_TRUE(ReadFileBytes(Pano, bytes));
            WlpFile check;
            ASSERT_TRUE(
                ReadWlp({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, check, &error))
                << error;
            CDXPano probe;
            struct Host : PanoHost {
                std::string said;
                void ShowMessage(int, const std::u16string& text) override { said = Utf8(text); }
            } quiet;
            ASSERT_EQ(0, probe.Load(Pano, 8, quiet)) << quiet.said;
        }
    }
};

} // namespace

// Each tile in its colour: looking at a tile's middle column shows that tile, above and below the horizon.
TEST_F(PanoPicture, DomeShowsEachTileAtItsAzimuth) {
    const Px colours[4] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {220, 220, 40}};
    for (int tiles : {4, 8}) {
        CDXPano p;
        ASSERT_TRUE(p.Assign("Umwelt\\Wlp\\Test\\Test.wlp", MakeTestWlp()));
        p.tileCount = tiles;
        p.tileImages.clear();
        // Tile k (letter order) lies in slot across - 1 - k of its row; the sky row is grey.
        const int across = tiles == 8 ? 4 : tiles;
        for (int slot = 0; slot < tiles; ++slot) {
            if (slot < across) {
                const Px& c = colours[across - 1 - slot];
                p.tileImages.push_back(Solid(2048, 2048, c.r, c.g, c.b));
            } else {
                p.tileImages.push_back(Solid(1024, 1024, 128, 128, 128));
            }
        }
        ASSERT_TRUE(BuildPanoDome(tiles, 135, 2, 0, p.dome));
        ASSERT_TRUE(p.CreateDeviceObjects(device_));
        ActivePanoPass = &p;
        for (int k = 0; k < across; ++k) {
            const float column = (k + 0.5f) * 8160 / across;
            Look({0, 1.7f, 0}, DirectionOfColumn(column, -10));
            const Px c = At(Frame(), kW / 2, kH / 2);
            EXPECT_NEAR(c.r, colours[k].r, 12) << tiles << " tiles, tile " << k;
            EXPECT_NEAR(c.g, colours[k].g, 12) << tiles << " tiles, tile " << k;
            EXPECT_NEAR(c.b, colours[k].b, 12) << tiles << " tiles, tile " << k;
            if (tiles == 8) {
                // Well above the sky boundary (45 degrees) the sky row shows.
                Look({0, 1.7f, 0}, DirectionOfColumn(column, 70));
                const Px s = At(Frame(), kW / 2, kH / 2);
                EXPECT_NEAR(s.g, 128, 12) << "sky over tile " << k;
            }
        }
        ActivePanoPass = nullptr;
    }
}

// A post in the photo stands 10 m in front of the pilot; the model flown behind it disappears behind the
// post, the model in front of it stays visible.
void PanoPicture::PostHidesTheModelBehindIt(bool stencil) {
    WritePostScenery();
    PanoramaMode = 1;
    Panoaufloesung = 8;
    InitWorld(device_);
    ASSERT_NE(nullptr, ActivePano);
    ASSERT_EQ(ActivePanoPass, ActivePano);
    ASSERT_EQ(1u, ActivePano->occluderData.size());
    EXPECT_EQ(stencil, ActivePano->stencilMethod);
    EXPECT_EQ(1, ActivePano->ForegroundOccluderCount());
    ASSERT_GT(CurrentModel->pointCount, 0);

    Look({0, 1.7f, 0}, {0, -0.12f, 1}, 0.6f);
    int px = 0, py = 0;
    // In front of the post: the model covers the red.
    PlaceModel(0, 6);
    FlownModelPosition = {0, 0.35f, 6};
    std::vector<std::uint8_t> front = Frame();
    Keep(front, stencil ? "pano_pfosten_davor.png" : "pano_pfosten_davor_ohne_stencil.png");
    ASSERT_TRUE(Project({0, 0.35f, 6}, &px, &py));
    const Px m = At(front, px, py);
    EXPECT_FALSE(m.r > 180 && m.g < 80) << m.r << " " << m.g << " " << m.b;
    // Behind the post: the post is drawn over the model.
    PlaceModel(0, 25);
    FlownModelPosition = {0, 0.35f, 25};
    std::vector<std::uint8_t> behind = Frame();
    Keep(behind, stencil ? "pano_pfosten_dahinter.png" : "pano_pfosten_dahinter_ohne_stencil.png");
    ASSERT_TRUE(Project({0, 0.35f, 25}, &px, &py));
    const Px h = At(behind, px, py);
    EXPECT_GT(h.r, 170);
    EXPECT_LT(h.g, 80);
    // Without the occluders the model shows there.
    ActivePanoPass = nullptr;
    CDXPano* pano = ActivePano;
    std::vector<PanoOccluder> keep;
    keep.swap(pano->occluderData);
    ActivePanoPass = pano;
    const Px bare = At(Frame(), px, py);
    EXPECT_FALSE(bare.r > 170 && bare.g < 80) << bare.r << " " << bare.g << " " << bare.b;
    keep.swap(pano->occluderData);
}

TEST_F(PanoPicture, OccluderHidesTheModelBehindIt) {
    PostHidesTheModelBehindIt(true);
}

// A depth buffer without a stencil: the occluder's pieces are cut to its polygon and the depth test decides.
class PanoWithoutStencil : public PanoPicture {
  protected:
    PanoWithoutStencil() : PanoPicture(640, 400, D3DFMT_D24X8) {}
};

TEST_F(PanoWithoutStencil, OccluderHidesTheModelBehindIt) {
    PostHidesTheModelBehindIt(false);
}

// The shipped panorama from the pilot's place at 1280 x 720: the helicopter hovers in front of the club
// hut and casts its shadow on the hut's front; flown behind the hut it is hidden by it.
class PanoPilotView : public PanoPicture {
  protected:
    PanoPilotView() : PanoPicture(1280, 720) {}
};

TEST_F(PanoPilotView, ShippedPanoramaWithTheHelicopterAtTheHut) {
    Pano = "UMWELT\\Wlp\\Modellflugplatz\\Modellflugplatz.wlp";
    PanoramaMode = 1;
    Panoaufloesung = 8;
    InitWorld(device_);
    ASSERT_NE(nullptr, ActivePano);
    ASSERT_GT(CurrentModel->pointCount, 0);
    ASSERT_GE(ActivePano->occluderData.size(), 1u); // the hut is the first of the foreground objects
    // Toward the hut (scenery x -14..-8, z 24..28, engine x mirrored).
    Look({0, 1.7f, 0}, {11, -0.45f, 24}, 1.0f);
    // High enough for the sun, 50 degrees up, to throw the model's shadow on the hut's front.
    PlaceModel(-11, 22, 3.3f);
    Frame(); // the view; the shadow links itself to the hut during the first frame
    const std::vector<std::uint8_t> front = Frame();
    Keep(front, "pano_modellflugplatz.png");
    const int onHut = ActivePano->shadowSlots.at(0).triangleCount;
    EXPECT_GT(onHut, 0) << "no shadow on the hut";
    const Px sky = At(front, kW / 2, 4), ground = At(front, 20, kH / 2 + 60); // the field left of the runway
    EXPECT_GT(sky.b, sky.r + 30);
    EXPECT_GT(ground.g, ground.b + 20);
    int wx = 0, wy = 0, mx = 0, my = 0;
    ASSERT_TRUE(Project({9, 1.2f, 24}, &wx, &wy)); // the hut's boards beside the door
    const Px boards = Around(front, wx, wy);
    EXPECT_GT(boards.r, boards.g + 20);
    EXPECT_GT(boards.g, boards.b);
    // The model shows where it hovers; its shadow darkens the hut's front below and behind it.
    const Vector3 m = FlownModelPosition;
    ASSERT_TRUE(Project({-m.x, m.y, m.z}, &mx, &my));
    PlaceModel(40, -30);
    const std::vector<std::uint8_t> bare = Frame();
    int model = 0, shade = 0;
    for (int y = 0; y < static_cast<int>(kH); ++y)
        for (int x = 0; x < static_cast<int>(kW); ++x) {
            const int d = Luma(At(bare, x, y)) - Luma(At(front, x, y));
            if (std::abs(x - mx) < 50 && std::abs(y - my) < 25 && std::abs(d) > 30) ++model;
            if (y > my + 12 && d > 15) ++shade;
        }
    EXPECT_GT(model, 100) << "no model in front of the hut";
    EXPECT_GT(shade, 120) << "no shadow below the model";

    // Behind the hut the model is hidden where the hut stands in the photo.
    PlaceModel(-11, 33, 0.3f);
    const std::vector<std::uint8_t> behind = Frame();
    Keep(behind, "pano_modellflugplatz_hinter_huette.png");
    ASSERT_TRUE(Project({11, 1.2f, 33}, &mx, &my));
    EXPECT_NEAR(Luma(Around(behind, mx, my)), Luma(Around(bare, mx, my)), 6)
        << "the model shows through the hut";
    // Where the model itself would show: the screen box of its skids to above its rotor head.
    const Vector3 hidden = FlownModelPosition;
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(Project({-hidden.x - 0.8f, hidden.y + 0.6f, hidden.z}, &left, &top));
    ASSERT_TRUE(Project({-hidden.x + 0.8f, hidden.y + CurrentModel->lowestY, hidden.z}, &right, &bottom));
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const auto modelPixels = [&](const std::vector<std::uint8_t>& f) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += std::abs(Luma(At(f, x, y)) - Luma(At(bare, x, y))) > 30;
        return n;
    };
    // Without the hut's occluder the model shows there: the box holds it.
    ActivePanoPass = nullptr;
    std::vector<PanoOccluder> keep;
    keep.swap(ActivePano->occluderData);
    ActivePanoPass = ActivePano;
    const std::vector<std::uint8_t> seen = Frame();
    keep.swap(ActivePano->occluderData);
    Keep(seen, "pano_modellflugplatz_hinter_huette_ohne_verdecker.png");
    const int shown = modelPixels(seen), through = modelPixels(behind);
    EXPECT_GT(shown, 30) << "without the occluder no model in the box " << left << "," << top << " - "
                         << right << "," << bottom;
    EXPECT_LT(through, 3) << "the model shows through the hut (" << shown << " pixels without the occluder)";
}

// The model hovers 1.5 m high, 3 m in front of the post, the sun low behind the pilot: its shadow falls on
// the post (a shadow receiver), drawn over the photo that is redrawn there; and on the ground behind the
// post, where the redrawn post covers it.
TEST_F(PanoPicture, ShadowOnTheRedrawnOccluderAndCoveredBehindIt) {
    const float elevation = 0.35f, modelZ = 7, skids = 1.5f;
    for (int postFlags : {1, 0}) {
        SCOPED_TRACE(postFlags ? "the post receives the shadow" : "the shadow falls behind the post");
        WritePostScenery(postFlags, elevation);
        PanoramaMode = 1;
        Panoaufloesung = 8;
        InitWorld(device_);
        ASSERT_NE(nullptr, ActivePano);
        ASSERT_GT(CurrentModel->pointCount, 0);
        ASSERT_NE(nullptr, CurrentModel->shadow);
        Look({0, 1.7f, 0}, {0, -0.1f, 1}, 0.6f);
        PlaceModel(0, modelZ, skids);
        const Vector3 m = FlownModelPosition;
        // Along the sun ray from the model: the post at z = 10, the ground behind it.
        const float toPost = (10 - modelZ) * std::tan(elevation);
        const float toGround = m.y / std::tan(elevation);
        ASSERT_GT(modelZ + toGround, 10.5f);
        Frame(); // the view; the shadow links itself to the occluders during the first frame
        int sx = 0, sy = 0, gx = 0, gy = 0;
        ASSERT_TRUE(Project({0, m.y - toPost, 10}, &sx, &sy));
        ASSERT_TRUE(Project({0, 0, modelZ + toGround}, &gx, &gy));
        const std::vector<std::uint8_t> lit = Frame();
        Keep(lit, postFlags ? "pano_schatten_auf_pfosten.png" : "pano_schatten_hinter_pfosten.png");
        EXPECT_TRUE(CurrentModel->shadow->hasReceivers);
        const int onPost = ActivePano->shadowSlots.at(0).triangleCount;
        // The model far to the side: the post as the photo shows it.
        PlaceModel(15, modelZ, skids);
        const std::vector<std::uint8_t> plain = Frame();
        PlaceModel(0, modelZ, skids);
        if (postFlags) {
            ASSERT_GT(onPost, 0);
            const Px shaded = Around(lit, sx, sy), bare = Around(plain, sx, sy);
            EXPECT_GT(bare.r, 170);
            EXPECT_LT(shaded.r, bare.r - 25) << "no shadow on the post";
            EXPECT_LT(shaded.g, 80);
        } else {
            const Px covered = Around(lit, gx, gy), bare = Around(plain, gx, gy);
            EXPECT_EQ(0, onPost);
            EXPECT_NEAR(covered.r, bare.r, 8) << "the shadow behind the post shows through it";
            EXPECT_GT(bare.r, 170);
            // Without the redrawn post the ground's shadow would darken it there.
            std::vector<PanoOccluder> keep;
            keep.swap(ActivePano->occluderData);
            const Px through = Around(Frame(), gx, gy);
            keep.swap(ActivePano->occluderData);
            EXPECT_LT(through.r, bare.r - 25);
        }
        ReleaseWorld();
    }
}
