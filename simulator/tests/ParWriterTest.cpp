#include "simulator/ParWriter.h"

#include "geometry/Trans.h"
#include "platform/base/tests/TempDir.h"
#include "platform/ui/FileDialogService.h"
#include "platform/ui/MessageService.h"
#include "platform/ui/Resources.h"
#include "simulator/SimStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

std::vector<ParamSlot> Descriptor(const char* file) {
    std::vector<ParamSlot> t(PHYSIK_PARAM_SLOTS);
    EXPECT_TRUE(ReadParameterIni(std::string(TALVER_SHIPPED_DATA "/") + file, t).ok);
    return t;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(ParWriter, HelicopterLinesAndReadBack) {
    auto t = Descriptor("HELI/HELI.INI");
    ASSERT_EQ(t[0].info.lastSlot, 76);
    SetSlotName(t[77], "Marke\\Trainer");
    SetSlotName(t[78], "zweitakt");
    t[11].value = 0.123456f;
    t[12].value = 0.00004f;
    t[ParSlot::VORSPUR].value = 1.5f;
    t[ParSlot::CG_FW_Y].value = 1e8f;
    t[ParSlot::VERSION].intValue = 5;
    PrepareParBases(t);
    const auto lines = Lines(ParText(t));
    ASSERT_EQ(lines.size(), 76u + 2u + 7u);
    EXPECT_EQ(lines[10], "0.1235");
    EXPECT_EQ(lines[11], "0");
    EXPECT_EQ(lines[76], "Marke\\Trainer");
    EXPECT_EQ(lines[77], "zweitakt");
    EXPECT_EQ(lines[78], "VORSPUR=1.5");
    EXPECT_EQ(lines[79], "CG_FW_Y=1e+08");
    EXPECT_EQ(lines[81], "VERSION=5");
    EXPECT_EQ(lines.back().rfind("EXP_GIER=", 0), 0u);
    for (int s = 1; s <= 76; ++s) {
        if (!t[s].isFloat) {
            EXPECT_EQ(lines[s - 1], std::to_string(t[s].intValue)) << s;
        }
    }

    // The flight's reader takes it back.
    auto back = Descriptor("HELI/HELI.INI");
    ReadParFile(ParText(t), back);
    for (int s = 1; s <= 76; ++s) {
        if (t[s].isFloat) {
            EXPECT_NEAR(back[s].value, RoundToGrid(t[s].value, 10000.0f), 1e-4f) << s;
        }
    }
    EXPECT_EQ(SlotName(back[77]), "Marke\\Trainer");
    EXPECT_FLOAT_EQ(back[ParSlot::VORSPUR].value, 1.5f);
}

TEST(ParWriter, AeroplaneHasTheTwoInertiaLines) {
    auto t = Descriptor("FLUGZEUG/FLUGZEUG.INI");
    ASSERT_EQ(t[0].info.modelType, 1);
    ASSERT_EQ(t[0].info.lastSlot, 97);
    SetSlotName(t[98], "Trainer");
    SetSlotName(t[99], "elektro");
    t[ParSlot::J_RPM_INC].value = 40.0f;
    t[ParSlot::J_RPM_DEC].value = 60.0f;
    const auto lines = Lines(ParText(t));
    ASSERT_EQ(lines.size(), 97u + 2u + 9u);
    EXPECT_EQ(lines[97], "Trainer");
    EXPECT_EQ(lines[98], "elektro");
    EXPECT_EQ(lines[106], "J_RPM_INC=40");
    EXPECT_EQ(lines[107], "J_RPM_DEC=60");
    EXPECT_FLOAT_EQ(t[ParSlot::J_RPM_DEC].base, 60.0f);
}

TEST(ParWriter, BasesBeforeWriting) {
    auto t = Descriptor("HELI/HELI.INI");
    t[1].link = 36;
    t[1].value = 80.0f;
    t[2].link = 0;
    t[2].value = 70.0f;
    t[40].value = 3.0f;
    PrepareParBases(t);
    EXPECT_FLOAT_EQ(t[1].value, 100.0f);
    EXPECT_FLOAT_EQ(t[1].base, 100.0f);
    EXPECT_FLOAT_EQ(t[2].base, 70.0f);
    EXPECT_FLOAT_EQ(t[40].base, 3.0f);
}

// The part below the working folder, wherever the working folder lies (below a folder named "Heli" too);
// a file elsewhere keeps its whole path, never the part of it that looks like a model folder.
TEST(ParWriter, ParameterfileFromTheChosenPath) {
    struct Case {
        const char* home;
        const char* path;
        const char* parameterfile;
    } cases[] = {
        {"/tmp/x/Heli/talver", "/tmp/x/Heli/talver/HELI/Trainer/Alpha.PAR", "HELI\\Trainer\\Alpha.PAR"},
        {"/home/p/Flugzeug", "/home/p/Flugzeug/Heli/x.PAR", "Heli\\x.PAR"},
        {"/home/Heli/talver", "/home/Heli/talver/FLUGZEUG/a.par", "FLUGZEUG\\a.par"},
        {"/home/Heli/talver", "/home/Heli/talver/FLUGZEUG/../HELI/b.par", "HELI\\b.par"},
        {"/home/Heli/talver", "HELI\\c.PAR", "HELI\\c.PAR"}, // relative: below the working folder
        {"/tmp/x", "/tmp/other/a.par", "\\tmp\\other\\a.par"},
        {"/tmp/x", "/media/usb/HELI/a.PAR", "\\media\\usb\\HELI\\a.PAR"},
        {"/tmp/x/talver", "/tmp/x/talver2/HELI/a.PAR", "\\tmp\\x\\talver2\\HELI\\a.PAR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParameterfileFromPath(c.path, c.home), c.parameterfile) << c.home << " " << c.path;
}

// A path that cannot be written is told with the file and the system's reason, under string 29 only when
// the file is write-protected, and the dialog asks again; Cancel writes nothing.
TEST(ParWriter, RefusedPathAsksAgainAndCancelWritesNothing) {
    testing_support::TempDir dir;
    // A "folder" that is a file: no file can be made in it, whoever runs the test.
    dir.Write("HELI/locked", "a file");
    dir.Write("HELI/Shipped.PAR", "shipped");
    std::filesystem::permissions(dir.Path() / "HELI" / "Shipped.PAR", std::filesystem::perms::owner_read);
    auto t = Descriptor("HELI/HELI.INI");
    RegisterSimulatorResources(platform::AppResources());
    platform::ScriptedFileDialogService files;
    platform::ScriptedMessageService messages;
    const std::filesystem::path locked = dir.Path() / "HELI" / "locked" / "a.PAR",
                                shipped = dir.Path() / "HELI" / "Shipped.PAR";
    files.QueuePath(locked.string());
    files.QueuePath(shipped.string());
    files.QueuePath((dir.Path() / "HELI" / "b.PAR").string());
    std::string parameterfile = "HELI\\TRAINER.PAR";
    int geaendert = 1;
    EXPECT_TRUE(SaveModelParFileFlow(files, messages, t, parameterfile, geaendert));
    ASSERT_EQ(messages.Calls().size(), 2u);
    EXPECT_EQ("Fehler beim Schreiben der Datei !\r\nDie Datei " + locked.string() +
                  " konnte nicht geschrieben werden (" + std::strerror(ENOTDIR) + ").",
              messages.Calls()[0].text);
    EXPECT_EQ("Diese Datei wurde mitgeliefert und sollte nicht verändert werden !\r\nDie Datei " +
                  shipped.string() + " konnte nicht geschrieben werden (" + std::strerror(EACCES) + ").",
              messages.Calls()[1].text);
    EXPECT_EQ(messages.Calls()[0].icon, platform::MessageIcon::Stop);
    EXPECT_EQ(files.Calls().size(), 3u);
    EXPECT_EQ(dir.Read("HELI/Shipped.PAR"), "shipped");
    EXPECT_EQ(parameterfile, "HELI\\b.PAR");
    EXPECT_EQ(geaendert, 0);
    EXPECT_EQ(files.Calls()[0].initialFolder, "HELI\\");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "HELI" / "b.PAR"));

    geaendert = 1;
    files.QueueCancel();
    EXPECT_FALSE(SaveModelParFileFlow(files, messages, t, parameterfile, geaendert));
    EXPECT_EQ(geaendert, 1);
}

TEST(ParWriter, AChangedModelGoesOnlyWhenSavedOrDropped) {
    struct Case {
        int answer;
        bool saved; // what the save gives
        bool mayGo;
        int saves;
    };
    const Case cases[] = {
        {platform::IDYES, true, true, 1},
        {platform::IDYES, false, false, 1}, // cancelled or failed save
        {platform::IDNO, true, true, 0},
        {platform::IDCANCEL, true, false, 0},
    };
    for (const Case& c : cases) {
        platform::ScriptedMessageService messages;
        messages.QueueAnswer(c.answer);
        int saves = 0;
        EXPECT_EQ(ChangedModelMayGo(messages, "?", [&] { return ++saves, c.saved; }), c.mayGo) << c.answer;
        EXPECT_EQ(saves, c.saves) << c.answer;
        EXPECT_EQ(messages.Calls().at(0).buttons, platform::MessageButtons::YesNoCancel);
    }
}

} // namespace

namespace {

std::string Line(const std::string& text, std::size_t index) {
    return Lines(text).at(index);
}

} // namespace

// One test of the .PAR format: the largest file the writer makes from what a table may hold (every value
// at the largest size a table keeps, the names at their limit in the file's character set) is read back
// whole by the reader, through the file as the model selection opens it; and a line that holds no usable
// value leaves its slot as it was while every other line is read.
TEST(ParWriter, TheFormatHoldsWhatATableHoldsAndOneBadValueKeepsTheRest) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "HELI");
    for (const char* descriptor : {"HELI/HELI.INI", "FLUGZEUG/FLUGZEUG.INI"}) {
        SCOPED_TRACE(descriptor);
        auto t = Descriptor(descriptor);
        const int last = t[0].info.lastSlot;
        for (int s = 1; s < PHYSIK_PARAM_SLOTS; ++s) {
            t[s].value = s % 2 ? -kParamValueLimit : kParamValueLimit;
            t[s].intValue = s % 2 ? INT_MIN : INT_MAX;
        }
        std::string name, sound;
        for (int i = 0; i < 255; ++i)
            name += "\xC3\xA4", sound += "\xC3\xB6"; // ä, ö: 255 characters, 255 bytes in the file
        SetSlotName(t[last + 1], name);
        SetSlotName(t[last + 2], sound);
        platform::ScriptedFileDialogService files;
        platform::ScriptedMessageService messages;
        files.QueuePath((dir.Path() / "HELI" / "Max.PAR").string());
        std::string parameterfile;
        int geaendert = 1;
        ASSERT_TRUE(SaveModelParFileFlow(files, messages, t, parameterfile, geaendert));
        const std::string text = dir.Read("HELI/Max.PAR");

        auto back = Descriptor(descriptor);
        ASSERT_TRUE(ReadParFileAt("HELI\\Max.PAR", back));
        EXPECT_EQ(ParText(back), text) << "every value, name and key came back";
        EXPECT_EQ(SlotName(back[last + 1]), name);
        EXPECT_EQ(SlotName(back[last + 2]), sound);
        for (int s = 1; s <= last; ++s)
            if (back[s].isFloat && back[s].link == 0) {
                EXPECT_GE(std::fabs(back[s].value), 2.99e38f) << s;
            }

        // One line without a usable value: its slot keeps what it held, every other line is read.
        for (const char* bad : {"abc", "nan", "1e39", "-inf"}) {
            for (const std::size_t index : {std::size_t{10}, std::size_t(last - 1), std::size_t(last + 2)}) {
                SCOPED_TRACE(std::string(bad) + " in line " + std::to_string(index + 1));
                std::vector<std::string> lines = Lines(text);
                const std::string key = lines[index].substr(0, lines[index].find('=') + 1);
                lines[index] = key + bad;
                std::string damaged;
                for (const std::string& l : lines)
                    damaged += l + "\r\n";
                dir.Write("HELI/Bad.PAR", damaged);
                auto read = Descriptor(descriptor);
                ASSERT_TRUE(ReadParFileAt("HELI\\Bad.PAR", read));
                const std::string again = ParText(read);
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (i != index) {
                        EXPECT_EQ(Line(again, i), Line(text, i)) << "line " << i + 1;
                    }
            }
        }
    }
}

// A parameter file is named in the settings as the model to start with: a name they cannot keep (beyond
// their length, or with a character their file does not hold) is refused with its reason before anything
// is written, and the dialog asks again.
TEST(ParWriter, ANameTheSettingsCannotKeepIsRefusedBeforeWriting) {
    testing_support::TempDir dir;
    auto t = Descriptor("HELI/HELI.INI");
    const std::string a200(200, 'a'), b200(200, 'b');
    std::filesystem::create_directories(dir.Path() / "HELI" / a200 / b200 / std::string(200, 'd'));
    const std::string refused[] = {
        "HELI/\xC5\x81o\xC5\x9B.PAR",                                         // Łoś
        "HELI/" + a200 + "/" + b200 + "/" + std::string(200, 'd') + "/x.PAR", // 613 characters
    };
    platform::ScriptedFileDialogService files;
    platform::ScriptedMessageService messages;
    for (const std::string& r : refused)
        files.QueuePath((dir.Path() / r).string());
    files.QueuePath((dir.Path() / "HELI" / "J\xC3\xBCrgen.PAR").string()); // Jürgen
    std::string parameterfile = "HELI\\TRAINER.PAR";
    int geaendert = 1;
    ASSERT_TRUE(SaveModelParFileFlow(files, messages, t, parameterfile, geaendert));
    EXPECT_EQ(parameterfile, "HELI\\J\xC3\xBCrgen.PAR");
    EXPECT_EQ(files.Calls().size(), 3u);
    ASSERT_EQ(messages.Calls().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        std::string stored = refused[i];
        std::replace(stored.begin(), stored.end(), '/', '\\');
        EXPECT_NE(messages.Calls()[i].text.find(stored), std::string::npos) << "the name is said";
        EXPECT_EQ(messages.Calls()[i].icon, platform::MessageIcon::Stop);
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / refused[i])) << "nothing written";
    }
}
