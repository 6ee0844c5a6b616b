// The English pack covers every text the editor has built in, the platform's included.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "editor/CommandResources.h"
#include "editor/EditorCommands.h"
#include "editor/EditorResources.h"
#include "platform/base/Numbers.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/tests/MenuMnemonics.h"

namespace {

void CollectCommands(const std::vector<platform::MenuItem>& items, std::vector<int>& out) {
    for (const platform::MenuItem& i : items) {
        if (i.kind == platform::MenuItem::Kind::Command) out.push_back(i.id);
        CollectCommands(i.items, out);
    }
}

platform::LanguagePack EnglishPack() {
    std::ifstream in(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng", std::ios::binary);
    EXPECT_TRUE(in) << "no English pack";
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    platform::LanguagePack pack;
    std::string error;
    EXPECT_TRUE(platform::ParseLanguagePack(text, pack, error)) << error;
    return pack;
}

} // namespace

TEST(EditorLanguagePack, EnglishHasEveryBuiltInText) {
    platform::LanguagePack pack = EnglishPack();
    for (int id : BuiltInStringIds())
        EXPECT_TRUE(pack.strings.count(id)) << "string " << id;
    for (int id : CommandStringIds())
        EXPECT_TRUE(pack.strings.count(id)) << "string " << id;
    RegisterEditorResources();
    for (int menu : {128, 136, 137, 138}) {
        std::vector<int> ids;
        CollectCommands(platform::AppResources().Menu(menu).items, ids);
        ASSERT_FALSE(ids.empty());
        for (int id : ids)
            EXPECT_TRUE(pack.menus[menu].count(std::to_string(id))) << "menu " << menu << " item " << id;
    }
    for (int control : {0, 1, 2})
        EXPECT_TRUE(pack.dialogs[100].count(control)) << "dialog 100 control " << control;
    for (int dialog : {138, 142, 143, 165})
        for (int control : {0, 1})
            EXPECT_TRUE(pack.dialogs[dialog].count(control)) << "dialog " << dialog << " control " << control;
    for (int id = platform::ptext::kFirst; id <= platform::ptext::kLast; ++id)
        EXPECT_TRUE(pack.strings.count(id)) << "platform text " << id;
}

// In both languages every item of a menu is reached by its own letter (Alt+letter opens it, not a
// choice).
TEST(EditorLanguagePack, EveryMenuGivesEachItemItsOwnLetterInBothLanguages) {
    RegisterEditorResources();
    platform::ResourceRegistry& r = platform::AppResources();
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "German");
        if (english) {
            ASSERT_TRUE(r.LoadLanguagePack(std::string(TALVER_SHIPPED_DATA) + "/SPRACHEN.TOQ/english.lng"));
        }
        ASSERT_FALSE(r.MenuIds().empty());
        for (int menu : r.MenuIds())
            EXPECT_EQ("", program_test::MnemonicClashes(r.Menu(menu)));
    }
    r.UseBuiltIn();
}

// A pack whose texts put other conversions in the place of the built-in ones ("%s" where a number is
// passed, a "%n" that writes, more conversions than arguments): the editor fills in the built-in text.
TEST(EditorLanguagePack, APackTextIsFilledInOnlyWithTheBuiltInConversions) {
    RegisterEditorResources();
    platform::ResourceRegistry& resources = platform::AppResources();
    std::vector<int> ids = BuiltInStringIds();
    for (int id : CommandStringIds())
        ids.push_back(id);
    std::map<int, std::string> formatted;
    for (int id : ids) {
        const std::string german = resources.String(id);
        std::string conversions;
        if (platform::FormatConversions(german, conversions) && !conversions.empty()) formatted[id] = german;
    }
    ASSERT_GT(formatted.size(), 10u);
    for (const char* hostile : {"%s", "%n", "%d %d %d %d %d %s %s %n", "%f %s"}) {
        std::string pack = "[Strings]\n";
        for (const auto& [id, german] : formatted)
            pack += std::to_string(id) + "=" + hostile + "\n";
        ASSERT_TRUE(resources.LoadLanguagePackText(pack)) << hostile;
        for (const auto& [id, german] : formatted) {
            // The pack's text only where it takes just what the built-in one takes ("%s" for a "%s").
            std::string want, have;
            platform::FormatConversions(german, want);
            const std::string expected = platform::FormatConversions(hostile, have) && have == want ? hostile : german;
            EXPECT_EQ(resources.FormatString(id), expected) << id << " " << hostile;
            EXPECT_EQ(FormatId(id, {}), FormatText(expected, {})) << id << " " << hostile;
        }
    }
    resources.UseBuiltIn();
}
