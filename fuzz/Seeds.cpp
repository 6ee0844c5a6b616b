// Writes the binary seeds of the fuzz targets, one folder per target, below the folder given: images in
// every format and depth the readers know, a model file with an embedded texture, a project file, a
// calibration file, a channel assignment and a panorama scenery, each made by our own writers.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

    std::vector<std::uint8_t> out;
    const platform::Image opaque = Picture(false), translucent = Picture(true);
    platform::Image indexed = opaque;
    indexed.palette = {0x000000, 0xFF8000, 0x3060C0, 0xFFFFFF};
    for (int i = 0; i < indexed.width * indexed.height; ++i)
        indexed.indices.push_back(static_cast<std::uint8_t>(i % 4));
    for (int bits : {8, 24, 32})
        if (out.clear(), platform::EncodeBmp(bits == 8 ? indexed : translucent, bits, out))
            Put("bmp", std::to_string(bits) + ".bmp", out);
    for (int bits : {24, 32})
        if (out.clear(), platform::EncodeDds(bits == 32 ? translucent : opaque, bits, out))
            Put("dds", std::to_string(bits) + ".dds", out);
    if (out.clear(), platform::EncodePng(translucent, out)) Put("png", "rgba.png", out);
    if (out.clear(), platform::EncodePng(opaque, out)) Put("png", "rgb.png", out);
    if (out.clear(), platform::EncodeJpeg(opaque, 90, out)) Put("jpeg", "rgb.jpg", out);
    if (out.clear(), platform::EncodeJpeg(opaque, 20, out)) Put("jpeg", "low.jpg", out);

    // A model with every kind of group and an embedded bitmap, for both model readers.
    std::vector<std::uint8_t> bmp;
    platform::EncodeBmp(opaque, 24, bmp);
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
                             std::string(bmp.begin(), bmp.end()) + "\n;\nP 0,0,0,0\nP 1,0,0,0\nP 0,1,0,0\n"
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
    }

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

    // The INF the installer writes, for the driver installation's check.
    Put("inf", "talver.inf", InfBytes());

    // Settings with each kind of line end.
    Put("ini", "cr.ini", "[Simulation]\rModell=HELI\\TRAINER.MOD\rVSync=1\r");
    Put("ini", "lf.ini", "; comment\n[Simulation]\nModell = \"x\"\n[Other]\nk=v\n");

    fs::current_path(root);
    fs::remove_all(scratch);
    return 0;
}
