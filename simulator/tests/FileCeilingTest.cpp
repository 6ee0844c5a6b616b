// Files far larger than their format can be: refused from their size, before anything is read. The
// files are sparse, so a reader that read them whole would show in the bytes the process read.
#include <gtest/gtest.h>

#include "engine/ModelFiles.h"
#include "flight/DemoFile.h"
#include "flight/ParamTable.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "modeldata/ModelTools.h"
#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/SparseFile.h"
#include "platform/base/tests/TempDir.h"
#include "platform/gfx/D3DXTexture.h"
#include "platform/image/Image.h"
#include "platform/ui/Resources.h"
#include "scenery/Pano.h"
#include "scenery/PanoTiles.h"
#include "simulator/DemoFlights.h"
#include "simulator/FncFile.h"
#include "transmitter/Kalibrierung.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocation hooks (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
// Set only in builds with the address sanitizer; elsewhere LargestAllocation cannot watch
// allocations and reports -1.
#define TALVER_WATCH_ALLOCATIONS 1
#endif

namespace {
using testing_support::BytesRead;
using testing_support::kGigabyte;
using testing_support::Sparse;

// One byte over a ceiling.
off_t Over(std::uint64_t ceiling) {
    // The ceiling plus one byte, as the file size that a reader with that ceiling must refuse.
    return static_cast<off_t>(ceiling + 1);
}

// A real JPEG whose frame header states w x h.
std::string JpegClaiming(int w, int h) {
    // Encodes a real 16 x 8 image, then patches only its frame header, so the file stays small
    // while the size it states is w x h.
    platform::Image im;
    im.width = 16;
    im.height = 8;
    im.bgra.assign(16 * 8 * 4, 200);
    std::vector<std::uint8_t> j;
    EXPECT_TRUE(platform::EncodeJpeg(im, 90, j));
    // The search starts past the 2-byte start marker, and the bound keeps i + 8, the last byte
    // patched, inside the data.
    for (std::size_t i = 2; i + 9 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == 0xC0) {
            // After the 0xFF 0xC0 marker come a 2-byte length and a precision byte, then the
            // height and the width, each big-endian; for h = 3061 the height bytes become 0x0B and
            // 0xF5.
            j[i + 5] = static_cast<std::uint8_t>(h >> 8), j[i + 6] = static_cast<std::uint8_t>(h);
            j[i + 7] = static_cast<std::uint8_t>(w >> 8), j[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    return std::string(j.begin(), j.end());
}

// Records each message instead of showing it, so a test can check how many were shown, their ids
// and their texts.
struct MessageHost : PanoHost {
    std::vector<std::pair<int, std::u16string>> shown;
    void ShowMessage(int id, const std::u16string& text) override { shown.emplace_back(id, text); }
};

#ifdef TALVER_WATCH_ALLOCATIONS
// The hooks see every allocation in the process, so sizes are counted only while this flag is set
// around the watched call.
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};
void OnMalloc(const volatile void*, std::size_t size) {
    if (!g_watching.load(std::memory_order_relaxed)) return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads `seen`, so the loop ends once this size is stored
    // or a larger one already is.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
// Does nothing; the installer takes a free hook together with the malloc hook.
void OnFree(const volatile void*) {}
#endif

// The largest single allocation `run` makes; -1 where the build cannot watch them.
template <class F> long long LargestAllocation(F run) {
#ifdef TALVER_WATCH_ALLOCATIONS
    // Static, so the hooks are installed once per process; a nonzero return is taken as installed.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    EXPECT_TRUE(installed) << "the allocations cannot be watched";
    if (installed) {
        // Reset before each run, so the result covers only this call of `run`.
        g_largest = 0;
        g_watching = true;
        run();
        g_watching = false;
        return static_cast<long long>(g_largest.load());
    }
#endif
    // Without hooks the work still runs, so its own checks happen; -1 tells callers to skip the
    // size check.
    run();
    return -1;
}
} // namespace

// Each file is sparse and a gigabyte long, so only a reader that refuses it by its size keeps the
// bytes read under 1 MiB.
TEST(FileCeilings, OversizedFilesAreRefusedUnread) {
    testing_support::TempDir dir;
    // Where a starting text is given it is the start of a file of that kind, so the refusal has to
    // come from the size.
    Sparse("big.FNC", kGigabyte);
    Sparse("big.kal", kGigabyte);
    Sparse("big.PAR", kGigabyte, "// a parameter file\r\n");
    Sparse("SIMPARA.INI", kGigabyte, "// a parameter descriptor\r\n");
    Sparse("TALVER.INI", kGigabyte, "[Allgemein]\r\nSprache=english\r\n");
    Sparse("big.MOD", kGigabyte, "MODELL\r\n");
    Sparse("big.mop", kGigabyte);
    // Taken once; the check at the end covers every reader below together.
    const long long before = BytesRead();

    // Each reader answers as it does for a damaged file of its kind.
    EXPECT_EQ(ReadFncFile("big.FNC"), FncResult::Invalid);
    EXPECT_FALSE(ReadKalFile("big.kal"));
    // Room for 200 parameters; the parameter file and the descriptor are both read into it.
    std::vector<ParamSlot> table(200);
    EXPECT_FALSE(ReadParFileAt("big.PAR", table));
    const ParamReadResult descriptor = ReadParameterIni("SIMPARA.INI", table);
    EXPECT_FALSE(descriptor.ok);
    // The descriptor reader also gives a reason, and it must name the size.
    EXPECT_NE(descriptor.error.find("too large"), std::string::npos) << descriptor.error;
    // A settings file beyond any real one reads as absent and is not written over.
    platform::Profile settings(".\\TALVER.INI");
    EXPECT_EQ(settings.GetString("Allgemein", "Sprache", "none"), "none");
    // Writing must fail too, and the size check after it shows the file was left exactly a
    // gigabyte long.
    EXPECT_FALSE(settings.WriteString("Allgemein", "Sprache", "deutsch"));
    EXPECT_EQ(std::filesystem::file_size("TALVER.INI"), static_cast<std::uintmax_t>(kGigabyte));
    // Model files, by the simulator's reader and the editor's, and a project.
    auto flown = std::make_unique<SimModel>();
    // Both model readers give the same too-large result for the same file.
    EXPECT_EQ(ReadModelText(*flown, "big.MOD"), ModFileLimits::kReadTooLarge);
    auto record = std::make_unique<ModelRecord>();
    ClearModel(*record);
    EXPECT_EQ(ReadModFile(*record, "big.MOD"), ModFileLimits::kReadTooLarge);
    // The project is bound to the record just cleared.
    EditorProject project(*record);
    EXPECT_FALSE(project.ReadProject("big.mop"));

    // 1 << 20 is 1 MiB: the allowance for headers and the starts of files, far below any of these
    // gigabyte files.
    EXPECT_LT(BytesRead() - before, 1 << 20) << "a file was read that its size refuses";
}

TEST(FileCeilings, TheFlightListReadsOnlyTheHeaders) {
    testing_support::TempDir dir;
    std::filesystem::create_directory("DEMO");
    DemoHeader h;
    h.description = "Lang";
    h.modelPath = "HELI\\TRAINER.MOD";
    h.sceneryPath = "UMWELT\\Wlp\\Feld.wlp";
    const auto header = EncodeDemoHeader(h);
    // Lang has a valid header but a gigabyte of records; Kurz has the same header and only four
    // records.
    Sparse("DEMO/Lang.DMO", kGigabyte, std::string(header.begin(), header.end()));
    Sparse("DEMO/Kurz.DMO", DEMO_HEADER_SIZE + 4 * DEMO_RECORD_SIZE, std::string(header.begin(), header.end()));
    const long long before = BytesRead();
    FlightListServices services;
    // Every text id reads as empty.
    services.text = [](int) { return std::string(); };
    // Both flights are listed, Kurz first, from their headers alone.
    const std::vector<FlightListItem> items = ReadDemoHeaders(services);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].fileTitle, "Kurz");
    EXPECT_EQ(items[1].fileTitle, "Lang");
    EXPECT_LT(BytesRead() - before, 1 << 20) << "the list read a flight's records";
}

// Images by the largest image their use takes, a panorama scenery with its tiles and photo, language
// packs and the texture files of models: one byte over its ceiling (or a gigabyte) is refused unread.
TEST(FileCeilings, ImagesSceneriesTexturesAndTextsAreRefusedUnread) {
    testing_support::TempDir dir;
    // The ceiling derives from the photo limit; the file below is one byte over it.
    const std::uint64_t photoCeiling = platform::MaxImageFileBytes(platform::kPhotoLimit);
    // The header claims 4000 x 3000, so only the file size can refuse it.
    Sparse("photo.jpg", Over(photoCeiling), JpegClaiming(4000, 3000));
    Sparse("texture.bmp", Over(kMaxTextureFileBytes), "BM");
    // The ceiling for the default image limit, the one applied to textures read from a file.
    Sparse("any.png", Over(platform::MaxImageFileBytes({})), "\x89PNG\r\n\x1a\n");
    Sparse("big.lng", kGigabyte, "[strings]\n1=a\n");
    std::filesystem::create_directories("Umwelt/Wlp/Big");
    Sparse("Umwelt/Wlp/Big/Big.wlp", kGigabyte);
    // A tile whose header is right but which goes on for a gigabyte.
    const PanoTileNames tiles = MakeTileNames("pano\\feld.bmp", 2, 0);
    std::filesystem::create_directories("pano");
    // The header states 2048 x 2048 with 4 as its last value, so only the gigabyte behind it is
    // wrong.
    const std::vector<std::uint8_t> tileHeader = DdsTileHeader(2048, 2048, 4);
    Sparse(platform::ResolvePath(tiles.tiles[0]).string(), kGigabyte,
           std::string(tileHeader.begin(), tileHeader.end()));
    // The editor's model names the oversized texture; the simulator's model below names it too.
    std::ofstream("edited.mod", std::ios::binary) << "TEXTUR \"texture.bmp\", 0\n";
    std::ofstream("flown.MOD", std::ios::binary) << "FLUGZEUG\nTEXTUR \"texture.bmp\",0\n";
    std::filesystem::create_directories("TEX");
    // Two texture files of one size (no ceiling: they are compared, not read).
    Sparse("TEX/TEX0.BMP", 16 << 20, "BM0");
    Sparse("TEX/TEX1.BMP", 16 << 20, "BM1");

    // Each row runs under its own trace and its own byte count, so a failure names the reader that
    // read too much.
    struct Row {
        const char* what;
        std::function<void()> check;
    } rows[] = {
        {"a photo",
         [&] {
             platform::Image image;
             std::string error;
             EXPECT_FALSE(platform::LoadImageFile("photo.jpg", image, &error, platform::kPhotoLimit));
             // The message gives the file's size and the ceiling it exceeds.
             EXPECT_EQ(error, "\"photo.jpg\": too large for an image file (" +
                                  std::to_string(photoCeiling + 1) + " Bytes, höchstens " +
                                  std::to_string(photoCeiling) + ")");
         }},
        {"a texture read as a file",
         [] {
             platform::Texture* texture = nullptr;
             // Refused with no device at all, and the out pointer stays null.
             EXPECT_EQ(platform::D3DXCreateTextureFromFileW(nullptr, "any.png", &texture),
                       platform::D3DERR_INVALIDCALL);
             EXPECT_EQ(texture, nullptr);
         }},
        {"a language pack",
         [] {
             platform::ResourceRegistry resources;
             std::string error;
             EXPECT_FALSE(resources.LoadLanguagePack("big.lng", &error));
             // 1073741824 is the gigabyte; 4194304 (4 MiB) is the limit the message states.
             EXPECT_EQ(error, "Die Sprachdatei big.lng ist zu groß (1073741824 Bytes, höchstens 4194304).");
         }},
        {"a panorama scenery",
         [] {
             CDXPano pano;
             MessageHost host;
             // The scenery fails with -1 and shows exactly one message, naming the file, its size
             // and the limit.
             EXPECT_EQ(pano.Load("Umwelt\\Wlp\\Big\\Big.wlp", 4, host), -1);
             ASSERT_EQ(host.shown.size(), 1u);
             EXPECT_EQ(host.shown[0].first, 61209);
             EXPECT_NE(host.shown[0].second.find(u"(Big.wlp: 1073741824 Bytes, höchstens 4194304)"),
                       std::u16string::npos);
         }},
        {"a panorama tile",
         [&] {
             std::vector<platform::Image> images;
             // Zero tiles load: the first tile, refused for its size, fails as well as the missing
             // second.
             EXPECT_EQ(LoadTileImages(tiles, 2, images), 0); // the first tile fails, not only the missing one
         }},
        {"a panorama photo of another size, and one of the right size",
         [] {
             // The ceiling for an 8160 x 3060 photo; both photos below are one byte over it.
             const std::uint64_t ceiling = platform::MaxImageFileBytes({8160, 3060, 8160LL * 3060});
             PanoSplitJob job;
             job.imagePath = "photo\\feld.bmp";
             job.tiles = 4;
             job.names = MakeTileNames(job.imagePath, 4, 0);
             // All four tiles missing, so the worker must split the photo.
             job.missing.assign(4, true);
             std::filesystem::create_directories("photo");
             // A header one row taller than the expected size.
             Sparse("photo/feld.jpg", Over(ceiling), JpegClaiming(8160, 3061));
             PanoSplitProgress other;
             PanoSplitWorker(job, other);
             // The worker still reads the header's size and reports the other height despite the
             // oversized file.
             EXPECT_EQ(other.result.load(), 2); // still told by the size its header states
             EXPECT_EQ(other.photoHeight.load(), 3061);
             // The right size in its header, still one byte over the ceiling, gives a different
             // result than the wrong size.
             Sparse("photo/feld.jpg", Over(ceiling), JpegClaiming(8160, 3060));
             PanoSplitProgress right;
             PanoSplitWorker(job, right);
             EXPECT_EQ(right.result.load(), 3);
         }},
        {"the editor's texture files",
         [] {
             auto record = std::make_unique<ModelRecord>();
             ClearModel(*record);
             // The model opens; only the texture that cannot be used is left out.
             EXPECT_EQ(ReadModFile(*record, "edited.mod"), 0);
             // The texture alone is refused.
             EXPECT_FALSE(LoadObjectTexture(*record, "texture.bmp", 0));
             // Two texture files of one size compared for duplicates: the first difference ends it.
             ClearModel(*record);
             // Two textures in use, so the merge compares TEX0 and TEX1; they differ and both
             // remain.
             record->textureCount = 2;
             record->textures[0].inUse = record->textures[1].inUse = 1;
             MergeDuplicateTextures(*record);
             EXPECT_EQ(record->textureCount, 2);
         }},
        {"the simulator's texture file",
         [] {
             auto flown = std::make_unique<SimModel>();
             // The simulator's model reader gives 2 for a model whose texture is refused.
             EXPECT_EQ(ReadModelText(*flown, "flown.MOD"), 2);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const long long before = BytesRead();
        row.check();
        // Each row's reads are measured on their own.
        EXPECT_LT(BytesRead() - before, 1 << 20) << "a file was read that its size refuses";
    }
}

TEST(FileCeilings, AFlightsHeaderIsEditedWithoutHoldingItsRecords) {
    testing_support::TempDir dir;
    std::filesystem::create_directory("DEMO");
    DemoHeader h;
    h.description = "Lang";
    h.modelPath = "HELI\\TRAINER.MOD";
    const auto header = EncodeDemoHeader(h);
    // Records of some megabytes, their last bytes marked so that a copy cut short shows.
    const off_t size = DEMO_HEADER_SIZE + 60000 * DEMO_RECORD_SIZE;
    Sparse("DEMO/Lang.DMO", size, std::string(header.begin(), header.end()));
    {
        std::fstream f("DEMO/Lang.DMO", std::ios::in | std::ios::out | std::ios::binary);
        // Overwrites the last 4 bytes in place, so the size stays `size`.
        f.seekp(size - 4);
        f << "tail";
    }
    DemoHeaderFields fields;
    const long long before = BytesRead();
    // Opening for edit must read only the header.
    ASSERT_EQ(ReadFlightForEdit("Lang", fields), HeaderEditResult::Ok);
    EXPECT_LT(BytesRead() - before, 1 << 20) << "the editor read the records";
    EXPECT_EQ(fields.description, "Lang");

    fields.description = "Neu";
    fields.pilot = "Pilot";
    // Starts as a failure, so the assertion fails if the rewrite did not run.
    HeaderEditResult rewritten = HeaderEditResult::CannotRead;
    // Records the largest single allocation the rewrite makes, or -1 when the build cannot watch
    // allocations.
    const long long largest = LargestAllocation([&] { rewritten = RewriteFlightHeader("Lang", fields); });
    ASSERT_EQ(rewritten, HeaderEditResult::Ok);
    if (largest >= 0) {
        EXPECT_LT(largest, 1 << 20) << "the records were held whole";
    }
    // The new description gives the flight its new file name, and the rewritten file keeps the
    // full length.
    ASSERT_EQ(std::filesystem::file_size("DEMO/Neu.DMO"), static_cast<std::uintmax_t>(size));
    DemoHeaderFields again;
    ASSERT_EQ(ReadFlightForEdit("Neu", again), HeaderEditResult::Ok);
    EXPECT_EQ(again.pilot, "Pilot");
    std::ifstream copy("DEMO/Neu.DMO", std::ios::binary);
    copy.seekg(size - 4);
    std::string tail(4, '\0');
    copy.read(tail.data(), 4);
    EXPECT_EQ(tail, "tail");
    // The file under its old name is still there at full size.
    EXPECT_EQ(std::filesystem::file_size("DEMO/Lang.DMO"), static_cast<std::uintmax_t>(size)); // kept

    // A copy and a derived file's check go through a small buffer too.
    const long long copied = LargestAllocation(
        [] { EXPECT_TRUE(platform::CopyFileKeepTime("DEMO\\Neu.DMO", "DEMO\\Kopie.DMO", true)); });
    if (copied >= 0) {
        EXPECT_LT(copied, 1 << 20) << "the copy held the file whole";
    }
    EXPECT_TRUE(platform::FilesEqual("DEMO\\Neu.DMO", "DEMO\\Kopie.DMO"));
    // Same length as the copy, with its first byte 'x'.
    std::string other(static_cast<std::size_t>(size), '\0');
    other[0] = 'x';
    const long long checked = BytesRead();
    EXPECT_TRUE(platform::WriteDerivedFile("DEMO\\Kopie.DMO", other));
    // The comparison before writing must stop near the first difference rather than read the whole
    // file.
    EXPECT_LT(BytesRead() - checked, 1 << 20) << "the check read past the first difference";
    // The derived file now holds `other`, so the write happened after the check.
    EXPECT_TRUE(platform::FileHolds("DEMO\\Kopie.DMO", other));
}
