#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flight/Recorder.h"
#include "flight/WaveFile.h"
#include "flight/tests/Harness.h"
#include "platform/base/BinaryIO.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/base/tests/TempDir.h"

namespace {

// A record whose fields are linear in time: field f = 0.01 f + 0.1 t.
DemoRecord Linear(float t) {
    DemoRecord r;
    r.v[0] = t;
    for (int f = 1; f < DEMO_RECORD_FIELDS; ++f)
        r.v[f] = 0.01f * f + 0.1f * t;
    return r;
}

std::string Bytes(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

std::string Demo(int records, float interval = 0.025f, DemoHeader h = {}) {
    if (h.modelPath.empty()) h.modelPath = "HELI\\TRAINER.MOD";
    auto head = EncodeDemoHeader(h);
    std::vector<std::uint8_t> b(head.begin(), head.end());
    for (int i = 0; i < records; ++i) {
        std::uint8_t r[DEMO_RECORD_SIZE];
        StoreDemoRecord(Linear(i * interval), r);
        b.insert(b.end(), r, r + DEMO_RECORD_SIZE);
    }
    return Bytes(b);
}

// An old header, laid out by hand as the version has it.
std::string OldHeader(int version, int modelType) {
    std::vector<std::uint8_t> b(DEMO_HEADER_SIZE, 0);
    platform::StoreU32(&b[0], DEMO_HEADER_SIZE);
    platform::StoreU32(&b[4], version);
    auto put = [&](std::size_t at, const char* s) { std::memcpy(&b[at], s, std::strlen(s)); };
    if (version >= 5000) {
        const char16_t* d = u"Rundflug";
        for (int i = 0; d[i]; ++i)
            platform::StoreU16(&b[28 + 2 * i], d[i]);
        platform::StoreU32(&b[148], DEMO_RECORD_SIZE);
        platform::StoreU32(&b[152], modelType);
        platform::StoreF32(&b[156], 1.6f);
        platform::StoreF32(&b[168], 0.3f);
        const char16_t* m = u"FLUGZEUG\\TRAINER.MOD";
        for (int i = 0; m[i]; ++i)
            platform::StoreU16(&b[176 + 2 * i], m[i]);
        if (version == 5006 && modelType == 1) platform::StoreF32(&b[1712], 22);
    } else {
        put(28, "Schwebefl\xFCge"); // Windows-1252
        platform::StoreU32(&b[88], DEMO_RECORD_SIZE);
        platform::StoreU32(&b[92], modelType);
        platform::StoreF32(&b[96], 1.35f);
        platform::StoreF32(&b[100], 0.24f);
        std::size_t at = 108;
        if (version == 4030) {
            platform::StoreF32(&b[108], 0.25f);
            at = 116;
        }
        put(at, "HELI\\TRAINER.MOD");
        put(at + 256, "zweitakt");
    }
    std::vector<std::uint8_t> recs(2 * DEMO_RECORD_SIZE);
    StoreDemoRecord(Linear(0), recs.data());
    StoreDemoRecord(Linear(0.025f), recs.data() + DEMO_RECORD_SIZE);
    b.insert(b.end(), recs.begin(), recs.end());
    return Bytes(b);
}

std::span<const std::uint8_t> View(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

} // namespace

TEST(Recorder, LinearRecordingPlaysBackBothWaysAcrossBlocks) {
    testing_support::TempDir dir;
    const int n = 1000; // two and a half rings
    dir.Write("DEMO/LINEAR.DMO", Demo(n));
    CFlugrecorder rec;
    ASSERT_EQ(DemoError::None, rec.OpenPlayback("demo\\linear.dmo"));
    const float last = (n - 1) * 0.025f;
    auto check = [&](float clock) {
        DemoRecord want = Linear(clock);
        for (int f = 1; f < DEMO_RECORD_FIELDS; ++f)
            ASSERT_NEAR(want.v[f], rec.playback.v[f], 1e-4f) << "field " << f << " at " << clock;
    };
    float clock = rec.firstTime;
    int steps = 0;
    for (; clock < last - 0.01f; clock += 0.0071f, ++steps) {
        ASSERT_EQ(CFlugrecorder::PlayResult::Playing, rec.Play(clock, true)) << clock;
        check(clock);
    }
    // Past the end: held at the last record with a window, the end of the demo without.
    clock = last + 0.5f;
    EXPECT_EQ(CFlugrecorder::PlayResult::Paused, rec.Play(clock, true));
    EXPECT_NEAR(last, clock, 1e-3f);
    for (clock = last - 0.001f; clock > 0.01f; clock -= 0.0093f) {
        ASSERT_NE(CFlugrecorder::PlayResult::EndOfDemo, rec.Play(clock, true)) << clock;
        check(clock);
    }
    clock = -1;
    EXPECT_EQ(CFlugrecorder::PlayResult::Paused, rec.Play(clock, true));
    EXPECT_EQ(rec.firstTime, clock);
    // Forwards again, then beyond the end without the window.
    for (clock = 0.0f; clock < last - 0.01f; clock += 0.05f)
        rec.Play(clock, false);
    check(clock - 0.05f);
    clock = last + 1;
    EXPECT_EQ(CFlugrecorder::PlayResult::EndOfDemo, rec.Play(clock, false));
    rec.Rewind(clock);
    EXPECT_NEAR(0.0001f, clock, 1e-6f);
}

TEST(Recorder, ReadsEveryHeaderVersion) {
    struct Case {
        int version, type;
        const char* description;
        float value3, wGier;
    } cases[] = {
        {4009, 0, "Schwebefl\u00fcge", 0, 35},     {4018, 0, "Schwebefl\u00fcge", 0, 35},
        {4030, 0, "Schwebefl\u00fcge", 0.25f, 35}, {5000, 1, "Rundflug", 0.3f, 35},
        {5006, 1, "Rundflug", 0.3f, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string file = OldHeader(c.version, c.type);
        DemoHeader h;
        ASSERT_EQ(DemoError::None, DecodeDemoHeader(View(file), file.size(), h));
        EXPECT_EQ(c.type, h.modelType);
        EXPECT_EQ(c.description, h.description);
        EXPECT_FLOAT_EQ(c.value3, h.value3);
        EXPECT_FLOAT_EQ(c.wGier, h.wGier);
        if (c.type == 1) {
            EXPECT_FLOAT_EQ(0, h.wKlappen);
        }
        if (c.version < 5000) {
            EXPECT_EQ("HELI\\TRAINER.MOD", h.modelPath);
            EXPECT_EQ("zweitakt", h.soundName);
            EXPECT_FLOAT_EQ(0.24f, h.value1);
        }
    }
    // What the writer writes reads back.
    DemoHeader w;
    w.description = "Touch and go mit Klappen";
    w.pilot = "Pilot";
    w.modelType = 1;
    w.modelPath = "FLUGZEUG\\TRAINER.MOD";
    w.sceneryPath = "PANORAMA\\FLUGPLATZ";
    w.soundName = "viertakt";
    w.wKlappen = 30;
    std::string file = Demo(3, 0.025f, w);
    DemoHeader r;
    ASSERT_EQ(DemoError::None, DecodeDemoHeader(View(file), file.size(), r));
    EXPECT_EQ(w.description, r.description);
    EXPECT_EQ(w.pilot, r.pilot);
    EXPECT_EQ(w.sceneryPath, r.sceneryPath);
    EXPECT_EQ(w.soundName, r.soundName);
    EXPECT_FLOAT_EQ(30, r.wKlappen);
    EXPECT_EQ(61310, DemoTitleId("touch and go mit KLAPPEN"));
    EXPECT_EQ(0, DemoTitleId("mein Flug"));
}

TEST(Recorder, RefusesShortAndHostileFiles) {
    const std::string good = Demo(5);
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::string s = good;
        platform::StoreU32(reinterpret_cast<std::uint8_t*>(s.data()) + at, value);
        return s;
    };
    auto withPath = [&](const char16_t* path) {
        DemoHeader h;
        h.modelPath = platform::Utf16ToUtf8(path);
        return Demo(5, 0.025f, h);
    };
    std::string unterminated = good;
    for (int i = 0; i < 40; ++i)
        platform::StoreU16(reinterpret_cast<std::uint8_t*>(unterminated.data()) + 28 + 2 * i, u'x');
    struct Case {
        const char* what;
        std::string bytes;
        DemoError want;
    } cases[] = {
        {"header only", Demo(0), DemoError::TooShort},
        {"one record", Demo(1), DemoError::TooShort},
        {"cut header", good.substr(0, 1000), DemoError::Damaged},
        {"header size small", patched(0, 100), DemoError::Damaged},
        {"header size past the file", patched(0, 1u << 30), DemoError::Damaged},
        {"header size negative", patched(0, 0xFFFFFFF0u), DemoError::Damaged},
        {"record size", patched(148, 100), DemoError::Damaged},
        {"model type", patched(152, 7), DemoError::Damaged},
        {"version", patched(4, 4711), DemoError::UnknownVersion},
        {"description without end", unterminated, DemoError::Damaged},
        {"model path upward", withPath(u"..\\..\\etc\\passwd"), DemoError::Damaged},
        {"model path absolute", withPath(u"\\etc\\x.mod"), DemoError::Damaged},
        {"model path with drive", withPath(u"C:\\x.mod"), DemoError::Damaged},
        {"model path with control", withPath(u"HELI\\A\nB.MOD"), DemoError::Damaged},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoHeader h;
        h.description = "unchanged";
        EXPECT_EQ(c.want, DecodeDemoHeader(View(c.bytes), c.bytes.size(), h));
        EXPECT_EQ("unchanged", h.description);
        dir.Write("DEMO/BAD.DMO", c.bytes);
        CFlugrecorder rec;
        EXPECT_EQ(c.want, rec.OpenPlayback("demo\\bad.dmo"));
        EXPECT_EQ(RECORDER_IDLE, rec.RecorderState);
    }
}

// A header value the flight can be shown without does not refuse the file: a number beyond the demo's
// limit and a sound name that leaves the sound folders are left out and named, control characters of the
// texts shown become blanks, and the flight plays. Its model and scenery it cannot do without.
TEST(Recorder, AHeaderValueThatCannotBeUsedIsLeftOutAndNamed) {
    struct Case {
        const char* what;
        void (*change)(DemoHeader&);
        std::vector<DemoValue> leftOut;
    } cases[] = {
        {"sound name upward", [](DemoHeader& h) { h.soundName = "..\\..\\etc\\passwd"; }, {DemoValue::Sound}},
        {"sound name absolute", [](DemoHeader& h) { h.soundName = "/etc/passwd"; }, {DemoValue::Sound}},
        {"model size beyond the limit", [](DemoHeader& h) { h.modelSize = 3e7f; }, {DemoValue::ModelSize}},
        {"value 2 not a number", [](DemoHeader& h) { h.value2 = std::nanf(""); }, {DemoValue::Value2}},
        {"two values",
         [](DemoHeader& h) { h.value1 = -INFINITY, h.value4 = 2e6f; },
         {DemoValue::Value1, DemoValue::Value4}},
        {"aeroplane's W_ROLL", [](DemoHeader& h) { h.modelType = 1, h.wRoll = 1e9f; }, {DemoValue::WRoll}},
        // Read by nothing: left out without a word.
        {"aeroplane's value 1", [](DemoHeader& h) { h.modelType = 1, h.value1 = INFINITY; }, {}},
        {"control characters", [](DemoHeader& h) { h.description = "A\tB", h.pilot = "P\x01"; }, {}},
    };
    testing_support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoHeader h;
        h.description = "Rundflug";
        h.pilot = "Pilot";
        h.soundName = "zweitakt";
        h.modelSize = 1.5f;
        c.change(h);
        dir.Write("DEMO/ODD.DMO", Demo(5, 0.025f, h));
        CFlugrecorder rec;
        ASSERT_EQ(DemoError::None, rec.OpenPlayback("demo\\odd.dmo"));
        EXPECT_EQ(RECORDER_PLAYBACK, rec.RecorderState);
        const DemoHeader& got = rec.header;
        EXPECT_EQ(got.leftOut, c.leftOut);
        const float values[] = {got.modelSize, got.value1, got.value2, got.value3,  got.value4,
                                got.wGier,     got.wNick,  got.wRoll,  got.wKlappen};
        for (float v : values)
            EXPECT_TRUE(std::isnan(v) || DemoValueOk(v)) << "a value left out is no number, the rest usable";
        EXPECT_EQ(got.soundName, c.leftOut == std::vector<DemoValue>{DemoValue::Sound} ? "" : "zweitakt");
        EXPECT_EQ(got.description.find_first_of("\t\x01"), std::string::npos);
        EXPECT_EQ(got.pilot.find_first_of("\t\x01"), std::string::npos);
    }
}

// A record with a value that is not a number (or beyond the demo's limit of 1e6), or whose time falls
// behind the one before, is made usable and the rest of the demo plays on: the value comes from the record
// before (a number beyond the limit is held at it), the time is held at the one before. The clock never
// meets a NaN time, and the played flight never a NaN position or speed (which crashed it, and it then
// played its last seconds again and again).
TEST(Recorder, ARecordThatCannotBePlayedIsPlacedAndTheRestOfTheDemoPlays) {
    testing_support::TempDir dir;
    auto withValue = [](int n, int at, int field, float v) {
        std::string s = Demo(n);
        std::uint8_t* r =
            reinterpret_cast<std::uint8_t*>(s.data()) + DEMO_HEADER_SIZE + at * DEMO_RECORD_SIZE;
        DemoRecord rec = LoadDemoRecord(r);
        rec.v[field] = v;
        StoreDemoRecord(rec, r);
        return s;
    };
    const float nan = std::nanf("");
    const float last = 999 * 0.025f;
    struct Case {
        const char* what;
        std::string bytes;
        float lastTime = 999 * 0.025f; // of the last record as played
    } cases[] = {
        {"NaN time in the first ring", withValue(1000, 100, DemoField::TIME, nan)},
        {"NaN time in a later ring", withValue(1000, 700, DemoField::TIME, nan)},
        {"infinite time", withValue(1000, 450, DemoField::TIME, INFINITY)},
        {"time beyond the limit", withValue(1000, 460, DemoField::TIME, 3e7f)},
        {"time falling back", withValue(1000, 300, DemoField::TIME, 0.5f)},
        {"NaN time in the last record", withValue(1000, 999, DemoField::TIME, nan), 998 * 0.025f},
        {"NaN time in the first record", withValue(1000, 0, DemoField::TIME, nan)},
        {"NaN height", withValue(1000, 200, DemoField::POSITION + 1, nan)},
        {"NaN height in the first record", withValue(1000, 0, DemoField::POSITION + 1, nan)},
        {"infinite speed in a later ring", withValue(1000, 650, DemoField::VELOCITY, -INFINITY)},
        {"NaN axis", withValue(1000, 120, DemoField::X_AXIS + 2, nan)},
        {"roll rate beyond the limit", withValue(1000, 300, DemoField::ROLL_RATE, 3e38f)},
        {"NaN rotor tilt", withValue(1000, 500, DemoField::DISC_TILT + 1, nan)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("DEMO/CUT.DMO", c.bytes);
        CFlugrecorder rec;
        ASSERT_EQ(DemoError::None, rec.OpenPlayback("demo\\cut.dmo"));
        float clock = rec.firstTime;
        CFlugrecorder::PlayResult result = CFlugrecorder::PlayResult::Playing;
        for (int step = 0; step < 100000 && result != CFlugrecorder::PlayResult::EndOfDemo; ++step) {
            clock += 0.02f;
            result = rec.Play(clock, false);
            for (float v : rec.playback.v)
                ASSERT_TRUE(DemoValueOk(v)) << clock;
        }
        ASSERT_EQ(CFlugrecorder::PlayResult::EndOfDemo, result);
        EXPECT_NEAR(last, clock, 0.05f) << "played to its last record";
        // With the window the clock is held at the last record, and backwards it goes back to the start.
        clock = 1e6f;
        EXPECT_EQ(CFlugrecorder::PlayResult::Paused, rec.Play(clock, true));
        EXPECT_NEAR(c.lastTime, clock, 1e-3f);
        for (float back = clock; back > 0.1f; back -= 0.5f) {
            float at = back;
            rec.Play(at, true);
            for (float v : rec.playback.v)
                ASSERT_TRUE(DemoValueOk(v)) << back;
        }
    }
}

// A played demo with a record whose position is not a number, through the flight step: the flight plays
// on to the demo's end without a crash, and a series goes on with the next flight.
TEST(Recorder, APlayedFlightPlaysPastARecordThatIsNotANumber) {
    testing_support::TempDir dir;
    std::string bytes = Demo(1000);
    std::uint8_t* r =
        reinterpret_cast<std::uint8_t*>(bytes.data()) + DEMO_HEADER_SIZE + 500 * DEMO_RECORD_SIZE;
    DemoRecord rec = LoadDemoRecord(r);
    rec.v[DemoField::POSITION + 1] = std::nanf("");
    StoreDemoRecord(rec, r);
    dir.Write("DEMO/NAN.DMO", bytes);
    Harness h;
    CFlugrecorder play;
    ASSERT_EQ(DemoError::None, play.OpenPlayback("demo\\nan.dmo"));
    h.sim.recorder = &play;
    h.Start();
    float result = -1;
    for (int guard = 0; guard < 200000 && result > -2; ++guard)
        result = h.sim.SimulationStep();
    EXPECT_EQ(-2.5f, result);
    EXPECT_EQ(RECORDER_DEMO_ENDED, play.RecorderState);
    EXPECT_EQ(0, h.restarts());
    EXPECT_NEAR(999 * 0.025f, h.sim.fs.simTime, 0.05f);
    h.sim.recorder = nullptr;
}

// A recording's header carries the values the flight flew with, within their slots' limits: a model size
// of 1e7 from the settings was written as it stood, and the flight could not be played (a header value
// must lie within 1e6). The aeroplane's centre of gravity that no file set stays unset.
TEST(Recorder, ARecordingsHeaderHoldsTheValuesTheFlightFlew) {
    std::vector<ParamSlot> t(PHYSIK_PARAM_SLOTS);
    for (ParamSlot& s : t)
        s.isFloat = 1, s.min = 0.1f, s.max = 3, s.value = 1;
    t[12].value = 1e7f;
    t[ParSlot::CG_FW_Y].min = -2, t[ParSlot::CG_FW_Y].max = 2, t[ParSlot::CG_FW_Y].value = 1001;
    t[ParSlot::CG_FW_Z].min = -2, t[ParSlot::CG_FW_Z].max = 2, t[ParSlot::CG_FW_Z].value = 500;
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        t[0].info.modelType = type;
        t[FluSlot::W_NICK].value = -1e30f;
        const DemoHeader h = RecordingHeader(t, type ? "FLUGZEUG\\TRAINER.MOD" : "HELI\\TRAINER.MOD", "");
        const auto bytes = EncodeDemoHeader(h);
        DemoHeader back;
        ASSERT_EQ(DemoError::None, DecodeDemoHeader(bytes, DEMO_HEADER_SIZE + 2 * DEMO_RECORD_SIZE, back));
        EXPECT_FLOAT_EQ(3, back.modelSize);
        if (type == 1) {
            EXPECT_FLOAT_EQ(1001, back.value3) << "not set";
            EXPECT_FLOAT_EQ(2, back.value4);
            EXPECT_FLOAT_EQ(0.1f, back.wNick);
        }
    }
}

// Every text of a header at its field's room is written and read back whole; one unit more (a scenery path
// the settings keep at 509 bytes, say) is named before it reaches the encoder, which would cut it.
TEST(Recorder, AHeaderTextBeyondItsFieldIsNamedNotCut) {
    auto fill = [](std::size_t units, const std::string& prefix) {
        std::string s = prefix;
        while (DemoTextLength(s) < units)
            s += DemoTextLength(s) % 2 ? "\xC3\xA4" : "x"; // ä: two bytes, one unit
        return s;
    };
    DemoHeader full;
    full.modelPath = fill(DEMO_PATH_CHARS, "HELI\\");
    full.sceneryPath = fill(DEMO_PATH_CHARS, "UMWELT\\Wlp\\");
    full.soundName = fill(DEMO_PATH_CHARS, "");
    full.description = fill(DEMO_DESCRIPTION_CHARS, "");
    full.pilot = fill(DEMO_PILOT_CHARS, "");
    EXPECT_FALSE(DemoHeaderTextTooLong(full).has_value());
    const auto bytes = EncodeDemoHeader(full);
    DemoHeader back;
    ASSERT_EQ(DemoError::None, DecodeDemoHeader(bytes, DEMO_HEADER_SIZE + 2 * DEMO_RECORD_SIZE, back));
    EXPECT_EQ(back.modelPath, full.modelPath);
    EXPECT_EQ(back.sceneryPath, full.sceneryPath);
    EXPECT_EQ(back.soundName, full.soundName);
    EXPECT_EQ(back.description, full.description);
    EXPECT_EQ(back.pilot, full.pilot);

    struct Case {
        std::string DemoHeader::*field;
        std::size_t room;
    };
    for (const Case& c : {Case{&DemoHeader::modelPath, DEMO_PATH_CHARS}, Case{&DemoHeader::sceneryPath, DEMO_PATH_CHARS},
                          Case{&DemoHeader::soundName, DEMO_PATH_CHARS},
                          Case{&DemoHeader::description, DEMO_DESCRIPTION_CHARS},
                          Case{&DemoHeader::pilot, DEMO_PILOT_CHARS}}) {
        DemoHeader over = full;
        over.*c.field += "y";
        SCOPED_TRACE(over.*c.field);
        const auto tooLong = DemoHeaderTextTooLong(over);
        ASSERT_TRUE(tooLong.has_value());
        EXPECT_EQ(tooLong->text, over.*c.field);
        EXPECT_EQ(tooLong->length, c.room + 1);
        EXPECT_EQ(tooLong->room, c.room);
    }
    // 509 bytes of a path the settings keep are 509 units: beyond the header's room.
    DemoHeader kept;
    kept.sceneryPath = "UMWELT\\Wlp\\" + std::string(509 - 11, 's');
    ASSERT_TRUE(DemoHeaderTextTooLong(kept).has_value());
    EXPECT_EQ(DemoHeaderTextTooLong(kept)->length, 509u);
}

TEST(Recorder, RecordsSavesAndKeepsTheRecordingUntilSaved) {
    testing_support::TempDir dir;
    CFlugrecorder rec;
    ASSERT_TRUE(rec.StartRecording());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "DEMO" / "TMPDEMO"));
    float t = 0;
    const float dt = 0.004f;
    for (int i = 0; i < 2500; ++i) { // 10 s: 400 records of 0.025 s, one block and the stop's rest
        t += dt;
        rec.BeginSubStep();
        rec.current->v[DemoField::TIME] = t;
        rec.current->v[DemoField::POSITION] = t;
        rec.EndSubStep(dt, true);
    }
    ASSERT_TRUE(rec.FinishRecording());
    const long records = rec.RecordedRecords();
    EXPECT_NEAR(10.0 / 0.028, records, 40);
    EXPECT_EQ(DEMO_HEADER_SIZE + DEMO_RECORD_SIZE * static_cast<int>(records) - DEMO_RECORD_SIZE,
              rec.byteCount);

    DemoHeader h;
    h.modelPath = "HELI\\TRAINER.MOD";
    for (const char* bad : {"", "..", "a/b", "a\\b", "..\\x", "C:x", "a\x01"})
        EXPECT_EQ(CFlugrecorder::SaveResult::BadName, rec.Save(bad, h, true)) << bad;
    // A failed save keeps the recording for another try.
    std::filesystem::create_directories(dir.Path() / "DEMO" / "busy.dmo");
    EXPECT_EQ(CFlugrecorder::SaveResult::WriteFailed, rec.Save("busy", h, true));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "DEMO" / "TMPDEMO"));
    dir.Write("DEMO/taken.dmo", "x");
    EXPECT_EQ(CFlugrecorder::SaveResult::Exists, rec.Save("taken", h, false));
    // A header that would cut a path is never written.
    DemoHeader cut = h;
    cut.sceneryPath = "UMWELT\\Wlp\\" + std::string(DEMO_PATH_CHARS, 'w') + ".wlp";
    EXPECT_EQ(CFlugrecorder::SaveResult::TextTooLong, rec.Save("Geschnitten", cut, false));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "DEMO" / "Geschnitten.dmo"));
    EXPECT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Rundflug 1", h, false));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "DEMO" / "TMPDEMO"));
    EXPECT_EQ(RECORDER_IDLE, rec.RecorderState);

    // The saved flight plays back what was recorded.
    CFlugrecorder play;
    ASSERT_EQ(DemoError::None, play.OpenPlayback("DEMO\\RUNDFLUG 1.DMO"));
    for (float clock = 1; clock < 9; clock += 0.37f) {
        play.Play(clock, true);
        EXPECT_NEAR(clock, play.playback.v[DemoField::POSITION], 0.01f);
    }
}

TEST(Recorder, ARecordingShorterThanTwoRecordsIsNotSaved) {
    testing_support::TempDir dir;
    CFlugrecorder rec;
    ASSERT_TRUE(rec.StartRecording());
    rec.BeginSubStep();
    rec.EndSubStep(0.01f, true);
    ASSERT_TRUE(rec.FinishRecording());
    DemoHeader h;
    h.modelPath = "HELI\\TRAINER.MOD";
    EXPECT_EQ(CFlugrecorder::SaveResult::TooShort, rec.Save("kurz", h, true));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "demo" / "kurz.dmo"));
    rec.Discard();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "DEMO" / "TMPDEMO"));
}

TEST(Recorder, AnUnopenableTemporaryFileLeavesTheRecorderIdle) {
    testing_support::TempDir dir;
    dir.Write("DEMO", "a file where the folder should be");
    CFlugrecorder rec;
    EXPECT_FALSE(rec.StartRecording());
    EXPECT_EQ(RECORDER_IDLE, rec.RecorderState);
}

// Files are opened as files only: a pipe named like a flight, like the recording's scratch file or like an
// engine sound is refused at once, never waited on; and a save writes beside its flight under a name of its
// own, so a pipe where its temporary file would go holds nothing up and gets nothing.
TEST(Recorder, PipesAreNeverOpenedAsFlightsOrSounds) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "DEMO");
    std::filesystem::create_directories(dir.Path() / "HELI");
    const std::filesystem::path temporary = platform::NextTemporaryPath("DEMO\\Flug.dmo");
    for (const char* pipe : {"DEMO/TMPDEMO", "DEMO/PIPE.DMO", "HELI/pipe.wav"})
        ASSERT_EQ(0, ::mkfifo((dir.Path() / pipe).c_str(), 0600)) << pipe;
    ASSERT_EQ(0, ::mkfifo(temporary.c_str(), 0600));
    // Its reading end held open: a save that wrote into it would not wait but leave bytes there.
    const int reader = ::open(temporary.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    CFlugrecorder rec;
    EXPECT_FALSE(rec.StartRecording()) << "a pipe in the scratch file's place";
    EXPECT_EQ(RECORDER_IDLE, rec.RecorderState);
    std::filesystem::remove(dir.Path() / "DEMO/TMPDEMO");
    ASSERT_TRUE(rec.StartRecording());
    for (int i = 0; i < 10; ++i) {
        rec.BeginSubStep();
        rec.current->v[DemoField::TIME] = 0.03f * static_cast<float>(i);
        rec.EndSubStep(0.03f, true);
    }
    ASSERT_TRUE(rec.FinishRecording());
    DemoHeader h;
    h.modelPath = "HELI\\TRAINER.MOD";
    EXPECT_EQ(CFlugrecorder::SaveResult::Saved, rec.Save("Flug", h, false));
    EXPECT_TRUE(std::filesystem::is_fifo(temporary)) << "left as it was";
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "written into the pipe";
    ::close(reader);
    CFlugrecorder play;
    EXPECT_EQ(DemoError::None, play.OpenPlayback("DEMO\\Flug.dmo"));

    CFlugrecorder pipe;
    EXPECT_EQ(DemoError::Damaged, pipe.OpenPlayback("DEMO\\PIPE.DMO"));
    EXPECT_EQ(RECORDER_IDLE, pipe.RecorderState);
    EXPECT_TRUE(MapWaveFile("HELI\\pipe.wav").empty());
}
