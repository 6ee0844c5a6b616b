// Files far larger than their format can be: refused from their size, before anything is read. The
// files are sparse, so a reader that read them whole would show in the bytes the process read.
#include <gtest/gtest.h>

#include "engine/ModelFiles.h"
#include "flight/DemoFile.h"
#include "flight/ParamTable.h"
#include "modeldata/EditorProject.h"
#include "modeldata/ModFile.h"
#include "platform/base/Profile.h"
#include "platform/base/tests/TempDir.h"
#include "simulator/DemoFlights.h"
#include "simulator/FncFile.h"
#include "transmitter/Kalibrierung.h"

#include <fstream>
#include <unistd.h>

namespace {

constexpr off_t kGigabyte = off_t(1) << 30;

// Bytes this process has read from files so far.
long long BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return -1;
}

void Sparse(const std::string& name, off_t size, const std::string& start = {}) {
    std::ofstream(name, std::ios::binary) << start;
    ASSERT_EQ(::truncate(name.c_str(), size), 0) << name;
}

} // namespace

TEST(FileCeilings, OversizedFilesAreRefusedUnread) {
    testing_support::TempDir dir;
    Sparse("big.FNC", kGigabyte);
    Sparse("big.kal", kGigabyte);
    Sparse("big.PAR", kGigabyte, "// a parameter file\r\n");
    Sparse("SIMPARA.INI", kGigabyte, "// a parameter descriptor\r\n");
    Sparse("TALVER.INI", kGigabyte, "[Allgemein]\r\nSprache=english\r\n");
    Sparse("big.MOD", kGigabyte, "MODELL\r\n");
    Sparse("big.mop", kGigabyte);
    const long long before = BytesRead();

    // Each reader answers as it does for a damaged file of its kind.
    EXPECT_EQ(ReadFncFile("big.FNC"), FncResult::Invalid);
    EXPECT_FALSE(ReadKalFile("big.kal"));
    std::vector<ParamSlot> table(200);
    EXPECT_FALSE(ReadParFileAt("big.PAR", table));
    const ParamReadResult descriptor = ReadParameterIni("SIMPARA.INI", table);
    EXPECT_FALSE(descriptor.ok);
    EXPECT_NE(descriptor.error.find("too large"), std::string::npos) << descriptor.error;
    // A settings file beyond any real one reads as absent and is not written over.
    platform::Profile settings(".\\TALVER.INI");
    EXPECT_EQ(settings.GetString("Allgemein", "Sprache", "none"), "none");
    EXPECT_FALSE(settings.WriteString("Allgemein", "Sprache", "deutsch"));
    EXPECT_EQ(std::filesystem::file_size("TALVER.INI"), static_cast<std::uintmax_t>(kGigabyte));
    // Model files, by the simulator's reader and the editor's, and a project.
    auto flown = std::make_unique<SimModel>();
    EXPECT_EQ(ReadModelText(*flown, "big.MOD"), -1);
    auto record = std::make_unique<ModelRecord>();
    ClearModel(*record);
    EXPECT_EQ(ReadModFile(*record, "big.MOD"), -1);
    EditorProject project(*record);
    EXPECT_FALSE(project.ReadProject("big.mop"));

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
    Sparse("DEMO/Lang.DMO", kGigabyte, std::string(header.begin(), header.end()));
    Sparse("DEMO/Kurz.DMO", DEMO_HEADER_SIZE + 4 * DEMO_RECORD_SIZE, std::string(header.begin(), header.end()));
    const long long before = BytesRead();
    FlightListServices services;
    services.text = [](int) { return std::string(); };
    const std::vector<FlightListItem> items = ReadDemoHeaders(services);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].fileTitle, "Kurz");
    EXPECT_EQ(items[1].fileTitle, "Lang");
    EXPECT_LT(BytesRead() - before, 1 << 20) << "the list read a flight's records";
}
