// Writes the binary seeds of the fuzz targets, one folder per target, below the folder given: images in
// every format and depth the readers know, a model file with an embedded texture, a project file, a
// calibration file, a channel assignment and a panorama scenery, each made by our own writers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "flight/DemoFile.h"
#include "installer/InfFile.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelRecord.h"
#include "modeldata/ProjectFile.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "scenery/tests/PanoFixture.h"
#include "simulator/FncFile.h"
#include "transmitter/Kalibrierung.h"

namespace fs = std::filesystem;

namespace {

fs::path root;

void Put(const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}
void Put(const std::string& target, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Put(target, name, std::string(bytes.begin(), bytes.end()));
}

// A small picture with a gradient, some alpha and few enough colours for a palette.
platform::Image Picture(bool alpha) {
    platform::Image im;
    im.width = 7;
    im.height = 5;
    im.hasAlpha = alpha;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            const std::uint8_t v = static_cast<std::uint8_t>((x / 2 + y) * 40);
            im.bgra.insert(im.bgra.end(), {v, static_cast<std::uint8_t>(255 - v), 90,
                                           static_cast<std::uint8_t>(alpha ? 60 + 30 * y : 255)});
        }
    return im;
}

// That picture in four colours through a palette.
platform::Image Indexed(platform::Image im) {
    im.palette = {0x000000, 0xFF8000, 0x3060C0, 0xFFFFFF};
    for (int i = 0; i < im.width * im.height; ++i)
        im.indices.push_back(static_cast<std::uint8_t>(i % 4));
    return im;
}

// The bytes with a first byte in front (the panorama tiles' target reads its role from it).
std::vector<std::uint8_t> Prefixed(std::uint8_t first, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out{first};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// `n` bytes of v, least significant first.
std::string Le(std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// A black 1-bit greyscale PNG: an eighth of a byte a pixel stored, and deflate packs its rows to almost
// nothing.
std::vector<std::uint8_t> OneBitPng(std::uint32_t w, std::uint32_t h) {
    auto chunk = [](std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    };
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {w, h})
        for (int i = 3; i >= 0; --i)
            ihdr.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    const std::vector<std::uint8_t> raw(static_cast<std::size_t>(h) * (1 + (w + 7) / 8), 0);
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> idat(packed);
    if (compress2(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
    idat.resize(packed);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}

struct Pictures {
    platform::Image opaque = Picture(false), translucent = Picture(true), indexed = Indexed(opaque);
};

// Images in every format and depth the readers know.
void ImageSeeds(const Pictures& pics) {
    std::vector<std::uint8_t> out;
    for (int bits : {8, 24, 32})
        if (out.clear(), platform::EncodeBmp(bits == 8 ? pics.indexed : pics.translucent, bits, out))
            Put("bmp", std::to_string(bits) + ".bmp", out);
    for (int bits : {24, 32})
        if (out.clear(), platform::EncodeDds(bits == 32 ? pics.translucent : pics.opaque, bits, out))
            Put("dds", std::to_string(bits) + ".dds", out);
    if (out.clear(), platform::EncodePng(pics.translucent, out)) Put("png", "rgba.png", out);
    if (out.clear(), platform::EncodePng(pics.opaque, out)) Put("png", "rgb.png", out);
    if (out.clear(), platform::EncodeJpeg(pics.opaque, 90, out)) Put("jpeg", "rgb.jpg", out);
    if (out.clear(), platform::EncodeJpeg(pics.opaque, 20, out)) Put("jpeg", "low.jpg", out);
}

void ModelSeeds(const Pictures& pics) {
    // A model with every kind of group and an embedded bitmap, for both model readers.
    std::vector<std::uint8_t> bmp, out;
    platform::EncodeBmp(pics.opaque, 24, bmp);
    std::string mod =
        "HELI\nMAXCOLOR 255\nRGBAM 1,255,0,0,1,10\nRGBAM 2,0,255,0,0.5,20\nTEXDATA " +
        std::to_string(bmp.size()) + ",7,5,1,255,0,255\n" + std::string(bmp.begin(), bmp.end()) +
        "\n;\nP -1,-1,-1,0\nP 1,-1,-1,0\nP 1,1,-1,0\nP -1,1,-1,0\nP -1,-1,1,0\nP 1,-1,1,0\n"
        "P 1,1,1,0\nP -1,1,1,0\nP 0,-1.2,0,32,2001\nP 0,1.5,0,4096,2001\n"
        "F 4,0,3,2,1,1,2,0.5\nTEX 0,0,0\nTEX 6,0,0\nTEX 6,4,0\nTEX 0,4,0\nB 4,4,5,6,7,0.1,2\n"
        "L 0,6,0.05,1,2,-1\nSTEPS 6\nY 3,1,5,7,0.02,2,-1,1\nREIFEN 8,0.2,0.1,0.1,1,2,32,0\n"
        "REIFENTEX 1,1,2,0\nE 0,1,1\nHAUPTROTOR 9,1,2\nHECKROTOR 7,1,2\nFAHRWERK 8,10,0,5,1.5,0\n"
        "RUDER 512,0,1,2\nRAUCH 0,0,-1\n";
    Put("sim_model_text", "embedded.mod", mod);
    Put("editor_model_text", "embedded.mod", mod);
    // An embedded bitmap of 7 x 5 pixels that claims sides the format allows and the bytes do not hold.
    const std::string huge = "FLUGZEUG\nTEXDATA " + std::to_string(bmp.size()) + ",16384,16384,0\n" +
                             std::string(bmp.begin(), bmp.end()) +
                             "\n;\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\n"
                             "RGBAM 1,63,0,0,1,0\nF 3,0,1,2,1,-1\n";
    Put("sim_model_text", "texdata-beyond-its-bytes.mod", huge);
    Put("editor_model_text", "texdata-beyond-its-bytes.mod", huge);

    // That model as a project file.
    auto model = std::make_unique<ModelRecord>();
    ClearModel(*model);
    std::ofstream("seed.mod", std::ios::binary) << mod;
    if (ReadModFile(*model, "seed.mod") == 0) {
        std::vector<std::string> textures;
        for (int k = 0; k < model->textureCount; ++k) {
            std::string bytes;
            platform::ReadFileBytes(TexFileName(k), bytes);
            textures.push_back(bytes);
        }
        auto project = std::make_unique<ProjectData>();
        std::string error;
        if (out.clear(), SerializeProject(*model, *project, textures, out, &error))
            Put("project", "model.mop", out);
    }

    // The project seed for the editor's whole load too.
    {
        std::error_code ec;
        fs::create_directories(root / "project_load", ec);
        fs::copy_file(root / "project" / "model.mop", root / "project_load" / "model.mop", ec);
    }
}

void SettingsSeeds() {
    SetDefaultCalibration();
    if (WriteKalFile("seed.kal")) {
        std::ifstream in("seed.kal", std::ios::binary);
        Put("kal", "default.kal",
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // A channel assignment with its calibration behind it (the fuzz target splits them at 48 bytes).
    {
        std::ifstream in("seed.kal", std::ios::binary);
        Put("fnc", "default.fnc",
            FncBytes(FunktionTable) +
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        Put("fnc", "short.fnc", FncBytes(FunktionTable).substr(0, 47));
    }

    // The INF the installer writes, for the driver installation's check.
    Put("inf", "talver.inf", InfBytes());

    // Settings with each kind of line end.
    Put("ini", "cr.ini", "[Simulation]\rModell=HELI\\TRAINER.MOD\rVSync=1\r");
    Put("ini", "lf.ini", "; comment\n[Simulation]\nModell = \"x\"\n[Other]\nk=v\n");
}

void PanoramaSeeds() {
    // The tests' small panorama scenery: ground, a table with its rim, a bank, an obstacle, start places; and
    // the same with start headings at the ends of int and a photo named outside its folder. The panorama's
    // load takes them too.
    {
        WlpFile wlp = MakeTestWlp();
        const std::vector<std::uint8_t> plain = WriteWlp(wlp);
        wlp.starts[0].heading10 = 2147483647;
        wlp.starts[1].heading10 = -2147483647 - 1;
        const std::vector<std::uint8_t> headings = WriteWlp(wlp);
        wlp = MakeTestWlp();
        wlp.images[0].name = "..\\..\\..\\etc\\hostname";
        wlp.images[0].record.pathMode = 1;
        const std::vector<std::uint8_t> outside = WriteWlp(wlp);
        for (const char* target : {"wlp", "pano_load"}) {
            Put(target, "test.wlp", plain);
            Put(target, "start-headings-at-the-ends-of-int.wlp", headings);
            Put(target, "photo-outside.wlp", outside);
        }
        // Ground surfaces far beyond any ground, for the flight's use of them: friction and stiffness of
        // 1e20 (1e38 for the lone friction of models without wheels), and their negatives of 1e30.
        wlp = MakeTestWlp();
        Put("pano_ground", "test.wlp", plain);
        for (PanoSurface& surface : wlp.surfaces)
            for (int k : {4, 5, 6, 7, 9})
                surface.SetFloat(k, 1e20f);
        wlp.surfaces[0].SetFloat(12, 1e38f);
        Put("pano_ground", "friction-1e20.wlp", WriteWlp(wlp));
        for (PanoSurface& surface : wlp.surfaces)
            for (int k = 0; k < 13; ++k)
                surface.SetFloat(k, k % 2 ? 1e30f : -1e30f);
        Put("pano_ground", "every-value-1e30.wlp", WriteWlp(wlp));
        // Start places for the flight: headings far beyond a turn, places at the corners of the scenery's
        // box (on nothing), on the table and the obstacle wall's top; and one whose height is not a number.
        wlp = MakeTestWlp();
        Put("start_places", "test.wlp", plain);
        wlp.starts[0].heading = 3e38f;
        wlp.starts[1].heading = -3e38f;
        wlp.starts[2].heading = 1e10f;
        wlp.starts[3].normal = {1e30f, -1e30f, 0};
        Put("start_places", "headings-3e38.wlp", WriteWlp(wlp));
        wlp = MakeTestWlp();
        wlp.starts[0].position = {-22, -2, -22};
        wlp.starts[1].position = {22, 7, 32};
        wlp.starts[2].position = {5.5f, 1, 5.5f};
        wlp.starts[2].kind = 6;
        wlp.starts[3].position = {0, 4, 10};
        wlp.starts[3].kind = 7;
        Put("start_places", "places-at-the-ends-of-the-box.wlp", WriteWlp(wlp));
        wlp.starts[1].position.y = std::numeric_limits<float>::quiet_NaN();
        Put("start_places", "height-not-a-number.wlp", WriteWlp(wlp));
        // A dense patch of ground around each start place: the model keeps every polygon of it in reach.
        Put("start_places", "dense-around-the-starts.wlp", WriteWlp(MakeDenseWlp()));
    }
}

void DemoSeeds() {
    // Demo flights: two records behind a header whose sound name leaves the sound folders, and one whose
    // model path does; for the player and for the flight list.
    for (const char* what : {"sound", "model"}) {
        DemoHeader h;
        h.description = "%n%s";
        h.modelPath = what == std::string("model") ? "HELI\\..\\..\\x.MOD" : "HELI\\TRAINER.MOD";
        h.soundName = what == std::string("sound") ? "..\\..\\..\\etc\\x" : "zweitakt";
        const auto head = EncodeDemoHeader(h);
        std::string bytes(head.begin(), head.end());
        bytes.append(2 * DEMO_RECORD_SIZE, '\0');
        for (const char* target : {"demo", "flight_list"})
            Put(target, std::string(what) + "-outside.dmo", bytes);
    }
}

void LargeImageSeeds(const Pictures& pics) {
    std::vector<std::uint8_t> out;
    // Images that claim far more pixels than their use takes: a 1-bit PNG of 16384 x 16384 (32 KB, a gigabyte
    // decoded) and a JPEG of 263 KB whose header says 16384 x 16384; and the panorama's files.
    {
        const std::vector<std::uint8_t> onebit = OneBitPng(16384, 16384);
        Put("image_use", "png-1bit-16384.png", onebit);
        Put("png", "1bit-16384.png", onebit);
        for (int bits : {8, 32})
            if (out.clear(), platform::EncodeBmp(bits == 8 ? pics.indexed : pics.translucent, bits, out))
                Put("image_use", std::to_string(bits) + ".bmp", out);
        if (out.clear(), platform::EncodePng(pics.translucent, out)) Put("image_use", "rgba.png", out);
        if (out.clear(), platform::EncodeDds(pics.translucent, 32, out)) Put("image_use", "32.dds", out);
        std::vector<std::uint8_t> claims;
        if (platform::EncodeJpeg(pics.opaque, 90, claims)) {
            for (std::size_t i = 2; i + 9 < claims.size(); ++i)
                if (claims[i] == 0xFF && claims[i + 1] == 0xC0) {
                    claims[i + 5] = claims[i + 7] = 0x40, claims[i + 6] = claims[i + 8] = 0;
                    break;
                }
            claims.resize(263 * 1024, 0);
            Put("image_use", "jpeg-claims-16384.jpg", claims);
            Put("jpeg", "claims-16384.jpg", claims);
            Put("pano_tiles", "photo-jpeg-claims-16384", Prefixed(0x02, claims));
        }
        // The header of a whole photo, its pixels cut off. (A whole photo takes seconds a run: the tests
        // split one.)
        platform::Image photo;
        photo.width = 8160, photo.height = 1;
        photo.bgra.assign(static_cast<std::size_t>(photo.width) * 4, 120);
        std::vector<std::uint8_t> bmpHeader;
        if (platform::EncodeBmp(photo, 24, bmpHeader)) {
            bmpHeader[22] = 3060 & 0xFF, bmpHeader[23] = 3060 >> 8;
            Put("pano_tiles", "photo-bmp-cut", Prefixed(0x07, bmpHeader));
        }
        platform::Image overlay = pics.indexed;
        if (out.clear(), platform::EncodeBmp(overlay, 8, out))
            Put("pano_tiles", "overlay-8bit", Prefixed(0x1A, out));
        if (out.clear(), platform::EncodeDds(pics.opaque, 24, out))
            Put("pano_tiles", "tile-wrong-size", Prefixed(0x0F, out));
    }
}

void SoundSeeds() {
    // Engine sounds: 8-bit mono at 1 Hz and 16-bit mono at the highest rate taken.
    for (std::uint32_t rate : {1u, 192000u}) {
        const std::uint16_t bits = rate == 1 ? 8 : 16;
        std::string wav = "RIFF" + Le(36 + 64, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) +
                          Le(rate, 4) + Le(rate * bits / 8, 4) + Le(bits / 8, 2) + Le(bits, 2) + "data" +
                          Le(64, 4);
        for (int i = 0; i < 64; ++i)
            wav.push_back(static_cast<char>(i * 37));
        Put("sound_buffer", "mono" + std::to_string(bits) + "-" + std::to_string(rate) + ".wav", wav);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    root = fs::absolute(argv[1]);
    const fs::path scratch = root / "scratch";
    fs::create_directories(scratch);
    fs::current_path(scratch);

    const Pictures pics;
    ImageSeeds(pics);
    ModelSeeds(pics);
    SettingsSeeds();
    PanoramaSeeds();
    DemoSeeds();
    LargeImageSeeds(pics);
    SoundSeeds();

    fs::current_path(root);
    fs::remove_all(scratch);
    return 0;
}
