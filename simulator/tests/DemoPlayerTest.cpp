// The playback series and the save of a recording, against the real recorder on a folder of flights.
#include "simulator/DemoPlayer.h"

#include "flight/Recorder.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/FileSizeLimit.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "scenery/SceneryValues.h"
#include "simulator/SimStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <set>

namespace {

using testing_support::FileSizeLimit;
using testing_support::TempDir;

// A version 5006 flight of `records` records, 0.025 s apart.
std::string Flight(const std::string& model, const std::string& scenery = {}, int modelType = 0,
                   int records = 5) {
    DemoHeader h;
    h.description = "x";
    h.modelType = modelType;
    h.modelPath = model;
    h.sceneryPath = scenery;
    h.modelSize = 1.5f;
    h.value1 = 0.3f;
    auto head = EncodeDemoHeader(h);
    std::string bytes(head.begin(), head.end());
    for (int i = 0; i < records; ++i) {
        DemoRecord r;
        r.v[DemoField::TIME] = 0.025f * static_cast<float>(i);
        std::uint8_t out[DEMO_RECORD_SIZE];
        StoreDemoRecord(r, out);
        bytes.append(reinterpret_cast<const char*>(out), DEMO_RECORD_SIZE);
    }
    return bytes;
}

// Records what the series asks of the program; models and sceneries exist when the folder has them.
class FakeHost : public DemoSeriesHost {
  public:
    std::string LocateModel(const std::string& path) override {
        return std::filesystem::exists(platform::ResolvePath(path)) ? path : std::string();
    }
    bool SceneryFound(const std::string& path) override {
        return std::filesystem::exists(platform::ResolvePath(path));
    }
    int BuildScenery() override {
        ++builds;
        if (fallsBack) { // the panorama failed and the 3D world stands in
            PanoramaMode = 0;
            Pano.clear();
        }
        return buildResult;
    }
    bool StartPlayback() override {
        started.push_back(SlotName(PhysikParamTable[HelSlot::MOD_NAME]) + "|" + Pano);
        return true;
    }
    void EndPlayback() override { ++ended; }
    int builds = 0, buildResult = 0, ended = 0;
    bool fallsBack = false;
    std::vector<std::string> started;
};

class DemoSeriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::fill(std::begin(PhysikParamTable), std::end(PhysikParamTable), ParamSlot{});
        for (ParamSlot& s : PhysikParamTable)
            s.isFloat = 1;
        SetSlotName(PhysikParamTable[HelSlot::MOD_NAME], "Eigenes");
        PhysikParamTable[HelSlot::HAUPT_CT_X].value = 77;
        Pano = "";
        PanoramaMode = 0;
        Flugrecorder.Reset();
        dir.Write("HELI/Alpha.mod", "m");
        dir.Write("HELI/Gamma.mod", "m");
        dir.Write("DEMO/First.dmo", Flight("HELI\\Alpha.MOD"));
        dir.Write("DEMO/Second.dmo", Flight("HELI\\Missing.MOD"));
        dir.Write("DEMO/Third.dmo", Flight("HELI\\Gamma.MOD"));
    }
    void TearDown() override {
        Flugrecorder.ClosePlayback();
        Flugrecorder.Reset();
    }
    // The flight ends by itself, as in full screen: the stop plays the next one.
    void EndOfFlight() {
        Flugrecorder.RecorderState = RECORDER_DEMO_ENDED;
        DemoFlightStopped(host, messages);
    }
    TempDir dir;
    FakeHost host;
    platform::ScriptedMessageService messages;
};

TEST_F(DemoSeriesTest, ChosenFlightsPlayInTurnSkippingMissingModelsAndRestoreAtTheEnd) {
    BeginDemoSeries({"DEMO\\First.DMO", "DEMO\\Second.DMO", "DEMO\\Third.DMO"}, false);
    PlayDemoList(host, messages);
    ASSERT_EQ(host.started, std::vector<std::string>{"Alpha|"});
    EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_PLAYBACK);
    // Playback's fixed ground contact replaces the model's.
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::HAUPT_CT_X].value, 30);
    EndOfFlight();
    EXPECT_EQ(host.started, (std::vector<std::string>{"Alpha|", "Gamma|"}));
    EXPECT_EQ(host.ended, 0);
    EndOfFlight();
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
    EXPECT_EQ(SlotName(PhysikParamTable[HelSlot::MOD_NAME]), "Eigenes");
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::HAUPT_CT_X].value, 77);
    EXPECT_TRUE(messages.Calls().empty());
}

TEST_F(DemoSeriesTest, AStopOfThePlayingFlightEndsTheSeries) {
    BeginDemoSeries({"DEMO\\First.DMO", "DEMO\\Third.DMO"}, true);
    PlayDemoList(host, messages);
    DemoFlightStopped(host, messages); // the user's stop, or the control window closed
    EXPECT_EQ(host.started.size(), 1u);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
}

TEST_F(DemoSeriesTest, PlayAllLoopsWhileAFlightPlaysAndEndsWhenNoneCan) {
    const auto all = AllDemosPlayList();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], "demo\\First.dmo");
    BeginDemoSeries(all, true);
    PlayDemoList(host, messages);
    EndOfFlight();
    EndOfFlight(); // past the end: the list starts again
    EXPECT_EQ(host.started, (std::vector<std::string>{"Alpha|", "Gamma|", "Alpha|"}));
    EXPECT_EQ(host.ended, 0);
    // Every model gone: the loop ends instead of searching for ever.
    std::filesystem::remove(dir.Path() / "HELI/Alpha.mod");
    std::filesystem::remove(dir.Path() / "HELI/Gamma.mod");
    EndOfFlight();
    EXPECT_EQ(host.started.size(), 3u);
    EXPECT_EQ(host.ended, 1);
    // A folder with no flight playable from the start ends at once.
    BeginDemoSeries(AllDemosPlayList(), true);
    PlayDemoList(host, messages);
    EXPECT_EQ(host.ended, 2);
}

TEST_F(DemoSeriesTest, UnknownOrDamagedFlightsEndTheSeriesWithAMessage) {
    std::string unknown = Flight("HELI\\Alpha.MOD");
    unknown[4] = 0x11; // version 4881
    dir.Write("DEMO/Unknown.dmo", unknown);
    dir.Write("DEMO/Short.dmo", Flight("HELI\\Alpha.MOD").substr(0, 100));
    dir.Write("DEMO/Escape.dmo", Flight("..\\..\\etc\\Alpha.MOD"));
    for (const char* f : {"DEMO\\Unknown.dmo", "DEMO\\Short.dmo", "DEMO\\Escape.dmo"}) {
        messages.Clear();
        host.ended = 0;
        BeginDemoSeries({f, "DEMO\\First.DMO"}, false);
        PlayDemoList(host, messages);
        EXPECT_EQ(messages.Calls().size(), 1u) << f;
        EXPECT_EQ(host.ended, 1) << f;
        EXPECT_TRUE(host.started.empty()) << f;
        EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
    }
    // A file that is not there ends the series without a word.
    messages.Clear();
    BeginDemoSeries({"DEMO\\Gone.DMO", "DEMO\\First.DMO"}, false);
    PlayDemoList(host, messages);
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_TRUE(host.started.empty());
}

// A flight with values it cannot use is played without them: a first record time the clock could never
// pass is placed at the start, a header value is left out (the table keeps its own), and what was left out
// is named once in a series, not at every turn of its loop.
TEST_F(DemoSeriesTest, AFlightWithValuesItCannotUseIsPlayedAndTheyAreNamedOnce) {
    std::string odd = Flight("HELI\\Alpha.MOD");
    const float nan = std::nanf("");
    std::memcpy(&odd[DEMO_HEADER_SIZE], &nan, sizeof nan); // the first record's time
    std::memcpy(&odd[164], &nan, sizeof nan);              // value 2: the smoke's density
    dir.Write("DEMO/Odd.dmo", odd);
    PhysikParamTable[HelSlot::HELI_RAUCHDICHTE].value = 42;
    BeginDemoSeries({"DEMO\\Odd.dmo"}, true);
    PlayDemoList(host, messages);
    ASSERT_EQ(host.started.size(), 1u);
    EXPECT_FLOAT_EQ(PhysikParamTable[HelSlot::HELI_RAUCHDICHTE].value, 42);
    ASSERT_EQ(messages.Calls().size(), 1u);
    EXPECT_NE(messages.Calls()[0].text.find("Odd.dmo"), std::string::npos);
    EXPECT_NE(messages.Calls()[0].text.find("Dichte der Abgaswolke"), std::string::npos);
    EndOfFlight();
    EXPECT_EQ(host.started.size(), 2u) << "the loop goes on";
    EXPECT_EQ(messages.Calls().size(), 1u) << "named once";
}

// The values left out are named as the parameter sheets name them, in the language in force, and by the
// model type's meaning of each; an aeroplane's value 1, which nothing reads, is not named.
TEST_F(DemoSeriesTest, TheValuesLeftOutAreNamedInTheLanguageInForce) {
    const float nan = std::nanf("");
    std::string heli = Flight("HELI\\Alpha.MOD");
    std::memcpy(&heli[164], &nan, sizeof nan); // value 2
    std::memcpy(&heli[172], &nan, sizeof nan); // value 4
    heli[1200] = '/';                          // a sound name from the root
    std::string plane = Flight("HELI\\Alpha.MOD", {}, 1);
    std::memcpy(&plane[156], &nan, sizeof nan);  // the model size
    std::memcpy(&plane[160], &nan, sizeof nan);  // value 1
    std::memcpy(&plane[168], &nan, sizeof nan);  // value 3
    std::memcpy(&plane[1720], &nan, sizeof nan); // W_ROLL
    std::memcpy(&plane[1724], &nan, sizeof nan); // W_KLAPPEN
    dir.Write("DEMO/Heli.dmo", heli);
    dir.Write("DEMO/Plane.dmo", plane);
    const struct Case {
        bool english;
        const char* file;
        std::string names;
    } cases[] = {
        {false, "DEMO\\Heli.dmo",
         "Antriebsgeräusch, Dichte der Abgaswolke, Schwerpunktabstand vor Rotorkopf"},
        {false, "DEMO\\Plane.dmo",
         "Spannweite, Schwerpunktabstand über Hauptfahrwerksrad, Querruderausschlag, Landeklappenausschlag"},
        {true, "DEMO\\Heli.dmo",
         "Engine sound, Density of the exhaust smoke, Centre of gravity ahead of the rotor head"},
        {true, "DEMO\\Plane.dmo",
         "Wing span, Centre of gravity above the main wheel, Aileron deflection, Flap deflection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(c.english ? " in English" : " in German"));
        if (c.english) {
            ASSERT_TRUE(
                platform::AppResources().LoadLanguagePack(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng"));
        }
        messages.Clear();
        BeginDemoSeries({c.file}, false);
        PlayDemoList(host, messages);
        platform::AppResources().UseBuiltIn();
        ASSERT_EQ(messages.Calls().size(), 1u);
        const std::string& text = messages.Calls()[0].text;
        EXPECT_EQ(text.substr(text.find(": ") + 2), c.names) << text;
        EXPECT_NE(text.find(c.english ? "holds values" : "enthält Werte"), std::string::npos) << text;
        DemoFlightStopped(host, messages);
    }
}

// The flight's panorama cannot be built: reported as a failure, or fallen back to the 3D world. Either
// way the flight is not played elsewhere, and the series' end puts the pilot's panorama back.
TEST_F(DemoSeriesTest, AFailedSceneryBuildEndsTheSeriesAndPutsThePanoramaBack) {
    dir.Write("UMWELT/WLP/Feld.wlp", "w");
    dir.Write("DEMO/Pano.dmo", Flight("HELI\\Alpha.MOD", "UMWELT\\WLP\\Feld.wlp"));
    for (const bool fallsBack : {false, true}) {
        SCOPED_TRACE(fallsBack ? "fell back to the world" : "failed");
        Pano = "UMWELT\\WLP\\Heim.wlp";
        PanoramaMode = 1;
        host = FakeHost{};
        host.buildResult = fallsBack ? 0 : -1;
        host.fallsBack = fallsBack;
        BeginDemoSeries({"DEMO\\Pano.DMO"}, false);
        PlayDemoList(host, messages);
        EXPECT_EQ(host.builds, 1);
        EXPECT_TRUE(host.started.empty());
        EXPECT_EQ(host.ended, 1);
        EXPECT_EQ(Pano, "UMWELT\\WLP\\Heim.wlp");
        EXPECT_EQ(PanoramaMode, 1);
        EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
    }
}

TEST(DemoHeaderToTable, TakesTheValuesItsVersionHas) {
    std::vector<ParamSlot> t(PHYSIK_PARAM_SLOTS);
    for (ParamSlot& s : t)
        s.isFloat = 1, s.value = -1;
    t[0].info.modelType = 1;
    DemoHeader h;
    h.modelType = 1;
    h.modelSize = 1.8f;
    h.value2 = 0.5f;
    h.value3 = 0.1f;
    h.value4 = 0.2f;
    h.soundName = "elektro";
    h.wGier = 30, h.wNick = 31, h.wRoll = 32, h.wKlappen = 20;
    ApplyDemoHeader(h, DemoModelName("FLUGZEUG\\Segler.mod"), t);
    EXPECT_EQ(SlotName(t[FluSlot::MOD_NAME]), "Segler");
    EXPECT_EQ(SlotName(t[FluSlot::ACRO_SND_NAME]), "elektro");
    EXPECT_FLOAT_EQ(t[12].value, 1.8f);
    EXPECT_FLOAT_EQ(t[FluSlot::ACRO_RAUCHDICHTE].value, 0.5f);
    EXPECT_FLOAT_EQ(t[FluSlot::W_GIER].value, 30);
    EXPECT_FLOAT_EQ(t[FluSlot::W_KLAPPEN].value, 20);
    EXPECT_FLOAT_EQ(t[ParSlot::CG_FW_Y].value, 0.1f);
    EXPECT_FLOAT_EQ(t[FluSlot::SOPRN_CR].value, 1800);
    // A helicopter flight older than 4030 has no centre-of-gravity values: the table keeps its own.
    std::vector<ParamSlot> heli(PHYSIK_PARAM_SLOTS);
    for (ParamSlot& s : heli)
        s.isFloat = 1, s.value = -1;
    DemoHeader old;
    old.version = 4018;
    old.hasValues34 = false;
    old.value1 = 1.0f;
    old.value3 = 9;
    ApplyDemoHeader(old, DemoModelName("Heli\\Trainer.MOD"), heli);
    EXPECT_EQ(SlotName(heli[HelSlot::MOD_NAME]), "Trainer");
    EXPECT_FLOAT_EQ(heli[HelSlot::ROTORDREHZAHL_H].value, 0.094f);
    EXPECT_FLOAT_EQ(heli[HelSlot::D_SCHWERP_Y].value, -1);
    // What a recording writes of the table reads back as the same values.
    const DemoHeader rec = RecordingHeader(t, "FLUGZEUG\\Segler.MOD", "");
    EXPECT_EQ(rec.modelType, 1);
    EXPECT_FLOAT_EQ(rec.wNick, 31);
    EXPECT_FLOAT_EQ(rec.value4, 0.2f);
    EXPECT_EQ(rec.soundName, "elektro");
}

// Answers the save-flight dialog from a script: a name, or Cancel for an empty one.
class ScriptedNames : public RecordingSaveHost {
  public:
    bool AskFlightName(const std::string& model, std::string& description, std::string& pilot) override {
        models.push_back(model);
        if (names.empty() || names.front().empty()) return false;
        description = names.front();
        pilot = "Pia";
        names.pop_front();
        return true;
    }
    std::deque<std::string> names;
    std::vector<std::string> models;
};

class RecordingTest : public ::testing::Test {
  protected:
    void Record(int records) {
        Flugrecorder.Reset();
        ASSERT_TRUE(Flugrecorder.StartRecording());
        for (int i = 0; i < records; ++i) {
            Flugrecorder.BeginSubStep();
            Flugrecorder.current->v[DemoField::TIME] = 0.03f * static_cast<float>(i);
            Flugrecorder.EndSubStep(0.03f, true);
        }
        Flugrecorder.BeginSubStep();
    }
    DemoHeader Header() {
        DemoHeader h;
        h.modelPath = "HELI\\Alpha.MOD";
        return h;
    }
    bool TempGone() const { return !std::filesystem::exists(dir.Path() / "DEMO/TMPDEMO"); }
    TempDir dir;
    ScriptedNames names;
    platform::ScriptedMessageService messages;
};

TEST_F(RecordingTest, AnExistingNameIsOverwrittenOnlyOnYes) {
    dir.Write("DEMO/Rundflug.dmo", "old");
    Record(10);
    names.names = {"Rundflug", "Abendflug"};
    messages.QueueAnswer(platform::IDNO);
    EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Saved);
    EXPECT_EQ(names.models.front(), "HELI\\Alpha.MOD");
    EXPECT_EQ(dir.Read("DEMO/Rundflug.dmo"), "old");
    const std::string saved = dir.Read("DEMO/Abendflug.dmo");
    DemoHeader h;
    ASSERT_EQ(DecodeDemoHeader({reinterpret_cast<const std::uint8_t*>(saved.data()), saved.size()},
                               saved.size(), h),
              DemoError::None);
    EXPECT_EQ(h.description, "Abendflug");
    EXPECT_EQ(h.pilot, "Pia");
    EXPECT_EQ(static_cast<int>(saved.size()), DEMO_HEADER_SIZE + 11 * DEMO_RECORD_SIZE);
    EXPECT_TRUE(TempGone());
    EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);

    Record(10);
    names.names = {"Rundflug"};
    messages.QueueAnswer(platform::IDYES);
    EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Saved);
    EXPECT_GT(dir.Read("DEMO/Rundflug.dmo").size(), 1000u);
}

TEST_F(RecordingTest, AFailedWriteAsksAgainAndCancelDiscards) {
    RegisterSimulatorResources(platform::AppResources());
    std::filesystem::create_directories(dir.Path() / "DEMO/Blocked.dmo"); // cannot be replaced by a file
    Record(10);
    names.names = {"Blocked", "Elsewhere"};
    messages.QueueAnswer(platform::IDYES); // overwrite
    messages.QueueAnswer(platform::IDOK);  // the write error
    EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Saved);
    ASSERT_EQ(messages.Calls().size(), 2u);
    // Which file could not be written, and why.
    const std::string blocked = (dir.Path() / "DEMO/Blocked.dmo").lexically_normal().string();
    EXPECT_EQ("Fehler beim Schreiben der Datei !\r\nDie Datei " + blocked +
                  " konnte nicht geschrieben werden (" + std::strerror(EISDIR) + ").",
              messages.Calls()[1].text);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "DEMO/Elsewhere.dmo"));

    Record(10);
    names.names = {""};
    EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Discarded);
    EXPECT_TRUE(TempGone());
    EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
    std::set<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "DEMO"))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Blocked.dmo", "Elsewhere.dmo"}));

    // A disk that fills while the flight is recorded: the recording is not kept, and the message says, in
    // the language in force, which file could not be written, why, and that the recording was not saved.
    const std::string temp = (dir.Path() / "DEMO/TMPDEMO").lexically_normal().string();
    const std::string why = std::strerror(EFBIG);
    const std::string told[] = {
        "Fehler beim Schreiben der Datei !\r\nDie Aufzeichnung konnte nicht in die Datei " + temp +
            " geschrieben werden (" + why + ") und wurde nicht gespeichert.",
        "Error writing the file!\r\nThe recording could not be written to the file " + temp + " (" + why +
            ") and was not saved."};
    for (const bool english : {false, true}) {
        if (english) {
            ASSERT_TRUE(
                platform::AppResources().LoadLanguagePack(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng"));
        }
        messages.Clear();
        names.models.clear();
        {
            FileSizeLimit full(DEMO_HEADER_SIZE + 100 * DEMO_RECORD_SIZE);
            Record(450); // more than the ring holds: a block is written during the flight
            EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Discarded);
        }
        platform::AppResources().UseBuiltIn();
        EXPECT_TRUE(names.models.empty()) << "a name was asked for a recording that is not whole";
        ASSERT_EQ(messages.Calls().size(), 1u);
        EXPECT_EQ(told[english ? 1 : 0], messages.Calls()[0].text);
        EXPECT_TRUE(TempGone());
        EXPECT_EQ(Flugrecorder.RecorderState, RECORDER_IDLE);
    }
    messages.Clear();

    // Too short to play: not saved, and the user is told.
    Record(0);
    messages.Clear();
    names.names = {"Kurz"};
    EXPECT_EQ(SaveRecording(names, messages, Header()), RecordingOutcome::Discarded);
    EXPECT_EQ(messages.Calls().size(), 1u);
    EXPECT_TRUE(TempGone());
}

} // namespace
