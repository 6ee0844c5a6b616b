// The English pack replaces every text the simulator has built in: its string table, menus and
// dialog texts, and the texts the flight, the transmitter and the scenery keep themselves.
#include "flight/FlightTexts.h"
#include "platform/base/CodePage.h"
#include "platform/base/Numbers.h"
#include "platform/base/Paths.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/tests/MenuMnemonics.h"
#include "platform/ui/tests/TextIdScan.h"
#include "scenery/PanoTexts.h"
#include "scenery/WorldSetup.h"
#include "simulator/Commands.h"
#include "simulator/DialogTexts.h"
#include "simulator/SimStrings.h"
#include "transmitter/Funktion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// A line to paste into the pack under its section.
std::string Missing(const std::string& where, const std::string& key, const std::string& german) {
    std::string line = "[" + where + "] " + key + "=";
    for (char c : german)
        line += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return line + "\n";
}

TEST(SimulatorLanguagePack, EnglishReplacesEveryBuiltInText) {
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng", text));
    EXPECT_EQ(program_test::DuplicateKeys(text), std::vector<std::string>{})
        << "given twice: the first counts";
    platform::LanguagePack pack;
    std::string error;
    ASSERT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;

    platform::ResourceRegistry builtIn;
    RegisterSimulatorResources(builtIn);
    RegisterDialogStrings(builtIn);
    std::string missing;
    for (int id : builtIn.StringIds())
        if (!pack.strings.count(id)) missing += Missing("Strings", std::to_string(id), builtIn.String(id));
    ASSERT_FALSE(builtIn.MenuIds().empty());
    for (int menu : builtIn.MenuIds())
        for (const std::string& key : builtIn.MenuTextKeys(menu))
            if (!pack.menus[menu].count(key)) missing += Missing("Menu" + std::to_string(menu), key, "");
    for (const auto& [dialog, control] : builtIn.DialogTextIds())
        if (!pack.dialogs[dialog].count(control))
            missing += Missing("Dialog" + std::to_string(dialog), std::to_string(control),
                               builtIn.DialogText(dialog, control));

    // The subsystems below the shell answer for their own ids: ask each for every string id.
    ScopedFlightStringSource none([](int) { return std::string(); });
    SceneryHost scenery;
    for (int id = 0; id <= 0xFFFF; ++id) {
        std::string german = FlightTextOf(id);
        if (german.empty()) german = platform::Utf16ToUtf8(scenery.LoadText(id));
        if (german.empty()) german = platform::Utf16ToUtf8(PanoText(id));
        if (!german.empty() && !pack.strings.count(id))
            missing += Missing("Strings", std::to_string(id), german);
    }
    for (int id = platform::ptext::kFirst; id <= platform::ptext::kLast; ++id)
        if (!pack.strings.count(id)) missing += Missing("Strings", std::to_string(id), "(platform text)");
    EXPECT_TRUE(missing.empty()) << "English texts missing:\n" << missing;
}

// What the code of the simulator and the subsystems it is built from asks for by id: a German text
// built in and an English one in the pack, and no message shown from a text written into the call.
TEST(SimulatorLanguagePack, EveryTextIdTheCodeUsesHasItsTexts) {
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng", text));
    platform::LanguagePack pack;
    std::string error;
    ASSERT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    platform::ResourceRegistry builtIn;
    RegisterSimulatorResources(builtIn);
    RegisterDialogStrings(builtIn);
    platform::RegisterPlatformTexts(builtIn);
    ScopedFlightStringSource none([](int) { return std::string(); });
    SceneryHost scenery;
    auto german = [&](int id) {
        std::string g = builtIn.String(id);
        if (g.empty()) g = FlightTextOf(id);
        if (g.empty()) g = platform::Utf16ToUtf8(scenery.LoadText(id));
        if (g.empty()) g = platform::Utf16ToUtf8(PanoText(id));
        return g;
    };

    const program_test::TextIdScan scan = program_test::ScanTextIds(
        TALVER_SOURCE_DIR, {"simulator", "flight", "transmitter", "scenery", "engine", "platform/ui"},
        {"Str", "QStr", "DlgString", "DlgFormat", "Show", "String", "FormatString", "FlightTextOf",
         "FormatFlightText", "LoadText", "PanoText", "ShowText", "ShowMessage", "PlatformText"},
        {"Show", "ShowMessage"});
    ASSERT_GT(scan.ids.size(), 50u);
    std::string missing;
    for (const program_test::TextIdUse& use : scan.ids) {
        if (german(use.id).empty())
            missing += std::to_string(use.id) + " has no German text (" + use.where + ")\n";
        if (!pack.strings.count(use.id))
            missing += std::to_string(use.id) + " has no English text (" + use.where + ")\n";
    }
    EXPECT_EQ(missing, "");
    std::string unresolved, literal;
    for (const std::string& u : scan.unresolved)
        unresolved += u + "\n";
    for (const std::string& l : scan.literalMessages)
        literal += l + "\n";
    EXPECT_EQ(unresolved, "") << "ids the scan cannot name";
    EXPECT_EQ(literal, "") << "messages with a text of their own instead of an id's";
    std::string widgets;
    for (const std::string& l : program_test::LiteralWidgetTexts(
             TALVER_SOURCE_DIR, {"simulator", "flight", "transmitter", "scenery", "engine", "platform/ui"}))
        widgets += l + "\n";
    EXPECT_EQ(widgets, "") << "texts given to widgets as written, in one language only";
}

// A pack whose texts put other conversions in the place of the built-in ones: a "%s" where a number is
// passed, a "%n" that writes, more conversions than arguments. Every text the simulator fills in takes
// the built-in text then, never the pack's.
TEST(SimulatorLanguagePack, APackTextIsFilledInOnlyWithTheBuiltInConversions) {
    platform::ResourceRegistry& resources = platform::AppResources();
    resources.UseBuiltIn();
    RegisterSimulatorResources(resources);
    RegisterDialogStrings(resources);
    SceneryHost scenery;
    std::map<int, std::string> formatted; // id -> built-in text with at least one conversion
    {
        ScopedFlightStringSource none([](int) { return std::string(); });
        for (int id = 0; id <= 0xFFFF; ++id) {
            std::string german = resources.String(id);
            if (german.empty()) german = FlightTextOf(id);
            if (german.empty()) german = platform::Utf16ToUtf8(PanoText(id));
            std::string conversions;
            if (platform::FormatConversions(german, conversions) && !conversions.empty()) formatted[id] = german;
        }
    }
    ASSERT_TRUE(formatted.count(sid::SimulationFps) && formatted.count(sid::RecordingKBytes) &&
                formatted.count(13) && formatted.count(FlightText::StatusLine) && formatted.count(61340));
    for (const char* hostile : {"%s", "%n", "%d %d %d %d %d %s %s %n", "%f %s"}) {
        std::string pack = "[Strings]\n";
        for (const auto& [id, german] : formatted)
            pack += std::to_string(id) + "=" + hostile + "\n";
        ASSERT_TRUE(resources.LoadLanguagePackText(pack)) << hostile;
        ScopedFlightStringSource packed([&](int id) { return resources.String(id); });
        for (const auto& [id, german] : formatted) {
            // The pack's text only where it takes just what the built-in one takes ("%s" for a "%s").
            std::string want, have;
            platform::FormatConversions(german, want);
            const std::string expected = platform::FormatConversions(hostile, have) && have == want ? hostile : german;
            if (resources.HasString(id) && !resources.FormatString(id).empty()) {
                EXPECT_EQ(resources.FormatString(id), expected) << id << " " << hostile;
            }
            if (id == 13 || id == 15 || id == 16) {
                EXPECT_EQ(DlgFormat(id), expected) << id << " " << hostile;
            }
            if (id == FlightText::StatusLineRotor || id == FlightText::StatusLine || id == FlightText::RotorData) {
                EXPECT_EQ(FormatFlightText(id, 1.0, 2.0, 3.0, 4.0, "x"),
                          platform::FormatC(expected.c_str(), 1.0, 2.0, 3.0, 4.0, "x"))
                    << id << " " << hostile;
            }
        }
        EXPECT_EQ(PanoText(61340), u"Panorama Kachel %d lesen...") << hostile;
        // What the frame-rate pane shows from the first frame on.
        EXPECT_EQ(platform::FormatC(resources.FormatString(sid::SimulationFps).c_str(), 888.0),
                  platform::FormatC(formatted[sid::SimulationFps].c_str(), 888.0));
    }
    // A pack text with the same conversions is used.
    ASSERT_TRUE(resources.LoadLanguagePackText("[Strings]\n8=%5.1f frames\n"));
    EXPECT_EQ(resources.FormatString(sid::SimulationFps), "%5.1f frames");
    // A field far wider or more precise than the built-in one's would make every formatting allocate
    // that much: the built-in text stands, as for a wrong conversion. A little wider is the pack's.
    const std::string fps = formatted[sid::SimulationFps];
    for (const auto& [text, used] : std::initializer_list<std::pair<const char*, bool>>{
             {"Simulation %2000000000.1f fps", false},
             {"Simulation %10000000.1f fps", false},
             {"Simulation %5.99999999999999999999f fps", false},
             {"Simulation %99999999999999999999999.1f fps", false},
             {"Simulation %-70.1f fps", false},
             {"Simulation %60.1f fps", true},
             {"Simulation %12.3f fps", true}}) {
        ASSERT_TRUE(resources.LoadLanguagePackText(std::string("[Strings]\n8=") + text + "\n"));
        EXPECT_EQ(resources.FormatString(sid::SimulationFps), used ? text : fps) << text;
    }
    resources.UseBuiltIn();
}

} // namespace

// The trainers' words agree: the hover status names the controls as its dialog does, and the
// menu names the torque trainer as its window does.
TEST(SimulatorLanguagePack, EnglishTrainersUseTheWordsOfTheirDialogs) {
    std::string text;
    ASSERT_TRUE(platform::ReadFileBytes(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng", text));
    platform::LanguagePack pack;
    std::string error;
    ASSERT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string hoverChoices;
    for (const auto& [control, label] : pack.dialogs[161])
        if (control >= 1151 && control <= 1158) hoverChoices += lower(label) + "\n";
    for (int id : {61222, 61223, 61224, 61225}) {
        std::string word = lower(pack.strings[id]);
        while (!word.empty() && (word.back() == ' ' || word.back() == ','))
            word.pop_back();
        EXPECT_NE(hoverChoices.find(word), std::string::npos)
            << "the hover status says \"" << word << "\", its dialog does not";
    }
    std::string item = pack.menus[128]["32851"];
    std::erase(item, '&');
    if (item.size() > 4 && item.compare(item.size() - 4, 4, " ...") == 0) item.resize(item.size() - 4);
    const std::string caption = pack.dialogs[187][0];
    EXPECT_EQ(item, caption) << "the menu and the window name the torque trainer differently";
    const std::string prompt = pack.strings[32851];
    EXPECT_EQ(prompt.substr(prompt.find('\n') + 1), caption) << "the status-bar prompt's short name";
    EXPECT_EQ(pack.strings[61327].rfind(caption, 0), 0u) << "the trainer's status";
}

// In both languages every item of a menu is reached by its own letter (Alt+letter opens it, not a
// choice), the language menu the program adds to the bar included; the context menus too.
TEST(SimulatorLanguagePack, EveryMenuGivesEachItemItsOwnLetterInBothLanguages) {
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        platform::ResourceRegistry r;
        RegisterSimulatorResources(r);
        if (english) {
            ASSERT_TRUE(r.LoadLanguagePack(TALVER_SHIPPED_DATA "/SPRACHEN/english.lng"));
        }
        ASSERT_FALSE(r.MenuIds().empty());
        for (int menu : r.MenuIds()) {
            const std::vector<std::string> added =
                menu == kMainMenu ? std::vector<std::string>{r.String(61288)} : std::vector<std::string>{};
            EXPECT_EQ("", program_test::MnemonicClashes(r.Menu(menu), added));
        }
    }
}

// Every help page the simulator opens exists in both languages, and the pages' links lead to pages
// that exist.
TEST(SimulatorHelp, EveryPageTheProgramOpensExistsInBothLanguages) {
    std::set<std::string> topics = {"index"};
    const std::regex topic("\"(ix[a-z]+)\"");
    for (const char* folder : {"simulator", "flight", "scenery"})
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::string(TALVER_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().string().find("/tests/") != std::string::npos ||
                entry.path().extension() != ".cpp")
                continue;
            std::string text;
            ASSERT_TRUE(platform::ReadFileBytes(entry.path().string(), text));
            for (std::sregex_iterator m(text.begin(), text.end(), topic), end; m != end; ++m)
                topics.insert((*m)[1]);
        }
    ASSERT_GT(topics.size(), 20u);
    const std::regex link("href=\"([^\"#:]+\\.htm)\"");
    for (const char* language : {"deutsch", "english"}) {
        const std::string folder = std::string(TALVER_SHIPPED_DATA) + "/" + language + ".hlp/";
        for (const std::string& t : topics) {
            std::string page;
            EXPECT_TRUE(platform::ReadFileBytes(folder + t + ".htm", page) && !page.empty())
                << language << " " << t;
            for (std::sregex_iterator m(page.begin(), page.end(), link), end; m != end; ++m)
                EXPECT_TRUE(std::filesystem::exists(folder + (*m)[1].str()))
                    << language << " " << t << " links " << (*m)[1];
        }
    }
}
