#include "simulator/DemoFlights.h"
#include "simulator/DemoSpeed.h"

#include "flight/DemoFile.h"
#include "flight/Recorder.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"

#include "platform/base/tests/TempDir.h"
#include "platform/ui/MessageService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

TEST(DemoSpeed, SliderPositions) {
    struct Case {
        int position, snapped, speed;
        DemoButton pressed;
    };
    const Case cases[] = {
        {0, 0, 0, DemoButton::Pause},
        {22, 23, 23, DemoButton::Play},
        {24, 23, 23, DemoButton::Play},
        {21, 21, 21, DemoButton::None},
        {30, 30, 38, DemoButton::None},
        {35, 35, 64, DemoButton::FastForward},
        {45, 45, 145, DemoButton::FastForward},
        {50, 50, 197, DemoButton::FastForward},
        {-23, -23, -23, DemoButton::ReversePlay},
        {-22, -23, -23, DemoButton::ReversePlay},
        {-45, -45, -145, DemoButton::FastRewind},
        {-30, -30, -38, DemoButton::None},
    };
    for (const Case& c : cases) {
        DemoSlider s;
        s.Reset(1);
        s.Move(c.position);
        EXPECT_EQ(s.Speed(), c.speed) << c.position;
        EXPECT_EQ(s.Position(), c.snapped) << c.position;
        EXPECT_EQ(s.Pressed(), c.pressed) << c.position;
    }
}

TEST(DemoSpeed, Buttons) {
    DemoSlider s;
    s.Reset(40);
    s.Speed();
    s.Move(23); // dragged back to normal: PLAY pressed, FF released
    EXPECT_EQ(s.Speed(), 23);
    EXPECT_EQ(s.Pressed(), DemoButton::Play);
    s.Click(DemoButton::Pause);
    EXPECT_EQ(s.Speed(), 0);
    s.Click(DemoButton::Pause); // second click keeps the pause
    EXPECT_EQ(s.Speed(), 0);
    EXPECT_EQ(s.Pressed(), DemoButton::Pause);
    s.Click(DemoButton::FastForward);
    EXPECT_EQ(s.Speed(), 145);
    s.Click(DemoButton::FastRewind);
    EXPECT_EQ(s.Position(), -45);
    s.Speed();
    s.Click(DemoButton::FastRewind); // already below -34: stays
    EXPECT_EQ(s.Position(), -45);
    s.Click(DemoButton::ReversePlay);
    EXPECT_EQ(s.Speed(), -23);
}

// A version 5000/5006 header with the given fields and `records` bytes after it.
std::string NewHeader(int version, int kind, const char* desc, const char* model, const char* scenery,
                      std::string records = std::string(2 * 132, '\0')) {
    DemoHeaderFields h;
    h.headerSize = 2048;
    h.version = version;
    h.description = desc;
    h.pilot = "Pilot";
    h.recordSize = 132;
    h.modelKind = kind;
    h.model = model;
    h.scenery = scenery;
    h.sound = "zweitakt";
    h.planeValues[2] = 77;
    return DemoHeaderBytes(h) + records;
}

std::string OldHeader(int version, int kind, const char* model) {
    std::string b(2048, '\0');
    auto put32 = [&](std::size_t at, int v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0, 2048);
    put32(4, version);
    std::memcpy(&b[28], "Altflug", 7);
    put32(88, 132);
    put32(92, kind);
    std::memcpy(&b[version == 4030 ? 116 : 108], model, std::strlen(model));
    return b + std::string(2 * 132, '\0');
}

class Flights : public ::testing::Test {
  protected:
    FlightListServices Services() {
        FlightListServices s;
        s.titleOf = [](const std::string& t) {
            return t == "rundflug" ? std::string("Rundflug am Abend") : t;
        };
        s.modelFound = [](const std::string& m) { return m.find("Missing") == std::string::npos; };
        s.fileExists = [](const std::string& p) { return p.find("gone") == std::string::npos; };
        s.text = [](int id) { return "#" + std::to_string(id); };
        return s;
    }
    testing_support::TempDir dir;
};

TEST_F(Flights, ListsFromHeaders) {
    dir.Write("DEMO/rundflug.DMO", NewHeader(5006, 0, "Rundflug", "HELI\\Trainer.MOD", ""));
    dir.Write("DEMO/Kunst.dmo",
              NewHeader(5006, 1, "Kunst", "FLUGZEUG\\Marke\\Acro.mod", "Umwelt\\Wlp\\Wiese.wlp"));
    dir.Write("DEMO/Alt.DMO", OldHeader(4018, 0, "HELI\\Old.MOD"));
    dir.Write("DEMO/Neu.4030.DMO", OldHeader(4030, 1, "FLUGZEUG\\Missing.MOD"));
    dir.Write("DEMO/gone.DMO", NewHeader(5000, 0, "gone", "HELI\\T.MOD", "Umwelt\\Wlp\\gone.wlp"));
    // Hostile: a header size beyond the file, an unknown version, a file too short for its layout.
    std::string big = NewHeader(5000, 0, "x", "HELI\\T.MOD", "");
    big[1] = 0x7F;
    dir.Write("DEMO/big.DMO", big);
    dir.Write("DEMO/v7.DMO", NewHeader(7000, 0, "x", "m", ""));
    dir.Write("DEMO/short.DMO", NewHeader(5000, 0, "x", "m", "").substr(0, 600));
    // What the player refuses is not offered either: no records to play, a model outside the folder.
    dir.Write("DEMO/empty.DMO", NewHeader(5006, 0, "leer", "HELI\\Trainer.MOD", "", ""));
    dir.Write("DEMO/away.DMO", NewHeader(5006, 0, "weg", "..\\..\\HELI\\Trainer.MOD", ""));
    // Not a file at all: nothing to read (and no read that waits for a writer).
    ASSERT_EQ(0, ::mkfifo((dir.Path() / "DEMO" / "pipe.DMO").c_str(), 0600));
    std::vector<std::string> leftOut;
    const auto items = ReadDemoHeaders(Services(), &leftOut);
    ASSERT_EQ(items.size(), 5u);
    // Every file left out is named, with why.
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(leftOut, (std::vector<std::string>{"DEMO\\away.DMO (#985)", "DEMO\\big.DMO (#985)",
                                                 "DEMO\\empty.DMO (#986)", "DEMO\\pipe.DMO (#983)",
                                                 "DEMO\\short.DMO (#985)", "DEMO\\v7.DMO (#984)"}));
    // The search's order: case-insensitive by name.
    EXPECT_EQ(items[0].fileTitle, "Alt");
    EXPECT_EQ(items[0].scenery, "#61332");
    EXPECT_EQ(items[0].flags, 3);
    EXPECT_EQ(items[0].model, "Old");
    EXPECT_EQ(items[1].fileTitle, "gone");
    EXPECT_EQ(items[1].flags, 1); // scenery missing
    EXPECT_EQ(items[2].model, "Marke\\Acro");
    EXPECT_EQ(items[2].scenery, "Wiese");
    EXPECT_TRUE(items[2].aeroplane);
    EXPECT_EQ(items[3].fileTitle, "Neu");
    EXPECT_EQ(items[3].flags, 2); // model missing
    EXPECT_EQ(items[4].title, "Rundflug am Abend");
    EXPECT_EQ(items[4].pilot, "Pilot");
}

TEST_F(Flights, PlayListAsksForMissingParts) {
    FlightListItem a{"A", "a", "", "", "", 3, false}, b{"B", "b", "", "", "", 2, false},
        c{"C", "c", "", "", "", 3, true};
    const std::vector<const FlightListItem*> sel{&a, &b, &c};
    platform::ScriptedMessageService m;
    m.QueueAnswer(platform::IDOK);
    auto text = [](int id) { return std::string(id == 61355 ? "model '%s'" : "scenery '%s'"); };
    auto list = BuildDemoPlaylist(sel, m, text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "DEMO\\a.DMO");
    EXPECT_EQ(list[1], "DEMO\\c.DMO");
    ASSERT_EQ(m.Calls().size(), 1u);
    EXPECT_EQ(m.Calls()[0].text, "model 'B'");
    m.QueueAnswer(platform::IDCANCEL);
    EXPECT_TRUE(BuildDemoPlaylist(sel, m, text).empty());
}

TEST_F(Flights, DescriptionsThatCanNameAFile) {
    for (const char* ok : {"Rundflug", "Abend flug 2", "Über dem Platz", "a.b"})
        EXPECT_TRUE(ValidFlightDescription(ok)) << ok;
    for (const char* bad : {"", "..", "a..b", "..\\x", "a/b", "a\\b", "C:x", "tab\there", "a*", "\x7f",
                            "1234567890123456789012345678901234567890"})
        EXPECT_FALSE(ValidFlightDescription(bad)) << bad;
}

TEST_F(Flights, HeaderEditByFileTitleKeepsRecords) {
    dir.Write("DEMO/rundflug.DMO", NewHeader(5006, 1, "Rundflug", "FLUGZEUG\\T.MOD", "", "R1R2R3"));
    DemoHeaderFields h;
    // Opened by its file title, whatever its display title.
    ASSERT_EQ(ReadFlightForEdit("rundflug", h), HeaderEditResult::Ok);
    EXPECT_EQ(h.description, "Rundflug");
    h.description = "Abendflug";
    h.pilot = "Eva";
    ASSERT_EQ(RewriteFlightHeader("rundflug", h), HeaderEditResult::Ok);
    const std::string b = dir.Read("DEMO/Abendflug.DMO");
    ASSERT_EQ(b.size(), 2048u + 6u);
    EXPECT_EQ(b.substr(2048), "R1R2R3");
    DemoHeaderFields back;
    ASSERT_TRUE(ParseDemoHeader(b, back));
    EXPECT_EQ(back.pilot, "Eva");
    EXPECT_EQ(back.planeValues[2], 77);
    EXPECT_FALSE(dir.Read("DEMO/rundflug.DMO").empty()); // the old file stays

    h.description = "..\\..\\evil";
    EXPECT_EQ(RewriteFlightHeader("rundflug", h), HeaderEditResult::InvalidName);
    dir.Write("DEMO/Alt.DMO", OldHeader(4009, 0, "HELI\\x.MOD"));
    EXPECT_EQ(ReadFlightForEdit("Alt", h), HeaderEditResult::NotEditable);
    EXPECT_EQ(ReadFlightForEdit("Nichtda", h), HeaderEditResult::CannotRead);
}

// One test of the .DMO format: the largest flight the recorder saves from what the program may hold (every
// text at its field's limit, an aeroplane's block, records over several of the ring's blocks, values beyond
// the demo's limits held at them) is read back by every reader: the player to its last record, the flight
// list and the header editor, and the editor's rewrite is played again. A header value or a record that
// cannot be used is left out, placed and named, and the flight is still listed and played.
TEST_F(Flights, TheFormatHoldsTheLargestRecordingAndOneBadValueKeepsTheRest) {
    auto units = [](const std::string& head, std::size_t count) {
        std::string s = head;
        while (platform::Utf8ToUtf16(s).size() < count)
            s += platform::Utf16ToUtf8(u"\u00E9"); // é
        return s;
    };
    DemoHeader h = {};
    h.description = units("Rundflug ", kDemoDescriptionChars);
    h.pilot = units("P", kDemoPilotChars);
    h.modelType = 1;
    h.modelPath = units("FLUGZEUG\\", kDemoPathChars - 4) + ".MOD";
    h.sceneryPath = units("UMWELT\\Wlp\\", kDemoPathChars - 4) + ".wlp";
    h.soundName = units("laut", kDemoPathChars);
    h.modelSize = 999999.0f, h.value2 = -999999.0f, h.value3 = 2, h.value4 = -2;
    h.wGier = 1, h.wNick = 2, h.wRoll = 3, h.wKlappen = 4;

    CFlugrecorder rec;
    ASSERT_TRUE(rec.StartRecording());
    // Sub-steps of 0.03 s: one record each. Three of the ring's blocks and seven records more; the
    // positions beyond the demo's limit, one of them no number.
    for (int i = 0; i < 3 * DEMO_RING + 7; ++i) {
        rec.BeginSubStep();
        for (float& v : rec.current->v)
            v = 0.5f;
        rec.current->v[DemoField::TIME] = 0.03f * static_cast<float>(i);
        rec.current->v[DemoField::POSITION] = i == 700 ? std::nanf("") : 1e7f;
        rec.EndSubStep(0.03f, true);
    }
    ASSERT_TRUE(rec.FinishRecording());
    const long written = rec.RecordedRecords();
    ASSERT_GT(written, 3 * DEMO_RING);
    ASSERT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save(h.description, h, false));
    const std::string title = h.description;

    auto playsWhole = [&](const std::string& path) {
        CFlugrecorder play;
        ASSERT_EQ(DemoError::None, play.OpenPlayback(path));
        EXPECT_EQ(play.header.description, h.description);
        EXPECT_EQ(play.header.pilot, h.pilot);
        EXPECT_EQ(play.header.modelPath, h.modelPath);
        EXPECT_EQ(play.header.sceneryPath, h.sceneryPath);
        EXPECT_EQ(play.header.soundName, h.soundName);
        EXPECT_FLOAT_EQ(play.header.modelSize, h.modelSize);
        EXPECT_FLOAT_EQ(play.header.wKlappen, 4);
        EXPECT_TRUE(play.header.leftOut.empty());
        float clock = play.firstTime;
        int steps = 0;
        for (CFlugrecorder::PlayResult r = CFlugrecorder::PlayResult::Playing;
             r != CFlugrecorder::PlayResult::EndOfDemo && steps < 1000000; ++steps) {
            clock += 0.01f;
            r = play.Play(clock, false);
            for (float v : play.playback.v)
                ASSERT_TRUE(DemoValueOk(v));
        }
        EXPECT_GT(clock, 0.03f * static_cast<float>(written - 2)) << "played to its last record";
    };
    playsWhole("DEMO\\" + title + ".DMO");

    const auto items = ReadDemoHeaders(Services());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].fileTitle, title);
    EXPECT_EQ(items[0].pilot, h.pilot);
    EXPECT_TRUE(items[0].aeroplane);
    DemoHeaderFields fields;
    ASSERT_EQ(ReadFlightForEdit(title, fields), HeaderEditResult::Ok);
    EXPECT_EQ(fields.model, h.modelPath);
    EXPECT_EQ(fields.sound, h.soundName);
    // The header editor's rewrite, under another name of the longest: the same flight.
    fields.description = units("Abend ", kDemoDescriptionChars);
    ASSERT_EQ(RewriteFlightHeader(title, fields), HeaderEditResult::Ok);
    h.description = fields.description;
    playsWhole("DEMO\\" + fields.description + ".DMO");

    // A header value and a sound name that cannot be used: listed, played, and named.
    std::string bytes = dir.Read("DEMO/" + title + ".dmo");
    ASSERT_GT(bytes.size(), static_cast<std::size_t>(DEMO_HEADER_SIZE));
    platform::StoreF32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 164, std::nanf(""));
    platform::StoreU16(reinterpret_cast<std::uint8_t*>(bytes.data()) + 1200, u'/');
    dir.Write("DEMO/Odd.DMO", bytes);
    const auto listed = ReadDemoHeaders(Services());
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const FlightListItem& i) {
        return i.fileTitle == "Odd";
    })) << "a flight with a value that cannot be used is listed";
    CFlugrecorder odd;
    ASSERT_EQ(DemoError::None, odd.OpenPlayback("DEMO\\Odd.DMO"));
    EXPECT_EQ(odd.header.leftOut, (std::vector<DemoValue>{DemoValue::Sound, DemoValue::Value2}));
}

} // namespace
