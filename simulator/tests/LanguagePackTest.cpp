// The English pack replaces every text the simulator has built in: its string table, menus and
// dialog texts, and the texts the flight, the transmitter and the scenery keep themselves.
#include "flight/FlightTexts.h"
#include "platform/base/CodePage.h"
#include "platform/base/Paths.h"
#include "platform/ui/Resources.h"
#include "scenery/WorldSetup.h"
#include "simulator/DialogTexts.h"
#include "simulator/SimStrings.h"
#include "transmitter/Funktion.h"

#include <gtest/gtest.h>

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
        if (!german.empty() && !pack.strings.count(id))
            missing += Missing("Strings", std::to_string(id), german);
    }
    EXPECT_TRUE(missing.empty()) << "English texts missing:\n" << missing;
}

} // namespace
