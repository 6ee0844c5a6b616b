// Saving a recording where a flight of that name is already: the old one stays whole until the new one
// is, and what a save ended in the middle left behind goes at the next save, and nothing else does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include "flight/Recorder.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/FileSizeLimit.h"
#include "platform/base/tests/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A recording of `records` sub-steps 0.03 s apart, its position the record's number plus `mark`.
void Record(CFlugrecorder& rec, int records, float mark) {
    ASSERT_TRUE(rec.StartRecording());
    for (int i = 0; i < records; ++i) {
        rec.BeginSubStep();
        rec.current->v[DemoField::TIME] = 0.03f * static_cast<float>(i);
        rec.current->v[DemoField::POSITION] = mark + static_cast<float>(i);
        rec.EndSubStep(0.03f, true);
    }
    ASSERT_TRUE(rec.FinishRecording());
}

DemoHeader Header() {
    DemoHeader h;
    h.modelPath = "HELI\\TRAINER.MOD";
    return h;
}

std::string ReadAll(std::istream& in) {
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// The flight's first position: which recording it holds.
float FirstPosition(const char* path) {
    CFlugrecorder play;
    EXPECT_EQ(DemoError::None, play.OpenPlayback(path));
    return play.ring[0].v[DemoField::POSITION];
}

// The new flight takes the old one's place whole: whoever still reads the old one reads it to its end, and
// a save that fails part-way (the disk full) leaves the old one as it was and the recording for another try.
TEST(RecorderSave, ANewFlightReplacesAnOldOneOnlyWhenItIsWhole) {
    testing_support::TempDir dir;
    CFlugrecorder rec;
    Record(rec, 900, 1000); // more than two blocks
    ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Rundflug", Header(), false));
    const std::string old = dir.Read("DEMO/Rundflug.dmo");
    ASSERT_GT(old.size(), 800u * DEMO_RECORD_SIZE);
    std::ifstream reader(dir.Path() / "DEMO/Rundflug.dmo", std::ios::binary);

    Record(rec, 20, 2000);
    const auto records = static_cast<std::size_t>(rec.RecordedRecords());
    ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Rundflug", Header(), true));
    EXPECT_EQ(ReadAll(reader), old) << "the flight being read was written over";
    EXPECT_EQ(2000.0f, FirstPosition("DEMO\\Rundflug.dmo"));
    EXPECT_EQ(dir.Read("DEMO/Rundflug.dmo").size(), DEMO_HEADER_SIZE + records * DEMO_RECORD_SIZE)
        << "the old one's end kept";

    const std::string second = dir.Read("DEMO/Rundflug.dmo");
    Record(rec, 900, 3000);
    {
        testing_support::FileSizeLimit full(DEMO_HEADER_SIZE + 100 * DEMO_RECORD_SIZE);
        EXPECT_EQ(CFlugrecorder::SaveResult::WriteFailed, rec.Save("Rundflug", Header(), true));
    }
    EXPECT_EQ(dir.Read("DEMO/Rundflug.dmo"), second);
    EXPECT_EQ(Names(dir.Path() / "DEMO"), (std::set<std::string>{"Rundflug.dmo", "TMPDEMO"}))
        << "the half-written flight is left behind";
    ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Rundflug", Header(), true));
    EXPECT_EQ(3000.0f, FirstPosition("DEMO\\Rundflug.dmo"));
}

// A save ended in the middle (the program killed) leaves its temporary file beside the flight; the next
// save takes away such files whose writer is gone, and only those: a live writer's, anything of another
// name or kind, and what a link points to stay.
TEST(RecorderSave, TheNextSaveRemovesWhatAnEndedSaveLeftBehind) {
    testing_support::TempDir dir;
    const std::string gone = "999999999"; // beyond any process number the system hands out
    const std::string ours = std::to_string(::getpid());
    const std::set<std::string> left = {".Rundflug.dmo.tmp" + gone + "_0", ".ALT.DMO.tmp" + gone + "_17"};
    const std::set<std::string> kept = {".Rundflug.dmo.tmp" + ours + "_5", // this process is writing it
                                        ".Rundflug.dmo.tmp1_3",            // so is process 1
                                        ".Rundflug.dmo.tmp" + gone + "_x",
                                        ".Rundflug.dmo.tmp" + gone + "_",
                                        ".Rundflug.dmo.tmp0" + gone + "_1",
                                        "Rundflug.dmo.tmp" + gone + "_0",
                                        ".Rundflug.dmo.tmp" + gone + "_0.bak",
                                        ".notes.txt.tmp" + gone + "_0",
                                        "Rundflug.dmo",
                                        "notes.txt"};
    for (const std::string& name : left)
        dir.Write("DEMO/" + name, "half a flight");
    for (const std::string& name : kept)
        dir.Write("DEMO/" + name, "mine");
    fs::create_directory(dir.Path() / ("DEMO/.Ordner.dmo.tmp" + gone + "_1"));
    fs::create_symlink("notes.txt", dir.Path() / ("DEMO/.Link.dmo.tmp" + gone + "_2"));

    CFlugrecorder rec;
    Record(rec, 20, 0);
    ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Neu", Header(), false));
    std::set<std::string> want = kept;
    want.insert({"Neu.dmo", ".Ordner.dmo.tmp" + gone + "_1", ".Link.dmo.tmp" + gone + "_2"});
    EXPECT_EQ(Names(dir.Path() / "DEMO"), want);
    for (const std::string& name : kept)
        EXPECT_EQ(dir.Read("DEMO/" + name), "mine") << name;
}

} // namespace
