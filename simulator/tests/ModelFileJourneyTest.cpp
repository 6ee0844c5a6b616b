// A model textured across a large photo, from the editor's export to the flight: the file is written
// within the model file's limits, both programs' readers take it, and the real simulator flies it with
// its texture shown.
#include "platform/image/tests/PalettePicture.h"
#include "engine/ModelFiles.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelQueries.h"
#include "modeldata/tests/ModelTestSupport.h"
#include "simulator/tests/SimProgramFixture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sim_test;

namespace {

const char* const kCalibrated =
    "[Kanalzuordnung]\r\nFunktion_00=0,0\r\nFunktion_01=1,0\r\nFunktion_02=2,0\r\n"
    "Funktion_03=3,0\r\n[Kalibrierung]\r\nKalibriert=1\r\n[Szenerie]\r\nPano=\r\n";

// A 24-bit photo, written a row at a time: its left half magenta, its right half yellow.
void WritePhoto(const fs::path& path, int width, int height) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
    std::string header(54, '\0');
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<char>(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, static_cast<std::uint32_t>(54 + static_cast<std::uint64_t>(stride) * height));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(width));
    put(22, static_cast<std::uint32_t>(height));
    header[26] = 1;
    header[28] = 24;
    std::string row(stride, '\0');
    for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2; // B, G, R
        row[3 * x] = static_cast<char>(left ? 255 : 0);
        row[3 * x + 1] = static_cast<char>(left ? 0 : 255);
        row[3 * x + 2] = static_cast<char>(255);
    }
    std::ofstream out(path, std::ios::binary);
    out << header;
    for (int y = 0; y < height; ++y)
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A 4 m box standing on the ground, each side drawn from both faces, textured across the whole photo.
void BuildTexturedBox(ModelRecord& m, int width, int height) {
    ClearModel(m);
    for (int i = 0; i < 8; ++i)
        AddPoint(m, (i & 1) ? 2.0f : -2.0f, (i & 2) ? 4.0f : 0.0f, (i & 4) ? 2.0f : -2.0f);
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                             {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    const int u = (width - 1) * 50, v = (height - 1) * 50;
    for (const auto& s : sides)
        for (bool reversed : {false, true}) {
            std::vector<int> corners(s, s + 4);
            if (reversed) std::reverse(corners.begin(), corners.end());
            const int f = AddFace(m, corners);
            SetFaceTexture(m, f, TEXSRC_MAIN, {0, u, u, 0}, {v, v, 0, 0});
        }
    TrackTexelBounds(m, 0, 0);
    TrackTexelBounds(m, u, v);
}

struct Colours {
    int magenta = 0, yellow = 0;
};
Colours Count(const QImage& image) {
    Colours c;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            c.magenta += r > 90 && b > 90 && g * 3 < r && g * 3 < b;
            c.yellow += r > 90 && g > 90 && b * 3 < r && b * 3 < g;
        }
    return c;
}

class ModelFileJourney : public SimProgramFixture {
  protected:
    // Exports the box textured across a photo of width x height to `path`; the file as both readers
    // find it.
    void Export(int width, int height, const fs::path& path) {
        const fs::path photo = dir_ / "photo.bmp";
        ASSERT_NO_FATAL_FAILURE(WritePhoto(photo, width, height));
        services_.ids.clear();
        SetServices(&services_);
        EditorProject app;
        app.data.bitmapName = "photo.bmp"; // beside the editor's working folder, the test's own
        BuildTexturedBox(model, width, height);
        const bool exported = app.ExportMod(path.string());
        SetServices(nullptr);
        fs::remove(photo);
        ASSERT_TRUE(exported) << (services_.texts.empty() ? "" : services_.texts.back());
        EXPECT_LE(fs::file_size(path), ModFileLimits::kMaxFileBytes);

        // The editor's reader takes it back, its texture within what the simulator draws.
        auto back = std::make_unique<ModelRecord>();
        ClearModel(*back);
        ASSERT_EQ(ReadModFile(*back, path.string()), 0);
        ASSERT_EQ(back->textureCount, 1);
        EXPECT_LE(back->textures[0].width, ModFileLimits::kEmbeddedTexture.width);
        EXPECT_LE(back->textures[0].height, ModFileLimits::kEmbeddedTexture.height);
        // And the simulator's, the model whole.
        CreateModelRecords();
        EXPECT_EQ(ReadModelText(*CurrentModel, path.string()), 0);
        EXPECT_EQ(CurrentModel->textureCount, 1);
        EXPECT_EQ(CurrentModel->groupCount, 12);
        DestroyModelRecords();
        LoadedModelPath.clear();
    }
    // Both halves of the photo on the box in the picture of the render view.
    bool TextureShown(const std::string& name) {
        Colours c;
        for (int i = 0; i < 120; ++i) {
            const std::string view = x_.WaitWindow("^TalverView$", 30s);
            const QImage frame = view.empty() ? QImage() : x_.Grab(view);
            c = Count(frame);
            if (c.magenta > 30 && c.yellow > 30) return true;
            if (i == 0 && !frame.isNull())
                frame.save(QString::fromStdString((dir_ / (name + ".png")).string()));
            std::this_thread::sleep_for(250ms);
        }
        ADD_FAILURE() << name << ": " << c.magenta << " magenta and " << c.yellow << " yellow pixels";
        return false;
    }

    void FlyWithinTheBound(const std::string& text, const std::string& shot, std::string& told);

    RecordingServices services_;
};

TEST_F(ModelFileJourney, AModelTexturedAcrossALargePhotoIsExportedReadByBothAndFlownWithItsTexture) {
    const fs::path modelFile = home_ / "HELI" / "TRAINER.MOD";
    fs::create_directories(modelFile.parent_path());
    // A 6000 x 4000 photo made a 72 MB file that the simulator called missing.
    ASSERT_NO_FATAL_FAILURE(Export(6000, 4000, modelFile));
    WriteIni(kCalibrated);
    ASSERT_FALSE(Start().empty()) << Output();
    EXPECT_TRUE(x_.WaitWindow("^TALVER$", 0ms).empty()) << "the model was reported";
    EXPECT_TRUE(TextureShown("photo_6000"));

    // The largest photo the editor takes, exported while the simulator idles: it reads it again.
    const double reads = Now()["modelreads"];
    const fs::path next = dir_ / "NEXT.MOD";
    ASSERT_NO_FATAL_FAILURE(Export(16384, 12288, next));
    const auto before = fs::last_write_time(modelFile);
    fs::rename(next, modelFile);
    fs::last_write_time(modelFile, before + 5s);
    ASSERT_TRUE(Wait([&](State s) { return s["modelreads"] > reads; }, 60s))
        << "the model was not read again";
    EXPECT_TRUE(TextureShown("photo_16384"));

    // And it flies with it.
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    EXPECT_TRUE(TextureShown("photo_16384_flight"));
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

// How many of the 4096 x 4096 palette pictures the model names.
constexpr int kPalettePictures = 10;

// The process's peak resident memory in KiB (VmHWM), 0 when it cannot be read.
long PeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A 4 m box whose texture lines name `names` in turn, its faces drawn with every `step`-th texture.
std::string BoxNaming(const std::vector<std::string>& names, int step) {
    std::string text = "HELI\nRGBAM 0, 60, 60, 60, 1.00, 50\n";
    for (int i = 0; i < 8; ++i)
        text += "P " + std::string((i & 1) ? "2" : "-2") + "," + ((i & 2) ? "4" : "0") + "," +
                ((i & 4) ? "2" : "-2") + ", 0\n";
    for (const std::string& name : names)
        text += "TEXTUR \"" + name + "\", 0\n";
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                             {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    int face = 0;
    for (const auto& side : sides)
        for (bool reversed : {false, true}) {
            std::string corners;
            for (int c = 0; c < 4; ++c)
                corners += std::to_string(side[reversed ? 3 - c : c]) + ",";
            text += "F 4, " + corners + " 0,-1\n";
            const std::string tex = std::to_string(step * face++ % static_cast<int>(names.size()));
            const char* uv[4] = {"0,255", "255,255", "255,0", "0,0"};
            for (int c = 0; c < 4; ++c)
                text += "TEX " + std::string(uv[reversed ? 3 - c : c]) + ", " + tex + "\n";
        }
    return text;
}


// Starts the simulator with HELI\TRAINER.MOD holding `text`, ending it as soon as its peak memory passes
// 1.5 GiB (the sanitizers' own included), so that a simulator without the bound cannot take the machine;
// then flies it, its textures shown. `told`: the notices of the start, answered.
void ModelFileJourney::FlyWithinTheBound(const std::string& text, const std::string& shot,
                                         std::string& told) {
    constexpr long kBoundKb = 1536L * 1024;
    std::ofstream(home_ / "HELI" / "TRAINER.MOD", std::ios::binary) << text;
    ASSERT_LT(text.size(), 8192u);
    WriteIni(kCalibrated);
    pid_ = StartSimulator(program_, x_, dir_, home_, {});
    ASSERT_GT(pid_, 0);
    long peak = 0;
    for (const auto end = std::chrono::steady_clock::now() + 180s;
         Now()["started"] != 1 && std::chrono::steady_clock::now() < end;) {
        peak = std::max(peak, PeakKb(pid_));
        if (peak > kBoundKb) {
            ::kill(pid_, SIGKILL);
            WaitExitCode(pid_, 30);
            pid_ = -1;
            FAIL() << "the simulator held " << peak / 1024 << " MiB while it read the model";
        }
        told += AnswerStartQuestions(x_, dir_ / "texts", true);
        std::this_thread::sleep_for(100ms);
    }
    main_ = x_.WaitWindow(mainCaption_, 60s);
    ASSERT_FALSE(main_.empty()) << Output();
    EXPECT_TRUE(TextureShown(shot));
    KeysTo(main_, "F4");
    ASSERT_TRUE(WaitValue("running", 1)) << Output();
    EXPECT_TRUE(TextureShown(shot + "_flight"));
    KeysTo(main_, "Escape");
    ASSERT_TRUE(WaitValue("running", 0));
    peak = std::max(peak, PeakKb(pid_));
    EXPECT_LE(peak, kBoundKb) << peak / 1024 << " MiB";
    std::printf("peak memory: %ld MiB\n", peak / 1024);
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

// A model file of a few kilobytes whose 48 texture lines name one picture of 4096 x 4096 took 87 MB a line,
// 4.4 GB in all. The simulator holds them as the editor holds the same file: the picture decoded once, one
// texture for the lines that keep it whole, the rest brought down to the room the model's textures leave and
// named once, with the count of its lines.
TEST_F(ModelFileJourney, AModelNamingOneLargePicture48TimesFliesWithinTheBoundOfItsTextures) {
    const fs::path folder = home_ / "HELI";
    fs::create_directories(folder);
    QImage picture(4096, 4096, QImage::Format_RGB32);
    picture.fill(QColor(255, 255, 0));
    for (int y = 0; y < 4096; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)), 2048, qRgb(255, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "HAUT.PNG").string()), "PNG"));
    std::string told;
    ASSERT_NO_FATAL_FAILURE(
        FlyWithinTheBound(BoxNaming(std::vector<std::string>(48, "HAUT.PNG"), 4), "haut_48", told));
    // The picture brought down is named once, with its lines, its sizes and why.
    EXPECT_NE(told.find("HAUT.PNG (46 Zeilen): 4096 x 4096 auf "), std::string::npos) << told;
    EXPECT_NE(told.find("damit die Texturen des Modells höchstens"), std::string::npos) << told;
}

// Different pictures of 4096 x 4096 at 8 bits a pixel named by a model file of 1 KB were counted at their
// bytes and held at 32 bits: 24 of them (385 MB of bitmaps) took 4.3 GB. Counted as the programs hold them,
// those the bound does not keep whole are brought down and named, and the simulator flies the model within
// 1.5 GiB. Ten pictures (1.8 GB before) keep the sanitizer build, which decodes each unoptimised, within
// its time; bench/README.md has the 24 in Release.
TEST_F(ModelFileJourney, AModelNamingTenLargePalettePicturesFliesWithinTheBoundOfItsTextures) {
    const fs::path folder = home_ / "HELI";
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int k = 0; k < kPalettePictures; ++k) {
        names.push_back("BILD" + std::to_string(k) + ".BMP");
        const fs::path picture = folder / names.back();
        ASSERT_TRUE(testing_support::WritePalettePicture(picture.string(), k)) << picture;
    }
    std::string told;
    ASSERT_NO_FATAL_FAILURE(FlyWithinTheBound(BoxNaming(names, 1), "palette", told));
    EXPECT_NE(told.find("BILD2.BMP: 4096 x 4096 auf "), std::string::npos) << told;
    EXPECT_NE(told.find("damit die Texturen des Modells höchstens"), std::string::npos) << told;
    EXPECT_EQ(told.find("BILD0.BMP"), std::string::npos) << "the first picture fits whole: " << told;
}

// Named pipes where the lists look for flights, parameter files and models: every list opens at once
// (the flight list used to wait on a pipe for a writer, as the model choice did on a pipe .PAR).
TEST_F(ModelFileJourney, NamedPipesWhereFilesAreExpectedHoldUpNoList) {
    fs::create_directories(home_ / "DEMO");
    fs::create_directories(home_ / "HELI");
    for (const fs::path& pipe : {home_ / "DEMO" / "Rohr.DMO", home_ / "HELI" / "Rohr.PAR",
                                 home_ / "HELI" / "Rohr.MOD", home_ / "HELI" / "Rohr.wav"})
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
    WriteIni(kCalibrated);
    ASSERT_FALSE(Start().empty()) << Output();
    const struct {
        const char* key;
        const char* caption;
    } lists[] = {{"F9", "^Flüge auswählen$"}, {"F2", "^Modellauswahl"}, {"F5", "^Modellparameter"}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.key);
        KeysTo(main_, list.key);
        const std::string dialog = Front(list.caption, 60s);
        ASSERT_FALSE(dialog.empty()) << "the list did not open";
        KeysTo(dialog, "Escape");
        ASSERT_TRUE(WaitGone(list.caption));
    }
    EXPECT_EQ(0, Close()) << Output();
    pid_ = -1;
}

} // namespace
